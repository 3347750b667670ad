#pragma once

// The one-line reports of pngdecode: "ok WIDTH HEIGHT PIXELFORMAT[ transparent=RRGGBB]" for a
// loaded picture, "error CLASSNAME: MESSAGE" for a failure.

#include <cstdint>
#include <string>

#include "core/exceptions.h"

namespace pogoda {

class TBitmap;
class TPicture;

std::string PixelFormatName(int format);
// The bitmap a picture shows: its graphic when that is a bitmap, a JPEG picture's bitmap
// decoded with its settings (raising what the decoding raises), else null.
const TBitmap* PictureBitmap(const TPicture& picture);
// The line for PictureBitmap's bitmap ("ok 0 0 pfDevice" for none).
std::string DescribePicture(const TPicture& picture);
std::string DescribeError(const Exception& error);
// CRC-32 of the bitmap's rows, top to bottom, each with its padding.
uint32_t PixelRowsCrc(const TBitmap& bitmap);

}  // namespace pogoda
