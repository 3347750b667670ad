/*
 * Bitmap drawing shared by every canvas: the choice of stretch mode, drawing at natural size, and
 * alpha blending. Alpha blending reads the visible part of the surface into a pf32bit scratch
 * bitmap, blends the source pixels into it and stretch-draws it back at the same size.
 */
#include "graphics/canvas.h"

#include <vector>

#include "core/exceptions.h"
#include "graphics/bitmap.h"

namespace pogoda {

// Example: an 8-bit surface with a pf24bit bitmap gives Halftone, a 32-bit surface gives
// ColorOnColor, and pf1bit always gives Keep.
TStretchMode StretchModeFor(int targetBits, const TBitmap& bitmap) {
    if (bitmap.PixelFormat() == pf1bit) {
        return TStretchMode::Keep;
    }
    if (targetBits <= 8 && targetBits < bitmap.BitsPerPixel()) {
        return TStretchMode::Halftone;
    }
    return TStretchMode::ColorOnColor;
}

void TCanvas::Draw(int x, int y, const TBitmap& bitmap) {
    StretchDraw(Bounds(x, y, bitmap.Width(), bitmap.Height()), bitmap);
}

void TCanvas::AlphaBlend(int x, int y, const TBitmap& bitmap) {
    AlphaBlend(Bounds(x, y, bitmap.Width(), bitmap.Height()), bitmap);
}

void TCanvas::AlphaBlend(const TRect& rect, const TBitmap& bitmap) {
    if (bitmap.PixelFormat() != pf32bit) {
        throw EInvalidGraphicOperation("Alpha blending needs a 32-bit bitmap");
    }
    const TRect visible = Intersect(rect, ClipRect());
    if (bitmap.Empty() || visible.IsEmpty()) {
        return;
    }
    // The scratch holds only what can be seen, whatever the size of the picture.
    TBitmap scratch;
    scratch.SetPixelFormat(pf32bit);
    scratch.SetSize(visible.Width(), visible.Height());
    CopyToBitmap(visible, scratch);
    // Byte offsets of the source pixel for each visible column, worked out once and shared by
    // every row.
    std::vector<size_t> columns(static_cast<size_t>(visible.Width()));
    for (size_t i = 0; i < columns.size(); ++i) {
        const int t = visible.Left + static_cast<int>(i) - rect.Left;
        columns[i] = 4 * static_cast<size_t>(StretchSource(t, bitmap.Width(), rect.Width()));
    }
    for (int row = 0; row < scratch.Height(); ++row) {
        const int t = visible.Top + row - rect.Top;
        const uint8_t* source = bitmap.ScanLine(StretchSource(t, bitmap.Height(), rect.Height()));
        uint8_t* d = scratch.ScanLine(row);
        for (size_t column : columns) {
            const uint8_t* s = source + column;
            const unsigned alpha = s[3];
            for (int channel = 0; channel < 3; ++channel) {
                // Example: alpha 255, s 200, d 100 gives (51000 + 100) >> 8 = 199; alpha 0 leaves
                // d as it was.
                d[channel] =
                    static_cast<uint8_t>((s[channel] * alpha + d[channel] * (256 - alpha)) >> 8);
            }
            d += 4;
        }
    }
    StretchDraw(visible, scratch);
}

}  // namespace pogoda
