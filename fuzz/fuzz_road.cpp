// The whole road of a press on the weather button, with arbitrary bytes as the informer's
// answer: the main window's stored HTTP client gets them through an in-memory transport, the
// body is saved as "gis.png" and loaded by that extension into the stored image control,
// which is then drawn into a memory canvas of its own (auto-sized) size.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "app/addresses.h"
#include "core/definitions.h"
#include "core/exceptions.h"
#include "core/streams.h"
#include "fuzz/main_window.h"
#include "fuzz/memory_transport.h"
#include "graphics/bitmap.h"
#include "graphics/memory_canvas.h"

using namespace pogoda;

namespace {

// Larger canvases are valid but only slow the campaign down.
constexpr int64_t kMaxCanvasPixels = int64_t{1} << 22;

// The fetch's folder: one private folder per process, so parallel runs never share a file;
// removed when the process ends.
class TFetchFolder {
public:
    TFetchFolder() {
        if (mkdtemp(m_folder.data()) == nullptr) std::abort();
    }
    TFetchFolder(const TFetchFolder&) = delete;
    TFetchFolder& operator=(const TFetchFolder&) = delete;
    ~TFetchFolder() { rmdir(m_folder.c_str()); }
    std::string WeatherFile() const { return m_folder + "/gis.png"; }

private:
    std::string m_folder = "/tmp/pogoda-fuzz-road-XXXXXX";
};

const std::string& WeatherFile() {
    static const TFetchFolder folder;
    static const std::string path = folder.WeatherFile();
    return path;
}

void Paint(TMemoryImage& image) {
    const TRect bounds = image.BoundsRect();
    if (bounds.IsEmpty() || int64_t{bounds.Width()} * bounds.Height() > kMaxCanvasPixels) return;
    TBitmap surface;
    surface.SetPixelFormat(pf32bit);
    surface.SetSize(bounds.Width(), bounds.Height());
    TBitmapCanvas canvas(surface);
    image.View().Paint(canvas);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RegisterMainWindowClasses();
    TMainWindow window(nullptr);
    ReadDefinition(window, MainWindowDefinition());
    TMemoryTransport transport(data, size);
    window.NetHTTP1->SetIOHandler(&transport);
    try {
        TMemoryStream body;
        window.NetHTTP1->Get(kInformerUrl, &body);
        body.SaveToFile(WeatherFile());
        window.Image1->Picture()->LoadPictureFile(WeatherFile());
    } catch (const Exception&) {
        // The button swallows every failure of the fetch; anything else escapes.
    }
    std::remove(WeatherFile().c_str());
    Paint(*window.Image1);
    return 0;
}
