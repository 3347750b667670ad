/*
 * Converts each row libjpeg decodes into the bitmap's pixel layout and builds the palette of 8-bit
 * output. For each row the caller asks Destination for the buffer libjpeg should fill, then passes
 * the same bitmap row to Finish. RGB rows are swapped in place to blue-green-red. CMYK rows land
 * in a scratch row and go through the colour manager, with a second scratch row when the target is
 * gray. Palette sends a CMYK colour map through the same CmykToBgr path, so an Adobe file's map is
 * un-inverted too.
 */
#include "graphics/jpeg_rows.h"

#include <utility>

namespace pogoda::jpeg {

namespace {

constexpr int kGrayLevels = 256;

// Rec. 601 luma in steps of 1/256.
uint8_t Luma(uint8_t blue, uint8_t green, uint8_t red) {
    // The weights sum to 256, so white stays white: (255*256 + 128) >> 8 = 255. The added 128
    // rounds to nearest instead of truncating.
    return static_cast<uint8_t>((red * 77 + green * 150 + blue * 29 + 128) >> 8);
}

TPalette GrayRamp(int count) {
    std::vector<TPaletteEntry> entries;
    for (int i = 0; i < count; ++i) {
        // Spreads count levels evenly over 0..255: for count 256, level i is i itself. A count of
        // 1 gives one black entry and avoids a division by zero.
        const auto level = static_cast<uint8_t>(count > 1 ? i * 255 / (count - 1) : 0);
        entries.push_back({level, level, level, 0});
    }
    return TPalette(std::move(entries));
}

}  // namespace

TRowConverter::TRowConverter(TRowLayout layout, bool adobeInverted, int width)
    : m_layout(layout), m_adobeInverted(adobeInverted), m_width(static_cast<uint32_t>(width)) {
    // The colour manager converts CMYK rows, and the colour map of quantized CMYK output.
    m_colors.SetSourceColorScheme(ssCMYK);
    // Set for every layout, because Palette also uses CmykToBgr for a four-channel colour map,
    // whatever the row layout.
    m_colors.SetSourceSamplesPerPixel(4);
    m_colors.SetTargetColorScheme(ssBGR);
    m_colors.SetTargetSamplesPerPixel(3);
    if (layout == TRowLayout::CMYKToBGR || layout == TRowLayout::CMYKToGray) {
        // Only CMYK layouts get a scratch row, four bytes per pixel. For the others m_samples
        // stays empty, and that emptiness is what makes Destination hand libjpeg the bitmap row
        // itself.
        m_samples.resize(size_t{m_width} * 4);
    }
    if (layout == TRowLayout::CMYKToGray) {
        // The gray target has one byte per pixel, so the converted colour needs its own
        // three-byte-per-pixel row before Luma reduces it.
        m_bgr.resize(size_t{m_width} * 3);
    }
}

uint8_t* TRowConverter::Destination(uint8_t* bitmapRow) {
    return m_samples.empty() ? bitmapRow : m_samples.data();
}

void TRowConverter::Finish(uint8_t* bitmapRow) {
    switch (m_layout) {
        case TRowLayout::Indexed:
            break;
        case TRowLayout::RGB:
            for (uint32_t x = 0; x < m_width; ++x) {
                // libjpeg writes red first; swapping bytes 0 and 2 of each pixel gives a 24-bit
                // bitmap's blue-first order, with green left in place.
                std::swap(bitmapRow[3 * size_t{x}], bitmapRow[3 * size_t{x} + 2]);
            }
            break;
        case TRowLayout::CMYKToBGR:
            CmykToBgr(m_samples.data(), bitmapRow, m_width);
            break;
        case TRowLayout::CMYKToGray:
            CmykToBgr(m_samples.data(), m_bgr.data(), m_width);
            for (uint32_t x = 0; x < m_width; ++x) {
                const uint8_t* p = &m_bgr[3 * size_t{x}];
                // p holds blue, green, red, the order of Luma's parameters.
                bitmapRow[x] = Luma(p[0], p[1], p[2]);
            }
            break;
    }
}

TPalette TRowConverter::Palette(const uint8_t* const* colormap, int count, int channels) {
    // A null colour map also gives the 256-level ramp, so Indexed rows are then read as gray
    // levels.
    if (m_layout == TRowLayout::CMYKToGray || colormap == nullptr) {
        return GrayRamp(kGrayLevels);
    }
    std::vector<TPaletteEntry> entries(static_cast<size_t>(count));
    if (channels >= 4) {
        // colormap holds one array per channel. This interleaves them into four bytes per entry,
        // so CmykToBgr converts the whole map as one row of count pixels.
        std::vector<uint8_t> cmyk(entries.size() * 4);
        for (size_t i = 0; i < entries.size(); ++i) {
            for (size_t c = 0; c < 4; ++c) {
                cmyk[4 * i + c] = colormap[c][i];
            }
        }
        std::vector<uint8_t> bgr(entries.size() * 3);
        CmykToBgr(cmyk.data(), bgr.data(), static_cast<uint32_t>(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i) {
            // The converter yields blue first, while a palette entry starts with red, so the three
            // bytes are reversed here.
            entries[i] = {bgr[3 * i + 2], bgr[3 * i + 1], bgr[3 * i], 0};
        }
    } else {
        // A gray map has one channel; only colour maps have the other two.
        const bool colour = channels == 3;
        for (size_t i = 0; i < entries.size(); ++i) {
            const uint8_t first = colormap[0][i];
            entries[i] = {first, colour ? colormap[1][i] : first, colour ? colormap[2][i] : first,
                          0};
        }
    }
    return TPalette(std::move(entries));
}

void TRowConverter::CmykToBgr(uint8_t* cmyk, uint8_t* bgr, uint32_t count) {
    if (m_adobeInverted) {
        // Un-inverts in place, which changes the caller's buffer. Both callers pass a scratch row
        // or a copy of the map.
        for (size_t i = 0; i < size_t{count} * 4; ++i) {
            cmyk[i] = static_cast<uint8_t>(255 - cmyk[i]);
        }
    }
    const uint8_t* const interleaved[] = {cmyk};
    m_colors.ConvertRow(interleaved, bgr, count, 0xFF);
}

}  // namespace pogoda::jpeg
