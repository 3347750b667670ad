// The canvas over a device context: bitmaps reach the surface the right way up, through
// their palette, scaled when asked; fills use the brush; blending reads the surface back.

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

#include "graphics/bitmap.h"
#include "graphics/palette.h"
#include "win32/gdi_canvas.h"
#include "win32/handles.h"

namespace pogoda {
namespace {

// A device-independent bitmap's header with room for a full colour table; a negative height
// is top-down.
struct TDibInfo {
    TDibInfo(int width, int height, int bits) {
        header.biSize = sizeof(BITMAPINFOHEADER);
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = static_cast<WORD>(bits);
        header.biCompression = BI_RGB;
    }
    const BITMAPINFO* Get() const { return reinterpret_cast<const BITMAPINFO*>(this); }

    BITMAPINFOHEADER header{};
    RGBQUAD colors[256]{};
};

// A top-down surface selected into a memory device context: 32 bits per pixel, or 8 with a
// gray ramp as its colour table.
class TSurface {
public:
    TSurface(int width, int height, int bits = 32) : m_width(width), m_bitCount(bits) {
        TDibInfo info(width, -height, bits);
        for (int i = 0; i < 256; ++i) {
            const auto v = static_cast<BYTE>(i);
            info.colors[i] = RGBQUAD{v, v, v, 0};
        }
        m_dc = CreateCompatibleDC(nullptr);
        m_section = CreateDIBSection(m_dc, info.Get(), DIB_RGB_COLORS, &m_bits, nullptr, 0);
        m_old = SelectObject(m_dc, m_section);
    }
    ~TSurface() {
        SelectObject(m_dc, m_old);
        DeleteObject(m_section);
        DeleteDC(m_dc);
    }
    TSurface(const TSurface&) = delete;
    TSurface& operator=(const TSurface&) = delete;

    HDC Dc() const { return m_dc; }
    // The colour at (x, y); on the 8-bit surface, its gray level in all three channels.
    TColor At(int x, int y) const {
        GdiFlush();
        const auto* bits = static_cast<const uint8_t*>(m_bits);
        if (m_bitCount == 8) {
            const uint8_t v = bits[y * ((m_width + 3) / 4 * 4) + x];
            return RGBColor(v, v, v);
        }
        const uint8_t* p = bits + (y * m_width + x) * 4;
        return RGBColor(p[2], p[1], p[0]);
    }
    std::vector<TColor> Row(int y) const {
        std::vector<TColor> row;
        for (int x = 0; x < m_width; ++x) {
            row.push_back(At(x, y));
        }
        return row;
    }

private:
    int m_width;
    int m_bitCount;
    HDC m_dc = nullptr;
    HBITMAP m_section = nullptr;
    HGDIOBJ m_old = nullptr;
    void* m_bits = nullptr;
};

TEST(GdiCanvas, FillRectUsesTheBrushColour) {
    TSurface surface(4, 4);
    TGdiCanvas canvas(surface.Dc());
    canvas.SetBrushColor(RGBColor(10, 20, 30));
    canvas.FillRect(Rect(1, 1, 3, 3));
    EXPECT_EQ(surface.At(1, 1), RGBColor(10, 20, 30));
    EXPECT_EQ(surface.At(2, 2), RGBColor(10, 20, 30));
    EXPECT_EQ(surface.At(0, 0), clBlack);
    EXPECT_EQ(surface.At(3, 3), clBlack);
    EXPECT_EQ(canvas.BitsPerPixel(), 32);
}

TEST(GdiCanvas, PalettedBitmapIsDrawnUprightThroughItsColourTable) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf8bit);
    bitmap.SetSize(2, 2);
    bitmap.SetPalette(TPalette(std::vector<TPaletteEntry>{
        {200, 0, 0, 0}, {0, 200, 0, 0}, {0, 0, 200, 0}, {50, 60, 70, 0}}));
    bitmap.ScanLine(0)[0] = 0;
    bitmap.ScanLine(0)[1] = 1;
    bitmap.ScanLine(1)[0] = 2;
    bitmap.ScanLine(1)[1] = 3;

    TSurface surface(6, 4);
    TGdiCanvas canvas(surface.Dc());
    canvas.Draw(1, 1, bitmap);
    EXPECT_EQ(surface.At(1, 1), RGBColor(200, 0, 0));
    EXPECT_EQ(surface.At(2, 1), RGBColor(0, 200, 0));
    EXPECT_EQ(surface.At(1, 2), RGBColor(0, 0, 200));
    EXPECT_EQ(surface.At(2, 2), RGBColor(50, 60, 70));
    EXPECT_EQ(surface.At(0, 0), clBlack);
    EXPECT_EQ(surface.At(3, 1), clBlack);
}

TEST(GdiCanvas, StretchDrawScalesTrueColourBitmaps) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(2, 1);
    bitmap.FillRect(Rect(0, 0, 1, 1), RGBColor(1, 2, 3));
    bitmap.FillRect(Rect(1, 0, 2, 1), RGBColor(250, 240, 230));

    TSurface surface(4, 2);
    TGdiCanvas canvas(surface.Dc());
    canvas.StretchDraw(Rect(0, 0, 4, 2), bitmap);
    const TColor left = RGBColor(1, 2, 3);
    const TColor right = RGBColor(250, 240, 230);
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(surface.Row(y), (std::vector<TColor>{left, left, right, right})) << y;
    }
}

TEST(GdiCanvas, AlphaBlendMixesWithWhatIsOnTheSurface) {
    TSurface surface(3, 2);
    TGdiCanvas canvas(surface.Dc());
    canvas.SetBrushColor(RGBColor(100, 100, 100));
    canvas.FillRect(Rect(0, 0, 3, 2));

    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(2, 1);
    const uint8_t pixels[] = {200, 0, 40, 128, 10, 20, 30, 0};  // blue, green, red, alpha
    std::copy(std::begin(pixels), std::end(pixels), bitmap.ScanLine(0));
    canvas.AlphaBlend(1, 1, bitmap);
    // d := (s * a + d * (256 - a)) div 256
    const TColor gray = RGBColor(100, 100, 100);
    EXPECT_EQ(surface.Row(1), (std::vector<TColor>{gray, RGBColor(70, 50, 150), gray}));
    EXPECT_EQ(surface.At(1, 0), gray);
}

TEST(GdiCanvas, IndicesPastAShortPaletteAreBlack) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf8bit);
    bitmap.SetSize(3, 1);
    bitmap.SetPalette(TPalette(std::vector<TPaletteEntry>{{200, 0, 0, 0}, {0, 200, 0, 0}}));
    const uint8_t indices[] = {1, 2, 255};
    std::copy(std::begin(indices), std::end(indices), bitmap.ScanLine(0));
    TSurface surface(3, 1);
    TGdiCanvas canvas(surface.Dc());
    canvas.SetBrushColor(clWhite);
    canvas.FillRect(Rect(0, 0, 3, 1));
    canvas.Draw(0, 0, bitmap);
    EXPECT_EQ(surface.Row(0), (std::vector<TColor>{RGBColor(0, 200, 0), clBlack, clBlack}));
}

// Pixels of the transparent colour leave the surface as it was, also stretched and clipped.
TEST(GdiCanvas, TransparentBitmapIsDrawnThroughItsMask) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(2, 1);
    bitmap.FillRect(Rect(0, 0, 1, 1), RGBColor(0, 255, 0));
    bitmap.FillRect(Rect(1, 0, 2, 1), RGBColor(9, 9, 9));
    bitmap.SetTransparentColor(RGBColor(0, 255, 0));
    bitmap.SetTransparent(true);
    TSurface surface(6, 2);
    TGdiCanvas canvas(surface.Dc());
    canvas.SetBrushColor(RGBColor(200, 0, 0));
    canvas.FillRect(Rect(0, 0, 6, 2));
    canvas.StretchDraw(Rect(1, 0, 5, 2), bitmap);
    const TColor red = RGBColor(200, 0, 0);
    const TColor drawn = RGBColor(9, 9, 9);
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(surface.Row(y), (std::vector<TColor>{red, red, red, drawn, drawn, red})) << y;
    }
}

// Black and white columns, 8 x 2, in the given format.
void MakeStripes(TBitmap& stripes, TPixelFormat format) {
    stripes.SetPixelFormat(format);
    stripes.SetSize(8, 2);
    stripes.FillRect(Rect(0, 0, 8, 2), clBlack);
    for (int x = 1; x < 8; x += 2) {
        stripes.FillRect(Rect(x, 0, x + 1, 2), clWhite);
    }
}

// The pixels of a 4 x 1 surface after a stretch of the stripes, either by the canvas or by
// the system itself in a given mode.
std::vector<TColor> Shrunk(const TBitmap& stripes, int surfaceBits, int mode, bool byCanvas) {
    TSurface surface(4, 1, surfaceBits);
    SetStretchBltMode(surface.Dc(), mode);
    if (byCanvas) {
        TGdiCanvas(surface.Dc()).StretchDraw(Rect(0, 0, 4, 1), stripes);
        EXPECT_EQ(GetStretchBltMode(surface.Dc()), mode);  // restored
    } else {
        TDibInfo info(stripes.Width(), stripes.Height(), stripes.BitsPerPixel());
        if (const TPalette* palette = stripes.Palette()) {
            for (int i = 0; i < palette->Count(); ++i) {
                const TPaletteEntry& e = (*palette)[i];
                info.colors[i] = RGBQUAD{e.Blue, e.Green, e.Red, 0};
            }
        }
        StretchDIBits(surface.Dc(), 0, 0, 4, 1, 0, 0, 8, 2, stripes.ScanLine(1), info.Get(),
                      DIB_RGB_COLORS, SRCCOPY);
    }
    return surface.Row(0);
}

// The stretch mode shows in the pixels a shrink gives: halftone onto a surface of 8 bits and
// fewer than the bitmap's, colour-on-colour otherwise, the surface's own for monochrome.
TEST(GdiCanvas, StretchModeFollowsTheSurfaceAndTheBitmap) {
    const struct {
        const char* name;
        TPixelFormat format;
        int surfaceBits;
        int modeBefore;
        int expectedMode;
    } cases[] = {
        {"24-bit onto 8-bit", pf24bit, 8, COLORONCOLOR, HALFTONE},
        {"24-bit onto 32-bit", pf24bit, 32, HALFTONE, COLORONCOLOR},
        {"8-bit onto 8-bit", pf8bit, 8, HALFTONE, COLORONCOLOR},
        {"monochrome onto 32-bit", pf1bit, 32, HALFTONE, HALFTONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap stripes;
        MakeStripes(stripes, c.format);
        const std::vector<TColor> halftone = Shrunk(stripes, c.surfaceBits, HALFTONE, false);
        const std::vector<TColor> colorOnColor =
            Shrunk(stripes, c.surfaceBits, COLORONCOLOR, false);
        ASSERT_NE(halftone, colorOnColor);  // else the modes cannot be told apart here
        EXPECT_EQ(Shrunk(stripes, c.surfaceBits, c.modeBefore, true),
                  c.expectedMode == HALFTONE ? halftone : colorOnColor);
    }
}

// The bitmap's palette is selected for the draw and the surface's own restored afterwards.
TEST(GdiCanvas, PaletteIsSelectedForTheDrawAndRestored) {
    TSurface surface(2, 1);
    const HGDIOBJ before = GetCurrentObject(surface.Dc(), OBJ_PAL);
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf4bit);
    bitmap.SetSize(2, 1);
    bitmap.FillRect(Rect(0, 0, 2, 1), RGBColor(255, 0, 0));
    TGdiCanvas canvas(surface.Dc());
    canvas.Draw(0, 0, bitmap);
    EXPECT_EQ(surface.At(1, 0), RGBColor(255, 0, 0));
    EXPECT_EQ(GetCurrentObject(surface.Dc(), OBJ_PAL), before);
}

// Only what the clip lets through changes, unscaled or stretched.
TEST(GdiCanvas, DrawsOnlyInsideTheClip) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(4, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            bitmap.FillRect(Rect(x, y, x + 1, y + 1), RGBColor(static_cast<uint8_t>(60 * x),
                                                               static_cast<uint8_t>(60 * y), 7));
        }
    }
    for (const TRect& rect : {Rect(0, 0, 4, 4), Rect(-1, 1, 7, 9)}) {
        TSurface whole(6, 6);
        TGdiCanvas(whole.Dc()).StretchDraw(rect, bitmap);
        TSurface clipped(6, 6);
        TUniqueHandle<HRGN, TGdiRelease> region(CreateRectRgn(1, 2, 4, 5));
        SelectClipRgn(clipped.Dc(), region.Get());
        TGdiCanvas canvas(clipped.Dc());
        EXPECT_EQ(canvas.ClipRect(), Rect(1, 2, 4, 5));
        canvas.StretchDraw(rect, bitmap);
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 6; ++x) {
                const bool inside = x >= 1 && x < 4 && y >= 2 && y < 5;
                EXPECT_EQ(clipped.At(x, y), inside ? whole.At(x, y) : clBlack) << x << "," << y;
            }
        }
    }
}

}  // namespace
}  // namespace pogoda
