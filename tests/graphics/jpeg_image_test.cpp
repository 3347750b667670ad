/*
 * Tests TJPEGImage on bytes generated by test::MakeJpeg, or on a fixture that has been altered,
 * loaded through a memory stream. Loading reads the header, so the size is known at once, and
 * pixels are decoded into a bitmap only when Bitmap(), DrawInto or DecodeToBitmap needs them. The
 * tests cover colour, grayscale and 8-bit output with a palette, scaling through Settings, and the
 * count-plus-bytes stored form. They also check how decoder errors arrive as EJPEG or
 * EInvalidGraphic, that changed Settings force a fresh decoding, and that a throwing progress
 * handler leaves the image usable.
 */
#include "graphics/jpeg_image.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "core/streams.h"
#include "graphics/bitmap.h"
#include "graphics/memory_canvas.h"
#include "tests/graphics/test_images.h"

namespace pogoda {
namespace {

// Four flat quadrants, so that compression leaves the colours close to what was written.
test::Rgb Quadrants(int x, int y) {
    // The quadrants meet at 16 in a 32x32 picture; the samples taken at 4 and 28 sit well away
    // from those edges.
    if (y < 16) {
        return x < 16 ? test::Rgb{250, 10, 10} : test::Rgb{10, 250, 10};
    }
    return x < 16 ? test::Rgb{10, 10, 250} : test::Rgb{240, 240, 40};
}

// The stream is rewound to position 0 after writing so LoadStream reads from the first byte.
void LoadBytes(TJPEGImage& image, const std::vector<uint8_t>& bytes) {
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    image.LoadStream(stream);
}

// A tolerance of 12 per channel allows for lossy compression.
void ExpectClose(TColor actual, test::Rgb expected, const char* where) {
    EXPECT_NEAR(RedOf(actual), expected.R, 12) << where;
    EXPECT_NEAR(GreenOf(actual), expected.G, 12) << where;
    EXPECT_NEAR(BlueOf(actual), expected.B, 12) << where;
}

TEST(JPEGImage, ReadsTheHeaderAndDecodesOnFirstUse) {
    TJPEGImage image;
    EXPECT_TRUE(image.Empty());
    LoadBytes(image, test::MakeJpeg(32, 32, Quadrants));
    EXPECT_EQ(image.Width(), 32);
    EXPECT_EQ(image.Height(), 32);
    EXPECT_FALSE(image.IsGrayscaleFile());
    // 24-bit output needs no palette.
    EXPECT_EQ(image.Palette(), nullptr);

    const TBitmap& bitmap = image.Bitmap();
    EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
    ASSERT_EQ(bitmap.Width(), 32);
    ASSERT_EQ(bitmap.Height(), 32);
    ExpectClose(bitmap.PixelColor(4, 4), Quadrants(4, 4), "top left");
    ExpectClose(bitmap.PixelColor(28, 4), Quadrants(28, 4), "top right");
    ExpectClose(bitmap.PixelColor(4, 28), Quadrants(4, 28), "bottom left");
    ExpectClose(bitmap.PixelColor(28, 28), Quadrants(28, 28), "bottom right");
}

TEST(JPEGImage, GrayscaleAndEightBitOutputIsQuantizedWithAPalette) {
    // The red ramp runs 0, 8, ... 248 across 32 columns, so column 20 was written as 20*8 = 160,
    // which the later check expects back.
    const auto ramp = [](int x, int) { return test::Rgb{static_cast<uint8_t>(x * 8), 0, 0}; };
    TJPEGImage gray;
    LoadBytes(gray, test::MakeJpeg(32, 8, ramp, true));
    EXPECT_TRUE(gray.IsGrayscaleFile());
    int changes = 0;
    // The handler counts changes; the first Bitmap() call decodes and fires it exactly once.
    gray.OnChange = [&](TObject*) { ++changes; };
    const TBitmap& bitmap = gray.Bitmap();
    EXPECT_EQ(bitmap.PixelFormat(), pf8bit);
    ASSERT_NE(gray.Palette(), nullptr);
    EXPECT_EQ(changes, 1);
    for (int i = 0; i < gray.Palette()->Count(); ++i) {
        const TPaletteEntry& e = (*gray.Palette())[i];
        // Every palette entry of a grayscale decoding has equal red, green and blue.
        EXPECT_TRUE(e.Red == e.Green && e.Green == e.Blue) << i;
    }
    EXPECT_NEAR(RedOf(bitmap.PixelColor(20, 4)), 160, 12);

    TJPEGImage quantized;
    quantized.Settings.PixelFormat = jf8Bit;
    quantized.Settings.Scale = jsHalf;
    LoadBytes(quantized, test::MakeJpeg(32, 32, Quadrants));
    // jsHalf halves 32 to 16 from the header alone.
    EXPECT_EQ(quantized.Width(), 16);  // scaled size, before any decoding
    EXPECT_EQ(quantized.Height(), 16);
    EXPECT_EQ(quantized.Bitmap().PixelFormat(), pf8bit);
    // Half-scale pixel (12,12) covers source (24,24), which lies in the bottom-right quadrant, as
    // does (28,28).
    ExpectClose(quantized.Bitmap().PixelColor(12, 12), Quadrants(28, 28), "quantized");
}

TEST(JPEGImage, StoredDataIsACountAndTheFile) {
    const std::vector<uint8_t> bytes = test::MakeJpeg(9, 7, Quadrants);
    TJPEGImage image;
    LoadBytes(image, bytes);
    TMemoryStream stored;
    image.WriteStoredData(stored);
    // The stored form is a 4-byte little-endian length followed by the file bytes unchanged.
    ASSERT_EQ(stored.Size(), static_cast<int64_t>(bytes.size() + 4));
    const uint8_t* p = stored.Memory();
    EXPECT_EQ(p[0] | (p[1] << 8) | (p[2] << 16) | (p[3] << 24), static_cast<int>(bytes.size()));
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), p + 4));

    stored.WriteBuffer("tail", 4);  // what follows the count is not part of the picture
    stored.SetPosition(0);
    TJPEGImage copy;
    copy.ReadStoredData(stored);
    // ReadStoredData consumes exactly the counted bytes, leaving the stream just before the
    // appended tail.
    EXPECT_EQ(stored.Position(), static_cast<int64_t>(bytes.size() + 4));
    EXPECT_TRUE(copy.Equals(image));
    EXPECT_EQ(copy.Width(), 9);
}

TEST(JPEGImage, LibjpegErrorsBecomeEJPEG) {
    std::vector<uint8_t> bytes = test::MakeJpeg(16, 16, Quadrants);
    TJPEGImage image;
    // Not a JPEG at all: the header read fails.
    try {
        LoadBytes(image, {'G', 'I', 'F', '8', '9', 'a', 0, 0});
        FAIL();
    } catch (const EJPEG& e) {
        // The message starts with "JPEG error #" followed by a nonzero code.
        EXPECT_EQ(std::string(e.Message()).rfind("JPEG error #", 0), 0u) << e.Message();
        EXPECT_NE(e.Message(), "JPEG error #0");
    }
    // A sound header over a broken frame: the failure comes when decoding.
    LoadBytes(image, bytes);
    TJPEGImage broken;
    for (size_t i = 0; i + 1 < bytes.size(); ++i) {
        // After the 0xFF 0xC0 marker come a 2-byte length, 1 precision byte, then 2 bytes each for
        // height and width, so offset 9 holds the component count.
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {  // start of frame: claim 3 components of id 0..
            bytes[i + 9] = 4;                            // ...then an impossible component count
            break;
        }
    }
    EXPECT_THROW(LoadBytes(broken, bytes), EJPEG);
    // A truncated file decodes what it has, without hanging or reading past its end.
    std::vector<uint8_t> cut = test::MakeJpeg(64, 64, [](int x, int y) {
        return test::Rgb{static_cast<uint8_t>(x * 37 ^ y * 11), static_cast<uint8_t>(x * y), 0};
    });
    // Only three quarters of the bytes are kept, yet the decoded bitmap still has the header's
    // width of 64.
    cut.resize(cut.size() * 3 / 4);
    TJPEGImage truncated;
    LoadBytes(truncated, cut);
    EXPECT_EQ(truncated.Bitmap().Width(), 64);
}

TEST(JPEGImage, SettingsChangedAfterADecodingTakeEffect) {
    TJPEGImage image;
    LoadBytes(image, test::MakeJpeg(32, 32, Quadrants));
    EXPECT_EQ(image.Bitmap().Width(), 32);

    // A new scale changes Width and Height at once, and the next Bitmap() call decodes at 16.
    image.Settings.Scale = jsHalf;
    EXPECT_EQ(image.Width(), 16);  // before any new decoding
    EXPECT_EQ(image.Height(), 16);
    EXPECT_EQ(image.Bitmap().Width(), 16);
    image.Settings.Scale = jsQuarter;
    EXPECT_EQ(image.Width(), 8);

    image.Settings.PixelFormat = jf8Bit;
    EXPECT_EQ(image.Palette(), nullptr) << "the 24-bit bitmap is not the picture any more";
    EXPECT_EQ(image.Bitmap().PixelFormat(), pf8bit);
    EXPECT_NE(image.Palette(), nullptr);

    // Drawing decodes anew too.
    image.Settings = TJPEGDefaults{};
    TBitmap target;
    target.SetPixelFormat(pf32bit);
    target.SetSize(32, 32);
    TBitmapCanvas canvas(target);
    // With Settings back at the defaults, DrawInto decodes again, here into 24 bits, and draws the
    // result.
    image.DrawInto(canvas, Rect(0, 0, 32, 32));
    EXPECT_EQ(image.Bitmap().PixelFormat(), pf24bit);
    ExpectClose(target.PixelColor(28, 28), Quadrants(28, 28), "drawn");
}

TEST(JPEGImage, AFailedDecodingDrawsNothingAndIsNotRepeated) {
    // One case has a header claiming 60000x60000; the other is a progressive fixture with a scan
    // naming component 3.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"a size no bitmap holds",
         test::WithFrameSize(test::MakeJpeg(16, 16, Quadrants), 60000, 60000)},
        {"a scan of a component the frame lacks",
         test::WithBadScanComponent(test::ReadJpegFixture("rgb_progressive.jpg"), 3)},
    };
    for (const auto& c : cases) {
        TJPEGImage image;
        LoadBytes(image, c.bytes);  // the header is sound
        int starts = 0;
        // Counts how many decodings start.
        image.OnProgress = [&](TObject*, TProgressStage stage, uint8_t, bool, TRect&,
                               const std::string&) { starts += stage == psStarting ? 1 : 0; };
        TBitmap target;
        target.SetPixelFormat(pf32bit);
        target.SetSize(8, 8);
        target.FillRect(Rect(0, 0, 8, 8), clWhite);
        TBitmapCanvas canvas(target);
        // Three paints start only one decoding: the failure is remembered, nothing is drawn, and
        // the target stays white.
        for (int paint = 0; paint < 3; ++paint) {
            EXPECT_NO_THROW(image.DrawInto(canvas, Rect(0, 0, 8, 8))) << c.what;
        }
        EXPECT_EQ(starts, 1) << c.what;
        EXPECT_EQ(target.PixelColor(4, 4), clWhite) << c.what;
        // Asked for explicitly, the bitmap is decoded again and the failure raised.
        EXPECT_THROW(image.Bitmap(), EInvalidGraphic) << c.what;
        EXPECT_EQ(starts, 2) << c.what;
    }
}

TEST(JPEGImage, EightBitOutputIsTheDefaultOnScreensOfEightBitsOrFewer) {
    // Screens of 1, 4 and 8 bits get 8-bit output; 15 bits and above get 24-bit output.
    for (int bits : {1, 4, 8}) {
        EXPECT_EQ(PixelFormatForScreen(bits), jf8Bit) << bits;
    }
    for (int bits : {15, 16, 24, 32}) {
        EXPECT_EQ(PixelFormatForScreen(bits), jf24Bit) << bits;
    }
#ifndef _WIN32
    EXPECT_EQ(JPEGDefaults().PixelFormat, jf24Bit);  // the portable build has no screen
#endif
}

TEST(JPEGImage, SizeCannotBeSet) {
    TJPEGImage image;
    try {
        // Both SetWidth and SetHeight refuse, since the size comes only from the file and the
        // scale.
        image.SetWidth(10);
        FAIL();
    } catch (const EInvalidGraphicOperation& e) {
        EXPECT_EQ(e.Message(), "Cannot change the size of a JPEG image");
    }
    EXPECT_THROW(image.SetHeight(10), EInvalidGraphicOperation);
}

TEST(JPEGImage, ProgressHandlerExceptionLeavesCleanly) {
    TJPEGImage image;
    LoadBytes(image, test::MakeJpeg(8, 8, Quadrants));
    // The handler throws when decoding starts, and DecodeToBitmap passes the exception on.
    image.OnProgress = [](TObject*, TProgressStage stage, uint8_t, bool, TRect&,
                          const std::string&) {
        if (stage == psStarting) {
            throw EInvalidOperation("stop");
        }
    };
    EXPECT_THROW(image.DecodeToBitmap(), EInvalidOperation);
    image.OnProgress.Clear();
    // Unlike a decoding failure, the interrupted attempt is not remembered, so once the handler is
    // cleared, Bitmap() decodes the full 8-pixel width.
    EXPECT_EQ(image.Bitmap().Width(), 8);
}

}  // namespace
}  // namespace pogoda
