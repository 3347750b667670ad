/*
 * Holds a device-independent bitmap in memory: rows stored bottom-up in one block, each padded to
 * a multiple of four bytes, with 1, 4, 8, 16, 24 or 32-bit pixels and a palette for the indexed
 * formats. Allocate changes block, size, stride and format together after RequireRoom has checked
 * the size. Clear and Assign also replace them all. ScanLine maps a top-down row number onto the
 * stored order. PixelColor, ReadPixels and the fills decode or encode each format through it, and
 * the setters and fills call NotifyChanged afterwards.
 */
#include "graphics/bitmap.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/checked_size.h"
#include "core/exceptions.h"
#include "core/text.h"
#include "graphics/byte_order.h"
#include "graphics/canvas.h"
#include "graphics/memory_canvas.h"

namespace pogoda {

POGODA_DEFINE_GRAPHIC_CLASS(TBitmap, TGraphic)

namespace {

// pf15bit is stored in 16 bits. pfDevice, pf32bit and pfCustom all fall through to 32.
int BitsOf(TPixelFormat format) {
    switch (format) {
        case pf1bit:
            return 1;
        case pf4bit:
            return 4;
        case pf8bit:
            return 8;
        case pf15bit:
        case pf16bit:
            return 16;
        case pf24bit:
            return 24;
        case pfDevice:
        case pf32bit:
        case pfCustom:
            break;
    }
    return 32;
}

// Only the indexed formats get a default palette. Others get an empty one, which Palette() reports
// as null.
TPalette DefaultPalette(TPixelFormat format) {
    switch (format) {
        case pf1bit:
            return TPalette::BlackWhite();
        case pf4bit:
            return TPalette::SystemColors16();
        case pf8bit:
            return TPalette::Halftone();
        default:
            return {};
    }
}

// 5-bit and 6-bit channels widened to 8 bits so that the maximum stays the maximum.
uint8_t Widen5(unsigned v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
// The top bits are repeated into the low ones: Widen6(63) = 252 | 3 = 255, Widen5(31) = 248 | 7 =
// 255, Widen5(16) = 128 | 4 = 132, and 0 stays 0.
uint8_t Widen6(unsigned v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// A 16-bit pixel: 5-5-5 or 5-6-5 bit fields.
TColor ColorOf16(unsigned v, bool fifteen) {
    // 5-5-5 ignores the top bit. For example, 0x7C00 and 0xFC00 both give pure red (31 widened to
    // 255, green and blue 0).
    if (fifteen) {
        return RGBColor(Widen5((v >> 10) & 31), Widen5((v >> 5) & 31), Widen5(v & 31));
    }
    return RGBColor(Widen5((v >> 11) & 31), Widen6((v >> 5) & 63), Widen5(v & 31));
}

// Among the first `reach` entries: those a pixel of the format can index.
int NearestIndex(const TPalette& palette, TColor color, int reach) {
    // Squared RGB distance. The first entry wins a tie, and an empty palette or reach 0 gives
    // index 0.
    int best = 0;
    int bestDistance = INT_MAX;
    for (int i = 0; i < std::min(palette.Count(), reach); ++i) {
        const TPaletteEntry& e = palette[i];
        const int dr = e.Red - RedOf(color);
        const int dg = e.Green - GreenOf(color);
        const int db = e.Blue - BlueOf(color);
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// Writes one pixel value (an index, or the pixel's bytes in little-endian order) to columns
// left..right-1 of a row; the format is decided once for the row, not per pixel.
void FillRow(uint8_t* row, int left, int right, int bits, uint32_t value) {
    // Sub-byte pixels fill each byte from the high bits. With 4 bits, x = 3 lands in byte 1 at
    // shift 8 - 4 * 2 = 0 (the low nibble). With 1 bit, x = 0 is at shift 7. Only the target bits
    // of each byte change.
    if (bits < 8) {
        const int perByte = 8 / bits;
        const unsigned valueMask = (1u << bits) - 1;
        for (int x = left; x < right; ++x) {
            const int shift = 8 - bits * (x % perByte + 1);
            uint8_t& byte = row[x / perByte];
            byte = static_cast<uint8_t>((byte & ~(valueMask << shift)) |
                                        ((value & valueMask) << shift));
        }
        return;
    }
    if (bits == 8) {
        // memset keeps just the low byte of value.
        std::memset(row + left, static_cast<int>(value), static_cast<size_t>(right - left));
        return;
    }
    // 16, 24 and 32-bit pixels copy the low 2, 3 or 4 bytes of value.
    const auto bytes = static_cast<size_t>(bits / 8);
    const uint8_t pixel[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    for (uint8_t* p = row + static_cast<size_t>(left) * bytes;
         p < row + static_cast<size_t>(right) * bytes; p += bytes) {
        std::memcpy(p, pixel, bytes);
    }
}

int64_t StrideOf(int width, TPixelFormat format) {
    // Rounds the row's bits up to whole 32-bit words. Width 5 at 24 bits gives 120 bits, (120 +
    // 31) / 32 * 4 = 16 bytes. Width 1 at 1 bit gives 4 bytes.
    return (int64_t{width} * BitsOf(format) + 31) / 32 * 4;
}

}  // namespace

TBitmap::TBitmap() = default;

TBitmap::~TBitmap() = default;

// Throws EInvalidGraphic when stride * height plus workBytes would pass kMaxPixelBytes. A negative
// width counts as 0, and a height of 0 or less leaves only workBytes to check.
void TBitmap::RequireRoom(int width, int height, TPixelFormat format, uint64_t workBytes) {
    // The stride is bounded well inside 64 bits; only the row count can push the total past
    // the limit, so it is checked by division.
    const int64_t stride = StrideOf(std::max(width, 0), format);
    const bool fits =
        workBytes <= static_cast<uint64_t>(kMaxPixelBytes) &&
        (height <= 0 || stride <= (kMaxPixelBytes - static_cast<int64_t>(workBytes)) / height);
    if (!fits) {
        throw EInvalidGraphic(Format("Bitmap size %d x %d is too large", width, height));
    }
}

void TBitmap::Allocate(int width, int height, TPixelFormat format, bool clear) {
    // Rejected before anything is replaced, so the bitmap keeps its old pixels.
    if (width < 0 || height < 0) {
        throw EInvalidGraphic(Format("Invalid bitmap size %d x %d", width, height));
    }
    RequireRoom(width, height, format);
    const int64_t stride = StrideOf(width, format);
    const auto size = static_cast<size_t>(stride * height);
    TPixelMemory bits = GuardAllocation([&] { return TPixelMemory(size); });
    // Sub-byte formats are always zeroed. Otherwise an uncleared block gets only each row's last
    // word zeroed when the row has padding. Example: width 5 at 24 bits uses 15 of 16 bytes, so
    // bytes 12-15 of every row are zeroed.
    if (clear || BitsOf(format) < 8) {
        std::fill(bits.begin(), bits.end(), uint8_t{0});
    } else if (stride * 8 != int64_t{width} * BitsOf(format)) {
        // The last word of a row holds its padding.
        for (size_t end = static_cast<size_t>(stride); end <= size;
             end += static_cast<size_t>(stride)) {
            std::fill_n(bits.begin() + static_cast<ptrdiff_t>(end - 4), 4, uint8_t{0});
        }
    }
    // Members change only after the new block exists. The old block ends up in bits and is
    // released on return.
    m_bits.swap(bits);
    m_width = width;
    m_height = height;
    m_stride = static_cast<int>(stride);
    m_pixelFormat = format;
}

void TBitmap::SetWidth(int width) { SetSize(width, m_height); }

void TBitmap::SetHeight(int height) { SetSize(m_width, height); }

void TBitmap::SetSize(int width, int height) {
    // The same size returns early, with no reallocation and no notification. A new size
    // reallocates cleared, so old pixels are lost.
    if (width == m_width && height == m_height) {
        return;
    }
    Allocate(width, height, m_pixelFormat);
    NotifyChanged(this);
}

// Reallocates even at the same size and leaves pixel bytes unset apart from the padding rule
// above, so the caller must write every pixel.
void TBitmap::SetSizeUncleared(int width, int height) {
    Allocate(width, height, m_pixelFormat, false);
    NotifyChanged(this);
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (format == pfCustom) {
        throw EInvalidGraphic("Invalid pixel format");
    }
    // A new format reallocates cleared at the current size and replaces the palette with the
    // default, dropping any palette set by SetPalette.
    if (format == m_pixelFormat) {
        return;
    }
    Allocate(m_width, m_height, format);
    m_palette = DefaultPalette(format);
    NotifyChanged(this);
}

int TBitmap::BitsPerPixel() const { return BitsOf(m_pixelFormat); }

uint8_t* TBitmap::ScanLine(int row) {
    return const_cast<uint8_t*>(static_cast<const TBitmap*>(this)->ScanLine(row));
}

const uint8_t* TBitmap::ScanLine(int row) const {
    if (row < 0 || row >= m_height) {
        throw EInvalidGraphic("Scan line index out of range");
    }
    // Row 0 is stored last. With height 10, row 0 starts at 9 * stride and row 9 at offset 0.
    return m_bits.data() + static_cast<size_t>(m_height - row - 1) * static_cast<size_t>(m_stride);
}

const TPalette* TBitmap::Palette() const { return m_palette.IsEmpty() ? nullptr : &m_palette; }

void TBitmap::SetPalette(const TPalette& palette) {
    m_palette = palette;
    SetPaletteModified(true);
    NotifyChanged(this);
}

TColor TBitmap::PixelColor(int x, int y) const {
    if (x < 0 || x >= m_width) {
        throw EInvalidGraphic("Pixel index out of range");
    }
    const uint8_t* row = ScanLine(y);
    switch (m_pixelFormat) {
        case pf1bit:
            // Bit 7 of each byte is the leftmost pixel, matching FillRow.
            return m_palette.ColorAt((row[x / 8] >> (7 - x % 8)) & 1);
        case pf4bit:
            return m_palette.ColorAt(x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F);
        case pf8bit:
            return m_palette.ColorAt(row[x]);
        case pf15bit:
        case pf16bit:
            return ColorOf16(LittleEndian16(row + 2 * x), m_pixelFormat == pf15bit);
        case pf24bit:
            return RGBColor(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
        case pfDevice:
        case pf32bit:
        case pfCustom:
            break;
    }
    return RGBColor(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
}

// The format is decided once for the run; the loops inside are per format.
void TBitmap::ReadPixels(int row, int x, int count, uint8_t* bgra) const {
    // Comparing count with m_width - x avoids overflow in x + count. Entries come out as blue,
    // green, red, 0, except the 32-bit formats, whose four stored bytes are copied as they are.
    if (x < 0 || count < 0 || count > m_width - x) {
        throw EInvalidGraphic("Pixel index out of range");
    }
    const uint8_t* line = ScanLine(row);
    auto put = [&bgra](TColor color) {
        bgra[0] = BlueOf(color);
        bgra[1] = GreenOf(color);
        bgra[2] = RedOf(color);
        bgra[3] = 0;
        bgra += 4;
    };
    const int end = x + count;
    switch (m_pixelFormat) {
        case pf1bit:
        case pf4bit: {
            const int bits = BitsPerPixel();
            const int perByte = 8 / bits;
            const unsigned valueMask = (1u << bits) - 1;
            for (int i = x; i < end; ++i) {
                const int shift = 8 - bits * (i % perByte + 1);
                put(m_palette.ColorAt(static_cast<int>((line[i / perByte] >> shift) & valueMask)));
            }
            break;
        }
        case pf8bit:
            for (int i = x; i < end; ++i) {
                put(m_palette.ColorAt(line[i]));
            }
            break;
        case pf15bit:
        case pf16bit:
            for (int i = x; i < end; ++i) {
                put(ColorOf16(LittleEndian16(line + 2 * i), m_pixelFormat == pf15bit));
            }
            break;
        case pf24bit:
            for (const uint8_t* p = line + 3 * x; p < line + 3 * end; p += 3) {
                put(RGBColor(p[2], p[1], p[0]));
            }
            break;
        case pfDevice:
        case pf32bit:
        case pfCustom:
            std::memcpy(bgra, line + 4 * static_cast<size_t>(x), 4 * static_cast<size_t>(count));
            break;
    }
}

void TBitmap::FillRect(const TRect& rect, TColor color) {
    const uint8_t r = RedOf(color);
    const uint8_t g = GreenOf(color);
    const uint8_t b = BlueOf(color);
    switch (m_pixelFormat) {
        case pf1bit:
        case pf4bit:
        case pf8bit:
            // The index is the nearest entry among the first 2^bits, the only ones a pixel of the
            // format can hold.
            FillPixels(rect,
                       static_cast<uint32_t>(NearestIndex(m_palette, color, 1 << BitsPerPixel())));
            break;
        case pf15bit:
            // Channels keep their top bits. White gives (31 << 10) | (31 << 5) | 31 = 0x7FFF.
            FillPixels(rect, ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
            break;
        case pf16bit:
            FillPixels(rect, ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
            break;
        case pf24bit:
        case pfDevice:
        case pf32bit:
        case pfCustom:
            // Stored as blue, green, red. In 32-bit formats the fourth byte is written 0.
            FillPixels(rect, b | (g << 8) | (r << 16));
            break;
    }
}

void TBitmap::FillRectIndex(const TRect& rect, uint8_t index) {
    // Formats over 8 bits have no indices, so the index is looked up as a palette colour and
    // filled as that colour.
    if (BitsPerPixel() > 8) {
        FillRect(rect, m_palette.ColorAt(index));
        return;
    }
    FillPixels(rect, index);
}

void TBitmap::FillPixels(const TRect& rect, uint32_t value) {
    // Clipped to the bitmap. A rect that is empty or wholly outside returns without NotifyChanged.
    const int left = std::max(rect.Left, 0);
    const int right = std::min(rect.Right, m_width);
    const int top = std::max(rect.Top, 0);
    const int bottom = std::min(rect.Bottom, m_height);
    if (left >= right || top >= bottom) {
        return;
    }
    const int bits = BitsPerPixel();
    for (int y = top; y < bottom; ++y) {
        FillRow(ScanLine(y), left, right, bits, value);
    }
    NotifyChanged(this);
}

TColor TBitmap::TransparentColor() const {
    // The default is the bottom-left pixel: row m_height - 1 in top-down numbering, stored first.
    if (m_transparentColor == clDefault && !Empty()) {
        return PixelColor(0, m_height - 1);
    }
    return m_transparentColor;
}

void TBitmap::SetTransparentColor(TColor color) {
    if (color != m_transparentColor) {
        m_transparentColor = color;
        NotifyChanged(this);
    }
}

TCanvas& TBitmap::Canvas() {
    // Created on first use and owned by the bitmap, so each call returns the same canvas.
    if (!m_canvas) {
        m_canvas = std::make_unique<TBitmapCanvas>(*this);
    }
    return *m_canvas;
}

void TBitmap::Clear() {
    // Swapping with an empty block releases the pixel memory.
    TPixelMemory().swap(m_bits);
    m_width = 0;
    m_height = 0;
    m_stride = 0;
    m_pixelFormat = pfDevice;
    m_palette = {};
    m_transparentColor = clDefault;
    NotifyChanged(this);
}

void TBitmap::DrawInto(TCanvas& canvas, const TRect& rect) { canvas.StretchDraw(rect, *this); }

void TBitmap::Assign(const TPersistent* source) {
    const auto* bitmap = dynamic_cast<const TBitmap*>(source);
    // A null source clears, another graphic goes to TGraphic::Assign, and assigning a bitmap to
    // itself changes nothing.
    if (source == nullptr) {
        Clear();
        return;
    }
    if (bitmap == nullptr) {
        TGraphic::Assign(source);
        return;
    }
    if (bitmap == this) {
        return;
    }
    // The pixel block is copied before any other member is set.
    m_bits = GuardAllocation([&] { return bitmap->m_bits; });
    m_width = bitmap->m_width;
    m_height = bitmap->m_height;
    m_stride = bitmap->m_stride;
    m_pixelFormat = bitmap->m_pixelFormat;
    m_palette = bitmap->m_palette;
    m_transparentColor = bitmap->m_transparentColor;
    SetTransparent(bitmap->Transparent());
    NotifyChanged(this);
}

}  // namespace pogoda
