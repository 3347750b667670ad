/*
 * Fills a file-format list in two stages: first the built-in metafile, icon and bitmap entries,
 * then the formats the JPEG and PNG units register at start-up.
 */
#include "graphics/picture_formats.h"

#include "graphics/bitmap.h"
#include "graphics/file_formats.h"
#include "graphics/jpeg_image.h"
#include "graphics/png_graphic.h"
#include "graphics/unsupported_formats.h"

namespace pogoda {

void RegisterBuiltInFormats(TFileFormatsList& formats) {
    // wmf and emf share one graphic class.
    formats.RegisterFormat("wmf", "Metafiles", TMetafile::ClassRef());
    formats.RegisterFormat("emf", "Enhanced Metafiles", TMetafile::ClassRef());
    formats.RegisterFormat("ico", "Icons", TIconGraphic::ClassRef());
    formats.RegisterFormat("bmp", "Bitmaps", TBitmap::ClassRef());
}

void RegisterStartUpFormats(TFileFormatsList& formats) {
    RegisterJPEGFormats(formats);
    RegisterPNGFormat(formats);
}

}  // namespace pogoda
