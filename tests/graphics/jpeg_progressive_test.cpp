// Progressive display: a multi-scan file is shown scan by scan while it decodes, a progress
// handler can stop it with EAbort and keep what came so far, and the final picture is the one
// a plain decoding gives.

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

#include "core/streams.h"
#include "graphics/bitmap.h"
#include "graphics/jpeg_image.h"
#include "tests/graphics/test_images.h"

namespace pogoda {
namespace {

// The number of scans in the rgb_progressive.jpg fixture; the first test expects exactly one
// full-picture redraw per scan, so changing the fixture means changing this count.
constexpr int kScans = 10;  // of rgb_progressive.jpg

// Copies the bytes into a memory stream and rewinds it to 0 so LoadStream reads from the first
// byte. The tests set OnProgress after this call and still see the progress reports, which come
// from the first Bitmap or DecodeToBitmap call.
void LoadBytes(TJPEGImage& image, const std::vector<uint8_t>& bytes) {
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    image.LoadStream(stream);
}

// Two bitmaps match only with equal width, height and pixel format, and then equal bytes in every
// row, each row compared over Stride() bytes of the first bitmap.
bool SamePixels(const TBitmap& a, const TBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat()) {
        return false;
    }
    for (int row = 0; row < a.Height(); ++row) {
        if (std::memcmp(a.ScanLine(row), b.ScanLine(row), static_cast<size_t>(a.Stride())) != 0) {
            return false;
        }
    }
    return true;
}

// Holds the arguments of one progress call, so the order and contents of the reports can be
// checked once decoding has finished.
struct Report {
    TProgressStage Stage;
    int Percent;
    bool RedrawNow;
    TRect Rect;
};

TEST(JPEGProgressiveDisplay, ShowsEveryScanThenThePlainPicture) {
    const std::vector<uint8_t> bytes = test::ReadJpegFixture("rgb_progressive.jpg");
    // Each format is decoded twice, once plainly and once with ProgressiveDisplay. The progressive
    // display must end on the same bytes, and in 8-bit it must end on the same palette.
    for (TJPEGPixelFormat format : {jf24Bit, jf8Bit}) {
        TJPEGImage plain;
        plain.Settings.PixelFormat = format;
        LoadBytes(plain, bytes);
        ASSERT_TRUE(plain.IsProgressiveFile());

        TJPEGImage shown;
        shown.Settings.PixelFormat = format;
        shown.Settings.ProgressiveDisplay = true;
        LoadBytes(shown, bytes);
        std::vector<Report> reports;
        std::vector<test::Rgb> firstScan;  // means of the red and the gray quadrant
        shown.OnProgress = [&](TObject*, TProgressStage stage, uint8_t percent, bool redrawNow,
                               TRect& rect, const std::string&) {
            reports.push_back({stage, percent, redrawNow, rect});
            // Only the first redraw is sampled, at (4, 4) in the red quadrant and (20, 20) in the
            // gray one, while just the first scan has been decoded.
            if (stage == psRunning && redrawNow && firstScan.empty()) {
                // What a repaint draws now: the picture so far, not a second decoding.
                const TBitmap& partial = shown.Bitmap();
                firstScan.push_back(test::MeanColour(partial, 4, 4));
                firstScan.push_back(test::MeanColour(partial, 20, 20));
            }
        };
        const TBitmap& final = shown.Bitmap();
        EXPECT_TRUE(SamePixels(final, plain.Bitmap())) << format;
        // The comparison of booleans requires a palette exactly when the output is 8-bit, and none
        // for 24-bit.
        ASSERT_NE(shown.Palette() == nullptr, format == jf8Bit);
        if (format == jf8Bit) {
            EXPECT_EQ(*shown.Palette(), *plain.Palette());
        }

        ASSERT_GE(reports.size(), 2u);
        EXPECT_EQ(reports.front().Stage, psStarting);
        EXPECT_EQ(reports.back().Stage, psEnding);
        EXPECT_EQ(reports.back().Percent, 100);
        int scans = 0;
        int lastPercent = 0;
        for (const Report& r : reports) {
            // A scan counts only when it is a running report whose rectangle is the whole 32 x 32
            // picture. Each such report must ask for a redraw, and its percent must never fall
            // below the one before.
            if (r.Stage == psRunning && r.Rect == Rect(0, 0, 32, 32)) {
                ++scans;
                EXPECT_TRUE(r.RedrawNow);
                EXPECT_GE(r.Percent, lastPercent);
                lastPercent = r.Percent;
            }
        }
        EXPECT_EQ(scans, kScans) << format;
        // The first scan holds the average of every block already: the quadrants show.
        ASSERT_EQ(firstScan.size(), 2u);
        // The tolerance is wide because a first scan carries only block averages. Red needs R near
        // 220 and G near 30, and gray needs about 64 in each channel.
        EXPECT_NEAR(firstScan[0].R, 220, 32) << format;
        EXPECT_NEAR(firstScan[0].G, 30, 32) << format;
        EXPECT_NEAR(firstScan[1].R, 64, 32) << format;
        EXPECT_NEAR(firstScan[1].B, 64, 32) << format;
    }
}

// MakeJpeg with scanPerCoefficient gives three components 1 + 3 x 63 = 190 scans. Far fewer
// redraws must follow, yet the final bitmap must still equal the plain decoding.
TEST(JPEGProgressiveDisplay, ManyScansAreShownUpToALimit) {
    // 190 scans: showing each would cost 190 passes over the picture.
    const std::vector<uint8_t> bytes = test::MakeJpeg(
        32, 32,
        [](int x, int y) {
            return test::Rgb{uint8_t(x * 8), uint8_t(y * 8), 100};
        },
        false, 90, true);
    TJPEGImage plain;
    LoadBytes(plain, bytes);
    TJPEGImage shown;
    shown.Settings.ProgressiveDisplay = true;
    LoadBytes(shown, bytes);
    int scans = 0;
    shown.OnProgress = [&](TObject*, TProgressStage stage, uint8_t, bool redrawNow, TRect&,
                           const std::string&) { scans += stage == psRunning && redrawNow; };
    EXPECT_TRUE(SamePixels(shown.Bitmap(), plain.Bitmap()));
    // 64 redraws for 190 scans: the display stops being refreshed at this count, while the
    // remaining scans are still decoded, as the comparison before shows.
    EXPECT_EQ(scans, 64);
}

TEST(JPEGProgressiveDisplay, CmykScansAreShownInTheirColours) {
    TJPEGImage image;
    image.Settings.ProgressiveDisplay = true;
    LoadBytes(image, test::ReadJpegFixture("cmyk_adobe_inverted_progressive.jpg"));
    int scans = 0;
    image.OnProgress = [&](TObject*, TProgressStage stage, uint8_t, bool redrawNow, TRect&,
                           const std::string&) {
        // The fixture has 18 scans. At the fourth redraw, pixel (24, 8) lies in quadrant 1, which
        // is green. Green must already exceed red and blue by over 100, so the partial picture is
        // shown converted from the inverted inks.
        if (stage == psRunning && redrawNow && ++scans == 4) {
            const TColor c = image.Bitmap().PixelColor(24, 8);  // green quadrant
            EXPECT_GT(GreenOf(c), RedOf(c) + 100);
            EXPECT_GT(GreenOf(c), BlueOf(c) + 100);
        }
    };
    const TColor c = image.Bitmap().PixelColor(24, 8);
    EXPECT_NEAR(RedOf(c), 30, 8);
    EXPECT_NEAR(GreenOf(c), 200, 8);
    EXPECT_NEAR(BlueOf(c), 60, 8);
    EXPECT_EQ(scans, 18);
}

TEST(JPEGProgressiveDisplay, AnAbortKeepsWhatWasDecoded) {
    const std::vector<uint8_t> bytes = test::ReadJpegFixture("rgb_progressive.jpg");
    TJPEGImage image;
    image.Settings.ProgressiveDisplay = true;
    LoadBytes(image, bytes);
    int starts = 0;
    int scans = 0;
    std::vector<int> endings;
    image.OnProgress = [&](TObject*, TProgressStage stage, uint8_t percent, bool redrawNow, TRect&,
                           const std::string&) {
        if (stage == psStarting) {
            ++starts;
        } else if (stage == psEnding) {
            endings.push_back(percent);
        } else if (redrawNow && ++scans == 2) {
            throw EAbort("Operation aborted");
        }
    };
    // EAbort from the handler is absorbed by DecodeToBitmap. The ending is still reported, once
    // and with percent 0.
    EXPECT_NO_THROW(image.DecodeToBitmap());
    EXPECT_EQ(scans, 2);
    EXPECT_EQ(endings, std::vector<int>{0});

    // The two scans are the picture now: not decoded again, drawn as they are.
    const TBitmap& kept = image.Bitmap();
    // starts stays 1, so the Bitmap call did not begin a second decoding of the kept two-scan
    // picture.
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(image.Width(), 32);
    EXPECT_NEAR(test::MeanColour(kept, 4, 4).R, 220, 32);
    TJPEGImage whole;
    LoadBytes(whole, bytes);
    EXPECT_FALSE(SamePixels(kept, whole.Bitmap())) << "two scans of ten cannot be the whole";

    // Any other exception from a handler is not swallowed, and leaves no bitmap behind.
    image.OnProgress = [](TObject*, TProgressStage stage, uint8_t, bool redrawNow, TRect&,
                          const std::string&) {
        if (stage == psRunning && redrawNow) {
            throw EInvalidOperation("stop");
        }
    };
    EXPECT_THROW(image.DecodeToBitmap(), EInvalidOperation);
    // The throwing handler is cleared first. The next Bitmap call then decodes everything again
    // and must match the whole picture.
    image.OnProgress.Clear();
    EXPECT_TRUE(SamePixels(image.Bitmap(), whole.Bitmap()));
}

}  // namespace
}  // namespace pogoda
