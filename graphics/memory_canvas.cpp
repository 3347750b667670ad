/*
 * Draws on a bitmap held in memory, clipped by the canvas's clip rectangle. Filling hands the
 * clipped rectangle and the brush colour to the bitmap. Stretching and copying work on raw
 * scanlines at four bytes per pixel, and both first check the target's format through
 * Require32Bit.
 */
#include "graphics/memory_canvas.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/exceptions.h"
#include "graphics/bitmap.h"

namespace pogoda {

namespace {

bool Is32Bit(const TBitmap& bitmap) {
    // pfDevice counts as 32-bit here, and both formats are read below as four bytes per pixel.
    return bitmap.PixelFormat() == pf32bit || bitmap.PixelFormat() == pfDevice;
}

void Require32Bit(const TBitmap& bitmap) {
    if (!Is32Bit(bitmap)) {
        throw EInvalidGraphicOperation("Drawing on a bitmap needs a 32-bit bitmap");
    }
}

}  // namespace

void TBitmapCanvas::FillRect(const TRect& rect) {
    // Narrowed by m_clip alone, not by the bitmap's bounds as in ClipRect, and done without a
    // pixel-format check.
    m_target.FillRect(Intersect(rect, m_clip), BrushColor());
}

TRect TBitmapCanvas::ClipRect() const {
    return Intersect(Rect(0, 0, m_target.Width(), m_target.Height()), m_clip);
}

void TBitmapCanvas::StretchDraw(const TRect& rect, const TBitmap& bitmap) {
    Require32Bit(m_target);
    // Drawing a bitmap onto itself would overwrite source pixels still to be read, so a copy is
    // drawn instead.
    if (&bitmap == &m_target) {
        TBitmap copy;
        copy.Assign(&bitmap);
        StretchDraw(rect, copy);
        return;
    }
    const TRect visible = Intersect(rect, ClipRect());
    if (bitmap.Empty() || visible.IsEmpty()) {
        return;
    }
    // Only the source columns that visible columns show are read, a source row at a time.
    std::vector<int> columns(static_cast<size_t>(visible.Width()));
    for (size_t i = 0; i < columns.size(); ++i) {
        // Offsets are taken from rect, not from visible, so clipping trims the picture without
        // shifting it. columns[i] is the source column shown at x = visible.Left + i.
        columns[i] = StretchSource(visible.Left + static_cast<int>(i) - rect.Left, bitmap.Width(),
                                   rect.Width());
    }
    // first and count span the source columns from the first visible one to the last, fetched with
    // one ReadPixels call per source row.
    const int first = columns.front();
    const int count = columns.back() - first + 1;
    std::vector<uint8_t> line(4 * static_cast<size_t>(count));
    const bool keyed = bitmap.Transparent();
    const TColor key = keyed ? bitmap.TransparentColor() : clNone;
    // -1 means no row is loaded yet. When scaling up, neighbouring target rows map to the same
    // source row and reuse the line already read.
    int lineRow = -1;
    for (int y = visible.Top; y < visible.Bottom; ++y) {
        const int sy = StretchSource(y - rect.Top, bitmap.Height(), rect.Height());
        if (sy != lineRow) {
            bitmap.ReadPixels(sy, first, count, line.data());
            lineRow = sy;
        }
        uint8_t* target = m_target.ScanLine(y) + 4 * static_cast<size_t>(visible.Left);
        for (int column : columns) {
            const uint8_t* s = line.data() + 4 * static_cast<size_t>(column - first);
            // Pixels of the transparent colour are skipped and leave the target unchanged. Their
            // bytes are blue, green, red, so they are reordered for RGBColor.
            if (!keyed || RGBColor(s[2], s[1], s[0]) != key) {
                std::memcpy(target, s, 4);
            }
            target += 4;
        }
    }
}

void TBitmapCanvas::CopyToBitmap(const TRect& rect, TBitmap& target) const {
    Require32Bit(m_target);
    if (target.PixelFormat() != pf32bit || target.Width() != rect.Width() ||
        target.Height() != rect.Height()) {
        throw EInvalidGraphicOperation(
            "The target must be a 32-bit bitmap of the rectangle's size");
    }
    for (int row = 0; row < target.Height(); ++row) {
        uint8_t* d = target.ScanLine(row);
        const int y = rect.Top + row;
        for (int col = 0; col < target.Width(); ++col, d += 4) {
            const int x = rect.Left + col;
            // Pixels outside the canvas's bitmap come out as four zero bytes, so rect may reach
            // past its bounds or start at negative coordinates. The clip rectangle is not applied
            // here.
            if (y >= 0 && y < m_target.Height() && x >= 0 && x < m_target.Width()) {
                std::memcpy(d, m_target.ScanLine(y) + 4 * x, 4);
            } else {
                std::memset(d, 0, 4);
            }
        }
    }
}

}  // namespace pogoda
