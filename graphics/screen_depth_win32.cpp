/*
 * Asks the screen's device context for bits per pixel times planes, and answers 24 when none is
 * given.
 */
#include <windows.h>

#include "graphics/screen_depth.h"

namespace pogoda {

int ScreenBitsPerPixel() {
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) {
        return 24;
    }
    const int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(nullptr, screen);
    return bits;
}

}  // namespace pogoda
