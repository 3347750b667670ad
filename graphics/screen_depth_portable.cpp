/*
 * Reports a fixed depth of 24 bits, as there is no screen.
 */
#include "graphics/screen_depth.h"

namespace pogoda {

int ScreenBitsPerPixel() { return 24; }

}  // namespace pogoda
