// Allocation failures, and the memory a paint takes, seen through a replaced operator new.

#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>
#include <string>

#include "core/streams.h"
#include "graphics/bitmap.h"
#include "graphics/canvas.h"
#include "graphics/picture.h"
#include "graphics/png_graphic.h"
#include "tests/graphics/test_images.h"
#include "tests/png/png_writer.h"

namespace {

size_t g_failFrom = SIZE_MAX;  // requests of this many bytes or more fail
size_t g_largest = 0;          // the largest request since the last reset

}  // namespace

void* operator new(size_t size) {
    if (size >= g_failFrom) {
        throw std::bad_alloc();
    }
    g_largest = std::max(g_largest, size);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace pogoda {
namespace {

using test::Be32;
using test::BuildPng;
using test::Bytes;
using test::Chunk;
using test::Concat;
using test::Ihdr;
using test::kSignature;
using test::Pattern;

// While it lives, requests of `from` bytes or more fail.
class AllocationLimit {
public:
    explicit AllocationLimit(size_t from) { g_failFrom = from; }
    ~AllocationLimit() { g_failFrom = SIZE_MAX; }
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;
};

std::string LoadError(TPNGGraphic& graphic, const Bytes& file) {
    TMemoryStream stream;
    stream.WriteBuffer(file.data(), static_cast<int64_t>(file.size()));
    stream.SetPosition(0);
    try {
        const AllocationLimit limit(2 << 20);
        graphic.LoadStream(stream);
    } catch (const Exception& e) {
        return std::string(e.ClassName()) + ": " + e.Message();
    }
    return "";
}

// Memory the system refuses, below the pixel memory limit, fails the load with the bitmap's
// EOutOfMemory, for the bitmap, a row buffer or a chunk alike; the picture shown stays.
TEST(AllocationFailure, BecomesOutOfMemory) {
    const Bytes tinyData = Chunk("IDAT", test::Deflate(Bytes(8)));
    const Bytes iend = Chunk("IEND", {});
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        // 4 MB of bitmap.
        {"bitmap", Concat({kSignature, Ihdr(1000, 1000, 8, 6), tinyData, iend})},
        // 1.2 MB of bitmap, two 2.4 MB rows of 16-bit RGBA.
        {"row buffers", Concat({kSignature, Ihdr(300000, 1, 16, 6), tinyData, iend})},
        // A 3 MB ancillary chunk that the reader must read to check.
        {"chunk",
         Concat({kSignature, Ihdr(2, 2, 8, 2), Chunk("bKGD", Bytes(3 << 20)), tinyData, iend})},
    };
    const std::string kOutOfMemory = "EOutOfMemory: Out of memory";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPNGGraphic graphic;
        EXPECT_EQ(LoadError(graphic, c.file), kOutOfMemory);

        test::TempFile file("picture.png");
        file.Write(c.file);
        TPicture picture;
        const test::TempFile good("good.png");
        good.Write(BuildPng(Pattern(3, 2, 8, 2), false));
        picture.LoadPictureFile(good.Path());
        try {
            const AllocationLimit limit(2 << 20);
            picture.LoadPictureFile(file.Path());
            ADD_FAILURE() << "loaded";
        } catch (const EOutOfMemory& e) {
            EXPECT_EQ(e.Message(), "Out of memory");
        }
        EXPECT_EQ(picture.Width(), 3);
    }
}

// Painting a large RGBA picture takes memory for what can be seen, not for the picture:
// here 4 bytes for each of 300 x 200 visible pixels against 16 MB of picture.
TEST(PaintCost, BlendingAndStretchingWorkOnTheVisiblePart) {
    TPNGGraphic graphic;
    graphic.SetPixelFormat(pf32bit);
    graphic.SetSize(2000, 2000);
    TBitmap surface;
    surface.SetPixelFormat(pf32bit);
    surface.SetSize(300, 200);
    for (const TRect& rect : {Rect(0, 0, 2000, 2000), Rect(-700, -50, 3300, 3950)}) {
        g_largest = 0;
        graphic.DrawInto(surface.Canvas(), rect);
        EXPECT_LE(g_largest, size_t{300 * 200 * 4});
    }
}

}  // namespace
}  // namespace pogoda
