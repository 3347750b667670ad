/*
 * Checks TBitmap: row stride, bottom-up row storage, the default palettes of indexed formats,
 * pixel read-back through palette or bit fields, and zeroed memory in uncleared bitmaps. Also
 * covers the size limit, the layout of a saved Windows bitmap file and the loading of such files.
 * Loaded files include bit-field files with masks inside larger info headers, as well as damaged
 * files. The helpers read little-endian words, capture an EInvalidGraphic message and load a byte
 * vector through a memory stream.
 */
#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "core/streams.h"
#include "graphics/bitmap.h"

namespace pogoda {
namespace {

uint32_t U32(const uint8_t* p) {
    // The top byte is widened to 32 bits before the shift, because a promoted int shifted by 24
    // would overflow for bytes of 0x80 and above.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24);
}

// The message of the EInvalidGraphic that action raises.
template <typename F>
std::string InvalidGraphicMessage(F&& action) {
    try {
        action();
    } catch (const EInvalidGraphic& e) {
        return e.Message();
    }
    // A sentinel message, so a missing exception shows up as a string mismatch; exceptions of
    // other classes propagate.
    return "(nothing raised)";
}

void LoadBytes(TBitmap& bitmap, const std::vector<uint8_t>& bytes) {
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    // Rewinds because LoadStream reads from the current position.
    stream.SetPosition(0);
    bitmap.LoadStream(stream);
}

TEST(Bitmap, StrideIsTheRowRoundedUpTo32Bits) {
    struct Case {
        TPixelFormat format;
        int width;
        int stride;
    };
    // Stride is width times bits per pixel, rounded up to whole 4-byte units. pf24bit at width 5
    // needs 15 bytes and gets 16. pf1bit at width 33 needs 33 bits and gets 8 bytes. pf15bit at
    // width 3 needs 6 bytes and gets 8. pfDevice is stored like pf32bit.
    const Case cases[] = {{pf1bit, 1, 4},   {pf1bit, 32, 4},  {pf1bit, 33, 8},  {pf4bit, 9, 8},
                          {pf8bit, 5, 8},   {pf15bit, 3, 8},  {pf16bit, 2, 4},  {pf24bit, 1, 4},
                          {pf24bit, 5, 16}, {pf32bit, 3, 12}, {pfDevice, 3, 12}};
    for (const Case& c : cases) {
        TBitmap bitmap;
        bitmap.SetPixelFormat(c.format);
        bitmap.SetSize(c.width, 2);
        EXPECT_EQ(bitmap.Stride(), c.stride) << "format " << c.format << " width " << c.width;
    }
}

TEST(Bitmap, RowsAreStoredBottomUp) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(2, 3);
    // Row 0, the top row, lies two strides above the bottom row, which comes first in memory.
    EXPECT_EQ(bitmap.ScanLine(0), bitmap.ScanLine(2) + 2 * bitmap.Stride());
    bitmap.FillRect(Rect(0, 0, 2, 1), RGBColor(1, 2, 3));
    const uint8_t* top = bitmap.ScanLine(0);
    // Each pixel is stored as blue, green, red, so RGBColor(1, 2, 3) begins with 3.
    EXPECT_EQ(top[0], 3);  // blue, green, red
    EXPECT_EQ(top[2], 1);
    EXPECT_EQ(bitmap.PixelColor(1, 0), RGBColor(1, 2, 3));
    // Pixels not filled read back black.
    EXPECT_EQ(bitmap.PixelColor(1, 1), clBlack);
    for (int row : {-1, 3}) {
        EXPECT_EQ(InvalidGraphicMessage([&] { bitmap.ScanLine(row); }),
                  "Scan line index out of range")
            << row;
    }
}

TEST(Bitmap, IndexedFormatsBringTheirDefaultPalettes) {
    TBitmap bitmap;
    // A new bitmap is pfDevice and has no palette.
    EXPECT_EQ(bitmap.PixelFormat(), pfDevice);
    EXPECT_EQ(bitmap.Palette(), nullptr);
    bitmap.SetPixelFormat(pf1bit);
    EXPECT_EQ(*bitmap.Palette(), TPalette::BlackWhite());
    EXPECT_EQ(bitmap.Palette()->ColorAt(1), clWhite);
    bitmap.SetPixelFormat(pf4bit);
    ASSERT_EQ(bitmap.Palette()->Count(), 16);
    EXPECT_EQ(bitmap.Palette()->ColorAt(0), clBlack);
    EXPECT_EQ(bitmap.Palette()->ColorAt(9), RGBColor(255, 0, 0));
    EXPECT_EQ(bitmap.Palette()->ColorAt(15), clWhite);
    bitmap.SetPixelFormat(pf8bit);
    const TPalette& halftone = *bitmap.Palette();
    ASSERT_EQ(halftone.Count(), 256);
    for (TColor c : {RGBColor(51, 102, 153), RGBColor(255, 255, 0), clWhite, clBlack}) {
        bool found = false;
        for (int i = 0; i < 256; ++i) {
            found = found || halftone.ColorAt(i) == c;
        }
        EXPECT_TRUE(found) << std::hex << c;
    }
    bitmap.SetPixelFormat(pf24bit);
    EXPECT_EQ(bitmap.Palette(), nullptr);
    // pfCustom is refused, since there is no layout to give it.
    EXPECT_EQ(InvalidGraphicMessage([&] { bitmap.SetPixelFormat(pfCustom); }),
              "Invalid pixel format");
}

TEST(Bitmap, PixelsOfEveryFormatReadBackThroughPaletteOrBitFields) {
    for (TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
        TBitmap bitmap;
        bitmap.SetPixelFormat(format);
        bitmap.SetSize(11, 2);
        // Rect's right and bottom edges are exclusive: columns 3 to 9 of row 1 turn white, while
        // column 10 and all of row 0 stay black.
        bitmap.FillRect(Rect(3, 1, 10, 2), clWhite);
        bitmap.FillRect(Rect(5, 1, 6, 2), RGBColor(255, 0, 0));
        EXPECT_EQ(bitmap.PixelColor(2, 1), clBlack) << format;
        EXPECT_EQ(bitmap.PixelColor(3, 1), clWhite) << format;
        EXPECT_EQ(bitmap.PixelColor(9, 1), clWhite) << format;
        EXPECT_EQ(bitmap.PixelColor(10, 1), clBlack) << format;
        EXPECT_EQ(bitmap.PixelColor(4, 0), clBlack) << format;
        // Two colours only: red is nearer black than white.
        EXPECT_EQ(bitmap.PixelColor(5, 1), format == pf1bit ? clBlack : RGBColor(255, 0, 0))
            << format;
    }
}

// A decoder's bitmap skips clearing, but what it does not write must stay defined: the padding
// of each row (it goes into the bitmap's file), and whole rows of formats below 8 bits. Memory
// a freed bitmap left dirty is what the allocator is likely to hand out again.
TEST(Bitmap, UnclearedPixelMemoryKeepsPaddingAndSmallFormatsClear) {
    for (TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf24bit}) {
        SCOPED_TRACE(testing::Message() << "format " << format);
        // Two rounds, so the second allocation has a chance to reuse the dirty memory the first
        // one freed.
        for (int round = 0; round < 2; ++round) {
            {
                TBitmap dirty;
                dirty.SetPixelFormat(format);
                dirty.SetSize(5, 16);
                for (int y = 0; y < dirty.Height(); ++y) {
                    std::fill_n(dirty.ScanLine(y), dirty.Stride(), uint8_t{0xA5});
                }
            }
            TBitmap bitmap;
            bitmap.SetPixelFormat(format);
            bitmap.SetSizeUncleared(5, 16);
            // For formats below 8 bits every byte of each row must be zero. For the others only
            // the bytes after the five pixels are checked, e.g. pf24bit writes 15 bytes of a
            // 16-byte stride, leaving byte 15. This relies on the formats' enum order.
            const int written = format < pf8bit ? 0 : 5 * bitmap.BitsPerPixel() / 8;
            for (int y = 0; y < bitmap.Height(); ++y) {
                const uint8_t* row = bitmap.ScanLine(y);
                for (int i = written; i < bitmap.Stride(); ++i) {
                    ASSERT_EQ(row[i], 0) << "row " << y << " byte " << i;
                }
            }
        }
    }
}

TEST(Bitmap, RefusesPixelMemoryAboveTheLimit) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(4, 4);
    EXPECT_EQ(InvalidGraphicMessage([&] { bitmap.SetSize(65536, 1537); }),  // 384 MiB, a row
              "Bitmap size 65536 x 1537 is too large");
    // Sizes whose byte count would overflow and negative sizes are refused as well.
    EXPECT_THROW(bitmap.SetSize(0x7FFFFFFF, 0x7FFFFFFF), EInvalidGraphic);
    EXPECT_THROW(bitmap.SetSize(-1, 4), EInvalidGraphic);
    // A refused resize leaves the previous size in place.
    EXPECT_EQ(bitmap.Width(), 4);
    EXPECT_EQ(bitmap.Height(), 4);
    bitmap.Clear();
    EXPECT_TRUE(bitmap.Empty());
    // Clear also resets the pixel format to pfDevice.
    EXPECT_EQ(bitmap.PixelFormat(), pfDevice);
}

TEST(Bitmap, SavesAWindowsBitmapFile) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf4bit);
    bitmap.SetSize(3, 2);
    bitmap.FillRect(Rect(0, 0, 1, 1), clWhite);  // top-left
    TMemoryStream stream;
    bitmap.SaveStream(stream);
    const uint8_t* p = stream.Memory();
    // 14-byte file header, 40-byte info header, then 16 palette entries of 4 bytes each.
    const uint32_t offset = 14 + 40 + 16 * 4;
    // Each row holds 3 pixels of 4 bits, 12 bits, rounded up to 4 bytes, and there are two rows.
    ASSERT_EQ(stream.Size(), offset + 2 * 4);
    EXPECT_EQ(p[0], 'B');
    EXPECT_EQ(p[1], 'M');
    EXPECT_EQ(U32(p + 2), offset + 8);
    EXPECT_EQ(U32(p + 10), offset);
    EXPECT_EQ(U32(p + 14), 40u);
    EXPECT_EQ(U32(p + 18), 3u);
    EXPECT_EQ(U32(p + 22), 2u);
    EXPECT_EQ(p[28], 4);         // bits per pixel
    EXPECT_EQ(U32(p + 30), 0u);  // uncompressed
    // Stored image size: 2 rows of 4 bytes.
    EXPECT_EQ(U32(p + 34), 8u);
    EXPECT_EQ(U32(p + 46), 16u);                  // colours used: the palette's entries
    EXPECT_EQ(U32(p + 54 + 9 * 4), 0x00FF0000u);  // entry 9, red, as blue-green-red-0
    EXPECT_EQ(U32(p + offset), 0u);               // bottom row first
    // The high nibble holds the left pixel, here palette index 15 (white), followed by index 0
    // (black).
    EXPECT_EQ(p[offset + 4], 0xF0);               // then the top row: white, black
}

TEST(Bitmap, FileRoundTripKeepsFormatPaletteAndPixels) {
    for (TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
        TBitmap source;
        source.SetPixelFormat(format);
        source.SetSize(7, 3);
        source.FillRect(Rect(1, 0, 3, 2), clWhite);
        source.FillRect(Rect(4, 2, 7, 3), RGBColor(0, 0, 255));
        TMemoryStream stream;
        source.SaveStream(stream);
        stream.SetPosition(0);
        TBitmap copy;
        copy.LoadStream(stream);
        EXPECT_EQ(copy.PixelFormat(), format);
        ASSERT_EQ(copy.Width(), 7);
        ASSERT_EQ(copy.Height(), 3);
        // Only indexed formats have palettes to compare.
        if (source.Palette() != nullptr) {
            EXPECT_EQ(*copy.Palette(), *source.Palette());
        }
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 7; ++x) {
                EXPECT_EQ(copy.PixelColor(x, y), source.PixelColor(x, y))
                    << format << " " << x << "," << y;
            }
        }
    }
}

// A 2 x 1 bit-field file with an info header of headerSize bytes; from 52 bytes on the masks
// sit inside the header (V4: 108, V5: 124), with the 40-byte header they follow it.
std::vector<uint8_t> BitFieldFile(uint32_t headerSize, int bits, std::array<uint32_t, 4> masks,
                                  const std::vector<uint8_t>& row) {
    std::vector<uint8_t> out;
    auto put = [&out](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    };
    // A 40-byte header is followed by three 12-byte masks; from 52 bytes on, no separate mask
    // block follows.
    const uint32_t maskBytes = headerSize >= 52 ? 0 : 12;
    const uint32_t offset = 14 + headerSize + maskBytes;
    put(0x4D42, 2);
    put(offset + static_cast<uint32_t>(row.size()), 4);
    put(0, 4);
    put(offset, 4);
    put(headerSize, 4);
    put(2, 4);  // width
    put(1, 4);  // height
    put(1, 2);
    put(static_cast<uint32_t>(bits), 2);
    put(3, 4);  // bit fields
    put(static_cast<uint32_t>(row.size()), 4);
    out.insert(out.end(), 16, 0);  // resolution and colour counts
    // Headers of 56 bytes or more also hold an alpha mask, so four masks are written instead of
    // three.
    for (uint32_t i = 0; i < (headerSize >= 56 ? 4u : 3u); ++i) {
        put(masks[i], 4);
    }
    // Pads the header to its declared size, which places the pixel row exactly at offset.
    out.resize(14 + headerSize + maskBytes, 0);  // colour space and the rest of the header
    out.insert(out.end(), row.begin(), row.end());
    return out;
}

TEST(Bitmap, BitFieldFilesWithMasksInsideTheInfoHeaderLoad) {
    const std::vector<uint8_t> row565 = {0x00, 0xF8, 0xE0, 0x07};  // red, green
    const std::vector<uint8_t> row555 = {0x1F, 0x80, 0xE0, 0x03};  // blue (alpha bit), green
    const std::vector<uint8_t> row888 = {0x10, 0x20, 0x30, 0x80, 0xFF, 0xFF, 0xFF, 0x00};
    const std::array<uint32_t, 4> masks565 = {0xF800, 0x07E0, 0x001F, 0};
    const std::array<uint32_t, 4> masks555 = {0x7C00, 0x03E0, 0x001F, 0x8000};
    const std::array<uint32_t, 4> masks888 = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    const std::array<uint32_t, 4> masks888NoAlpha = {0xFF0000, 0xFF00, 0xFF, 0};
    const TColor red = RGBColor(255, 0, 0);
    const TColor green = RGBColor(0, 255, 0);
    const TColor blue = RGBColor(0, 0, 255);
    const TColor first888 = RGBColor(0x30, 0x20, 0x10);
    // The 56-byte case is the smallest header that carries an alpha mask. The 40-byte case reads
    // its three masks after the header.
    const struct {
        uint32_t headerSize;
        int bits;
        std::array<uint32_t, 4> masks;
        std::vector<uint8_t> row;
        TPixelFormat format;
        TColor first, second;
    } cases[] = {
        {124, 16, masks565, row565, pf16bit, red, green},
        {108, 16, masks555, row555, pf15bit, blue, green},
        {56, 16, masks565, row565, pf16bit, red, green},
        {124, 32, masks888, row888, pf32bit, first888, clWhite},
        {40, 32, masks888NoAlpha, row888, pf32bit, first888, clWhite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.headerSize << "-byte header, " << c.bits << " bits");
        TBitmap bitmap;
        ASSERT_NO_THROW(LoadBytes(bitmap, BitFieldFile(c.headerSize, c.bits, c.masks, c.row)));
        EXPECT_EQ(bitmap.PixelFormat(), c.format);
        EXPECT_EQ(bitmap.PixelColor(0, 0), c.first);
        EXPECT_EQ(bitmap.PixelColor(1, 0), c.second);
        // The fourth byte of the first 32-bit pixel, 0x80 in the file, is kept rather than
        // cleared.
        if (c.bits == 32) {
            EXPECT_EQ(bitmap.ScanLine(0)[3], 0x80);  // the fourth byte is kept
        }
    }
    // Masks this bitmap has no format for are refused, wherever they sit.
    TBitmap bitmap;
    // Four-bit-per-channel masks fit no format of this bitmap.
    EXPECT_THROW(LoadBytes(bitmap, BitFieldFile(124, 16, {0x0F00, 0x00F0, 0x000F, 0xF000}, row565)),
                 EInvalidGraphic);
}

TEST(Bitmap, RejectsBrokenFilesBeforeAllocating) {
    TBitmap source;
    source.SetPixelFormat(pf24bit);
    source.SetSize(2, 2);
    TMemoryStream stream;
    source.SaveStream(stream);
    uint8_t* p = stream.Memory();
    // Enlarges the stored width so the rows the header promises need more bytes than the file
    // holds; the load must fail with EReadError.
    p[18] = 0xFF;  // width 0x7FFF....: more rows than the file holds
    p[19] = 0xFF;
    p[20] = 0x00;
    stream.SetPosition(0);
    TBitmap target;
    EXPECT_THROW(target.LoadStream(stream), EReadError);
    // A wrong signature is refused as an invalid graphic, and after both failures the target is
    // still empty.
    p[0] = 'X';
    stream.SetPosition(0);
    EXPECT_THROW(target.LoadStream(stream), EInvalidGraphic);
    EXPECT_TRUE(target.Empty());
}

}  // namespace
}  // namespace pogoda
