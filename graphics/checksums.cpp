#include "graphics/checksums.h"

#include <algorithm>
#include <zlib.h>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define POGODA_CRC32_FOLDING 1
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pogoda {
namespace {

// zlib's own checksum (crc32 or adler32) over any size: zlib counts lengths in uInt.
template <uLong (*Checksum)(uLong, const Bytef*, uInt)>
uint32_t Zlib(uint32_t value, const uint8_t* data, size_t size) {
    constexpr size_t kPiece = size_t{1} << 30;
    while (size > 0) {
        const size_t piece = std::min(size, kPiece);
        value = static_cast<uint32_t>(Checksum(value, data, static_cast<uInt>(piece)));
        data += piece;
        size -= piece;
    }
    return value;
}

#ifdef POGODA_CRC32_FOLDING

#define POGODA_CLMUL __attribute__((target("pclmul,sse4.1")))

inline __m128i Load(const uint8_t* data) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
}

// The remainder so far, 128 bits, multiplied (without carries) by the two powers of x mod
// the polynomial that move its halves the given distance on, added to the data there.
POGODA_CLMUL inline __m128i Fold(__m128i remainder, __m128i powers, __m128i next) {
    const __m128i low = _mm_clmulepi64_si128(remainder, powers, 0x00);
    const __m128i high = _mm_clmulepi64_si128(remainder, powers, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

// state: the CRC register as zlib keeps it inside (the complement of its result). size is
// at least 64 and a multiple of 16. Four remainders run 64 bytes apart, so four multiplications
// are in flight at once; they are folded into one, then the rest 16 bytes at a time, and the
// last 128 bits reduced to 32: a 64-bit fold, a 32-bit fold, a Barrett reduction. All
// constants are bit-reflected, as the CRC is: powers of x mod the polynomial (x^(4*128+32)
// and x^(4*128-32) for the 64-byte distance, x^(128+32) and x^(128-32) for 16 bytes, x^64),
// the polynomial itself and its Barrett quotient x^64 / P.
POGODA_CLMUL uint32_t FoldCrc32(uint32_t state, const uint8_t* data, size_t size) {
    const __m128i by64 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
    const __m128i by16 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
    const __m128i by4 = _mm_set_epi64x(0, 0x163cd6124);
    const __m128i barrett = _mm_set_epi64x(0x1f7011641, 0x1db710641);
    const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);

    __m128i r0 = _mm_xor_si128(Load(data), _mm_cvtsi32_si128(static_cast<int>(state)));
    __m128i r1 = Load(data + 16);
    __m128i r2 = Load(data + 32);
    __m128i r3 = Load(data + 48);
    const uint8_t* const end = data + size;
    for (data += 64; end - data >= 64; data += 64) {
        r0 = Fold(r0, by64, Load(data));
        r1 = Fold(r1, by64, Load(data + 16));
        r2 = Fold(r2, by64, Load(data + 32));
        r3 = Fold(r3, by64, Load(data + 48));
    }
    __m128i r = Fold(Fold(Fold(r0, by16, r1), by16, r2), by16, r3);
    for (; data != end; data += 16) {
        r = Fold(r, by16, Load(data));
    }

    r = _mm_xor_si128(_mm_srli_si128(r, 8), _mm_clmulepi64_si128(by16, r, 0x01));
    r = _mm_xor_si128(_mm_srli_si128(r, 4),
                      _mm_clmulepi64_si128(_mm_and_si128(r, low32), by4, 0x00));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(r, low32), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
    return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(r, t), 1));
}

bool CanFold() {
    static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return can;
}

#endif

constexpr uint32_t kAdlerBase = 65521;

#ifdef __SSE2__

uint64_t SumLanes(__m128i lanes) {
    alignas(16) uint32_t values[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(values), lanes);
    return uint64_t{values[0]} + values[1] + values[2] + values[3];
}

// Sixteen bytes at a time: s1 gains their sum, s2 gains 16 times s1 before them plus the
// bytes weighted 16 down to 1. Over a block the lanes hold the byte sums, the sums of those
// before each step, and the weighted sums; 1024 steps keep every lane within 32 bits.
uint32_t Adler32Vectors(uint32_t s1, uint32_t s2, const uint8_t*& data, size_t& size) {
    constexpr size_t kMaxSteps = 1024;
    const __m128i zero = _mm_setzero_si128();
    const __m128i firstWeights = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i lastWeights = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    while (size >= 16) {
        const size_t steps = std::min(size / 16, kMaxSteps);
        __m128i sums = zero;
        __m128i sumsBefore = zero;
        __m128i weighted = zero;
        for (size_t i = 0; i < steps; ++i) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i));
            sumsBefore = _mm_add_epi32(sumsBefore, sums);
            sums = _mm_add_epi32(sums, _mm_sad_epu8(bytes, zero));
            weighted = _mm_add_epi32(
                weighted, _mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), firstWeights));
            weighted = _mm_add_epi32(
                weighted, _mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero), lastWeights));
        }
        const size_t n = steps * 16;
        s2 = static_cast<uint32_t>((s2 + uint64_t{n} * s1 + 16 * SumLanes(sumsBefore) +
                                    SumLanes(weighted)) % kAdlerBase);
        s1 = static_cast<uint32_t>((s1 + SumLanes(sums)) % kAdlerBase);
        data += n;
        size -= n;
    }
    return s2 << 16 | s1;
}

#endif

}  // namespace

uint32_t UpdateAdler32(uint32_t adler, const uint8_t* data, size_t size) {
#ifdef __SSE2__
    adler = Adler32Vectors(adler & 0xFFFF, adler >> 16, data, size);
#endif
    return Zlib<adler32>(adler, data, size);
}

uint32_t UpdateCrc32(uint32_t crc, const uint8_t* data, size_t size) {
#ifdef POGODA_CRC32_FOLDING
    if (size >= 64 && CanFold()) {
        const size_t folded = size & ~size_t{15};
        crc = ~FoldCrc32(~crc, data, folded);
        data += folded;
        size -= folded;
    }
#endif
    return Zlib<crc32>(crc, data, size);
}

}  // namespace pogoda
