/*
 * Tests drawing onto a bitmap's canvas by painting into a surface from MakeSurface, or a second
 * canvas on it, and reading pixels back with PixelColor. The expected values are either fixed
 * colours or a second, unclipped drawing of the same thing. Cases cover brush fills cut to the
 * surface, stretching a 1-bit image through its palette, drawing each pixel format, colour-key
 * transparency, the alpha blend arithmetic, clip rectangles, the choice of stretch mode, and
 * copying out a rectangle that extends past the surface.
 */
#include <gtest/gtest.h>

#include "core/exceptions.h"
#include "graphics/bitmap.h"
#include "graphics/memory_canvas.h"

namespace pogoda {
namespace {

// Builds a 32-bit target filled with one colour, so any pixel a drawing misses reads back as that
// colour.
std::unique_ptr<TBitmap> MakeSurface(int width, int height, TColor color) {
    auto surface = std::make_unique<TBitmap>();
    surface->SetPixelFormat(pf32bit);
    surface->SetSize(width, height);
    surface->FillRect(Rect(0, 0, width, height), color);
    return surface;
}

TEST(BitmapCanvas, FillsClippedRectanglesWithTheBrush) {
    auto owned = MakeSurface(4, 3, clBlack);
    TBitmap& surface = *owned;
    surface.Canvas().SetBrushColor(RGBColor(10, 20, 30));
    // The rectangle (-5,2)-(2,10) overlaps the 4x3 surface only in columns 0 and 1 of row 2. The
    // checks at (2,2) and (0,1) show that nothing outside that overlap is painted.
    surface.Canvas().FillRect(Rect(-5, 2, 2, 10));
    EXPECT_EQ(surface.PixelColor(0, 2), RGBColor(10, 20, 30));
    EXPECT_EQ(surface.PixelColor(1, 2), RGBColor(10, 20, 30));
    EXPECT_EQ(surface.PixelColor(2, 2), clBlack);
    EXPECT_EQ(surface.PixelColor(0, 1), clBlack);
}

TEST(BitmapCanvas, StretchesIndexedBitmapsThroughTheirPalette) {
    TBitmap image;
    image.SetPixelFormat(pf1bit);
    image.SetSize(2, 1);
    // Pixel 0 is left as the bitmap created it and only pixel 1 is set to white.
    image.FillRect(Rect(1, 0, 2, 1), clWhite);
    auto owned = MakeSurface(6, 3, RGBColor(1, 1, 1));
    TBitmap& surface = *owned;
    // The 2x1 image is stretched into the 4x2 rectangle (1,1)-(5,3), so each source pixel becomes
    // a 2x2 block.
    surface.Canvas().StretchDraw(Rect(1, 1, 5, 3), image);
    const TColor expected[3][6] = {
        {1, 1, 1, 1, 1, 1}, {1, 0, 0, clWhite, clWhite, 1}, {1, 0, 0, clWhite, clWhite, 1}};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 6; ++x) {
            // The marker 1 stands for the background RGBColor(1,1,1). Other entries are compared
            // as written, so columns 1 and 2 expect TColor 0 from the unfilled source pixel.
            const TColor want = expected[y][x] == 1 ? RGBColor(1, 1, 1) : expected[y][x];
            EXPECT_EQ(surface.PixelColor(x, y), want) << x << "," << y;
        }
    }
}

// Drawing reads a row of any format at once; each pixel must show the colour PixelColor
// reads for it.
TEST(BitmapCanvas, DrawsEveryFormatAsItsPixelColours) {
    // Row 0 gets a different colour in every column, and lower-depth formats may round it. The
    // check therefore compares against the image's own PixelColor rather than the colour written.
    for (TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
        TBitmap image;
        image.SetPixelFormat(format);
        image.SetSize(11, 2);
        for (int x = 0; x < 11; ++x) {
            image.FillRect(Rect(x, 0, x + 1, 1), RGBColor(static_cast<uint8_t>(23 * x),
                                                          static_cast<uint8_t>(255 - 19 * x),
                                                          static_cast<uint8_t>(90 + 13 * x)));
            // Row 1 is white in columns 0, 3, 6 and 9 and black elsewhere.
            image.FillRect(Rect(x, 1, x + 1, 2), x % 3 == 0 ? clWhite : clBlack);
        }
        // The target is two columns wider and the image is drawn at x = 1, so the comparison is
        // shifted by one column.
        auto owned = MakeSurface(13, 2, RGBColor(1, 1, 1));
        owned->Canvas().Draw(1, 0, image);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 11; ++x) {
                EXPECT_EQ(owned->PixelColor(x + 1, y), image.PixelColor(x, y))
                    << "format " << format << " at " << x << "," << y;
            }
        }
    }
}

TEST(BitmapCanvas, TransparentColourLeavesTheTargetUnchanged) {
    TBitmap image;
    image.SetPixelFormat(pf24bit);
    image.SetSize(2, 1);
    // The green pixel is the key colour. Once transparency is on, the target's red shows through
    // there while the grey pixel is copied.
    image.FillRect(Rect(0, 0, 1, 1), RGBColor(0, 255, 0));
    image.FillRect(Rect(1, 0, 2, 1), RGBColor(9, 9, 9));
    image.SetTransparentColor(RGBColor(0, 255, 0));
    image.SetTransparent(true);
    auto owned = MakeSurface(2, 1, RGBColor(200, 0, 0));
    TBitmap& surface = *owned;
    surface.Canvas().Draw(0, 0, image);
    EXPECT_EQ(surface.PixelColor(0, 0), RGBColor(200, 0, 0));
    EXPECT_EQ(surface.PixelColor(1, 0), RGBColor(9, 9, 9));
}

TEST(BitmapCanvas, AlphaBlendUsesTheByteFormula) {
    TBitmap image;
    image.SetPixelFormat(pf32bit);
    image.SetSize(3, 1);
    uint8_t* row = image.ScanLine(0);
    // Bytes are blue, green, red, alpha. Over black the results fit a division by 256: opaque
    // white gives 255*255/256 = 254, red at alpha 128 gives 255*128/256 = 127, and alpha 0 changes
    // nothing.
    const uint8_t pixels[12] = {255, 255, 255, 255,  // opaque white
                                0,   0,   255, 128,  // half red
                                255, 255, 255, 0};   // invisible
    std::copy(std::begin(pixels), std::end(pixels), row);
    auto owned = MakeSurface(4, 1, clBlack);
    TBitmap& surface = *owned;
    // The target's own alpha byte for pixel 0 is set to 77, and the final check shows blending
    // leaves it untouched.
    surface.ScanLine(0)[3] = 77;  // the surface keeps its own alpha
    surface.Canvas().AlphaBlend(0, 0, image);
    EXPECT_EQ(surface.PixelColor(0, 0), RGBColor(254, 254, 254));
    EXPECT_EQ(surface.PixelColor(1, 0), RGBColor(127, 0, 0));
    EXPECT_EQ(surface.PixelColor(2, 0), clBlack);
    EXPECT_EQ(surface.ScanLine(0)[3], 77);

    TBitmap notAlpha;
    notAlpha.SetPixelFormat(pf24bit);
    // A 24-bit source has no alpha channel, so AlphaBlend refuses it with
    // EInvalidGraphicOperation.
    EXPECT_THROW(surface.Canvas().AlphaBlend(0, 0, notAlpha), EInvalidGraphicOperation);
}

// Drawing inside a clip gives, there, exactly the pixels of the whole drawing, and leaves the
// rest of the surface alone: a paint works on what the update region shows.
TEST(BitmapCanvas, DrawingInsideAClipMatchesTheWholeDrawingThere) {
    TBitmap opaque;
    opaque.SetPixelFormat(pf8bit);
    opaque.SetSize(5, 3);
    TBitmap alpha;
    alpha.SetPixelFormat(pf32bit);
    alpha.SetSize(5, 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            // Index values run from 0 to 40*2+7*4 = 108.
            opaque.ScanLine(y)[x] = static_cast<uint8_t>(40 * y + 7 * x);
            // Alpha runs from 0 at x = 0 up to 60*4+5*2 = 250, so both invisible and nearly opaque
            // pixels are blended.
            const uint8_t pixel[4] = {static_cast<uint8_t>(50 * x), static_cast<uint8_t>(80 * y),
                                      200, static_cast<uint8_t>(60 * x + 5 * y)};
            std::copy(std::begin(pixel), std::end(pixel), alpha.ScanLine(y) + 4 * x);
        }
    }
    // The targets are the image's own size, a rectangle spilling past every edge of the 8x6
    // surface, one running off the bottom, and one starting above the top and running past the
    // right.
    const TRect rects[] = {Rect(0, 0, 5, 3), Rect(-2, -1, 8, 9), Rect(1, 2, 4, 4),
                           Rect(3, -3, 20, 5)};
    // The clip is half-open: columns 2 to 5 and rows 1 to 3, matching the inside test below.
    const TRect clip = Rect(2, 1, 6, 4);
    for (bool blend : {false, true}) {
        for (const TRect& rect : rects) {
            SCOPED_TRACE(testing::Message() << (blend ? "blend " : "stretch ") << rect.Left << ","
                                            << rect.Top << "," << rect.Right << "," << rect.Bottom);
            auto whole = MakeSurface(8, 6, RGBColor(9, 99, 199));
            auto clipped = MakeSurface(8, 6, RGBColor(9, 99, 199));
            // The clip is set on a separate canvas over the second surface; the whole drawing uses
            // the first surface's Canvas() with no clip set.
            TBitmapCanvas clippedCanvas(*clipped);
            clippedCanvas.SetClipRect(clip);
            if (blend) {
                whole->Canvas().AlphaBlend(rect, alpha);
                clippedCanvas.AlphaBlend(rect, alpha);
            } else {
                whole->Canvas().StretchDraw(rect, opaque);
                clippedCanvas.StretchDraw(rect, opaque);
            }
            for (int y = 0; y < 6; ++y) {
                for (int x = 0; x < 8; ++x) {
                    const bool inside =
                        x >= clip.Left && x < clip.Right && y >= clip.Top && y < clip.Bottom;
                    EXPECT_EQ(clipped->PixelColor(x, y),
                              inside ? whole->PixelColor(x, y) : RGBColor(9, 99, 199))
                        << x << "," << y;
                }
            }
        }
    }
}

// In these cases, Halftone is chosen when the target has 8 bits or fewer and the bitmap has more
// bits than the target. Equal depths or a deeper target give ColorOnColor, and a 1-bit bitmap
// gives Keep at any depth.
TEST(StretchMode, HalftoneOnlyForFewerBitsOfEightOrLess) {
    const struct {
        int targetBits;
        TPixelFormat format;
        TStretchMode expected;
    } cases[] = {
        {8, pf24bit, TStretchMode::Halftone},     {4, pf8bit, TStretchMode::Halftone},
        {8, pf16bit, TStretchMode::Halftone},     {8, pf8bit, TStretchMode::ColorOnColor},
        {4, pf4bit, TStretchMode::ColorOnColor},  {16, pf24bit, TStretchMode::ColorOnColor},
        {32, pf8bit, TStretchMode::ColorOnColor}, {32, pf32bit, TStretchMode::ColorOnColor},
        {8, pf1bit, TStretchMode::Keep},          {32, pf1bit, TStretchMode::Keep},
    };
    for (const auto& c : cases) {
        TBitmap bitmap;
        bitmap.SetPixelFormat(c.format);
        EXPECT_EQ(StretchModeFor(c.targetBits, bitmap), c.expected)
            << c.targetBits << " bits, format " << c.format;
    }
}

TEST(BitmapCanvas, CopyToBitmapReadsBlackOutsideTheSurface) {
    auto owned = MakeSurface(2, 2, clWhite);
    TBitmap& surface = *owned;
    TBitmap copy;
    copy.SetPixelFormat(pf32bit);
    copy.SetSize(2, 2);
    // Of the 2x2 source rectangle at (1,1), only surface pixel (1,1) exists; it lands at copy
    // (0,0) and the other three read black.
    surface.Canvas().CopyToBitmap(Rect(1, 1, 3, 3), copy);
    EXPECT_EQ(copy.PixelColor(0, 0), clWhite);
    EXPECT_EQ(copy.PixelColor(1, 0), clBlack);
    EXPECT_EQ(copy.PixelColor(0, 1), clBlack);
}

}  // namespace
}  // namespace pogoda
