#include "graphics/png_graphic.h"

#include "graphics/canvas.h"
#include "graphics/file_formats.h"

// The graphic itself: what it owns, how it draws, copies and registers. Loading is in
// png_loader.cpp.

namespace pogoda {

POGODA_DEFINE_GRAPHIC_CLASS(TPNGGraphic, TBitmap)

TPNGGraphic::TPNGGraphic() : m_colorManager(std::make_unique<TColorManager>()) {}

TPNGGraphic::~TPNGGraphic() = default;

// A 32-bit image is blended by its alpha, stretched by the nearest pixel, which keeps colour
// and alpha of each pixel together.
void TPNGGraphic::DrawInto(TCanvas& canvas, const TRect& rect) {
    if (PixelFormat() != pf32bit || Empty()) {
        TBitmap::DrawInto(canvas, rect);
        return;
    }
    canvas.AlphaBlend(rect, *this);
}

void TPNGGraphic::Assign(const TPersistent* source) {
    if (const auto* png = dynamic_cast<const TPNGGraphic*>(source)) {
        m_summary = png->m_summary;
    }
    TBitmap::Assign(source);
}

void RegisterPNGFormat(TFileFormatsList& formats) {
    formats.RegisterFormat("png", "Portable Network Graphics", TPNGGraphic::ClassRef());
}

}  // namespace pogoda
