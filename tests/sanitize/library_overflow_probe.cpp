// Makes zlib or libjpeg write past the end of a heap buffer on purpose, so that a sanitizer
// build can show that the sanitizer sees inside the libraries: with instrumented libraries
// AddressSanitizer stops the probe at the bad write; with plain ones it goes unseen.
//
//   library_overflow_probe zlib|jpeg

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <memory>
#include <vector>
#include <zlib.h>

namespace {

// Inflates 4096 bytes into a 1024-byte buffer that inflate is told holds 4096.
void ZlibOverflow() {
    std::vector<unsigned char> plain(4096);
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<unsigned char>(i * 7 % 251);
    uLongf packedSize = compressBound(plain.size());
    std::vector<unsigned char> packed(packedSize);
    if (compress(packed.data(), &packedSize, plain.data(), plain.size()) != Z_OK) std::exit(2);
    auto target = std::make_unique<unsigned char[]>(1024);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) std::exit(2);
    z.next_in = packed.data();
    z.avail_in = static_cast<uInt>(packedSize);
    z.next_out = target.get();
    z.avail_out = static_cast<uInt>(plain.size());
    inflate(&z, Z_FINISH);
    inflateEnd(&z);
}

// Decodes a CMYK JPEG (4 bytes a pixel) into rows of 3 bytes a pixel.
void JpegOverflow() {
    constexpr int kWidth = 64;
    constexpr int kHeight = 8;
    unsigned char* file = nullptr;
    unsigned long fileSize = 0;
    {
        jpeg_compress_struct c{};
        jpeg_error_mgr errors{};
        c.err = jpeg_std_error(&errors);
        jpeg_create_compress(&c);
        jpeg_mem_dest(&c, &file, &fileSize);
        c.image_width = kWidth;
        c.image_height = kHeight;
        c.input_components = 4;
        c.in_color_space = JCS_CMYK;
        jpeg_set_defaults(&c);
        jpeg_set_colorspace(&c, JCS_CMYK);
        jpeg_start_compress(&c, TRUE);
        std::vector<JSAMPLE> row(kWidth * 4, 0x80);
        while (c.next_scanline < c.image_height) {
            JSAMPROW rows[] = {row.data()};
            jpeg_write_scanlines(&c, rows, 1);
        }
        jpeg_finish_compress(&c);
        jpeg_destroy_compress(&c);
    }
    jpeg_decompress_struct d{};
    jpeg_error_mgr errors{};
    d.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, file, fileSize);
    jpeg_read_header(&d, TRUE);
    jpeg_start_decompress(&d);
    auto row = std::make_unique<JSAMPLE[]>(kWidth * 3);
    while (d.output_scanline < d.output_height) {
        JSAMPROW rows[] = {row.get()};
        jpeg_read_scanlines(&d, rows, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    std::free(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "zlib") == 0) {
        ZlibOverflow();
    } else if (argc == 2 && std::strcmp(argv[1], "jpeg") == 0) {
        JpegOverflow();
    } else {
        std::fprintf(stderr, "usage: library_overflow_probe zlib|jpeg\n");
        return 2;
    }
    std::puts("no report: the library wrote past the buffer unseen");
    return 1;
}
