/*
 * Holds palette entries up to kMaxEntries and builds the stock palettes: two-colour, the sixteen
 * of a 4-bit screen, and a 256-entry halftone. The last two come from the same two ten-entry
 * tables of system colours, combined differently.
 */
#include "graphics/palette.h"

#include "core/exceptions.h"

namespace pogoda {

namespace {

TPaletteEntry Entry(uint8_t r, uint8_t g, uint8_t b) { return {r, g, b, 0}; }

// The first ten and the last ten colours of the system palette.
std::vector<TPaletteEntry> StaticColorsLow() {
    return {Entry(0, 0, 0),       Entry(128, 0, 0),     Entry(0, 128, 0),   Entry(128, 128, 0),
            Entry(0, 0, 128),     Entry(128, 0, 128),   Entry(0, 128, 128), Entry(192, 192, 192),
            Entry(192, 220, 192), Entry(166, 202, 240)};
}

std::vector<TPaletteEntry> StaticColorsHigh() {
    return {Entry(255, 251, 240), Entry(160, 160, 164), Entry(128, 128, 128), Entry(255, 0, 0),
            Entry(0, 255, 0),     Entry(255, 255, 0),   Entry(0, 0, 255),     Entry(255, 0, 255),
            Entry(0, 255, 255),   Entry(255, 255, 255)};
}

}  // namespace

TPalette::TPalette(std::vector<TPaletteEntry> entries) : m_entries(std::move(entries)) {
    // The constructor's one check on size: too many entries throw rather than being cut.
    if (m_entries.size() > kMaxEntries) {
        throw EInvalidGraphic("Invalid palette");
    }
}

TColor TPalette::ColorAt(int index) const {
    if (index < 0 || index >= Count()) {
        // Negative or too-large indexes, and any index into an empty palette, read as black
        // instead of failing.
        return clBlack;
    }
    const TPaletteEntry& e = m_entries[static_cast<size_t>(index)];
    return RGBColor(e.Red, e.Green, e.Blue);
}

TPalette TPalette::BlackWhite() { return TPalette({Entry(0, 0, 0), Entry(255, 255, 255)}); }

TPalette TPalette::SystemColors16() {
    std::vector<TPaletteEntry> low = StaticColorsLow();
    std::vector<TPaletteEntry> high = StaticColorsHigh();
    // Black to silver, then gray to white: the sixteen colours of a 4-bit screen.
    std::vector<TPaletteEntry> entries(low.begin(), low.begin() + 8);
    // Eight low entries plus the last eight high ones, skipping the first two high entries, make
    // 16.
    entries.insert(entries.end(), high.begin() + 2, high.end());
    return TPalette(std::move(entries));
}

TPalette TPalette::Halftone() {
    std::vector<TPaletteEntry> entries = StaticColorsLow();
    // A 6x6x6 colour cube, each channel stepping by 51 from 0 to 255, adds 216 entries after the
    // ten low colours.
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 6; ++g) {
            for (int b = 0; b < 6; ++b) {
                entries.push_back(Entry(static_cast<uint8_t>(r * 51), static_cast<uint8_t>(g * 51),
                                        static_cast<uint8_t>(b * 51)));
            }
        }
    }
    // Twenty grays between the cube's levels fill the palette up to 256 entries.
    for (int i = 1; i <= 20; ++i) {
        // Integer division truncates: i = 1 gives 12, i = 4 gives 48, i = 20 gives 242, so no gray
        // equals a cube level.
        const auto level = static_cast<uint8_t>(i * 255 / 21);
        entries.push_back(Entry(level, level, level));
    }
    std::vector<TPaletteEntry> high = StaticColorsHigh();
    // 10 + 216 + 20 + 10 = 256 entries.
    entries.insert(entries.end(), high.begin(), high.end());
    return TPalette(std::move(entries));
}

}  // namespace pogoda
