/*
 * Hosts a TImageView in a window of its own class, giving the view its bounds and redraw requests
 * and painting it on a GDI canvas.
 */
#include "win32/image.h"

#include "win32/gdi_canvas.h"

namespace pogoda {

TImage::TImage(TComponent* owner) : TWinControl(owner), m_view(*this) {
    TWinControl::SetBounds(0, 0, 105, 105);
}

void TImage::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    params.className = OwnWindowClass(L"PogodaImage", CS_DBLCLKS);
}

void TImage::Paint(HDC dc) {
    TGdiCanvas canvas(dc);
    // The canvas brush starts as the control's colour before the view draws.
    canvas.SetBrushColor(Color());
    m_view.Paint(canvas);
}

TRect TImage::BoundsRect() const { return Bounds(Left(), Top(), Width(), Height()); }

void TImage::SetBounds(int left, int top, int width, int height) {
    TWinControl::SetBounds(left, top, width, height);
}

void TImage::Invalidate() {
    if (HandleAllocated()) InvalidateRect(RawHandle(), nullptr, TRUE);
}

void TImage::Repaint() {
    if (HandleAllocated()) {
        InvalidateRect(RawHandle(), nullptr, TRUE);
        // Unlike Invalidate, this paints now: UpdateWindow sends WM_PAINT at once when the update
        // region is not empty.
        UpdateWindow(RawHandle());
    }
}

void TImage::SetOpaque(bool /*opaque*/) {}

}  // namespace pogoda
