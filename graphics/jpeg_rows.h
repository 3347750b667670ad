#pragma once

// How the rows libjpeg delivers become bitmap rows, private to the JPEG graphic. Colour comes
// as red, green, blue and is stored blue first; CMYK (also what libjpeg makes of YCCK) goes
// through the colour manager, un-inverted first when the file is one of Adobe's, whose writers
// store every sample as 255 minus its value.

#include <cstdint>
#include <vector>

#include "graphics/color_manager.h"
#include "graphics/palette.h"

namespace pogoda::jpeg {

enum class TRowLayout {
    Indexed,     // one byte per pixel (palette index or gray level), stored as it comes
    RGB,         // three bytes per pixel
    CMYKToBGR,   // four bytes per pixel, stored as 24-bit colour
    CMYKToGray,  // four bytes per pixel, stored as a gray level of an 8-bit bitmap
};

class TRowConverter {
public:
    TRowConverter(TRowLayout layout, bool adobeInverted, int width);

    // Where libjpeg is to write the row that ends up in bitmapRow: the row itself when the
    // layouts agree, else a scratch row of the converter's.
    uint8_t* Destination(uint8_t* bitmapRow);
    // Turns what libjpeg wrote into the bitmap's layout.
    void Finish(uint8_t* bitmapRow);

    // The palette of an 8-bit bitmap: libjpeg's colour map of count entries with the given
    // number of channels (1 gray, 3 red-green-blue, 4 CMYK), or 256 gray levels for CMYKToGray.
    TPalette Palette(const uint8_t* const* colormap, int count, int channels);

private:
    // Converts count CMYK pixels, in place un-inverted when needed, to blue-green-red.
    void CmykToBgr(uint8_t* cmyk, uint8_t* bgr, uint32_t count);

    TRowLayout m_layout;
    bool m_adobeInverted;
    uint32_t m_width;
    TColorManager m_colors;
    std::vector<uint8_t> m_samples;
    std::vector<uint8_t> m_bgr;
};

}  // namespace pogoda::jpeg
