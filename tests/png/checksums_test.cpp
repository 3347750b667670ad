#include <gtest/gtest.h>
#include <random>
#include <string_view>
#include <vector>
#include <zlib.h>

#include "graphics/checksums.h"

namespace pogoda {
namespace {

struct TChecksum {
    const char* Name;
    uint32_t (*Ours)(uint32_t, const uint8_t*, size_t);
    uLong (*Zlib)(uLong, const Bytef*, uInt);
    uint32_t Start;
};

const TChecksum kChecksums[] = {
    {"CRC-32", UpdateCrc32, crc32, 0},
    {"Adler-32", UpdateAdler32, adler32, 1},
};

uint32_t ZlibValue(const TChecksum& checksum, uint32_t start, const uint8_t* data, size_t size) {
    return static_cast<uint32_t>(checksum.Zlib(start, data, static_cast<uInt>(size)));
}

TEST(Checksums, KnownValues) {
    const auto* text = reinterpret_cast<const uint8_t*>("123456789");
    EXPECT_EQ(UpdateCrc32(0, text, 9), 0xCBF43926u);
    EXPECT_EQ(UpdateAdler32(1, text, 9), 0x091E01DEu);
    EXPECT_EQ(UpdateCrc32(0x12345678, nullptr, 0), 0x12345678u);
    EXPECT_EQ(UpdateAdler32(0x12345678, nullptr, 0), 0x12345678u);
}

// Every length around the steps of the fast paths (16-byte vectors, 64-byte blocks, the
// bytes past them), at every alignment and from starting values other than the first.
TEST(Checksums, MatchZlibAtEveryLengthAndAlignment) {
    std::mt19937 random(7);
    std::vector<uint8_t> data(400);
    for (uint8_t& byte : data) byte = static_cast<uint8_t>(random());
    for (const TChecksum& checksum : kChecksums) {
        for (size_t offset = 0; offset < 16; ++offset) {
            for (size_t size = 0; offset + size <= 300; ++size) {
                // A running Adler-32 has both halves below 65521.
                const uint32_t start = size % 3 == 0 ? checksum.Start
                                                     : ZlibValue(checksum, checksum.Start,
                                                                 data.data() + 300, size % 97);
                ASSERT_EQ(checksum.Ours(start, data.data() + offset, size),
                          ZlibValue(checksum, start, data.data() + offset, size))
                    << checksum.Name << ": offset " << offset << ", size " << size;
            }
        }
    }
}

// Large pieces fed whole and in uneven pieces, as chunks and inflated rows come; all-0xFF
// data drives every partial sum to its largest, all-zero data catches a dropped half.
TEST(Checksums, MatchZlibOnLargePiecesAndSplits) {
    std::mt19937 random(11);
    std::vector<uint8_t> noise(1 << 20);
    for (uint8_t& byte : noise) byte = static_cast<uint8_t>(random());
    for (const TChecksum& checksum : kChecksums) {
        for (const std::vector<uint8_t>& data :
             {noise, std::vector<uint8_t>(70000, 0x00), std::vector<uint8_t>(300001, 0xFF)}) {
            const uint32_t whole = ZlibValue(checksum, checksum.Start, data.data(), data.size());
            EXPECT_EQ(checksum.Ours(checksum.Start, data.data(), data.size()), whole)
                << checksum.Name;
            uint32_t pieces = checksum.Start;
            for (size_t at = 0, step = 1; at < data.size(); at += step, step = step * 3 + 1) {
                const size_t size = std::min(step, data.size() - at);
                pieces = checksum.Ours(pieces, data.data() + at, size);
            }
            EXPECT_EQ(pieces, whole) << checksum.Name;
        }
    }
}

}  // namespace
}  // namespace pogoda
