#pragma once

// The canvas of a window's device context.

#include <windows.h>

#include "graphics/canvas.h"

namespace pogoda {

class TGdiCanvas : public TCanvas {
public:
    explicit TGdiCanvas(HDC dc) : m_dc(dc) {}

    void FillRect(const TRect& rect) override;
    // The bounds of the clip region: the update region while a window paints.
    TRect ClipRect() const override;
    // Through the bitmap's palette (selected and realised), in the stretch mode
    // StretchModeFor gives; a transparent bitmap leaves its transparent colour's pixels as
    // they were. Only the part inside ClipRect is drawn.
    void StretchDraw(const TRect& rect, const TBitmap& bitmap) override;
    void CopyToBitmap(const TRect& rect, TBitmap& target) const override;
    int BitsPerPixel() const override;

private:
    void DrawKeyed(const TRect& rect, const TRect& visible, const TBitmap& bitmap);

    HDC m_dc;
};

}  // namespace pogoda
