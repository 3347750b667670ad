#!/usr/bin/env python3
"""Writes the generated fuzz seeds, each named after the decoder path it reaches.

    fuzz/make_seeds.py [--jpeg-tools DIR]

PNG seeds are written here byte by byte: every colour type and bit depth, with gAMA, tRNS and
bKGD, plain and Adam7, rows with all five filters, and files whose image data comes in many
tiny IDAT chunks. The whole-road seeds are HTTP answers carrying some of them.

JPEG seeds come from ImageMagick's convert and from cjpeg and jpegtran, which the bootstrap's
libjpeg-turbo builds install (default: $POGODA_DEPS_ROOT/sanitize-gcc/bin): sampling 4:4:4,
4:2:2 and 4:1:1, gray, progressive, arithmetic-coded, restart markers, 1 x 1, very wide,
CMYK (Adobe, inverted), YCCK, two components, and files cut short at several points.

Campaign finds kept as regression inputs are not generated here but kept by hand in the
corpus: fuzz_bmp's zero-width file (54 bytes that once took seconds to load), fuzz_jpeg_data's
eighth_scale_8bit_* files (memcheck's reports on them are explained in scripts/valgrind.supp)
and fuzz_internet_date's campaign_* input.
"""

import argparse
import os
import struct
import subprocess
import tempfile
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
CORPUS = HERE / "corpus"


# --- PNG -------------------------------------------------------------------------------------

CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
DEPTHS = {0: (1, 2, 4, 8, 16), 2: (8, 16), 3: (1, 2, 4, 8), 4: (8, 16), 6: (8, 16)}
KIND = {0: "gray", 2: "rgb", 3: "palette", 4: "grayalpha", 6: "rgba"}
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
         (0, 1, 1, 2)]


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def sample(x, y, c, depth):
    return (x * 37 + y * 11 + c * 53 + x * y) % (1 << depth)


def pack_row(samples, depth):
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    if depth == 8:
        return bytes(samples)
    out = bytearray()
    per = 8 // depth
    for i in range(0, len(samples), per):
        byte = 0
        for j, s in enumerate(samples[i:i + per]):
            byte |= s << (8 - depth * (j + 1))
        out.append(byte)
    return bytes(out)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filter_rows(rows, bpp):
    """Each row with the filter type (row number mod 5) in front."""
    out = bytearray()
    prior = bytes(len(rows[0])) if rows else b""
    for n, row in enumerate(rows):
        kind = n % 5
        out.append(kind)
        for i, x in enumerate(row):
            a = row[i - bpp] if i >= bpp else 0
            b = prior[i]
            c = prior[i - bpp] if i >= bpp else 0
            predictor = (0, a, b, (a + b) // 2, paeth(a, b, c))[kind]
            out.append((x - predictor) & 0xFF)
        prior = row
    return bytes(out)


def image_data(width, height, colour, depth, interlaced):
    channels = CHANNELS[colour]
    bpp = max(1, channels * depth // 8)

    def rows_of(xs, ys):
        return [pack_row([sample(x, y, c, depth) for x in xs for c in range(channels)], depth)
                for y in ys]

    if not interlaced:
        return filter_rows(rows_of(range(width), range(height)), bpp)
    out = b""
    for x0, y0, dx, dy in ADAM7:
        xs, ys = range(x0, width, dx), range(y0, height, dy)
        if len(xs) and len(ys):
            out += filter_rows(rows_of(xs, ys), bpp)
    return out


def png(width, height, colour, depth, interlaced=False, idat_size=None, palette_entries=None,
        extras=True):
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0,
                                      1 if interlaced else 0))
    if extras:
        out += chunk(b"gAMA", struct.pack(">I", 45455))
    if colour == 3:
        count = palette_entries or (1 << depth)
        out += chunk(b"PLTE", b"".join(bytes((i * 71 % 256, i * 29 % 256, 255 - i))
                                       for i in range(count)))
    if extras:
        top = (1 << depth) - 1
        if colour == 0:
            out += chunk(b"tRNS", struct.pack(">H", sample(1, 0, 0, depth)))
            out += chunk(b"bKGD", struct.pack(">H", top // 2))
        elif colour == 2:
            out += chunk(b"tRNS", struct.pack(">HHH", *(sample(1, 0, c, depth) for c in range(3))))
            out += chunk(b"bKGD", struct.pack(">HHH", top, top // 3, 0))
        elif colour == 3:
            out += chunk(b"tRNS", bytes((i * 97) % 256 for i in range(min(1 << depth, 7))))
            out += chunk(b"bKGD", bytes((1,)))
        else:
            out += chunk(b"bKGD", struct.pack(">HHH", top, 0, top // 2) if colour == 6
                         else struct.pack(">H", top // 4))
    data = zlib.compress(image_data(width, height, colour, depth, interlaced), 9)
    step = idat_size or len(data)
    for i in range(0, len(data), step):
        out += chunk(b"IDAT", data[i:i + step])
    return out + chunk(b"IEND", b"")


def png_seeds():
    seeds = {}
    for colour, depths in DEPTHS.items():
        for depth in depths:
            extras = "gama_trns_bkgd" if colour in (0, 2, 3) else "gama_bkgd"
            name = f"{KIND[colour]}_d{depth}_{extras}"
            seeds[name + ".png"] = png(13, 11, colour, depth)
            seeds[f"{KIND[colour]}_d{depth}_adam7_{extras}.png"] = png(13, 11, colour, depth, True)
    seeds["rgba_d16_adam7_idat_1_byte_each.png"] = png(9, 7, 6, 16, True, idat_size=1)
    seeds["palette_d4_idat_3_bytes_each.png"] = png(13, 11, 3, 4, idat_size=3)
    seeds["palette_d8_short_plte.png"] = png(13, 11, 3, 8, palette_entries=5)
    seeds["gray_d8_1x1_no_ancillary.png"] = png(1, 1, 0, 8, extras=False)
    seeds["gray_d1_adam7_3x3_empty_passes.png"] = png(3, 3, 0, 1, True)
    return seeds


def http(body, framing):
    if framing == "counted":
        head = f"HTTP/1.1 200 OK\r\nContent-Length: {len(body)}\r\n\r\n".encode()
        return head + body
    if framing == "chunked":
        out = b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
        for i in range(0, len(body), 100):
            piece = body[i:i + 100]
            out += f"{len(piece):x}\r\n".encode() + piece + b"\r\n"
        return out + b"0\r\n\r\n"
    return b"HTTP/1.0 200 OK\r\nSet-Cookie: city=tobolsk; path=/\r\n\r\n" + body


# --- BMP and stored window definitions --------------------------------------------------------

def bmp(width, height, bits, top_down=False, masks=None, colors_used=0, offset=True):
    stride = (width * bits + 31) // 32 * 4
    rows = b""
    for y in range(height):
        samples = [sample(x, y, 0, min(bits, 8)) for x in range(width * max(1, bits // 8))]
        row = pack_row(samples, bits) if bits < 8 else bytes(samples)
        rows += row + bytes(stride - len(row))
    palette = b""
    if bits <= 8:
        count = colors_used or (1 << bits)
        palette = b"".join(bytes((i * 40 % 256, i * 90 % 256, i * 7 % 256, 0)) for i in range(count))
    extra = b"".join(struct.pack("<I", m) for m in masks) if masks else b""
    start = 14 + 40 + len(extra) + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, bits,
                       3 if masks else 0, len(rows), 2835, 2835, colors_used, 0)
    head = b"BM" + struct.pack("<IHHI", start + len(rows), 0, 0, start if offset else 0)
    return head + info + extra + palette + rows


def bmp_seeds():
    return {
        "bits1_13x5.bmp": bmp(13, 5, 1),
        "bits4_9x4_6_colours_used.bmp": bmp(9, 4, 4, colors_used=6),
        "bits8_7x3.bmp": bmp(7, 3, 8),
        "bits16_555_5x3.bmp": bmp(5, 3, 16),
        "bits16_565_bitfields_5x3.bmp": bmp(5, 3, 16, masks=(0xF800, 0x07E0, 0x001F)),
        "bits24_5x3_padded_rows.bmp": bmp(5, 3, 24),
        "bits24_top_down_5x3.bmp": bmp(5, 3, 24, top_down=True),
        "bits32_4x4.bmp": bmp(4, 4, 32),
        "bits32_bitfields_4x4.bmp": bmp(4, 4, 32, masks=(0xFF0000, 0x00FF00, 0x0000FF)),
        "bits8_no_pixel_offset_6x2.bmp": bmp(6, 2, 8, offset=False),
    }


def definition_seeds(pngs, bmps, jpeg):
    def hexed(data):
        text = data.hex().upper()
        return "\n      ".join(text[i:i + 64] for i in range(0, len(text), 64))

    def picture(class_name, data):
        return bytes((len(class_name),)) + class_name.encode() + data

    net = """  object NetHTTP1: TNetHTTP
    MaxLineAction = maException
    ReadTimeout = 0
    AllowCookies = True
    ProxyParams.BasicAuthentication = False
    ProxyParams.ProxyPort = 0
    Request.ContentLength = -1
    Request.ContentType = 'text/html'
    Request.Accept = 'text/html, */*'
    Request.UserAgent = 'Mozilla/3.0 (compatible; Net Library)'
    HTTPOptions = [hoForceEncodeParams]
    OnWork = NetHTTP1Work
    OnWorkBegin = NetHTTP1WorkBegin
  end
  object NetAntiFreeze1: TNetAntiFreeze
  end
  object NetCookieManager1: TNetCookieManager
  end
"""
    image = """  object Image1: TImage
    Left = 4
    Top = 4
    Width = 150
    Height = 150
    Hint = 'Two clicks'#13#10'open the forecast' +
      ' for ten days'
    AutoSize = True
    Center = True
    ParentShowHint = False
    Proportional = True
    ShowHint = True
    OnDblClick = Image1DblClick
    Picture.Data = {
      %s}
  end
"""
    root = "object Form1: TMainWindow\n%send\n"
    every_kind = net.replace("ReadTimeout = 0", "ReadTimeout = $7FFF").replace(
        "HTTPOptions = [hoForceEncodeParams]",
        "HTTPOptions = [hoForceEncodeParams, hoInProcessAuth]\n"
        "    CookieManager = NetCookieManager1\n    ProxyParams.ProxyServer = 'proxy'")
    return {
        "main_window_png_picture": (root % (image % hexed(picture("TPNGGraphic", pngs["palette_d4_gama_trns_bkgd.png"])) + net)).encode(),
        "every_value_kind_bmp_picture": (root % (image % hexed(picture("TBitmap", bmps["bits8_7x3.bmp"])) + every_kind)).encode(),
        "jpeg_picture": (root % (image % hexed(picture("TJPEGImage", struct.pack("<I", len(jpeg)) + jpeg)))).encode(),
        "unknown_picture_class": (root % (image % hexed(picture("TNoSuchGraphic", b"xyz")))).encode(),
        "unknown_property_line_3": b"object Form1: TMainWindow\n  object NetHTTP1: TNetHTTP\n    Colour = 1\n  end\nend\n",
        "unterminated_string": b"object Form1: TMainWindow\n  object Image1: TImage\n    Hint = 'open\n  end\nend\n",
        "wrong_reference_class": b"object Form1: TMainWindow\n  object NetHTTP1: TNetHTTP\n    CookieManager = NetHTTP1\n  end\nend\n",
    }


# --- JPEG ------------------------------------------------------------------------------------

def run(*args):
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
    subprocess.run([str(a) for a in args], check=True, env=env)


def segments(data):
    """(marker, start, end) of each marker segment before the first scan's data."""
    out, i = [], 2
    while i < len(data):
        marker = data[i + 1]
        length = struct.unpack(">H", data[i + 2:i + 4])[0]
        out.append((marker, i, i + 2 + length))
        if marker == 0xDA:
            break
        i += 2 + length
    return out


def two_components(three_scans):
    """A 3-component file with one scan per component, cut down to its first two."""
    sof = next(s for s in segments(three_scans) if s[0] == 0xC0)
    start, end = sof[1], sof[2]
    body = bytearray(three_scans[start + 4:end])
    body[5] = 2
    del body[6 + 2 * 3:]
    new_sof = b"\xff\xc0" + struct.pack(">H", len(body) + 2) + bytes(body)
    data = three_scans[:start] + new_sof + three_scans[end:]
    # Drop the third scan: from the third SOS to the end.
    sos = [i for i in range(len(data) - 1) if data[i] == 0xFF and data[i + 1] == 0xDA]
    return data[:sos[2]] + b"\xff\xd9"


def jpeg_seeds(tools, work):
    cjpeg, jpegtran = tools / "cjpeg", tools / "jpegtran"
    photo = work / "photo.ppm"
    run("convert", "-size", "48x32", "xc:", "-sparse-color", "bilinear",
        "0,0 red 47,0 yellow 0,31 blue 47,31 green", "-depth", "8", photo)
    out = {}

    def make(name, *args, source=photo, tool=None):
        target = work / name
        if tool is None:
            run("convert", source, *args, target)
        else:
            run(tool, *args, "-outfile", target, source)
        out[name] = target.read_bytes()

    for sampling, label in (("1x1", "444"), ("2x1", "422"), ("4x1", "411"), ("2x2", "420")):
        make(f"sampling_{label}_48x32.jpg", "-sample", f"{sampling},1x1,1x1", tool=cjpeg)
    make("gray_48x32.jpg", "-grayscale", tool=cjpeg)
    make("progressive_48x32.jpg", "-progressive", tool=cjpeg)
    make("arithmetic_48x32.jpg", "-arithmetic", tool=cjpeg)
    make("arithmetic_progressive_48x32.jpg", "-arithmetic", "-progressive", tool=cjpeg)
    make("restart_every_mcu_48x32.jpg", "-restart", "1B", tool=cjpeg)
    make("restart_every_row_progressive_48x32.jpg", "-restart", "1", "-progressive", tool=cjpeg)
    make("optimized_huffman_48x32.jpg", "-optimize", tool=cjpeg)
    tiny = work / "tiny.ppm"
    run("convert", "-size", "1x1", "xc:#3080c0", "-depth", "8", tiny)
    make("rgb_1x1.jpg", source=tiny, tool=cjpeg)
    wide = work / "wide.ppm"
    # Written here: ImageMagick's default policy refuses widths past 16000.
    # Ten flat bands, so the file stays small.
    wide.write_bytes(b"P6 30000 2 255\n" + bytes(x // 3000 * 20 for _ in range(2)
                                                  for x in range(30000) for _ in range(3)))
    make("very_wide_30000x2.jpg", "-sample", "2x2,1x1,1x1", source=wide, tool=cjpeg)

    scans = work / "scans.txt"
    scans.write_text("0;\n1;\n2;\n")
    make("separate_scans_48x32.jpg", "-scans", scans, source=work / "sampling_444_48x32.jpg",
         tool=jpegtran)
    two = two_components(out["separate_scans_48x32.jpg"])
    # Padded by length for fuzz_jpeg_data (see the four-component seeds below): the first
    # decodes with the default settings, the second into 8 bits through a colour map.
    out["two_components_48x32.jpg"] = two + bytes(-len(two) % 16)
    out["two_components_8bit_colour_map_48x32.jpg"] = two + bytes(-len(two) % 16 + 8)

    make("four_components_48x32.jpg", "-colorspace", "CMYK", "-quality", "90")
    four = bytearray(out.pop("four_components_48x32.jpg"))
    # The Adobe marker's last byte is the transform: 0 says the four components are CMYK,
    # 2 that they are YCCK (the data stays as the encoder wrote it; only the path differs).
    # fuzz_jpeg_data picks its settings by the input's length: padded after the end marker to
    # a multiple of 16, these decode with the default ones (full size, 24-bit).
    adobe = next(s for s in segments(bytes(four))
                 if s[0] == 0xEE and four[s[1] + 4:s[1] + 9] == b"Adobe")
    padding = bytes(-len(four) % 16)
    for transform, name in ((0, "cmyk_adobe_inverted_48x32.jpg"), (2, "ycck_adobe_48x32.jpg")):
        four[adobe[2] - 1] = transform
        out[name] = bytes(four) + padding

    base = out["sampling_420_48x32.jpg"]
    marks = segments(base)
    sof = next(s for s in marks if s[0] == 0xC0)
    dht = next(s for s in marks if s[0] == 0xC4)
    sos = marks[-1]
    cuts = {
        "truncated_in_sof": sof[1] + 7,
        "truncated_in_dht": dht[1] + 9,
        "truncated_after_sos_header": sos[2],
        "truncated_mid_scan": (sos[2] + len(base)) // 2,
        "truncated_before_eoi": len(base) - 2,
    }
    for name, at in cuts.items():
        out[f"{name}_420.jpg"] = base[:at]
    progressive = out["progressive_48x32.jpg"]
    out["truncated_progressive_mid_file.jpg"] = progressive[:len(progressive) * 2 // 3]
    return out


def write(folder, seeds):
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in seeds.items():
        (folder / name).write_bytes(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    default = Path(os.environ.get("POGODA_DEPS_ROOT", "/var/cache/pogoda-deps")) / "sanitize-gcc/bin"
    parser.add_argument("--jpeg-tools", type=Path, default=default,
                        help="folder with cjpeg and jpegtran")
    args = parser.parse_args()

    pngs = png_seeds()
    write(CORPUS / "fuzz_png", pngs)
    write(CORPUS / "fuzz_road", {
        "counted_rgb_d8": http(pngs["rgb_d8_gama_trns_bkgd.png"], "counted"),
        "chunked_palette_d4_adam7": http(pngs["palette_d4_adam7_gama_trns_bkgd.png"], "chunked"),
        "until_close_with_cookie_rgba_d16": http(pngs["rgba_d16_gama_bkgd.png"], "close"),
        "counted_gray_d1_adam7": http(pngs["gray_d1_adam7_gama_trns_bkgd.png"], "counted"),
        "not_found": b"HTTP/1.1 404 Not Found\r\nContent-Length: 5\r\n\r\nnope!",
    })
    with tempfile.TemporaryDirectory() as work:
        jpegs = jpeg_seeds(args.jpeg_tools, Path(work))
    write(CORPUS / "fuzz_jpeg_data", jpegs)
    bmps = bmp_seeds()
    write(CORPUS / "fuzz_bmp", bmps)
    write(CORPUS / "fuzz_window_definition",
          definition_seeds(pngs, bmps, jpegs["sampling_422_48x32.jpg"]))


if __name__ == "__main__":
    main()
