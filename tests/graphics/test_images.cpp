/*
 * Builds the pictures and files the graphics tests use. MakeJpeg encodes a callback's colours with
 * libjpeg into memory, as baseline or with one scan per coefficient. WithFrameSize and
 * WithBadScanComponent patch bytes after a marker found by a linear search. MeanColour averages a
 * square of pixels, so dithered output can be compared. ReadJpegFixture reads a stored fixture.
 * TempFile gives each file a fresh directory and removes that directory when the object goes away.
 */
#include "tests/graphics/test_images.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <jpeglib.h>
#include <random>
#include <stdexcept>

#include "graphics/bitmap.h"

namespace pogoda::test {

Rgb MeanColour(const TBitmap& bitmap, int left, int top, int size) {
    int sum[3] = {};
    for (int y = top; y < top + size; ++y) {
        for (int x = left; x < left + size; ++x) {
            const TColor c = bitmap.PixelColor(x, y);
            sum[0] += RedOf(c);
            sum[1] += GreenOf(c);
            sum[2] += BlueOf(c);
        }
    }
    // The mean is an integer division that truncates: sums of 129 and 130 over 2 pixels give 129.
    // A default 8 x 8 square sums at most 255 x 64 per channel, well within int.
    const int n = size * size;
    return {static_cast<uint8_t>(sum[0] / n), static_cast<uint8_t>(sum[1] / n),
            static_cast<uint8_t>(sum[2] / n)};
}

std::vector<uint8_t> MakeJpeg(int width, int height, const std::function<Rgb(int, int)>& pixel,
                              bool gray, int quality, bool scanPerCoefficient) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    // With libjpeg's standard error manager, a fatal error ends the process instead of returning
    // to the caller.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows the buffer, then sets buffer and size when compression finishes.
    // That is why it is copied and freed only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = gray ? 1 : 3;
    info.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    // TRUE limits the quantization table values to the baseline range.
    jpeg_set_quality(&info, quality, TRUE);
    std::vector<jpeg_scan_info> scans;
    if (scanPerCoefficient) {
        // The first scan carries the DC coefficients of all components together. Each later scan
        // carries a single AC coefficient k of a single component, with no successive
        // approximation, which makes 1 + 3 x 63 = 190 scans for colour.
        jpeg_scan_info dc{info.num_components, {0, 1, 2, 3}, 0, 0, 0, 0};
        scans.push_back(dc);
        for (int component = 0; component < info.num_components; ++component) {
            for (int k = 1; k < 64; ++k) {
                scans.push_back({1, {component}, k, k, 0, 0});
            }
        }
        // The vector lives until the end of the function, past jpeg_finish_compress, because
        // libjpeg keeps using this pointer while compressing.
        info.scan_info = scans.data();
        info.num_scans = static_cast<int>(scans.size());
    }
    jpeg_start_compress(&info, TRUE);
    // The row is sized for three bytes per pixel even for gray, which fills only the first width
    // bytes.
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = pixel(x, y);
            if (gray) {
                row[static_cast<size_t>(x)] = c.R;
            } else {
                row[3 * static_cast<size_t>(x)] = c.R;
                row[3 * static_cast<size_t>(x) + 1] = c.G;
                row[3 * static_cast<size_t>(x) + 2] = c.B;
            }
        }
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> result(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return result;
}

namespace {

// The offset of the n-th marker of the kind (counted from 1) in a JPEG file.
size_t FindMarker(const std::vector<uint8_t>& jpeg, std::initializer_list<uint8_t> kinds, int n) {
    // Matches 0xFF followed by any of the given kinds and counts n down to the n-th match. Throws
    // if there are fewer matches than that.
    for (size_t i = 0; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && std::find(kinds.begin(), kinds.end(), jpeg[i + 1]) != kinds.end() &&
            --n == 0) {
            return i;
        }
    }
    throw std::runtime_error("marker not found");
}

}  // namespace

std::vector<uint8_t> WithFrameSize(std::vector<uint8_t> jpeg, int width, int height) {
    // FF Cn, length (2), precision (1), height (2), width (2)
    const size_t at = FindMarker(jpeg, {0xC0, 0xC1, 0xC2}, 1);
    // Values are written big-endian, so 60000 = 0xEA60 becomes EA then 60. at() throws if the file
    // ends before these offsets.
    jpeg.at(at + 5) = static_cast<uint8_t>(height >> 8);
    jpeg.at(at + 6) = static_cast<uint8_t>(height);
    jpeg.at(at + 7) = static_cast<uint8_t>(width >> 8);
    jpeg.at(at + 8) = static_cast<uint8_t>(width);
    return jpeg;
}

std::vector<uint8_t> WithBadScanComponent(std::vector<uint8_t> jpeg, int n) {
    // FF DA, length (2), component count (1), first component's selector
    jpeg.at(FindMarker(jpeg, {0xDA}, n) + 5) = 0x77;
    return jpeg;
}

std::vector<uint8_t> ReadJpegFixture(const std::string& name) {
    // The name is joined to the directory given by POGODA_JPEG_FIXTURES, and the file is opened in
    // binary mode so the bytes are not altered.
    std::ifstream in(std::filesystem::path(POGODA_JPEG_FIXTURES) / name, std::ios::binary);
    if (!in) {
        throw std::runtime_error("missing fixture " + name);
    }
    // Reads every byte through to the end of the stream.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TempFile::TempFile(const std::string& name) {
    std::random_device random;
    // Two random values in the name make a clash with another TempFile's directory unlikely, even
    // for the same file name.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("pogoda-graphics-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(dir);
    m_dir = dir.string();
    m_path = (dir / name).string();
}

TempFile::~TempFile() {
    // The error_code overload keeps removal failures from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
}

void TempFile::Write(const std::vector<uint8_t>& bytes) const {
    // Creates the file or replaces its contents with the given bytes.
    std::ofstream out(m_path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace pogoda::test
