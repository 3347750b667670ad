/*
 * Tests DestinationRect and TImageView. DestinationRect is checked as a plain function over a
 * table of picture and client sizes with the stretch, proportional and centre flags. The view
 * tests give TImageView a FakeHost that records bounds, opacity and invalidate or repaint counts,
 * assign graphics through Picture(), and paint into a 32-bit bitmap's canvas. The read-back pixels
 * show where the picture lands and what a graphic that throws mid-draw leaves behind.
 */
#include <gtest/gtest.h>

#include "core/exceptions.h"
#include "graphics/bitmap.h"
#include "graphics/canvas.h"
#include "graphics/image_view.h"
#include "graphics/unsupported_formats.h"

namespace pogoda {
namespace {

TEST(DestinationRect, PlacesThePicture) {
    struct Case {
        int w, h, cw, ch;
        bool stretch, proportional, center;
        TRect expected;
    };
    // Worked case {200,100} in 150x50: fitting the width gives a height of 75, which overflows 50,
    // so the height is fitted instead, giving a width of 100. For {201,100} centred in 100x100,
    // (100-201)/2 = -50.5 truncates to -50, and the right edge is -50+201 = 151.
    const Case cases[] = {
        // Proportional shrinks a larger picture, never enlarges a smaller one.
        {300, 100, 150, 150, false, true, true, Rect(0, 50, 150, 100)},
        {100, 40, 150, 150, false, true, true, Rect(25, 55, 125, 95)},
        {100, 40, 150, 150, false, true, false, Rect(0, 0, 100, 40)},
        {319, 163, 322, 165, false, true, true, Rect(1, 1, 320, 164)},
        // Taller than wide; and the second fit when the first overflows.
        {100, 300, 150, 150, false, true, false, Rect(0, 0, 50, 150)},
        {200, 100, 150, 50, false, true, false, Rect(0, 0, 100, 50)},
        {100, 200, 30, 150, false, true, false, Rect(0, 0, 30, 60)},
        // Stretch enlarges; with Proportional it keeps the aspect.
        {10, 20, 100, 100, true, false, false, Rect(0, 0, 100, 100)},
        {10, 20, 100, 100, true, true, true, Rect(25, 0, 75, 100)},
        {3, 0, 100, 100, true, true, false, Rect(0, 0, 100, 100)},
        // Truncation toward zero: 100 / (3/1) = 33.33 and a larger picture centres negatively.
        {3, 1, 100, 100, true, true, false, Rect(0, 0, 100, 33)},
        {201, 100, 100, 100, false, false, true, Rect(-50, 0, 151, 100)},
        {0, 0, 10, 10, false, false, true, Rect(5, 5, 5, 5)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DestinationRect(c.w, c.h, c.cw, c.ch, c.stretch, c.proportional, c.center),
                  c.expected)
            << c.w << "x" << c.h << " in " << c.cw << "x" << c.ch;
    }
}

// Stands in for the window the view would resize and repaint, counting the calls. It starts at
// Bounds(4,4,150,150), so a test can see whether auto size kept the position and changed the size.
class FakeHost : public TImageView::IHost {
public:
    TRect BoundsRect() const override { return bounds; }
    void SetBounds(int left, int top, int width, int height) override {
        bounds = Bounds(left, top, width, height);
    }
    void Invalidate() override { ++invalidations; }
    void Repaint() override { ++repaints; }
    void SetOpaque(bool value) override { opaque = value; }

    TRect bounds = Bounds(4, 4, 150, 150);
    int invalidations = 0;
    int repaints = 0;
    bool opaque = false;
};

// The test keeps ownership through the unique_ptr and hands the view only a raw pointer.
std::unique_ptr<TBitmap> Picture(int width, int height, TColor color) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(width, height);
    bitmap->FillRect(Rect(0, 0, width, height), color);
    return bitmap;
}

TEST(ImageView, AutoSizeTakesThePictureSizeButNotAnEmptyOne) {
    FakeHost host;
    TImageView view(host);
    view.SetAutoSize(true);
    // A null graphic has no size to take, so auto size leaves the host bounds as they were.
    view.Picture().SetGraphic(nullptr);
    EXPECT_EQ(host.bounds, Bounds(4, 4, 150, 150));
    const auto big = Picture(500, 40, clWhite);
    // The view keeps its left and top at 4,4 and takes the picture's 500x40. It becomes opaque
    // because the picture covers it completely.
    view.Picture().SetGraphic(big.get());
    EXPECT_EQ(host.bounds, Bounds(4, 4, 500, 40));
    EXPECT_TRUE(host.opaque);
    EXPECT_GT(host.invalidations, 0);
}

TEST(ImageView, ControlTransparencyOverridesTheGraphicsExceptMetafilesAndIcons) {
    FakeHost host;
    TImageView view(host);
    const auto keyed = Picture(10, 10, clWhite);
    keyed->SetTransparent(true);
    view.Picture().SetGraphic(keyed.get());
    // Assigning a graphic gives it the view's transparency, which is false by default, overriding
    // the bitmap's own true.
    EXPECT_FALSE(view.Picture().Graphic()->Transparent());
    EXPECT_FALSE(host.opaque);  // 10 x 10 does not cover 150 x 150
    view.SetTransparent(true);
    EXPECT_TRUE(view.Picture().Graphic()->Transparent());

    view.SetTransparent(false);
    // Setting the graphic's flag directly is pushed back to the control's value.
    view.Picture().Graphic()->SetTransparent(true);  // the change comes back to the control
    EXPECT_FALSE(view.Picture().Graphic()->Transparent());

    // An icon keeps whatever transparency is set on it.
    const TIconGraphic icon;
    view.Picture().SetGraphic(&icon);
    view.Picture().Graphic()->SetTransparent(true);
    EXPECT_TRUE(view.Picture().Graphic()->Transparent());
}

TEST(ImageView, PaintsAtTheDestinationRect) {
    FakeHost host;
    host.bounds = Bounds(0, 0, 6, 6);
    TImageView view(host);
    // A 2x2 picture centred in a 6x6 host lands at (2,2)-(4,4), so (1,1) and (4,4) lie outside it.
    view.SetCenter(true);
    const auto red = Picture(2, 2, RGBColor(255, 0, 0));
    view.Picture().SetGraphic(red.get());
    TBitmap surface;
    surface.SetPixelFormat(pf32bit);
    surface.SetSize(6, 6);
    view.Paint(surface.Canvas());
    // Drawing() reports false once Paint has returned.
    EXPECT_FALSE(view.Drawing());
    EXPECT_EQ(surface.PixelColor(1, 1), clBlack);
    EXPECT_EQ(surface.PixelColor(2, 2), RGBColor(255, 0, 0));
    EXPECT_EQ(surface.PixelColor(3, 3), RGBColor(255, 0, 0));
    EXPECT_EQ(surface.PixelColor(4, 4), clBlack);
}

// A graphic that cannot be drawn, as a picture whose decoding fails at its first paint.
class TBrokenGraphic : public TBitmap {
    POGODA_GRAPHIC_CLASS(TBrokenGraphic)
public:
    // Draws the bitmap and then throws, so a paint sees a partly finished drawing.
    void DrawInto(TCanvas& canvas, const TRect& rect) override {
        TBitmap::DrawInto(canvas, rect);  // a part is drawn before the failure
        throw EInvalidGraphic("Cannot draw");
    }
};
POGODA_DEFINE_GRAPHIC_CLASS(TBrokenGraphic, TBitmap)

TEST(ImageView, APaintThatFailsLeavesTheBackgroundAndRaisesNothing) {
    FakeHost host;
    host.bounds = Bounds(0, 0, 6, 6);
    TImageView view(host);
    TBrokenGraphic broken;
    broken.SetPixelFormat(pf24bit);
    broken.SetSize(4, 4);
    broken.FillRect(Rect(0, 0, 4, 4), RGBColor(255, 0, 0));
    view.Picture().SetGraphic(&broken);
    TBitmap surface;
    surface.SetPixelFormat(pf32bit);
    surface.SetSize(6, 6);
    surface.Canvas().SetBrushColor(RGBColor(1, 2, 3));
    // Paint absorbs the exception. The 4x4 destination, including the red drawn before the throw,
    // is filled with the brush colour (1,2,3), while (4,4) outside it stays black.
    EXPECT_NO_THROW(view.Paint(surface.Canvas()));
    // The drawing flag is cleared even when the paint ended in an exception.
    EXPECT_FALSE(view.Drawing());
    EXPECT_EQ(surface.PixelColor(0, 0), RGBColor(1, 2, 3));
    EXPECT_EQ(surface.PixelColor(3, 3), RGBColor(1, 2, 3));
    EXPECT_EQ(surface.PixelColor(4, 4), clBlack);
}

}  // namespace
}  // namespace pogoda
