/*
 * Scales stored lengths to screen pixels by the screen's vertical DPI.
 */
#include "win32/dpi.h"

#include <windows.h>

#include "win32/handles.h"

namespace pogoda {

int ScreenPixelsPerInch() {
    static const int dpi = [] {
        TWindowDC screen(nullptr);
        const int value = GetDeviceCaps(screen.Get(), LOGPIXELSY);
        return value > 0 ? value : 96;
    }();
    return dpi;
}

int ScaleToScreen(int value, int pixelsPerInch) {
    if (pixelsPerInch <= 0) pixelsPerInch = 96;
    // Example: -11 stored at 96 on a 144 DPI screen gives -17.
    return MulDiv(value, ScreenPixelsPerInch(), pixelsPerInch);
}

}  // namespace pogoda
