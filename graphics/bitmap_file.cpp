// Windows bitmap files: the stream form of TBitmap.

#include <array>
#include <cstring>

#include "core/exceptions.h"
#include "core/streams.h"
#include "graphics/bitmap.h"
#include "graphics/byte_order.h"

namespace pogoda {

namespace {

// Header sizes of the file form. SaveStream writes only the 40-byte info header. LoadStream takes
// larger ones by skipping what follows the first 40 bytes, or the 12 mask bytes after them.
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;
// Masks of 5-6-5 and 5-5-5 16-bit pixels and 8-8-8 32-bit pixels; a bitfields file is read only
// when its masks equal one of these exactly.
constexpr std::array<uint32_t, 3> kMasks565 = {0xF800, 0x07E0, 0x001F};
constexpr std::array<uint32_t, 3> kMasks555 = {0x7C00, 0x03E0, 0x001F};
constexpr std::array<uint32_t, 3> kMasks888 = {0xFF0000, 0x00FF00, 0x0000FF};

[[noreturn]] void RaiseInvalidBitmap() { throw EInvalidGraphic("Bitmap image is not valid"); }

// Gathers the little-endian header fields in memory so that the headers and colour table reach the
// stream in one WriteBuffer call; Flush empties it again.
class ByteWriter {
public:
    void U16(uint32_t v) { Bytes(v, 2); }
    void U32(uint32_t v) { Bytes(v, 4); }
    void Bytes(uint32_t v, int count) {
        for (int i = 0; i < count; ++i) {
            m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    }
    void Flush(TStream& stream) {
        stream.WriteBuffer(m_bytes.data(), static_cast<int64_t>(m_bytes.size()));
        m_bytes.clear();
    }

private:
    std::vector<uint8_t> m_bytes;
};

// 16 gives pf15bit because plain 16-bit pixels are 5-5-5; LoadStream switches to pf16bit only for
// 5-6-5 masks. Any depth not listed raises the invalid-bitmap error.
TPixelFormat FormatOf(int bits) {
    switch (bits) {
        case 1:
            return pf1bit;
        case 4:
            return pf4bit;
        case 8:
            return pf8bit;
        case 16:
            return pf15bit;
        case 24:
            return pf24bit;
        case 32:
            return pf32bit;
        default:
            RaiseInvalidBitmap();
    }
}

}  // namespace

// The pixel memory already holds padded rows bottom-up, as the file does, so it follows the
// headers byte for byte. Example: pf8bit with 256 palette entries has a 1024-byte table, so the
// pixels start at 14 + 40 + 1024 = 1078.
void TBitmap::SaveStream(TStream& stream) const {
    const int bits = BitsPerPixel();
    const int colors = bits <= 8 ? m_palette.Count() : 0;
    // Only pf16bit is written with its 12 mask bytes; pf15bit goes out as plain 16-bit data, which
    // is read back as 5-5-5.
    const bool bitfields = m_pixelFormat == pf16bit;
    const uint32_t tableSize = bitfields ? 12 : static_cast<uint32_t>(colors) * 4;
    const uint32_t offset = kFileHeaderSize + kInfoHeaderSize + tableSize;
    // The pixel memory is at most kMaxPixelBytes (384 MiB), so every size here fits in 32 bits.
    const auto imageSize = static_cast<uint32_t>(m_bits.size());

    ByteWriter out;
    out.U16(0x4D42);  // "BM"
    out.U32(offset + imageSize);
    out.U32(0);
    out.U32(offset);
    out.U32(kInfoHeaderSize);
    out.U32(static_cast<uint32_t>(m_width));
    out.U32(static_cast<uint32_t>(m_height));
    out.U16(1);
    out.U16(static_cast<uint32_t>(bits));
    out.U32(bitfields ? kBiBitfields : kBiRgb);
    out.U32(imageSize);
    out.U32(0);
    out.U32(0);
    out.U32(static_cast<uint32_t>(colors));
    out.U32(0);
    if (bitfields) {
        for (uint32_t mask : kMasks565) {
            out.U32(mask);
        }
    }
    // Each entry becomes four bytes, blue first, with a zero fourth byte.
    for (const TPaletteEntry& e : m_palette.Entries().first(static_cast<size_t>(colors))) {
        out.U32(static_cast<uint32_t>(e.Blue | (e.Green << 8) | (e.Red << 16)));
    }
    out.Flush(stream);
    stream.WriteBuffer(m_bits.data(), static_cast<int64_t>(m_bits.size()));
}

// Everything is read into a local bitmap and copied in only at the end, so an exception at any
// step leaves this bitmap as it was.
void TBitmap::LoadStream(TStream& stream) {
    const int64_t start = stream.Position();
    uint8_t header[kFileHeaderSize + kInfoHeaderSize];
    stream.ReadBuffer(header, sizeof header);
    const uint8_t* info = header + kFileHeaderSize;
    const uint32_t infoSize = LittleEndian32(info);
    // Requires the BM signature, an info header of at least 40 bytes and a plane count of 1.
    if (LittleEndian16(header) != 0x4D42 || infoSize < kInfoHeaderSize ||
        LittleEndian16(info + 12) != 1) {
        RaiseInvalidBitmap();
    }
    const auto width = static_cast<int32_t>(LittleEndian32(info + 4));
    const auto rawHeight = static_cast<int32_t>(LittleEndian32(info + 8));
    const int bits = LittleEndian16(info + 14);
    const uint32_t compression = LittleEndian32(info + 16);
    uint32_t colors = LittleEndian32(info + 32);
    const bool topDown = rawHeight < 0;
    // INT32_MIN has no positive counterpart, so it cannot become a top-down height.
    if (width < 0 || rawHeight == INT32_MIN) {
        RaiseInvalidBitmap();
    }
    const int height = topDown ? -rawHeight : rawHeight;

    TPixelFormat format = FormatOf(bits);
    // Info headers of 52 bytes and more (the V4 and V5 headers among them) hold the red,
    // green and blue masks themselves, right after the first 40 bytes; the 40-byte header is
    // followed by them. An alpha mask after them is not needed: 32-bit pixels keep their
    // fourth byte.
    uint8_t raw[12];
    const bool masksInHeader = infoSize >= kInfoHeaderSize + sizeof raw;
    if (masksInHeader) {
        stream.ReadBuffer(raw, sizeof raw);
        stream.Seek(int64_t{infoSize} - kInfoHeaderSize - int64_t{sizeof raw}, soCurrent);
    } else {
        stream.Seek(infoSize - kInfoHeaderSize, soCurrent);
    }
    // Bitfields count only at 16 and 32 bits; any other compression, or bitfields at another
    // depth, is refused.
    if (compression == kBiBitfields && (bits == 16 || bits == 32)) {
        std::array<uint32_t, 3> masks{};
        if (!masksInHeader) {
            stream.ReadBuffer(raw, sizeof raw);
        }
        for (size_t i = 0; i < 3; ++i) {
            masks[i] = LittleEndian32(raw + 4 * i);
        }
        if (bits == 16 && masks == kMasks565) {
            format = pf16bit;
        } else if (!(bits == 16 && masks == kMasks555) && !(bits == 32 && masks == kMasks888)) {
            RaiseInvalidBitmap();
        }
    } else if (compression != kBiRgb) {
        RaiseInvalidBitmap();
    }

    TBitmap image;
    if (bits <= 8) {
        // A count of 0, or more than the depth can index, means the full table: 8 bits reads 256
        // entries, 1024 bytes.
        const uint32_t maxColors = 1u << bits;
        if (colors == 0 || colors > maxColors) {
            colors = maxColors;
        }
        std::vector<uint8_t> table(colors * 4);
        stream.ReadBuffer(table.data(), static_cast<int64_t>(table.size()));
        std::vector<TPaletteEntry> entries;
        for (uint32_t i = 0; i < colors; ++i) {
            entries.push_back({table[4 * i + 2], table[4 * i + 1], table[4 * i], 0});
        }
        image.m_palette = TPalette(std::move(entries));
    }
    const uint32_t offset = LittleEndian32(header + 10);
    // A zero offset leaves the stream right after the colour table.
    if (offset != 0) {
        stream.SetPosition(start + offset);
    }

    // Refuse a size the stream cannot fill before any pixel memory is taken.
    const int64_t stride = (int64_t{width} * bits + 31) / 32 * 4;
    // Example: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12 bytes a row, so 100 rows need 1200
    // bytes left. Dividing by height avoids computing stride * height.
    const int64_t remaining = stream.Size() - stream.Position();
    if (height > 0 && stride > remaining / height) {
        throw EReadError(messages::kReadError);
    }
    // The file's table is kept aside and put back after Allocate, so the bitmap ends with the
    // file's colours whatever Allocate leaves in m_palette.
    const TPalette palette = image.m_palette;
    image.Allocate(width, height, format);
    image.m_palette = palette;
    // Rows of width 0 hold nothing: a height of 2^31-1 must not mean 2^31-1 empty reads.
    for (int row = 0; stride > 0 && row < height; ++row) {
        // File rows run bottom-up unless the height is negative.
        stream.ReadBuffer(image.ScanLine(topDown ? row : height - 1 - row), stride);
    }
    Assign(&image);
}

}  // namespace pogoda
