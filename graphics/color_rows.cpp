// The colour manager's row routines. Each is a straight loop over the pixel positions of one
// row; the sample widths are template arguments, chosen once per row.

#include <array>
#include <cmath>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "graphics/color_manager.h"
#include "graphics/color_samples.h"

namespace pogoda {

using namespace color_detail;

namespace {

using One = std::integral_constant<int, 1>;
using Two = std::integral_constant<int, 2>;

// Calls body(sourceBytes, targetBytes) with the sample widths (8 or 16 bits) as constants.
template <class Body>
void ByWidths(int sourceBits, int targetBits, Body&& body) {
    // Any width other than 8 is taken as 16 bits, so each of the four width pairs gets its own
    // instantiation of body, and the per-sample code below makes no width tests.
    if (sourceBits == 8) {
        targetBits == 8 ? body(One{}, One{}) : body(One{}, Two{});
    } else {
        targetBits == 8 ? body(Two{}, One{}) : body(Two{}, Two{});
    }
}

// Calls convert(target) for every position the mask selects; the target advances by step
// for every position, selected or not.
template <class Convert>
void ForSelected(uint8_t* target, uint32_t count, uint8_t mask, size_t step, Convert&& convert) {
    // A full mask selects every position, so the per-position bit test is skipped.
    if (mask == 0xFF) {
        for (uint32_t i = 0; i < count; ++i, target += step) {
            convert(target);
        }
        return;
    }
    for (uint32_t i = 0; i < count; ++i, target += step) {
        // The mask repeats every eight positions: bit 0x80 is position 0, 0x40 is position 1, and
        // so on. For example, 0xAA selects positions 0, 2, 4, 6, 8 and so on.
        if (mask & (0x80u >> (i & 7))) {
            convert(target);
        }
    }
}

// The source pixels of a row: interleaved behind one pointer, or one plane per channel.
class TSourceCursor {
public:
    // In planar mode up to four planes are taken from the source, one per channel. Otherwise only
    // the first pointer is used, and the channels are found by their offset within the pixel.
    TSourceCursor(TSampleSources source, size_t sampleBytes, size_t samplesPerPixel, bool planar)
        : m_planar(planar), m_sampleBytes(sampleBytes),
          m_pixelBytes(sampleBytes * samplesPerPixel) {
        const size_t planes = planar ? std::min<size_t>(source.size(), 4) : 1;
        for (size_t k = 0; k < planes; ++k) {
            m_at[k] = source[k];
        }
    }
    const uint8_t* Channel(size_t k) const {
        // In interleaved mode channel k sits k samples after the start of the pixel. For example,
        // with 16-bit samples the third channel (k = 2) is 4 bytes in.
        return m_planar ? m_at[k] : m_at[0] + k * m_sampleBytes;
    }
    void Next() {
        if (!m_planar) {
            m_at[0] += m_pixelBytes;
            return;
        }
        // Planes not given stay null, so only real planes move on, by one sample per pixel.
        for (auto& plane : m_at) {
            if (plane) {
                plane += m_sampleBytes;
            }
        }
    }

private:
    std::array<const uint8_t*, 4> m_at{};
    bool m_planar;
    size_t m_sampleBytes;
    size_t m_pixelBytes;
};

// Samples of 1..8 bits packed most significant bits first.
class TBitReader {
public:
    // m_perByte is 8 / bits, and the slots are read from the top of each byte down. With 8-bit
    // samples there is one slot per byte.
    TBitReader(const uint8_t* data, int bits)
        : m_data(data), m_bits(bits), m_perByte(8 / bits), m_mask((1u << bits) - 1) {}
    uint32_t Next() {
        // Slot 0 takes the top bits. With 2-bit samples the shifts are 6, 4, 2 and 0, so the byte
        // 0xE4 yields 3, 2, 1 and 0.
        const uint32_t v = (*m_data >> (8 - m_bits * (m_slot + 1))) & m_mask;
        if (++m_slot == m_perByte) {
            m_slot = 0;
            ++m_data;
        }
        return v;
    }

private:
    const uint8_t* m_data;
    int m_bits;
    int m_perByte;
    uint32_t m_mask;
    int m_slot = 0;
};

// Writes packed samples with the same slot layout as TBitReader. Storing and advancing are
// separate calls, so a slot can be passed over without touching its bits.
class TBitWriter {
public:
    TBitWriter(uint8_t* data, int bits)
        : m_data(data), m_bits(bits), m_perByte(8 / bits), m_mask((1u << bits) - 1) {}
    // Stores v into the current slot, keeping the other bits of the byte.
    void Put(uint32_t v) {
        // This is the reader's shift: with 4-bit samples, slot 0 is the high nibble (shift 4) and
        // slot 1 is the low nibble (shift 0).
        const int shift = 8 - m_bits * (m_slot + 1);
        *m_data = static_cast<uint8_t>((*m_data & ~(m_mask << shift)) | ((v & m_mask) << shift));
    }
    void Skip() {
        if (++m_slot == m_perByte) {
            m_slot = 0;
            ++m_data;
        }
    }

private:
    uint8_t* m_data;
    int m_bits;
    int m_perByte;
    uint32_t m_mask;
    int m_slot = 0;
};

// Walks count positions: a selected one takes value(), every one moves the writer.
template <class Value>
void PackSelected(uint8_t* target, int bits, uint32_t count, uint8_t mask, Value&& value) {
    // Unselected slots keep whatever bits the target already holds. The value callback runs only
    // for selected positions, so the source is read one sample per selected position.
    TBitWriter writer(target, bits);
    for (uint32_t i = 0; i < count; ++i) {
        if (mask & (0x80u >> (i & 7))) {
            writer.Put(value());
        }
        writer.Skip();
    }
}

// Colour samples go through the scaler's Colour conversions, which receive the gamma table in
// RowRGB. The 16-bit to 16-bit case uses Copy16, as alpha does.
template <int SourceBytes, int TargetBytes>
void PutColour(const TSampleScaler& scaler, const uint8_t* in, uint8_t* out) {
    if constexpr (SourceBytes == 1 && TargetBytes == 1) {
        *out = scaler.Colour8(*in);
    } else if constexpr (SourceBytes == 2 && TargetBytes == 1) {
        *out = scaler.Colour16To8(Load16(in));
    } else if constexpr (SourceBytes == 1) {
        Store16(out, scaler.Colour8To16(*in));
    } else {
        Store16(out, scaler.Copy16(Load16(in)));
    }
}

// Alpha uses the scaler's Alpha conversions, and 8-bit alpha is copied unchanged. RowGray writes
// its gray samples through this function too.
template <int SourceBytes, int TargetBytes>
void PutAlpha(const TSampleScaler& scaler, const uint8_t* in, uint8_t* out) {
    if constexpr (SourceBytes == 1 && TargetBytes == 1) {
        *out = *in;
    } else if constexpr (SourceBytes == 2 && TargetBytes == 1) {
        *out = scaler.Alpha16To8(Load16(in));
    } else if constexpr (SourceBytes == 1) {
        Store16(out, scaler.Alpha8To16(*in));
    } else {
        Store16(out, scaler.Copy16(Load16(in)));
    }
}

// Reads one 8-bit-or-wider sample as an 8-bit value (16-bit samples scaled, no gamma).
template <int SourceBytes>
uint8_t Sample8(const TSampleScaler& scaler, const uint8_t* in) {
    if constexpr (SourceBytes == 1) {
        return *in;
    } else {
        return scaler.Alpha16To8(Load16(in));
    }
}

// Writes an 8-bit result as an 8-bit or 16-bit sample (x 257).
template <int TargetBytes>
void PutResult8(uint8_t* out, uint8_t v) {
    if constexpr (TargetBytes == 1) {
        *out = v;
    } else {
        // Multiplying by 257 maps the 8-bit range onto the full 16-bit range: 255 x 257 = 65535
        // and 128 x 257 = 32896.
        Store16(out, static_cast<uint16_t>(v * 257));
    }
}

// Places three results in the target's channel order.
template <bool Bgr, int TargetBytes>
void PutRGB8(uint8_t* out, uint8_t r, uint8_t g, uint8_t b) {
    // With Bgr the blue result goes first and red goes third; green always stays in the middle.
    PutResult8<TargetBytes>(out, Bgr ? b : r);
    PutResult8<TargetBytes>(out + TargetBytes, g);
    PutResult8<TargetBytes>(out + 2 * TargetBytes, Bgr ? r : b);
}

// Red and blue swapped in 4-byte pixels, green and alpha kept: the decoded RGBA rows of most
// 32-bit pictures. Four pixels per step.
void SwapRedBlue32(const uint8_t* in, uint8_t* out, uint32_t count) {
    uint32_t i = 0;
#if defined(__SSE2__)
    // Each 32-bit lane holds one pixel, with the pixel's first byte in the lowest byte of the
    // lane. The mask keeps bytes 1 and 3 in place.
    const __m128i greenAlpha = _mm_set1_epi32(static_cast<int>(0xFF00FF00u));
    for (; i + 4 <= count; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * size_t{i}));
        const __m128i redBlue = _mm_andnot_si128(greenAlpha, v);
        // Shifting the remaining bytes 0 and 2 left and right by 16 bits within each lane swaps
        // them. The bits pushed out of the lane are dropped.
        const __m128i swapped =
            _mm_or_si128(_mm_and_si128(v, greenAlpha),
                         _mm_or_si128(_mm_slli_epi32(redBlue, 16), _mm_srli_epi32(redBlue, 16)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * size_t{i}), swapped);
    }
#endif
    // This finishes the count mod 4 pixels left over by the four-pixel steps, or the whole row
    // when SSE2 is not available.
    for (; i < count; ++i) {
        const uint8_t* p = in + 4 * size_t{i};
        uint8_t* q = out + 4 * size_t{i};
        q[0] = p[2];
        q[1] = p[1];
        q[2] = p[0];
        q[3] = p[3];
    }
}

// Red and blue swapped in 3-byte pixels: five pixels per step, moved two bytes up and down
// within a register. Each step stores a sixteenth byte, the next pixel's first one, which the
// next step (or the bytewise end) writes again.
void SwapRedBlue24(const uint8_t* in, uint8_t* out, uint32_t count) {
    const size_t bytes = 3 * size_t{count};
    size_t i = 0;
#if defined(__SSE2__)
    // These masks pick bytes 0, 3, 6, 9 and 12, the first sample of each of five pixels. Green and
    // blue use the same pattern moved up one and two bytes. Byte 15 is in none of the masks, so it
    // is stored as zero.
    const __m128i red = _mm_setr_epi8(-1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, 0);
    const __m128i green = _mm_slli_si128(red, 1);
    const __m128i blue = _mm_slli_si128(red, 2);
    // The 16-byte load and store must stay inside the row, hence i + 16 <= bytes, though each step
    // finishes only 15 bytes. For 6 pixels (18 bytes), one step does pixels 0 to 4, and the
    // bytewise loop then does pixel 5 and rewrites byte 15.
    for (; i + 16 <= bytes; i += 15) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i swapped = _mm_or_si128(
            _mm_and_si128(v, green), _mm_or_si128(_mm_slli_si128(_mm_and_si128(v, red), 2),
                                                  _mm_srli_si128(_mm_and_si128(v, blue), 2)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), swapped);
    }
#endif
    for (; i < bytes; i += 3) {
        out[i] = in[i + 2];
        out[i + 1] = in[i + 1];
        out[i + 2] = in[i];
    }
}

// Interleaved 8-bit pixels with every position selected, the common case: the pixel layout
// and gamma are constants here, where the general loop decides them per sample.
template <bool Cross, bool Gamma, size_t InStep, size_t OutStep, bool CopyAlpha>
void Straight8(const uint8_t* in, uint8_t* out, uint32_t count, const uint8_t* gamma) {
    // Cross swaps which source sample goes to the first and third target places; the middle sample
    // stays put.
    constexpr size_t kFirst = Cross ? 2 : 0;
    constexpr size_t kThird = Cross ? 0 : 2;
    // Only the gamma-free swaps with matching layouts have vector routines. The 4-byte to 4-byte
    // routine needs alpha copied, because its mask carries byte 3 across.
    if constexpr (Cross && !Gamma && InStep == 4 && OutStep == 4 && CopyAlpha) {
        SwapRedBlue32(in, out, count);
        return;
    } else if constexpr (Cross && !Gamma && InStep == 3 && OutStep == 3) {
        SwapRedBlue24(in, out, count);
        return;
    }
    // With a 3-byte source and a 4-byte target, byte 3 of each target pixel is left as it was.
    // With a 4-byte source and a 3-byte target, the alpha is dropped.
    for (uint32_t i = 0; i < count; ++i, in += InStep, out += OutStep) {
        out[0] = Gamma ? gamma[in[kFirst]] : in[kFirst];
        out[1] = Gamma ? gamma[in[1]] : in[1];
        out[2] = Gamma ? gamma[in[kThird]] : in[kThird];
        if constexpr (CopyAlpha) {
            out[3] = in[3];
        }
    }
}

template <bool Cross, bool Gamma>
void Straight8(const uint8_t* in, uint8_t* out, uint32_t count, const uint8_t* gamma,
               bool sourceAlpha, bool targetAlpha) {
    // The two alpha flags become fixed steps of 4 bytes per pixel with alpha and 3 without. Alpha
    // is copied only when both sides have it.
    if (sourceAlpha && targetAlpha) {
        Straight8<Cross, Gamma, 4, 4, true>(in, out, count, gamma);
    } else if (sourceAlpha) {
        Straight8<Cross, Gamma, 4, 3, false>(in, out, count, gamma);
    } else if (targetAlpha) {
        Straight8<Cross, Gamma, 3, 4, false>(in, out, count, gamma);
    } else {
        Straight8<Cross, Gamma, 3, 3, false>(in, out, count, gamma);
    }
}

}  // namespace

void TColorManager::RowIndexed(TSampleSources source, uint8_t* target, uint32_t count,
                               uint8_t mask) {
    const int s = m_sourceBits;
    const int t = m_targetBits;
    if (s == t && mask == 0xFF) {
        // With equal widths and every position selected, the packed row is copied as bytes, with
        // the bit count rounded up: 10 4-bit samples are 40 bits, so 5 bytes. The 64-bit product
        // keeps count x bits from overflowing.
        std::memcpy(target, source[0], (uint64_t{count} * s + 7) / 8);
        return;
    }
    TBitReader reader(source[0], s);
    // Rescaling by the full-scale ratio keeps both ends fixed. For 4-bit to 8-bit, 15 maps to 255
    // and 7 maps to 7 x 255 / 15 = 119.
    const uint32_t sourceMax = (1u << s) - 1;
    const uint32_t targetMax = (1u << t) - 1;
    PackSelected(target, t, count, mask, [&] { return reader.Next() * targetMax / sourceMax; });
}

void TColorManager::RowIndexed16To16(TSampleSources source, uint8_t* target, uint32_t count,
                                     uint8_t mask) {
    // The source pointer advances only for selected positions, while ForSelected moves the target
    // two bytes for every position.
    const TSampleScaler scaler{nullptr, (m_sourceOptions & coBigEndian16) != 0};
    const uint8_t* in = source[0];
    ForSelected(target, count, mask, 2, [&](uint8_t* out) {
        Store16(out, scaler.Copy16(Load16(in)));
        in += 2;
    });
}

void TColorManager::RowIndexed16ToN(TSampleSources source, uint8_t* target, uint32_t count,
                                    uint8_t mask) {
    const TSampleScaler scaler{nullptr, (m_sourceOptions & coBigEndian16) != 0};
    const uint8_t* in = source[0];
    const uint32_t targetMax = (1u << m_targetBits) - 1;
    PackSelected(target, m_targetBits, count, mask, [&] {
        const uint32_t v = scaler.Copy16(Load16(in));
        in += 2;
        // For an 8-bit target, 65535 becomes 255 and 32768 becomes 32768 x 255 / 65535 = 127. Even
        // 65535 x 65535 fits in 32 bits.
        return v * targetMax / 65535;
    });
}

void TColorManager::RowIndexedNTo16(TSampleSources source, uint8_t* target, uint32_t count,
                                    uint8_t mask) {
    const bool swap = (m_sourceOptions & coBigEndian16) != 0;
    TBitReader reader(source[0], m_sourceBits);
    const uint32_t sourceMax = (1u << m_sourceBits) - 1;
    ForSelected(target, count, mask, 2, [&](uint8_t* out) {
        // A 4-bit 15 becomes 65535 and 1 becomes 4369. The stored value is byte-swapped according
        // to the source's big-endian flag.
        const auto v = static_cast<uint16_t>(reader.Next() * 65535 / sourceMax);
        Store16(out, swap ? Swap16(v) : v);
    });
}

// Gray rows take the gray sample of each pixel; gamma for gray images lives in the palette.
void TColorManager::RowGray(TSampleSources source, uint8_t* target, uint32_t count, uint8_t mask) {
    const TSampleScaler scaler{nullptr, (m_sourceOptions & coBigEndian16) != 0};
    // With alpha each pixel has two samples; only the first is written, and the stride steps over
    // the alpha.
    const size_t samples = (m_sourceOptions & coAlphaPresent) ? 2 : 1;
    ByWidths(m_sourceBits, m_targetBits, [&](auto sb, auto tb) {
        constexpr int kSource = decltype(sb)::value;
        constexpr int kTarget = decltype(tb)::value;
        // More than one source pointer means one plane per channel.
        TSourceCursor in(source, kSource, samples, source.size() > 1);
        ForSelected(target, count, mask, kTarget, [&](uint8_t* out) {
            PutAlpha<kSource, kTarget>(scaler, in.Channel(0), out);
            in.Next();
        });
    });
}

template <bool Cross>
void TColorManager::RowRGB(TSampleSources source, uint8_t* target, uint32_t count, uint8_t mask) {
    // Gamma comes only from the target's coGammaCorrect option; a null table means no gamma.
    const TSampleScaler scaler{(m_targetOptions & coGammaCorrect) ? m_gamma.data() : nullptr,
                               (m_sourceOptions & coBigEndian16) != 0};
    const bool sourceAlpha = (m_sourceOptions & coAlphaPresent) != 0;
    const bool targetAlpha = (m_targetOptions & coAlphaPresent) != 0;
    const bool copyAlpha = sourceAlpha && targetAlpha;
    // The fast path needs interleaved 8-bit rows with every position selected. Planar, 16-bit or
    // partially masked rows take the per-sample loop below.
    if (m_sourceBits == 8 && m_targetBits == 8 && source.size() == 1 && mask == 0xFF) {
        if (scaler.Gamma) {
            Straight8<Cross, true>(source[0], target, count, scaler.Gamma, sourceAlpha,
                                   targetAlpha);
        } else {
            Straight8<Cross, false>(source[0], target, count, nullptr, sourceAlpha, targetAlpha);
        }
        return;
    }
    ByWidths(m_sourceBits, m_targetBits, [&](auto sb, auto tb) {
        constexpr int kSource = decltype(sb)::value;
        constexpr int kTarget = decltype(tb)::value;
        constexpr size_t kFirst = Cross ? 2 : 0;
        constexpr size_t kThird = Cross ? 0 : 2;
        // The source stride counts the alpha sample even when the target has none, so that sample
        // is skipped.
        TSourceCursor in(source, kSource, sourceAlpha ? 4 : 3, source.size() > 1);
        const size_t step = (targetAlpha ? 4 : 3) * size_t{kTarget};
        ForSelected(target, count, mask, step, [&](uint8_t* out) {
            PutColour<kSource, kTarget>(scaler, in.Channel(kFirst), out);
            PutColour<kSource, kTarget>(scaler, in.Channel(1), out + kTarget);
            PutColour<kSource, kTarget>(scaler, in.Channel(kThird), out + 2 * kTarget);
            // If only the target has alpha, its alpha sample is stepped over and not written.
            if (copyAlpha) {
                PutAlpha<kSource, kTarget>(scaler, in.Channel(3), out + 3 * kTarget);
            }
            in.Next();
        });
    });
}

template <bool Bgr>
void TColorManager::RowCMYK(TSampleSources source, uint8_t* target, uint32_t count, uint8_t mask) {
    const TSampleScaler scaler{nullptr, (m_sourceOptions & coBigEndian16) != 0};
    const bool targetAlpha = (m_targetOptions & coAlphaPresent) != 0;
    ByWidths(m_sourceBits, m_targetBits, [&](auto sb, auto tb) {
        constexpr int kSource = decltype(sb)::value;
        constexpr int kTarget = decltype(tb)::value;
        // The source is planar only with exactly four planes. Any other count is read as one
        // interleaved buffer with four samples per pixel.
        TSourceCursor in(source, kSource, 4, source.size() == 4);
        // If the target has alpha, its position is stepped over but never written.
        const size_t step = (targetAlpha ? 4 : 3) * size_t{kTarget};
        ForSelected(target, count, mask, step, [&](uint8_t* out) {
            std::array<int64_t, 4> c{};
            for (size_t k = 0; k < 4; ++k) {
                c[k] = kSource == 1 ? *in.Channel(k) : scaler.Copy16(Load16(in.Channel(k)));
            }
            const int64_t k = c[3];
            std::array<int64_t, 3> rgb{};
            for (size_t i = 0; i < 3; ++i) {
                const int64_t s = c[i];
                if constexpr (kSource == 1) {
                    // This is (255 - s)(255 - k) / 255 expanded. s = k = 0 gives 255, s = 255
                    // gives 0, and s = 100 with k = 0 gives 155. A 16-bit target then takes the
                    // result times 257.
                    rgb[i] = Clamp8(s * k / 255 - s - k + 255);
                    if constexpr (kTarget == 2) {
                        rgb[i] *= 257;
                    }
                } else if constexpr (kTarget == 1) {
                    // s = k = 0 gives 255 - 0 = 255. s = 65535 with k = 0 gives 255 - 65535 x 255
                    // / 65535 = 0.
                    rgb[i] = Clamp8(255 - (((s + k - s * k / 65535) & 0xFFFF) * 255) / 65535);
                } else {
                    // The mask keeps the low 16 bits of a negative result. s = k = 0 gives -1,
                    // stored as 65535; s = 65535 with k = 0 gives -65536, stored as 0.
                    rgb[i] = (s * k / 65535 - s - k - 1) & 0xFFFF;
                }
            }
            const int64_t first = Bgr ? rgb[2] : rgb[0];
            const int64_t third = Bgr ? rgb[0] : rgb[2];
            const std::array<int64_t, 3> ordered{first, rgb[1], third};
            for (size_t i = 0; i < 3; ++i) {
                if constexpr (kTarget == 1) {
                    out[i] = static_cast<uint8_t>(ordered[i]);
                } else {
                    Store16(out + 2 * i, static_cast<uint16_t>(ordered[i]));
                }
            }
            in.Next();
        });
    });
}

// 16-bit L*a*b* samples are first scaled to 8 bits; the conversion itself is 8-bit.
template <bool Bgr>
void TColorManager::RowLab(TSampleSources source, uint8_t* target, uint32_t count, uint8_t mask) {
    const TSampleScaler scaler{nullptr, (m_sourceOptions & coBigEndian16) != 0};
    const bool lightness255 = (m_sourceOptions & coLabLightness255) != 0;
    const bool biased = (m_sourceOptions & coLabChromaBiased) != 0;
    const bool targetAlpha = (m_targetOptions & coAlphaPresent) != 0;
    ByWidths(m_sourceBits, m_targetBits, [&](auto sb, auto tb) {
        constexpr int kSource = decltype(sb)::value;
        constexpr int kTarget = decltype(tb)::value;
        TSourceCursor in(source, kSource, 3, source.size() > 1);
        const size_t step = (targetAlpha ? 4 : 3) * size_t{kTarget};
        ForSelected(target, count, mask, step, [&](uint8_t* out) {
            const uint8_t l8 = Sample8<kSource>(scaler, in.Channel(0));
            const uint8_t a8 = Sample8<kSource>(scaler, in.Channel(1));
            const uint8_t b8 = Sample8<kSource>(scaler, in.Channel(2));
            // With coLabLightness255, L runs 0..255 and is scaled to 0..100; otherwise the byte is
            // taken as it is.
            const long double l = lightness255 ? l8 / 2.55L : static_cast<long double>(l8);
            // Biased chroma centres on 128; otherwise a and b are read as signed bytes, so 200
            // means -56.
            const long double a = biased ? a8 - 128.0L : static_cast<int8_t>(a8);
            const long double b = biased ? b8 - 128.0L : static_cast<int8_t>(b8);
            long double x;
            long double y;
            long double z;
            // Dark values use a linear form, and brighter ones use cubes built on f = (L + 16) /
            // 116. For example, L = 100 with a = b = 0 gives f = 1 and x = y = z = 1.
            if (l < 7.9996L) {
                y = l / 903.3L;
                x = y + a / 3893.5L;
                z = y - b / 1557.4L;
            } else {
                const long double f = (l + 16) / 116;
                x = std::pow(f + a / 500, 3.0L);
                y = f * f * f;
                z = std::pow(f - b / 200, 3.0L);
            }
            // Each result is scaled by 255, rounded and clamped. In the example above, blue is
            // 1.000, green 1.000 and red 0.999, so the results are 255, 255 and lrint(254.745) =
            // 255.
            auto channel = [](long double v) { return Clamp8(std::lrint(v * 255)); };
            const uint8_t blue = channel(0.099L * x - 0.198L * y + 1.099L * z);
            const uint8_t green = channel(-0.952L * x + 1.893L * y + 0.059L * z);
            const uint8_t red = channel(2.998L * x - 1.458L * y - 0.541L * z);
            PutRGB8<Bgr, kTarget>(out, red, green, blue);
            in.Next();
        });
    });
}

template <bool Bgr>
void TColorManager::RowYCC(TSampleSources source, uint8_t* target, uint32_t count, uint8_t mask) {
    const TSampleScaler scaler{nullptr, (m_sourceOptions & coBigEndian16) != 0};
    const bool targetAlpha = (m_targetOptions & coAlphaPresent) != 0;
    ByWidths(m_sourceBits, m_targetBits, [&](auto sb, auto tb) {
        constexpr int kSource = decltype(sb)::value;
        constexpr int kTarget = decltype(tb)::value;
        TSourceCursor in(source, kSource, 3, source.size() > 1);
        const size_t step = (targetAlpha ? 4 : 3) * size_t{kTarget};
        ForSelected(target, count, mask, step, [&](uint8_t* out) {
            // Only 16-bit to 16-bit stays wide; every other width pair is reduced to 8 bits and
            // uses the lookup tables.
            if constexpr (kSource == 2 && kTarget == 2) {
                // Wide samples keep full precision and are not clamped.
                const long double y = scaler.Copy16(Load16(in.Channel(0)));
                const long double c1 = scaler.Copy16(Load16(in.Channel(1))) - 40092.0L;
                const long double c2 = scaler.Copy16(Load16(in.Channel(2))) - 35209.0L;
                const auto blue = static_cast<uint16_t>(std::llrint(1.3584L * y + 2.2179L * c1));
                const auto green = static_cast<uint16_t>(
                    std::llrint(1.3584L * y - 0.9271435L * c2 - 0.4302726L * c1));
                const auto red = static_cast<uint16_t>(std::llrint(1.3584L * y + 1.8215L * c2));
                Store16(out, Bgr ? blue : red);
                Store16(out + 2, green);
                Store16(out + 4, Bgr ? red : blue);
            } else {
                const int y = Sample8<kSource>(scaler, in.Channel(0));
                const auto cb = static_cast<size_t>(Sample8<kSource>(scaler, in.Channel(1)));
                const auto cr = static_cast<size_t>(Sample8<kSource>(scaler, in.Channel(2)));
                // The 8-bit chroma samples index the manager's tables. Each entry is added to y,
                // and the sum is clamped to 0..255.
                const uint8_t blue = Clamp8(y + m_blueFromCb[cb]);
                const uint8_t green = Clamp8(y + m_greenFromCb[cb] + m_greenFromCr[cr]);
                const uint8_t red = Clamp8(y + m_redFromCr[cr]);
                PutRGB8<Bgr, kTarget>(out, red, green, blue);
            }
            in.Next();
        });
    });
}

// These member templates are defined only in this file, so both variants of each are instantiated
// here for callers elsewhere.
template void TColorManager::RowRGB<false>(TSampleSources, uint8_t*, uint32_t, uint8_t);
template void TColorManager::RowRGB<true>(TSampleSources, uint8_t*, uint32_t, uint8_t);
template void TColorManager::RowCMYK<false>(TSampleSources, uint8_t*, uint32_t, uint8_t);
template void TColorManager::RowCMYK<true>(TSampleSources, uint8_t*, uint32_t, uint8_t);
template void TColorManager::RowLab<false>(TSampleSources, uint8_t*, uint32_t, uint8_t);
template void TColorManager::RowLab<true>(TSampleSources, uint8_t*, uint32_t, uint8_t);
template void TColorManager::RowYCC<false>(TSampleSources, uint8_t*, uint32_t, uint8_t);
template void TColorManager::RowYCC<true>(TSampleSources, uint8_t*, uint32_t, uint8_t);

}  // namespace pogoda
