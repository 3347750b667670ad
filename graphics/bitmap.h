#pragma once

// A device-independent bitmap: rows stored bottom-up, each row padded to 32 bits, in the
// pixel formats of Windows, with an optional palette of up to 256 colours.
//
// Size limit: a bitmap holds at most kMaxPixelBytes (384 MiB) of pixel memory; a width,
// height or format that would need more, or a negative dimension, raises EInvalidGraphic
// "Bitmap size %d x %d is too large" (or "Invalid bitmap size %d x %d") and leaves the
// bitmap as it was. Memory the system refuses below that limit raises EOutOfMemory.

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/graphic.h"
#include "graphics/palette.h"

namespace pogoda {

class TBitmapCanvas;

class TBitmap : public TGraphic {
    POGODA_GRAPHIC_CLASS(TBitmap)
public:
    // The most pixel memory one picture may take: its bitmap and, while a decoder fills it,
    // the decoder's working rows. It holds a 10000 x 10000 RGBA picture, and a 32-bit process
    // (2 GiB of address space) holds two such pictures: the one shown stays until the next
    // has loaded. With 512 MiB the second load of a picture that size ran out of memory.
    static constexpr int64_t kMaxPixelBytes = int64_t{3} << 27;

    // Raises the size error described above unless a bitmap of that size and format and
    // workBytes of a decoder's working memory together stay within kMaxPixelBytes.
    static void RequireRoom(int width, int height, TPixelFormat format, uint64_t workBytes = 0);

    TBitmap();
    ~TBitmap() override;

    bool Empty() const override { return m_width == 0 || m_height == 0; }
    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    // Resizing gives new, black pixel memory.
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    void SetSize(int width, int height);
    // For a decoder that writes every pixel of every row before the bitmap is used: SetSize
    // without the pass that clears the pixel memory. The padding at the end of each row is
    // still cleared, so the bitmap's file is the same from one load to the next; formats below
    // 8 bits, whose rows are written a few bits at a time, are cleared whole.
    void SetSizeUncleared(int width, int height);

    // A new bitmap is pfDevice, stored as 32 bits per pixel. Changing the format gives new,
    // black pixel memory; pf1bit, pf4bit and pf8bit install their default palette
    // (black/white, the 16 system colours, the halftone palette). pfCustom raises
    // EInvalidGraphic "Invalid pixel format".
    TPixelFormat PixelFormat() const { return m_pixelFormat; }
    void SetPixelFormat(TPixelFormat format);
    int BitsPerPixel() const;
    // Bytes per row: the row's bit length rounded up to 32 bits.
    int Stride() const { return m_stride; }

    // Row 0 is the top row. An index outside 0..Height-1 raises EInvalidGraphic
    // "Scan line index out of range".
    uint8_t* ScanLine(int row);
    const uint8_t* ScanLine(int row) const;

    // Null when the bitmap has no palette (formats above 8 bits).
    const TPalette* Palette() const override;
    // The bitmap keeps its own copy; sets the palette-modified flag.
    void SetPalette(const TPalette& palette) override;

    // The colour of one pixel, through the palette or the format's bit fields
    // (pf16bit: 5-6-5, pf15bit: 5-5-5).
    TColor PixelColor(int x, int y) const;
    // Pixels x..x+count-1 of a row (all inside the bitmap) as blue, green, red and a fourth
    // byte: the pixel's own in 32-bit formats, else 0.
    void ReadPixels(int row, int x, int count, uint8_t* bgra) const;
    // Fills the rectangle (clipped to the bitmap) with a colour; indexed formats take the
    // nearest palette entry they can index.
    void FillRect(const TRect& rect, TColor color);
    // Fills with a palette index, also one past a short palette (it shows black); formats
    // without a palette take the colour of that entry.
    void FillRectIndex(const TRect& rect, uint8_t index);

    // The colour drawn as see-through when the transparent flag is set; clDefault (the
    // default) means the colour of the bottom-left pixel.
    TColor TransparentColor() const;
    void SetTransparentColor(TColor color);

    // A canvas that draws onto this bitmap (32-bit formats; FillRect on every format).
    TCanvas& Canvas();

    // Releases the image: the bitmap becomes empty, pfDevice, without palette, with the
    // default transparent colour.
    void Clear();

    void DrawInto(TCanvas& canvas, const TRect& rect) override;
    // Windows bitmap files: 14-byte file header, 40-byte info header, colour table, rows
    // bottom-up. The reader takes uncompressed 1, 4, 8, 16, 24 and 32-bit files.
    void LoadStream(TStream& stream) override;
    void SaveStream(TStream& stream) const override;

    // Copies another bitmap (pixels, format, palette, transparency); null empties it.
    void Assign(const TPersistent* source) override;

private:
    // Leaves the bytes of a new buffer as they are: pixel memory is cleared on purpose, or
    // written by a decoder, never both.
    template <class T>
    struct TUnclearedAllocator : std::allocator<T> {
        TUnclearedAllocator() = default;
        template <class U>
        explicit TUnclearedAllocator(const TUnclearedAllocator<U>& /*other*/) noexcept {}
        template <class U>
        void construct(U* p) noexcept {
            ::new (static_cast<void*>(p)) U;
        }
    };
    using TPixelMemory = std::vector<uint8_t, TUnclearedAllocator<uint8_t>>;

    void Allocate(int width, int height, TPixelFormat format, bool clear = true);
    void FillPixels(const TRect& rect, uint32_t value);

    int m_width = 0;
    int m_height = 0;
    int m_stride = 0;
    TPixelFormat m_pixelFormat = pfDevice;
    TPixelMemory m_bits;
    TPalette m_palette;
    TColor m_transparentColor = clDefault;
    std::unique_ptr<TBitmapCanvas> m_canvas;
};

}  // namespace pogoda
