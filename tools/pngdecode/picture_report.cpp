/*
 * Builds pngdecode's report lines from a loaded picture. PictureBitmap finds the bitmap behind the
 * picture's graphic, DescribePicture formats its size, pixel format and transparent colour, and
 * PixelRowsCrc checksums its rows.
 */
#include "tools/pngdecode/picture_report.h"

#include <zlib.h>

#include "core/text.h"
#include "graphics/bitmap.h"
#include "graphics/jpeg_image.h"
#include "graphics/picture.h"

namespace pogoda {

std::string PixelFormatName(int format) {
    static constexpr const char* kNames[] = {"pfDevice", "pf1bit",  "pf4bit",  "pf8bit",  "pf15bit",
                                             "pf16bit",  "pf24bit", "pf32bit", "pfCustom"};
    // A format outside 0 to pfCustom is named "pfCustom" instead of indexing past the table.
    return format >= 0 && format <= pfCustom ? kNames[format] : "pfCustom";
}

const TBitmap* PictureBitmap(const TPicture& picture) {
    if (auto* jpeg = dynamic_cast<TJPEGImage*>(picture.Graphic())) {
        return &jpeg->Bitmap();
    }
    return dynamic_cast<const TBitmap*>(picture.Graphic());
}

std::string DescribePicture(const TPicture& picture) {
    const TBitmap* bitmap = PictureBitmap(picture);
    if (bitmap == nullptr || bitmap->Empty()) {
        return "ok 0 0 pfDevice";
    }
    std::string line = Format("ok %d %d %s", bitmap->Width(), bitmap->Height(),
                              PixelFormatName(bitmap->PixelFormat()));
    // Each channel is two hex digits, in red, green, blue order: red 16, green 32 and blue 48 give
    // transparent=102030.
    if (bitmap->Transparent()) {
        const TColor c = bitmap->TransparentColor();
        line += " transparent=" + IntToHex(RedOf(c), 2) + IntToHex(GreenOf(c), 2) +
                IntToHex(BlueOf(c), 2);
    }
    return line;
}

std::string DescribeError(const Exception& error) {
    return Format("error %s: %s", error.ClassName(), error.Message());
}

uint32_t PixelRowsCrc(const TBitmap& bitmap) {
    uLong crc = crc32(0, nullptr, 0);
    for (int row = 0; row < bitmap.Height(); ++row) {
        // Each row contributes Stride bytes, so the padding past the pixels changes the result
        // too.
        crc = crc32(crc, bitmap.ScanLine(row), static_cast<uInt>(bitmap.Stride()));
    }
    return static_cast<uint32_t>(crc);
}

}  // namespace pogoda
