// pngdecode's report of a JPEG picture: the bitmap decoded with the default settings, or the
// error that loading or decoding raised.

#include <gtest/gtest.h>

#include "graphics/bitmap.h"
#include "graphics/picture.h"
#include "tests/graphics/test_images.h"
#include "tools/pngdecode/picture_report.h"

namespace pogoda {
namespace {

// Writes the bytes to a temporary .jpg and loads them. The result is the description of the
// picture, or of whatever Exception loading or describing raised, so decoding errors that appear
// only while describing are reported the same way.
std::string Report(const std::vector<uint8_t>& bytes) {
    test::TempFile file("picture.jpg");
    file.Write(bytes);
    TPicture picture;
    try {
        picture.LoadPictureFile(file.Path());
        return DescribePicture(picture);
    } catch (const Exception& e) {
        return DescribeError(e);
    }
}

TEST(PngdecodeJpeg, ReportsTheDecodedBitmap) {
    test::TempFile file("cmyk.jpg");
    file.Write(test::ReadJpegFixture("cmyk_adobe_inverted.jpg"));
    TPicture picture;
    picture.LoadPictureFile(file.Path());
    // The report is "ok", then width, height and pixel format.
    EXPECT_EQ(DescribePicture(picture), "ok 32 32 pf24bit");
    const TBitmap* bitmap = PictureBitmap(picture);
    ASSERT_NE(bitmap, nullptr);
    // (8, 24) lies in quadrant 2, which is the blue one, converted from the inverted CMYK fixture.
    const TColor blue = bitmap->PixelColor(8, 24);
    EXPECT_NEAR(RedOf(blue), 40, 8);
    EXPECT_NEAR(GreenOf(blue), 60, 8);
    EXPECT_NEAR(BlueOf(blue), 210, 8);

    const auto level = [](int x, int) { return test::Rgb{static_cast<uint8_t>(x * 10), 0, 0}; };
    // A gray JPEG is reported as 8-bit.
    EXPECT_EQ(Report(test::MakeJpeg(24, 5, level, true)), "ok 24 5 pf8bit");
}

TEST(PngdecodeJpeg, ReportsTheErrorOfLoadingOrDecoding) {
    EXPECT_EQ(
        Report(test::ReadJpegFixture("two_components.jpg")).rfind("error EJPEG: JPEG error #", 0),
        0u);
    EXPECT_EQ(
        Report(test::WithFrameSize(test::ReadJpegFixture("cmyk_adobe_inverted.jpg"), 60000, 60000)),
        "error EInvalidGraphic: Bitmap size 60000 x 60000 is too large");
    const std::string broken =
        Report(test::WithBadScanComponent(test::ReadJpegFixture("rgb_progressive.jpg"), 2));
    EXPECT_EQ(broken.rfind("error EJPEG: JPEG error #", 0), 0u) << broken;
}

}  // namespace
}  // namespace pogoda
