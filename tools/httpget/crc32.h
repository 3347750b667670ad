#pragma once

// CRC-32 of a body with zlib's crc32: httpget prints it for every body, and the benchmark's
// peer uses the same function, so a benchmark times the client, not a checksum loop.

#include <algorithm>
#include <cstdint>
#include <zlib.h>

namespace pogoda {

inline uint32_t Crc32(const uint8_t* data, int64_t size) {
    // zlib counts lengths in uInt; a larger body is fed in pieces.
    constexpr int64_t kPiece = int64_t{1} << 30;
    uLong crc = crc32(0, nullptr, 0);
    for (int64_t done = 0; done < size; done += kPiece) {
        crc = crc32(crc, data + done, static_cast<uInt>(std::min(kPiece, size - done)));
    }
    return static_cast<uint32_t>(crc);
}

}  // namespace pogoda
