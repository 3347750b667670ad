#pragma once

// The screen's colour depth, for the defaults that depend on it.

namespace pogoda {

// Bits per pixel times colour planes of the screen. The portable build has no screen and
// answers 24.
int ScreenBitsPerPixel();

}  // namespace pogoda
