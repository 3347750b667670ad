/*
 * Builds PNG files in memory with the test writer helpers, loads them into a fresh or reused PNG
 * graphic through a memory stream, and checks the result against colours worked out independently
 * from the raw samples. Load and LoadError turn any thrown Exception into a "class: message"
 * string, so success and every failure case compare as plain text. To8, Expected and ExpectPixels
 * derive each pixel's wanted colour from the RawImage, its depth and a generated palette. The
 * tests then cover colour types and depths, Adam7, large multi-chunk data, chunk ordering, gamma,
 * tRNS and bKGD, palettes, truncated or damaged streams, reuse of one graphic, progress reports,
 * alpha drawing and Assign.
 */
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>
#include <zlib.h>

#include "core/streams.h"
#include "graphics/lz77_decoder.h"
#include "graphics/png_graphic.h"
#include "tests/png/png_writer.h"

namespace pogoda {
namespace {

using test::Be16;
using test::Be32;
using test::BuildPng;
using test::Bytes;
using test::Chunk;
using test::Concat;
using test::Ihdr;
using test::kSignature;
using test::Pattern;
using test::RawImage;

// Loads bytes into a fresh graphic; returns "" or "CLASS: message".
std::string Load(TPNGGraphic& graphic, const Bytes& file) {
    // The bytes are written and then rewound to position 0, so the load starts at the signature
    // and not at the end of what was just written.
    TMemoryStream stream;
    stream.WriteBuffer(file.data(), static_cast<int64_t>(file.size()));
    stream.SetPosition(0);
    try {
        graphic.LoadStream(stream);
    } catch (const Exception& e) {
        return std::string(e.ClassName()) + ": " + e.Message();
    }
    return "";
}

std::string LoadError(const Bytes& file) {
    // A new graphic per call, so no state from an earlier case can change the message.
    TPNGGraphic graphic;
    return Load(graphic, file);
}

// Entry i is (3i+1, 5i+2, 255-i) cut to 8 bits; entry 1 is (4, 7, 254), as the Palettes test
// expects. Since 3 is odd, the red values of all 256 entries differ, so a wrong index shows up as
// a wrong colour.
Bytes Palette(int entries) {
    Bytes plte;
    for (int i = 0; i < entries; ++i) {
        plte.push_back(static_cast<uint8_t>(i * 3 + 1));
        plte.push_back(static_cast<uint8_t>(i * 5 + 2));
        plte.push_back(static_cast<uint8_t>(255 - i));
    }
    return plte;
}

// Scales a sample of the given bit depth to 8 bits: 1-bit 1 gives 255, 4-bit 15 gives 255 (3 gives
// 51), and 16-bit values are scaled with truncation, so 0x8000 gives 127 and 0xFFFE gives 254.
uint8_t To8(uint32_t v, int depth) {
    switch (depth) {
        case 1:
            return static_cast<uint8_t>(v * 255);
        case 2:
            return static_cast<uint8_t>(v * 85);  // 2-bit values spread to 4 bits, gray step 17
        case 4:
            return static_cast<uint8_t>(v * 17);
        case 16:
            return static_cast<uint8_t>(v * 255 / 65535);
        default:
            return static_cast<uint8_t>(v);
    }
}

// The colour a decoded pixel must show.
TColor Expected(const RawImage& image, uint32_t x, uint32_t y, const Bytes& plte) {
    auto sample = [&](int c) { return To8(image.Sample(x, y, c), image.depth); };
    // RGB and RGBA use the first three samples, indexed images look the raw sample up as a palette
    // index, and gray and gray-alpha repeat sample 0; alpha never enters the colour.
    switch (image.colorType) {
        case 2:
        case 6:
            return RGBColor(sample(0), sample(1), sample(2));
        case 3: {
            const size_t i = image.Sample(x, y, 0);
            return RGBColor(plte[3 * i], plte[3 * i + 1], plte[3 * i + 2]);
        }
        default:
            return RGBColor(sample(0), sample(0), sample(0));
    }
}

void ExpectPixels(const TPNGGraphic& graphic, const RawImage& image, const Bytes& plte) {
    ASSERT_EQ(graphic.Width(), static_cast<int>(image.width));
    ASSERT_EQ(graphic.Height(), static_cast<int>(image.height));
    // Every mismatch is counted, but only the first four are reported one by one, because the
    // report fires only while the incremented count is still below 5.
    int mismatches = 0;
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
            const int xi = static_cast<int>(x);
            const int yi = static_cast<int>(y);
            if (graphic.PixelColor(xi, yi) != Expected(image, x, y, plte) && ++mismatches < 5) {
                ADD_FAILURE() << "pixel " << x << "," << y << " type " << int(image.colorType)
                              << " depth " << int(image.depth);
            }
            // For RGBA the alpha is read straight from the row, where 32-bit pixels keep it in the
            // fourth byte.
            if (image.colorType == 6) {
                EXPECT_EQ(graphic.ScanLine(yi)[4 * x + 3], To8(image.Sample(x, y, 3), image.depth));
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// A PNG colour type and bit depth paired with the pixel format the decoded bitmap must have.
struct Format {
    uint8_t colorType;
    uint8_t depth;
    TPixelFormat pixelFormat;
};

// The expected formats: 2-bit data is widened to a 4-bit bitmap, 16-bit samples are narrowed to 8
// bits, and only colour type 6 ends in a 32-bit format.
const Format kFormats[] = {
    {0, 1, pf1bit},  {0, 2, pf4bit},   {0, 4, pf4bit},  {0, 8, pf8bit},  {0, 16, pf8bit},
    {2, 8, pf24bit}, {2, 16, pf24bit}, {3, 1, pf1bit},  {3, 2, pf4bit},  {3, 4, pf4bit},
    {3, 8, pf8bit},  {4, 8, pf8bit},   {4, 16, pf8bit}, {6, 8, pf32bit}, {6, 16, pf32bit},
};

TEST(PNGDecode, EveryColourTypeAndDepth) {
    for (const Format& f : kFormats) {
        SCOPED_TRACE(testing::Message()
                     << "type " << int(f.colorType) << " depth " << int(f.depth));
        // A width of 13 makes sub-byte rows end part way through a byte: 13 bits at depth 1, 26 at
        // depth 2.
        const RawImage image = Pattern(13, 5, f.depth, f.colorType);
        // The palette is capped at 256 entries, because 1 << 16 would be far too many for depth
        // 16. It is sent as a chunk only for indexed images, but Expected uses it for every type.
        const Bytes plte = Palette(1 << std::min(8, int(f.depth)));
        std::vector<Bytes> before;
        if (f.colorType == 3) {
            before.push_back(Chunk("PLTE", plte));
        }
        TPNGGraphic graphic;
        // Up, Sub, Average, Paeth and None in turn exercise every filter on every layout.
        const auto filters = [](int, uint32_t y) { return static_cast<uint8_t>((y + 2) % 5); };
        ASSERT_EQ(Load(graphic, BuildPng(image, false, before, filters)), "");
        EXPECT_EQ(graphic.PixelFormat(), f.pixelFormat);
        ExpectPixels(graphic, image, plte);
        // No tRNS chunk is written, so no format may come out transparent.
        EXPECT_FALSE(graphic.Transparent());
    }
}

TEST(PNGDecode, Adam7MatchesItsNonInterlacedTwin) {
    // Sizes below 8 leave passes empty; the first row of each pass uses Up, Average or Paeth.
    const uint32_t sizes[][2] = {{1, 1}, {3, 2}, {9, 10}, {17, 5}};
    for (const Format& f : kFormats) {
        for (const auto& size : sizes) {
            SCOPED_TRACE(testing::Message()
                         << "type " << int(f.colorType) << " depth " << int(f.depth) << " size "
                         << size[0] << "x" << size[1]);
            const RawImage image = Pattern(size[0], size[1], f.depth, f.colorType);
            std::vector<Bytes> before;
            if (f.colorType == 3) {
                before.push_back(Chunk("PLTE", Palette(1 << f.depth)));
            }
            // Rows after the first of each pass use (pass + y) % 5, so the same row number meets
            // different filters in different passes.
            const auto filters = [](int pass, uint32_t y) {
                return static_cast<uint8_t>(y == 0 ? 2 + pass % 3 : (pass + y) % 5);
            };
            TPNGGraphic flat;
            TPNGGraphic interlaced;
            // The non-interlaced twin is built without a filter function, so it uses the writer's
            // default choice.
            ASSERT_EQ(Load(flat, BuildPng(image, false, before)), "");
            ASSERT_EQ(Load(interlaced, BuildPng(image, true, before, filters)), "");
            ASSERT_TRUE(interlaced.ImageSummary().Interlaced);
            // Whole rows are compared byte for byte over the stride, so the two decodes must agree
            // on every stored byte, not only on the visible colours.
            for (int y = 0; y < flat.Height(); ++y) {
                ASSERT_EQ(0, std::memcmp(flat.ScanLine(y), interlaced.ScanLine(y),
                                         static_cast<size_t>(flat.Stride())))
                    << "row " << y;
            }
        }
    }
}

// Image data several times the piece inflated ahead: rows are undone where they lie in it, in
// Paeth pairs and singly, and across the pieces' ends, where the row above must survive the
// next piece being inflated.
TEST(PNGDecode, LargeImagesAcrossManyInflatedPieces) {
    // Most rows are Paeth, so neighbouring rows form Paeth pairs; every seventh row from row 3
    // breaks the run with None, Sub, Up and Average in turn (row 3 None, 10 Sub, 17 Up, 24
    // Average, 31 None again).
    const auto filters = [](int, uint32_t y) {
        return static_cast<uint8_t>(y % 7 == 3 ? y / 7 % 4 : 4);
    };
    for (const uint8_t colorType : {uint8_t{2}, uint8_t{6}}) {
        // The second run splits the compressed data into IDAT chunks of 8191 bytes, so chunk ends
        // fall inside rows as well as between them.
        for (const size_t idatPiece : {size_t{0}, size_t{8191}}) {
            SCOPED_TRACE(testing::Message() << "type " << int(colorType) << " piece " << idatPiece);
            // An RGB row here is 2104 bytes with its filter byte, about 841,600 bytes for all 400
            // rows; an RGBA row is 2805 bytes, 1,122,000 in all.
            const RawImage image = Pattern(701, 400, 8, colorType);
            TPNGGraphic graphic;
            ASSERT_EQ(Load(graphic, BuildPng(image, false, {}, filters, idatPiece)), "");
            ExpectPixels(graphic, image, {});
        }
    }
}

TEST(PNGDecode, UnknownFilterTypeLeavesTheRowAsStored) {
    RawImage image = Pattern(4, 2, 8, 0);
    Bytes data = test::FilteredData(image, false, {});
    // Byte 0 of the unfiltered stream is row 0's filter type; 5 is outside the defined range 0 to
    // 4.
    data[0] = 5;
    const Bytes file = Concat(
        {kSignature, Ihdr(4, 2, 8, 0), Chunk("IDAT", test::Deflate(data)), Chunk("IEND", {})});
    TPNGGraphic graphic;
    ASSERT_EQ(Load(graphic, file), "");
    // The load still succeeds, and row 0 keeps its stored bytes, which for filter 0 of the writer
    // are the raw samples.
    EXPECT_EQ(Bytes(graphic.ScanLine(0), graphic.ScanLine(0) + 4), image.rows[0]);
}

TEST(PNGDecode, ChunksAroundTheImageData) {
    const RawImage image = Pattern(7, 6, 8, 2);
    TPNGGraphic graphic;
    // Zero-length IDATs, IDAT split into 5-byte pieces, an ancillary text chunk, a short gAMA.
    Bytes file =
        BuildPng(image, false,
                 {Chunk("tEXt", {'a', 0, 'b'}), Chunk("gAMA", {0, 1}), Chunk("IDAT", {})}, {}, 5);
    ASSERT_EQ(Load(graphic, file), "");
    ExpectPixels(graphic, image, {});
    // A full gAMA gives Options 3 in the next test, so the two-byte gAMA here is not taken as a
    // gamma value.
    EXPECT_EQ(graphic.ImageSummary().Options, 1);

    // An ancillary chunk with a lower-case first letter is skipped anywhere, and image data
    // that comes again after other chunks is not decoded a second time.
    const Bytes tail = Concat({Chunk("zzZz", {1, 2}), Chunk("IDAT", {9, 9, 9}), Chunk("IEND", {})});
    // The last 12 bytes are the IEND chunk (length, type and CRC, no data); cutting them lets more
    // chunks follow the image data.
    Bytes extended(file.begin(), file.end() - 12);
    extended = Concat({extended, Chunk("tIME", Bytes(7)), tail});
    // The trailing IDAT holds only the bytes 9, 9, 9; loading still succeeds and the pixels stay
    // those of the first image data, so that IDAT is never inflated.
    ASSERT_EQ(Load(graphic, extended), "");
    ExpectPixels(graphic, image, {});
}

TEST(PNGDecode, GammaTransparencyAndBackground) {
    const RawImage image = Pattern(5, 4, 8, 2);
    TPNGGraphic graphic;
    // 1/2.2 on a 2.2 display: practically no change.
    ASSERT_EQ(Load(graphic, BuildPng(image, false, {Chunk("gAMA", Be32(45455))})), "");
    EXPECT_NEAR(graphic.ImageSummary().FileGamma, 0.45455, 1e-6);
    EXPECT_EQ(graphic.ImageSummary().Options, 3);
    ExpectPixels(graphic, image, {});
    // Gamma 1.0 shown on 2.2 lifts the midtones: 128 becomes 186.
    RawImage gray = Pattern(2, 1, 8, 2);
    gray.rows[0] = {128, 128, 128, 0, 255, 1};
    // 255 × (128 / 255)^(1 / 2.2) is about 186.4, giving 186; the second pixel's 1 becomes about
    // 20.5, giving 21, while 0 and 255 stay fixed.
    ASSERT_EQ(Load(graphic, BuildPng(gray, false, {Chunk("gAMA", Be32(100000))})), "");
    EXPECT_EQ(graphic.PixelColor(0, 0), RGBColor(186, 186, 186));
    EXPECT_EQ(graphic.PixelColor(1, 0), RGBColor(0, 255, 21));
    // The gamma of one file does not stay with the graphic for the next.
    ASSERT_EQ(Load(graphic, BuildPng(gray, false)), "");
    EXPECT_EQ(graphic.PixelColor(0, 0), RGBColor(128, 128, 128));

    // tRNS gives the transparent colour (16-bit keys scaled); a short one is ignored.
    const RawImage wide = Pattern(3, 3, 16, 2);
    ASSERT_EQ(
        Load(graphic,
             BuildPng(wide, false, {Chunk("tRNS", Concat({Be16(0xFFFE), Be16(0x8000), Be16(1)}))})),
        "");
    EXPECT_TRUE(graphic.Transparent());
    EXPECT_EQ(graphic.TransparentColor(), RGBColor(254, 127, 0));
    // An RGB image needs a 6-byte tRNS, so the 2-byte one is ignored and the previous file's key
    // does not remain; the one-byte bKGD must not fail the load either.
    ASSERT_EQ(Load(graphic, BuildPng(wide, false, {Chunk("tRNS", Be16(5)), Chunk("bKGD", {1})})),
              "");
    EXPECT_FALSE(graphic.Transparent());
    const RawImage twoBit = Pattern(3, 3, 2, 0);
    ASSERT_EQ(Load(graphic, BuildPng(twoBit, false, {Chunk("tRNS", Be16(2))})), "");
    EXPECT_EQ(graphic.TransparentColor(), RGBColor(10, 10, 10));
}

TEST(PNGDecode, SixteenBitSamplesTruncate) {
    RawImage image = Pattern(1, 1, 16, 2);
    // Proportional scaling with truncation gives 254, 255 and 127, whereas taking the high bytes
    // would give 255, 255 and 128.
    image.rows[0] = {0xFF, 0xFE, 0xFF, 0xFF, 0x80, 0x00};
    TPNGGraphic graphic;
    ASSERT_EQ(Load(graphic, BuildPng(image, false)), "");
    EXPECT_EQ(graphic.PixelColor(0, 0), RGBColor(254, 255, 127));
}

TEST(PNGDecode, Palettes) {
    TPNGGraphic graphic;
    // A 2-bit image becomes a 4-bit bitmap whose 16 entries repeat each colour.
    const RawImage twoBit = Pattern(6, 2, 2, 3);
    const Bytes plte = Palette(4);
    ASSERT_EQ(Load(graphic, BuildPng(twoBit, false, {Chunk("PLTE", plte)})), "");
    ASSERT_NE(graphic.Palette(), nullptr);
    ASSERT_EQ(graphic.Palette()->Count(), 16);
    for (int i = 0; i < 16; ++i) {
        // The 16 entries repeat the 4 colours with 2-bit value v at index 5v: indices 0 to 4 use
        // colour 0, 5 to 9 colour 1, 10 to 14 colour 2 and 15 colour 3, so i × 3 / 15 gives the
        // source entry.
        const int source = i * 3 / 15;
        EXPECT_EQ((*graphic.Palette())[i].Red, plte[static_cast<size_t>(3 * source)]) << i;
    }
    // A palette longer than the depth can index is cut; indices past a short palette are black.
    const RawImage oneBit = Pattern(9, 2, 1, 3);
    ASSERT_EQ(Load(graphic, BuildPng(oneBit, false, {Chunk("PLTE", Palette(5))})), "");
    EXPECT_EQ(graphic.Palette()->Count(), 2);
    RawImage eightBit = Pattern(2, 1, 8, 3);
    // Index 1 reads palette entry 1, while index 200 lies past the two entries given and must show
    // black.
    eightBit.rows[0] = {1, 200};
    ASSERT_EQ(Load(graphic, BuildPng(eightBit, false, {Chunk("PLTE", Palette(2))})), "");
    EXPECT_EQ(graphic.PixelColor(0, 0), RGBColor(4, 7, 254));
    EXPECT_EQ(graphic.PixelColor(1, 0), clBlack);
    // Without PLTE the bitmap keeps the default palette of its format.
    ASSERT_EQ(Load(graphic, BuildPng(eightBit, false)), "");
    EXPECT_EQ(*graphic.Palette(), TPalette::Halftone());
    // PLTE in a gray image has no effect.
    const RawImage gray = Pattern(4, 4, 8, 0);
    ASSERT_EQ(Load(graphic, BuildPng(gray, false, {Chunk("PLTE", Palette(3))})), "");
    ExpectPixels(graphic, gray, {});
}

TEST(PNGDecode, ImageDataEndingEarlyKeepsTheBackground) {
    RawImage image = Pattern(4, 6, 8, 2);
    const Bytes data = test::Deflate(test::FilteredData(image, false, {}));
    // Only the first part of the stream: the later rows are never produced.
    const Bytes part(data.begin(), data.begin() + static_cast<ptrdiff_t>(data.size() / 3));
    const Bytes file =
        Concat({kSignature, Ihdr(4, 6, 8, 2), Chunk("bKGD", Concat({Be16(10), Be16(20), Be16(30)})),
                Chunk("IDAT", part), Chunk("IEND", {})});
    TPNGGraphic graphic;
    ASSERT_EQ(Load(graphic, file), "");
    // Pixel (3, 5) is in the last row, which is never produced, so it shows the bKGD colour; row 0
    // is decoded normally.
    EXPECT_EQ(graphic.PixelColor(3, 5), RGBColor(10, 20, 30));
    EXPECT_EQ(graphic.PixelColor(0, 0),
              RGBColor(image.rows[0][0], image.rows[0][1], image.rows[0][2]));
}

// The background of gray and indexed pictures is what a pixel of the bKGD sample shows,
// through the palette (gamma-corrected for gray), also an index past a short palette (black).
TEST(PNGDecode, BackgroundOfGrayAndIndexedPicturesIsTheSamplesColour) {
    struct Case {
        uint8_t colorType;
        uint8_t depth;
        Bytes bkgd;
        std::vector<Bytes> extra;
        TColor expected;
    };
    const Bytes plte = Palette(4);
    const TColor entry2 = RGBColor(plte[6], plte[7], plte[8]);
    const TColor entry3 = RGBColor(plte[9], plte[10], plte[11]);
    // Worked expectations: 16-bit 0x8000 gives 127, 4-bit 3 gives 51 (3 × 17), 2-bit 2 gives 170,
    // gray-alpha 0x0101 gives 257 × 255 / 65535 = 1, and palette index 200 is past a 4-entry
    // palette, so it gives black.
    const Case cases[] = {
        {0, 8, Be16(255), {}, clWhite},
        {0, 8, Be16(128), {Chunk("gAMA", Be32(100000))}, RGBColor(186, 186, 186)},
        {0, 16, Be16(0xFFFF), {}, clWhite},
        {0, 16, Be16(0x8000), {}, RGBColor(127, 127, 127)},
        {0, 4, Be16(3), {}, RGBColor(51, 51, 51)},
        {0, 2, Be16(2), {}, RGBColor(170, 170, 170)},
        {0, 1, Be16(1), {}, clWhite},
        {0, 1, Be16(7), {}, clWhite},  // a sample the depth cannot hold: the default, white
        {4, 8, Be16(200), {}, RGBColor(200, 200, 200)},
        {4, 16, Be16(0x0101), {}, RGBColor(1, 1, 1)},
        {3, 8, {2}, {Chunk("PLTE", plte)}, entry2},
        {3, 2, {3}, {Chunk("PLTE", plte)}, entry3},
        {3, 8, {200}, {Chunk("PLTE", plte)}, clBlack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.colorType) << " depth " << int(c.depth)
                                        << " bKGD " << int(c.bkgd.back()));
        const RawImage image = Pattern(4, 6, c.depth, c.colorType);
        const Bytes data = test::Deflate(test::FilteredData(image, false, {}));
        // No row is produced: the whole picture shows the background.
        const Bytes part(data.begin(), data.begin() + 2);
        Bytes file = Concat({kSignature, Ihdr(4, 6, c.depth, c.colorType)});
        for (const Bytes& chunk : c.extra) {
            file = Concat({file, chunk});
        }
        file = Concat({file, Chunk("bKGD", c.bkgd), Chunk("IDAT", part), Chunk("IEND", {})});
        TPNGGraphic graphic;
        ASSERT_EQ(Load(graphic, file), "");
        EXPECT_EQ(graphic.PixelColor(0, 0), c.expected);
        EXPECT_EQ(graphic.PixelColor(3, 5), c.expected);
    }
}

// Everything a load leaves in a graphic that a person or a later step can see.
std::string Snapshot(const TPNGGraphic& graphic) {
    // Everything is packed into one string, so a single comparison covers size, format,
    // transparency, key, palette flag, summary, palette entries and the raw bytes of every row,
    // padding included.
    std::string out = std::to_string(graphic.Width()) + "x" + std::to_string(graphic.Height()) +
                      " format " + std::to_string(graphic.PixelFormat()) + " transparent " +
                      std::to_string(graphic.Transparent()) + " key " +
                      std::to_string(graphic.TransparentColor()) + " paletteModified " +
                      std::to_string(graphic.PaletteModified());
    const TPNGImageSummary& s = graphic.ImageSummary();
    out += " summary " + std::to_string(s.Options) + " " + std::to_string(s.FileGamma) + " " +
           std::to_string(s.ColorScheme) + " " + std::to_string(s.Interlaced) + "\n";
    if (const TPalette* palette = graphic.Palette()) {
        for (const TPaletteEntry& e : palette->Entries()) {
            out += std::to_string(e.Red) + "," + std::to_string(e.Green) + "," +
                   std::to_string(e.Blue) + " ";
        }
    }
    for (int y = 0; y < graphic.Height(); ++y) {
        const uint8_t* row = graphic.ScanLine(y);
        out += "\n" + std::string(row, row + graphic.Stride());
    }
    return out;
}

// A graphic loaded again shows exactly what a fresh one shows: the previous file's row
// routine, alpha option, gamma table and palette must not leak into the next.
TEST(PNGDecode, LoadingAgainIsLikeLoadingFresh) {
    // Each file carries a gAMA, a palette when it is indexed, and a tRNS key for gray or RGB, so
    // every kind of per-file state is set.
    auto file = [](const Format& f, uint32_t width, bool interlaced, const Bytes& gamma) {
        std::vector<Bytes> before = {Chunk("gAMA", gamma)};
        if (f.colorType == 3) {
            before.push_back(Chunk("PLTE", Palette(1 << std::min(8, int(f.depth)))));
        }
        if (f.colorType == 0 || f.colorType == 2) {
            const Bytes key = f.colorType == 0 ? Be16(1) : Concat({Be16(1), Be16(2), Be16(3)});
            before.push_back(Chunk("tRNS", key));
        }
        return BuildPng(Pattern(width, 5, f.depth, f.colorType), interlaced, before);
    };
    for (const Format& first : kFormats) {
        // The first file differs from the second in width (7 against 13), interlacing and gamma,
        // so anything left over from it changes the snapshot.
        const Bytes firstFile = file(first, 7, true, Be32(45455));
        for (const Format& second : kFormats) {
            SCOPED_TRACE(testing::Message()
                         << "type " << int(first.colorType) << "/" << int(first.depth) << " then "
                         << int(second.colorType) << "/" << int(second.depth));
            const Bytes secondFile = file(second, 13, false, Be32(100000));
            TPNGGraphic fresh;
            // The fresh graphic loads only the second file and sets the reference; for each of the
            // 225 format pairs the reused graphic must match it exactly.
            ASSERT_EQ(Load(fresh, secondFile), "");
            TPNGGraphic reloaded;
            ASSERT_EQ(Load(reloaded, firstFile), "");
            ASSERT_EQ(Load(reloaded, secondFile), "");
            EXPECT_EQ(Snapshot(reloaded), Snapshot(fresh));
        }
    }
}

// The zlib stream of raw, flushed to a byte boundary and not ended.
Bytes DeflateFlushed(const Bytes& raw) {
    z_stream stream{};
    if (deflateInit(&stream, 9) != Z_OK) {
        throw std::runtime_error("deflateInit failed");
    }
    // The buffer is the zlib bound plus 16 bytes, so one deflate call has room for all its output
    // and the flush.
    Bytes out(compressBound(static_cast<uLong>(raw.size())) + 16);
    stream.next_in = const_cast<Bytef*>(raw.data());
    stream.avail_in = static_cast<uInt>(raw.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    // A full flush writes all input, aligned to a byte, with no final block and no Adler-32
    // trailer, so the caller can add any ending it likes.
    deflate(&stream, Z_FULL_FLUSH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Decodes rows whose image data ends with each kind of tail (see the test below).
void ExpectWhatFollowsARowDecides(uint8_t filter) {
    const RawImage image = Pattern(64, 40, 8, 2);
    // A 64-pixel RGB row is 193 bytes with its filter byte, and 40 rows make 7720 bytes.
    const Bytes scanlines =
        test::FilteredData(image, false, [filter](int, uint32_t) { return filter; });
    // Half of 7720 is 3860, exactly 20 rows of 193 bytes, so the head ends on a row boundary.
    const auto headBytes = static_cast<ptrdiff_t>(scanlines.size() / 2);  // rows 0 to 19
    const Bytes head = DeflateFlushed(Bytes(scanlines.begin(), scanlines.begin() + headBytes));
    const auto adler = static_cast<uint32_t>(
        adler32(adler32(0, nullptr, 0), scanlines.data(), static_cast<uInt>(headBytes)));
    const Bytes lastBlock = {0x03, 0x00};  // final and empty, fixed codes
    const std::string kCompression =
        "EInvalidGraphic: Cannot load image. Compression error found in PNG file.";
    const std::string kExtra =
        "EInvalidGraphic: Cannot load image. Extra compressed data found in PNG file.";
    struct Case {
        const char* name;
        Bytes tail;
        bool tailInOwnChunk;
        std::string error;
        uint32_t rowsShown;
    } cases[] = {
        {"nothing more", {}, false, "", 20},
        {"end without checksum", lastBlock, false, "", 20},
        {"end with checksum", Concat({lastBlock, Be32(adler)}), false, "", 20},
        {"end with checksum, own chunk", Concat({lastBlock, Be32(adler)}), true, kExtra, 20},
        {"wrong checksum", Concat({lastBlock, Be32(adler ^ 1)}), false, kCompression, 19},
        {"wrong checksum, own chunk", Concat({lastBlock, Be32(adler ^ 1)}), true, kCompression, 20},
        {"invalid block type", {0xFF}, false, kCompression, 19},
        {"invalid block type, own chunk", {0xFF}, true, kCompression, 20},
        {"more after the checksum", Concat({lastBlock, Be32(adler), {0}}), false, kExtra, 19},
    };
    // The bKGD colour marks every row that was never produced; rows 20 to 39 stay at it in every
    // case.
    const Bytes background = Chunk("bKGD", Concat({Be16(10), Be16(20), Be16(30)}));
    for (const Case& c : cases) {
        const Bytes data = c.tailInOwnChunk ? Concat({Chunk("IDAT", head), Chunk("IDAT", c.tail)})
                                            : Chunk("IDAT", Concat({head, c.tail}));
        TPNGGraphic graphic;
        EXPECT_EQ(Load(graphic, Concat({kSignature, Ihdr(64, 40, 8, 2), background, data,
                                        Chunk("IEND", {})})),
                  c.error)
            << c.name;
        for (uint32_t y = 0; y < 40; ++y) {
            // Column 7 of each row shows the image below rowsShown and the background from there
            // on.
            const TColor wanted =
                y < c.rowsShown ? Expected(image, 7, y, {}) : RGBColor(10, 20, 30);
            EXPECT_EQ(graphic.PixelColor(7, static_cast<int>(y)), wanted) << c.name << " row " << y;
        }
    }
}

// Reading a row also decodes what comes before the next output byte, within the chunk at
// hand: damage met there loses the row itself, damage in the next chunk only the rows after.
// Paeth rows, undone in pairs where the row below is inflated already, show the same.
TEST(PNGDecode, WhatFollowsARowDecidesWhetherItShows) {
    // Filter 0 decodes rows singly, while filter 4 makes rows be undone in Paeth pairs.
    for (const uint8_t filter : {0, 4}) {
        SCOPED_TRACE(testing::Message() << "filter " << int(filter));
        ExpectWhatFollowsARowDecides(filter);
    }
}

const std::string kInvalid =
    "EInvalidGraphic: Cannot load image. Invalid or unexpected PNG image format.";
const std::string kReadError = "EReadError: Stream read error";

TEST(PNGDecode, FailureTable) {
    const RawImage image = Pattern(4, 3, 8, 2);
    const Bytes good = BuildPng(image, false);
    const Bytes idat = Chunk("IDAT", test::Deflate(test::FilteredData(image, false, {})));
    const Bytes iend = Chunk("IEND", {});
    auto withHeader = [&](const Bytes& ihdr, std::initializer_list<Bytes> rest) {
        Bytes out = Concat({kSignature, ihdr});
        for (const Bytes& part : rest) {
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    };
    Bytes badSignature = good;
    // Byte 7 is the last byte of the signature.
    badSignature[7] = 0x0B;
    Bytes badCrc = good;
    badCrc[good.size() - 13] ^= 1;  // last byte of the IDAT CRC
    Bytes badIhdrCrc = good;
    // 8 signature bytes, the 4-byte length, the 4-byte type and 13 data bytes bring byte 29 to the
    // first byte of the IHDR CRC.
    badIhdrCrc[29] ^= 1;
    // IHDR must hold 13 bytes; this one has 12.
    Bytes shortIhdr = Chunk("IHDR", Bytes(12, 1));
    Bytes shortRaw = test::FilteredData(image, false, {});
    // Removing 5 bytes makes the stream end inside the last row.
    shortRaw.resize(shortRaw.size() - 5);
    Bytes garbage = test::Deflate(test::FilteredData(image, false, {}));
    // Bytes 2 and 3 follow the 2-byte zlib header, so flipping them damages the first deflate
    // block itself.
    garbage[2] ^= 0xFF;
    garbage[3] ^= 0xFF;

    struct Case {
        const char* name;
        Bytes file;
        std::string error;
    } cases[] = {
        {"signature", badSignature, kInvalid},
        {"first chunk", Concat({kSignature, Chunk("gAMA", Be32(1)), good}), kInvalid},
        {"zero width", withHeader(Ihdr(0, 3, 8, 2), {idat, iend}), kInvalid},
        {"short IHDR", withHeader(shortIhdr, {idat, iend}), kInvalid},
        {"too short", Bytes(kSignature.begin(), kSignature.begin() + 5), kInvalid},
        {"compression", withHeader(Ihdr(4, 3, 8, 2, 0, 1), {idat, iend}),
         "EInvalidGraphic: Cannot load image. The compression scheme is not supported for PNG "
         "files."},
        {"IHDR CRC", badIhdrCrc,
         "EInvalidGraphic: Cannot load image. CRC error found in PNG file."},
        {"IDAT CRC", badCrc, "EInvalidGraphic: Cannot load image. CRC error found in PNG file."},
        {"PLTE not triples", withHeader(Ihdr(4, 3, 8, 3), {Chunk("PLTE", Bytes(4)), idat, iend}),
         "EInvalidGraphic: Cannot load image. Palette in PNG file is invalid."},
        {"PLTE empty", withHeader(Ihdr(4, 3, 8, 3), {Chunk("PLTE", {}), idat, iend}),
         "EInvalidGraphic: Cannot load image. Palette in PNG file is invalid."},
        {"colour format", withHeader(Ihdr(4, 3, 4, 2), {idat, iend}),
         "EInvalidGraphic: Invalid color format in PNG file."},
        {"colour type 7", withHeader(Ihdr(4, 3, 8, 7), {idat, iend}),
         "EInvalidGraphic: Invalid color format in PNG file."},
        {"PLTE with bad depth",
         withHeader(Ihdr(4, 3, 16, 3), {Chunk("PLTE", Bytes(3)), idat, iend}),
         "EInvalidGraphic: Invalid color format in PNG file."},
        {"inflate", withHeader(Ihdr(4, 3, 8, 2), {Chunk("IDAT", garbage), iend}),
         "EInvalidGraphic: Cannot load image. Compression error found in PNG file."},
        {"stream ends inside a row",
         withHeader(Ihdr(4, 3, 8, 2), {Chunk("IDAT", test::Deflate(shortRaw)), iend}),
         "EInvalidGraphic: Cannot load image. Extra compressed data found in PNG file."},
        {"critical chunk", withHeader(Ihdr(4, 3, 8, 2), {Chunk("ABCD", {}), idat, iend}),
         "EInvalidGraphic: Cannot load PNG image. Unexpected but critical chunk detected."},
        {"no image data", withHeader(Ihdr(4, 3, 8, 2), {Chunk("tEXt", {}), iend}), kInvalid},
        {"missing IEND", withHeader(Ihdr(4, 3, 8, 2), {idat}), kReadError},
        {"huge length",
         withHeader(Ihdr(4, 3, 8, 2),
                    {Concat({Be32(0x80000000u), {'t', 'E', 'X', 't'}}), idat, iend}),
         kReadError},
        {"past the end",
         withHeader(Ihdr(4, 3, 8, 2), {idat, Be32(100), {'I', 'E', 'N', 'D'}, Bytes(4)}),
         kReadError},
        {"too large", withHeader(Ihdr(0x7FFFFFFF, 0x7FFFFFFF, 8, 2), {idat, iend}),
         "EInvalidGraphic: Bitmap size 2147483647 x 2147483647 is too large"},
        // 858 MiB of bitmap: refused before anything is allocated.
        {"bomb", withHeader(Ihdr(15000, 15000, 8, 6), {idat, iend}),
         "EInvalidGraphic: Bitmap size 15000 x 15000 is too large"},
        // The bitmap alone fits in the 384 MiB by 8828 bytes, its two rows do not.
        {"rows past the limit", withHeader(Ihdr(10033, 10033, 8, 6), {idat, iend}),
         "EInvalidGraphic: Bitmap size 10033 x 10033 is too large"},
        // 120 MB of bitmap, but two 16-bit RGBA rows of 240 MB each on top.
        {"rows too large", withHeader(Ihdr(30000000, 1, 16, 6), {idat, iend}),
         "EInvalidGraphic: Bitmap size 30000000 x 1 is too large"},
        {"width above 2^31-1", withHeader(Ihdr(0x80000000u, 1, 8, 2), {idat, iend}), kInvalid},
    };
    // The first two size cases each exceed the 384 MiB bound on the bitmap alone, while a
    // 10033-wide RGBA row with its filter byte is 40133 bytes, and two of those exceed the 8828
    // bytes left over.
    for (const Case& c : cases) {
        EXPECT_EQ(LoadError(c.file), c.error) << c.name;
    }
}

TEST(PNGDecode, EveryTruncationFailsCleanly) {
    const Bytes file = BuildPng(Pattern(9, 9, 8, 6), true, {Chunk("gAMA", Be32(45455))});
    // Every prefix of a valid file, from empty up to one byte short, is tried, and only a read
    // error or the invalid-format message may come out.
    for (size_t length = 0; length < file.size(); ++length) {
        const std::string error =
            LoadError(Bytes(file.begin(), file.begin() + static_cast<ptrdiff_t>(length)));
        EXPECT_TRUE(error == kReadError || error == kInvalid) << length << ": " << error;
    }
}

TEST(PNGDecode, ProgressIsReportedAlsoOnFailure) {
    std::vector<std::string> reports;
    TPNGGraphic graphic;
    graphic.OnProgress = [&](TObject*, TProgressStage stage, uint8_t, bool, TRect&,
                             const std::string& msg) {
        reports.push_back(std::to_string(stage) + msg);
    };
    ASSERT_EQ(Load(graphic, BuildPng(Pattern(2, 2, 8, 0), false)), "");
    // A successful load reports stage 0 with "Preparing...", stage 2, stage 0 with
    // "Transfering..." and stage 2 again.
    EXPECT_EQ(reports, (std::vector<std::string>{"0Preparing...", "2", "0Transfering...", "2"}));
    reports.clear();
    EXPECT_NE(Load(graphic, Concat({kSignature, Ihdr(2, 2, 8, 0), Chunk("IEND", {})})), "");
    // A file with no image data fails after the first pair of reports, so the opening stage is
    // still closed when loading throws.
    EXPECT_EQ(reports, (std::vector<std::string>{"0Preparing...", "2"}));
}

TEST(PNGDraw, RGBABlendsOverTheCanvas) {
    RawImage image = Pattern(3, 1, 8, 6);
    // Transparent green, half-transparent blue, opaque white.
    image.rows[0] = {0, 255, 0, 0, 0, 0, 255, 128, 255, 255, 255, 255};
    TPNGGraphic graphic;
    ASSERT_EQ(Load(graphic, BuildPng(image, false)), "");
    TBitmap surface;
    surface.SetPixelFormat(pf32bit);
    surface.SetSize(5, 2);
    surface.FillRect(Rect(0, 0, 5, 2), RGBColor(255, 0, 0));
    // The target rectangle covers x 1 to 3 of row 1, so column 0 and row 0 must keep the red fill.
    graphic.DrawInto(surface.Canvas(), Rect(1, 1, 4, 2));
    EXPECT_EQ(surface.PixelColor(0, 1), RGBColor(255, 0, 0));
    EXPECT_EQ(surface.PixelColor(1, 1), RGBColor(255, 0, 0));
    // The half-transparent blue mixes with the red about half and half; the fully transparent
    // green leaves pixel 1 red.
    EXPECT_EQ(surface.PixelColor(2, 1), RGBColor(127, 0, 127));
    EXPECT_EQ(surface.PixelColor(3, 1), RGBColor(255, 254, 254));
    EXPECT_EQ(surface.PixelColor(2, 0), RGBColor(255, 0, 0));
    // Drawn at twice the size, colour and alpha of each pixel stay together.
    TBitmap big;
    big.SetPixelFormat(pf32bit);
    big.SetSize(6, 2);
    big.FillRect(Rect(0, 0, 6, 2), RGBColor(255, 0, 0));
    // The 3×1 image is stretched to 6×2, so each source pixel covers a 2×2 block, and alpha must
    // follow its pixel's colour into every copy.
    graphic.DrawInto(big.Canvas(), Rect(0, 0, 6, 2));
    EXPECT_EQ(big.PixelColor(1, 1), RGBColor(255, 0, 0));
    EXPECT_EQ(big.PixelColor(3, 0), RGBColor(127, 0, 127));
    EXPECT_EQ(big.PixelColor(5, 1), RGBColor(255, 254, 254));
}

TEST(PNGCopy, AssignCopiesTheSummaryAndPixels) {
    TPNGGraphic source;
    ASSERT_EQ(Load(source, BuildPng(Pattern(3, 2, 8, 6), true)), "");
    TPNGGraphic copy;
    copy.Assign(&source);
    // The copy must carry the interlace flag and the width from the summary as well as the pixels.
    EXPECT_TRUE(copy.ImageSummary().Interlaced);
    EXPECT_EQ(copy.ImageSummary().Width, 3u);
    EXPECT_EQ(copy.PixelColor(2, 1), source.PixelColor(2, 1));
}

}  // namespace
}  // namespace pogoda
