// The component layouts of JPEG files, decoded from small fixtures made by other writers:
// CMYK and YCCK end up as the colours they stand for, in every output the settings ask for,
// and layouts no bitmap can hold are refused before a row is written.

#include <cstddef>
#include <cstdio>
#include <gtest/gtest.h>
#include <jerror.h>
#include <jpeglib.h>

#include "core/streams.h"
#include "graphics/bitmap.h"
#include "graphics/jpeg_image.h"
#include "tests/graphics/test_images.h"

namespace pogoda {
namespace {

// The fixtures are 32 x 32 pixels of four flat quadrants of these colours.
constexpr test::Rgb kQuadrants[4] = {{220, 30, 30}, {30, 200, 60}, {40, 60, 210}, {64, 64, 64}};

void LoadBytes(TJPEGImage& image, const std::vector<uint8_t>& bytes) {
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    image.LoadStream(stream);
}

// The middle 8 x 8 pixels of a quadrant.
test::Rgb QuadrantMean(const TBitmap& bitmap, int quadrant) {
    return test::MeanColour(bitmap, quadrant % 2 * 16 + 4, quadrant / 2 * 16 + 4);
}

void ExpectQuadrants(const TBitmap& bitmap, int tolerance, const std::string& what) {
    ASSERT_EQ(bitmap.Width(), 32) << what;
    ASSERT_EQ(bitmap.Height(), 32) << what;
    for (int q = 0; q < 4; ++q) {
        const test::Rgb mean = QuadrantMean(bitmap, q);
        EXPECT_NEAR(mean.R, kQuadrants[q].R, tolerance) << what << " quadrant " << q;
        EXPECT_NEAR(mean.G, kQuadrants[q].G, tolerance) << what << " quadrant " << q;
        EXPECT_NEAR(mean.B, kQuadrants[q].B, tolerance) << what << " quadrant " << q;
    }
}

const char* const kFourComponentFiles[] = {
    "cmyk_adobe_inverted.jpg",              // Adobe marker, stored inverted
    "cmyk_adobe_inverted_progressive.jpg",  // the same, in eighteen scans
    "ycck_adobe_inverted.jpg",              // YCCK, which libjpeg turns into inverted CMYK
    "cmyk_plain_no_adobe_marker.jpg",       // no Adobe marker: stored as it is
};

TEST(JPEGLayouts, FourComponentFilesGiveTheirColours) {
    for (const char* name : kFourComponentFiles) {
        TJPEGImage image;
        LoadBytes(image, test::ReadJpegFixture(name));
        EXPECT_FALSE(image.IsGrayscaleFile()) << name;
        const TBitmap& bitmap = image.Bitmap();
        EXPECT_EQ(bitmap.PixelFormat(), pf24bit) << name;
        ExpectQuadrants(bitmap, 8, name);
    }
}

TEST(JPEGLayouts, FourComponentFilesHonourEightBitAndGrayOutput) {
    for (const char* name : kFourComponentFiles) {
        TJPEGImage quantized;
        quantized.Settings.PixelFormat = jf8Bit;
        LoadBytes(quantized, test::ReadJpegFixture(name));
        const TBitmap& indexed = quantized.Bitmap();
        EXPECT_EQ(indexed.PixelFormat(), pf8bit) << name;
        ASSERT_NE(quantized.Palette(), nullptr) << name;
        EXPECT_LE(quantized.Palette()->Count(), 236) << name;
        // Dithered between few levels per ink, so only the mean keeps the colour.
        ExpectQuadrants(indexed, 24, std::string(name) + " 8-bit");

        TJPEGImage gray;
        gray.Settings.Grayscale = true;
        gray.Settings.PixelFormat = jf8Bit;
        LoadBytes(gray, test::ReadJpegFixture(name));
        const TBitmap& levels = gray.Bitmap();
        ASSERT_EQ(levels.PixelFormat(), pf8bit) << name;
        for (int q = 0; q < 4; ++q) {
            const test::Rgb mean = QuadrantMean(levels, q);
            const test::Rgb& c = kQuadrants[q];
            const int luma = (c.R * 299 + c.G * 587 + c.B * 114) / 1000;
            EXPECT_EQ(mean.R, mean.G) << name;
            EXPECT_EQ(mean.G, mean.B) << name;
            EXPECT_NEAR(mean.R, luma, 8) << name << " gray quadrant " << q;
        }
    }
}

TEST(JPEGLayouts, OtherComponentCountsAreRefused) {
    const std::string expected = "JPEG error #" + std::to_string(JERR_CONVERSION_NOTIMPL);
    for (const char* name : {"two_components.jpg", "five_components.jpg"}) {
        // Refused when the header is read: nothing is ever decoded from such a file.
        TJPEGImage image;
        try {
            LoadBytes(image, test::ReadJpegFixture(name));
            ADD_FAILURE() << name << " was accepted";
        } catch (const EJPEG& e) {
            EXPECT_EQ(e.Message(), expected) << name;
        }
        EXPECT_TRUE(image.Empty()) << name;
    }
}

}  // namespace
}  // namespace pogoda
