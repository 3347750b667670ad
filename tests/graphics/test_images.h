#pragma once

// Pictures made on the fly for the graphics tests.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pogoda {
class TBitmap;
}

namespace pogoda::test {

struct Rgb {
    uint8_t R, G, B;
};

// The mean colour of the size x size pixels from (left, top), so dithered output averages out.
Rgb MeanColour(const TBitmap& bitmap, int left, int top, int size = 8);

// A baseline JPEG of the given size; pixel(x, y) gives the colour (gray images take R). With
// scanPerCoefficient it is progressive instead, in 1 + 63 scans per component: the DC
// coefficients first, then every AC coefficient of every component in a scan of its own.
std::vector<uint8_t> MakeJpeg(int width, int height, const std::function<Rgb(int, int)>& pixel,
                              bool gray = false, int quality = 95, bool scanPerCoefficient = false);

// The JPEG file with the size in its start-of-frame replaced: the header still reads.
std::vector<uint8_t> WithFrameSize(std::vector<uint8_t> jpeg, int width, int height);
// The JPEG file with the first component of its n-th scan (counted from 1) renamed to one the
// frame does not have: the header still reads, decoding fails at that scan.
std::vector<uint8_t> WithBadScanComponent(std::vector<uint8_t> jpeg, int n);

// The bytes of a file in tests/graphics/jpeg_fixtures.
std::vector<uint8_t> ReadJpegFixture(const std::string& name);

// A file in a fresh directory of its own, removed with the object.
class TempFile {
public:
    explicit TempFile(const std::string& name);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& Path() const { return m_path; }
    void Write(const std::vector<uint8_t>& bytes) const;

private:
    std::string m_dir;
    std::string m_path;
};

}  // namespace pogoda::test
