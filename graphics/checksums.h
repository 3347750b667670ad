#pragma once

// The two checksums of PNG data, with zlib's results but faster: the CRC-32 of every chunk
// and the Adler-32 of the inflated image data. Both cost a noticeable part of a load (a
// picture that compresses poorly is mostly checksummed and inflated).

#include <cstddef>
#include <cstdint>

namespace pogoda {

// Continue crc (0 to start) over size bytes, as zlib's crc32 does.
uint32_t UpdateCrc32(uint32_t crc, const uint8_t* data, size_t size);

// Continue adler (1 to start) over size bytes, as zlib's adler32 does.
uint32_t UpdateAdler32(uint32_t adler, const uint8_t* data, size_t size);

}  // namespace pogoda
