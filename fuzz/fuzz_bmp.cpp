// Arbitrary bytes as a Windows bitmap file: loaded, drawn stretched into a memory canvas,
// and saved again.

#include <cstddef>
#include <cstdint>

#include "core/exceptions.h"
#include "core/streams.h"
#include "graphics/bitmap.h"
#include "graphics/memory_canvas.h"

using namespace pogoda;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMemoryStream stream;
    stream.WriteBuffer(data, static_cast<int64_t>(size));
    stream.SetPosition(0);
    try {
        TBitmap bitmap;
        bitmap.LoadStream(stream);
        TBitmap target;
        target.SetPixelFormat(pf32bit);
        target.SetSize(48, 32);
        TBitmapCanvas canvas(target);
        // Smaller and offset, so rows and columns are both skipped and clipped.
        canvas.StretchDraw(Rect(-3, 2, 61, 30), bitmap);
        TMemoryStream saved;
        bitmap.SaveStream(saved);
    } catch (const Exception&) {
        // Refusing the input is a valid outcome.
    }
    return 0;
}
