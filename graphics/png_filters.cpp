#include "graphics/png_filters.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pogoda {

namespace {

// Written without branches on the data: the choice compiles to conditional moves, which the
// noise of photographs would otherwise turn into mispredicted jumps.
inline uint8_t Paeth(int a, int up, int upLeft) {
    const int pa = std::abs(up - upLeft);
    const int pb = std::abs(a - upLeft);
    const int pc = std::abs(a + up - 2 * upLeft);
    const int notA = pb <= pc ? up : upLeft;
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : notA);
}

// Up adds the row above bytewise: sixteen bytes at a time where the processor has vectors,
// then eight at a time without carries between them.
void UnfilterUp(uint8_t* row, const uint8_t* previous, size_t length) {
    constexpr uint64_t kHigh = 0x8080808080808080u;
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= length; i += 16) {
        auto* at = reinterpret_cast<__m128i*>(row + i);
        _mm_storeu_si128(
            at, _mm_add_epi8(_mm_loadu_si128(at),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(previous + i))));
    }
#endif
    for (; i + 8 <= length; i += 8) {
        uint64_t x;
        uint64_t y;
        std::memcpy(&x, row + i, 8);
        std::memcpy(&y, previous + i, 8);
        const uint64_t sum = ((x & ~kHigh) + (y & ~kHigh)) ^ ((x ^ y) & kHigh);
        std::memcpy(row + i, &sum, 8);
    }
    for (; i < length; ++i) {
        row[i] = static_cast<uint8_t>(row[i] + previous[i]);
    }
}

// The filters that look left, with the pixel width known to the compiler; the first pixel,
// which has nothing to its left, is done apart so the loops carry no test for it.
template <size_t B>
void UnfilterLeft(uint8_t filter, uint8_t* row, const uint8_t* previous, size_t length, size_t b) {
    if constexpr (B != 0) {
        b = B;
    }
    const size_t first = b < length ? b : length;
    switch (filter) {
        case 1:
            for (size_t i = b; i < length; ++i) {
                row[i] = static_cast<uint8_t>(row[i] + row[i - b]);
            }
            break;
        case 3:
            for (size_t i = 0; i < first; ++i) {
                row[i] = static_cast<uint8_t>(row[i] + (previous[i] >> 1));
            }
            for (size_t i = b; i < length; ++i) {
                row[i] = static_cast<uint8_t>(row[i] + ((unsigned{row[i - b]} + previous[i]) >> 1));
            }
            break;
        case 4:
            for (size_t i = 0; i < first; ++i) {
                row[i] = static_cast<uint8_t>(row[i] + previous[i]);
            }
            for (size_t i = b; i < length; ++i) {
                row[i] =
                    static_cast<uint8_t>(row[i] + Paeth(row[i - b], previous[i], previous[i - b]));
            }
            break;
        default:
            break;
    }
}

#if defined(__SSE2__)
// Sub, Average and Paeth on pixels of 3 to 8 bytes, one pixel per step with its bytes side by
// side in a register, so the per-byte arithmetic of the scalar loops runs on all of them at
// once. A pixel is loaded as a whole word (4 or 8 bytes) where the row goes on that far: the
// bytes past the pixel only fill lanes that are never stored. The last pixels of a row are put
// together byte by byte; a partial copy into a word in memory would make the processor wait
// for the stores before the load of the whole word.
template <size_t B, bool Whole>
__m128i LoadBytes(const uint8_t* p) {
    if constexpr (Whole && B <= 4) {
        uint32_t word;
        std::memcpy(&word, p, 4);
        return _mm_cvtsi32_si128(static_cast<int>(word));
    } else if constexpr (Whole) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    }
    uint32_t low;
    uint32_t high = 0;
    if constexpr (B == 3) {
        low = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
    } else {
        std::memcpy(&low, p, 4);
        if constexpr (B == 6) {
            high = uint32_t{p[4]} | uint32_t{p[5]} << 8;
        } else if constexpr (B == 8) {
            std::memcpy(&high, p + 4, 4);
        }
    }
    return _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(low)),
                              _mm_cvtsi32_si128(static_cast<int>(high)));
}

// Calls step(i, whole) for the pixel at every offset i, whole telling LoadBytes whether a
// whole word can be read there.
template <size_t B, class Step>
void ForPixels(size_t length, Step&& step) {
    constexpr size_t kWord = B <= 4 ? 4 : 8;
    size_t i = 0;
    for (; i + kWord <= length; i += B) {
        step(i, std::true_type{});
    }
    for (; i + B <= length; i += B) {
        step(i, std::false_type{});
    }
}

template <size_t B>
void StoreBytes(uint8_t* p, __m128i bytes) {
    const auto low = static_cast<uint32_t>(_mm_cvtsi128_si32(bytes));
    std::memcpy(p, &low, B < 4 ? B : 4);
    if constexpr (B > 4) {
        const auto high = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(bytes, 4)));
        std::memcpy(p + 4, &high, B - 4);
    }
}

// Sub and Average need no carries between bytes, so they work on the bytes as they are.
template <size_t B>
void UnfilterSub(uint8_t* row, size_t length) {
    __m128i a = _mm_setzero_si128();
    ForPixels<B>(length, [&](size_t i, auto whole) {
        a = _mm_add_epi8(LoadBytes<B, whole>(row + i), a);
        StoreBytes<B>(row + i, a);
    });
}

template <size_t B>
void UnfilterAverage(uint8_t* row, const uint8_t* previous, size_t length) {
    const __m128i one = _mm_set1_epi8(1);
    __m128i a = _mm_setzero_si128();
    ForPixels<B>(length, [&](size_t i, auto whole) {
        const __m128i up = LoadBytes<B, whole>(previous + i);
        // The processor's average rounds up; the filter's rounds down.
        const __m128i average =
            _mm_sub_epi8(_mm_avg_epu8(a, up), _mm_and_si128(_mm_xor_si128(a, up), one));
        a = _mm_add_epi8(LoadBytes<B, whole>(row + i), average);
        StoreBytes<B>(row + i, a);
    });
}

// Paeth's distances need more than eight bits: the bytes are widened to 16-bit lanes. Each
// pixel waits for the one to its left (a), so what depends only on the pixels above is worked
// out first: the points b, c = b + d, b + 2d and b + 3d (d = c - b) lie evenly spaced, and the
// predictor is a unless a lies strictly between b and b + 3d; there it is c past the middle
// of the interval, b + 1.5d, and b up to the middle (ties go to b). The doubled bounds m of
// that half are halved ahead (2a > m when a > floor(m / 2), m > 2a when floor((m + 1) / 2) > a),
// so once a is known one comparison per bound decides.
class TPaeth {
public:
    // The next pixel (16-bit lanes) from its filtered bytes x and the pixel above it.
    __m128i Next(__m128i x, __m128i up) {
        const __m128i middle2 = _mm_sub_epi16(m_upLeft3, up);
        const __m128i far = _mm_sub_epi16(middle2, up);
        const __m128i between = _mm_and_si128(_mm_cmpgt_epi16(m_a, _mm_min_epi16(up, far)),
                                              _mm_cmpgt_epi16(_mm_max_epi16(up, far), m_a));
        // far is whole: of the doubled bounds middle2 and 2 far only the middle needs halving.
        const __m128i middleDown = _mm_srai_epi16(middle2, 1);
        const __m128i middleUp = _mm_sub_epi16(middle2, middleDown);
        const __m128i pastMiddle =
            _mm_and_si128(_mm_cmpgt_epi16(m_a, _mm_min_epi16(middleDown, far)),
                          _mm_cmpgt_epi16(_mm_max_epi16(middleUp, far), m_a));
        // a, then b in between, then c past the middle: each step adds the difference.
        const __m128i sum =
            _mm_add_epi16(_mm_add_epi16(x, m_a),
                          _mm_add_epi16(_mm_and_si128(between, _mm_sub_epi16(up, m_a)),
                                        _mm_and_si128(pastMiddle, _mm_sub_epi16(m_upLeft, up))));
        m_upLeft = up;
        m_upLeft3 = _mm_mullo_epi16(up, _mm_set1_epi16(3));
        m_a = _mm_and_si128(sum, _mm_set1_epi16(0xFF));
        return m_a;
    }

private:
    __m128i m_a = _mm_setzero_si128();
    __m128i m_upLeft = _mm_setzero_si128();
    __m128i m_upLeft3 = _mm_setzero_si128();
};

template <size_t B>
void UnfilterPaeth(uint8_t* row, const uint8_t* previous, size_t length) {
    const __m128i zero = _mm_setzero_si128();
    TPaeth paeth;
    ForPixels<B>(length, [&](size_t i, auto whole) {
        const __m128i a = paeth.Next(_mm_unpacklo_epi8(LoadBytes<B, whole>(row + i), zero),
                                     _mm_unpacklo_epi8(LoadBytes<B, whole>(previous + i), zero));
        StoreBytes<B>(row + i, _mm_packus_epi16(a, a));
    });
}

// Paeth on two rows at once, the lower one two pixels behind: step k works out pixel k of row
// and pixel k - 2 of next in the two halves of one register, so one step's arithmetic serves
// two pixels. The pixel above next's is row's from two steps before, known a whole step ahead:
// the chain from one step to the next stays that of one row.
class TPaethRows {
public:
    // Both rows' filtered bytes (row's in the low half) and the bytes above row's pixel; returns
    // the two pixels' bytes, row's in the low half.
    __m128i Step(__m128i filtered, __m128i above) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i up = _mm_unpacklo_epi64(_mm_unpacklo_epi8(above, zero), m_beforeLast);
        m_beforeLast = m_last;
        m_last = m_paeth.Next(_mm_unpacklo_epi8(filtered, zero), up);
        return _mm_packus_epi16(m_last, m_last);
    }

private:
    TPaeth m_paeth;
    __m128i m_last = _mm_setzero_si128();
    __m128i m_beforeLast = _mm_setzero_si128();
};

// The first two and the last two steps lack one row's pixel: zero bytes stand in, and next's
// half of the first two gives zeros, the pixels left of its first.
template <size_t B>
void PaethRowsEdge(TPaethRows& rows, uint8_t* row, uint8_t* next, const uint8_t* previous,
                   size_t length, size_t k) {
    const __m128i zero = _mm_setzero_si128();
    const size_t i = k * B;
    const bool inRow = i < length;
    const bool inNext = k >= 2;
    const __m128i bytes =
        rows.Step(_mm_unpacklo_epi32(inRow ? LoadBytes<B, false>(row + i) : zero,
                                     inNext ? LoadBytes<B, false>(next + i - 2 * B) : zero),
                  inRow ? LoadBytes<B, false>(previous + i) : zero);
    if (inRow) {
        StoreBytes<B>(row + i, bytes);
    }
    if (inNext) {
        StoreBytes<B>(next + i - 2 * B, _mm_srli_si128(bytes, 4));
    }
}

// The steps between the edges work on a copy of the state that nothing else can reach: the
// byte stores could otherwise alias it and keep it in memory.
template <size_t B>
void UnfilterPaethRows(uint8_t* row, uint8_t* next, const uint8_t* previous, size_t length) {
    TPaethRows edges;
    size_t k = 0;
    for (; k < 2; ++k) {
        PaethRowsEdge<B>(edges, row, next, previous, length, k);
    }
    TPaethRows rows = edges;
    for (; k * B + 4 <= length; ++k) {
        const size_t i = k * B;
        const __m128i bytes = rows.Step(
            _mm_unpacklo_epi32(LoadBytes<B, true>(row + i), LoadBytes<B, true>(next + i - 2 * B)),
            LoadBytes<B, true>(previous + i));
        StoreBytes<B>(row + i, bytes);
        StoreBytes<B>(next + i - 2 * B, _mm_srli_si128(bytes, 4));
    }
    edges = rows;
    for (; k < length / B + 2; ++k) {
        PaethRowsEdge<B>(edges, row, next, previous, length, k);
    }
}

template <size_t B>
void UnfilterPixels(uint8_t filter, uint8_t* row, const uint8_t* previous, size_t length) {
    if (filter == 1) {
        UnfilterSub<B>(row, length);
    } else if (filter == 3) {
        UnfilterAverage<B>(row, previous, length);
    } else {
        UnfilterPaeth<B>(row, previous, length);
    }
}
#endif

}  // namespace

bool UnfilterPaethPair(uint8_t* row, uint8_t* next, const uint8_t* previous, size_t length,
                       size_t bytesPerPixel) {
#if defined(__SSE2__)
    if (length % bytesPerPixel == 0) {
        if (bytesPerPixel == 3) {
            UnfilterPaethRows<3>(row, next, previous, length);
            return true;
        }
        if (bytesPerPixel == 4) {
            UnfilterPaethRows<4>(row, next, previous, length);
            return true;
        }
    }
#endif
    return false;
}

void Unfilter(uint8_t filter, uint8_t* row, const uint8_t* previous, size_t length,
              size_t bytesPerPixel) {
    if (filter == 2) {
        UnfilterUp(row, previous, length);
        return;
    }
    if (filter != 1 && filter != 3 && filter != 4) {
        return;  // None, and unknown types, leave the row unchanged.
    }
#if defined(__SSE2__)
    if (bytesPerPixel >= 3 && length % bytesPerPixel == 0) {
        switch (bytesPerPixel) {
            case 3:
                UnfilterPixels<3>(filter, row, previous, length);
                return;
            case 4:
                UnfilterPixels<4>(filter, row, previous, length);
                return;
            case 6:
                UnfilterPixels<6>(filter, row, previous, length);
                return;
            case 8:
                UnfilterPixels<8>(filter, row, previous, length);
                return;
            default:
                break;
        }
    }
#endif
    switch (bytesPerPixel) {
        case 1:
            UnfilterLeft<1>(filter, row, previous, length, 1);
            break;
        case 2:
            UnfilterLeft<2>(filter, row, previous, length, 2);
            break;
        case 3:
            UnfilterLeft<3>(filter, row, previous, length, 3);
            break;
        case 4:
            UnfilterLeft<4>(filter, row, previous, length, 4);
            break;
        case 6:
            UnfilterLeft<6>(filter, row, previous, length, 6);
            break;
        case 8:
            UnfilterLeft<8>(filter, row, previous, length, 8);
            break;
        default:
            UnfilterLeft<0>(filter, row, previous, length, bytesPerPixel);
            break;
    }
}

}  // namespace pogoda
