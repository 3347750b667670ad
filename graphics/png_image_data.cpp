#include "graphics/png_image_data.h"

#include <algorithm>
#include <cstring>

namespace pogoda {

namespace {

constexpr int kPartialFlush = 1;  // zlib's Z_PARTIAL_FLUSH
// Image data is inflated this much at a time, rows taken from it; one inflate call per row
// cost more than the rest of decoding a row of a photo, and every call copies up to 32 KiB of
// its output into zlib's window, so large pieces are cheaper. A picture whose data fits
// kSmallImageData is inflated kSmallPieceBytes at a time: what a load allocates and frees then
// stays small enough that loading many such pictures does not make the heap shrink and grow
// again each time.
constexpr uint32_t kAheadBytes = 256 * 1024;
constexpr uint64_t kSmallImageData = 64 * 1024;
constexpr uint32_t kSmallPieceBytes = 16 * 1024;
// Inflating ahead leaves the last bytes of each chunk to the row-by-row reads, which alone
// decide where the data ends and which rows a damaged file shows (see TakeRow).
constexpr uint32_t kInputReserve = 1;

}  // namespace

void TPNGImageData::StartInflate() {
    m_decoder = std::make_unique<TLZ77Decoder>(kPartialFlush, false);
    m_decoder->StartInflate();
}

void TPNGImageData::EndInflate() {
    if (m_decoder) {
        std::unique_ptr<TLZ77Decoder> decoder = std::move(m_decoder);
        decoder->EndInflate();
    }
}

// Never filled beyond what inflate writes, so it needs no zeroing; an image smaller than
// kAheadBytes gets a buffer of its own size (the interlaced passes' extra filter bytes
// are not counted: they only make the last piece come from a row-by-row read).
void TPNGImageData::ReserveAhead(uint64_t dataBytes) {
    m_aheadCapacity = static_cast<size_t>(std::min<uint64_t>(
        dataBytes <= kSmallImageData ? kSmallPieceBytes : kAheadBytes, dataBytes));
    m_ahead.reset(new uint8_t[m_aheadCapacity]);
}

void TPNGImageData::RestartRowByRow(const TPNGChunkReader::TMark& start) {
    m_chunks.ReturnTo(start);
    m_inputLeft = 0;
    m_aheadBegin = m_aheadEnd = 0;
    m_decoder = std::make_unique<TLZ77Decoder>(kPartialFlush, false);
    m_decoder->StartInflate();
    m_rowByRow = true;
    m_aheadFailed = false;
}

// Rows come from data inflated ahead, but the outcome must be that of inflating each row
// on its own: those calls stop at the row's end after decoding up to the next output byte,
// and a chunk's last byte, an error or the end of the stream met there decides whether the
// row shows. So the ahead data stops short of each chunk's end (kInputReserve); a row that
// ends before the ahead data does is one those calls would have shown the same way. The row
// in which the ahead data ends is finished by InflateRow from the same inflate state, which
// is where a row-by-row read would be. An error or the end of the stream met ahead makes the
// caller decode the data again row by row.
bool TPNGImageData::TakeRow(uint8_t* target, uint32_t count) {
    if (m_aheadFailed) {
        return false;
    }
    if (m_aheadBegin == m_aheadEnd) {
        if (m_rowByRow || m_inputLeft <= kInputReserve) {
            return InflateRow(target, count);
        }
        if (!InflateAhead(count)) {
            m_aheadFailed = true;
            return false;
        }
    }
    const size_t buffered = m_aheadEnd - m_aheadBegin;
    const size_t taken = std::min<size_t>(buffered, count);
    std::memcpy(target, m_ahead.get() + m_aheadBegin, taken);
    m_aheadBegin += taken;
    if (buffered > count) {
        return true;
    }
    m_aheadBegin = m_aheadEnd = 0;
    return InflateRow(target + taken, count - static_cast<uint32_t>(taken));
}

// Inflates ahead where the next TakeRow would; a failure there is kept for that TakeRow.
uint8_t* TPNGImageData::BufferedRow(uint32_t count) {
    if (m_aheadBegin == m_aheadEnd && !m_aheadFailed && !m_rowByRow &&
        m_inputLeft > kInputReserve && !InflateAhead(count)) {
        m_aheadFailed = true;
    }
    return !m_aheadFailed && m_aheadEnd - m_aheadBegin > count ? m_ahead.get() + m_aheadBegin
                                                               : nullptr;
}

// Whole rows where the buffer holds one: a row split at the end of the buffer costs an inflate
// call of its own.
bool TPNGImageData::InflateAhead(uint32_t rowLength) {
    const size_t wanted =
        rowLength <= m_aheadCapacity ? m_aheadCapacity / rowLength * rowLength : m_aheadCapacity;
    const uint8_t* source = m_source;
    uint8_t* produced = m_ahead.get();
    m_decoder->InflateSome(source, produced, static_cast<uint32_t>(wanted),
                           m_inputLeft - kInputReserve);
    m_inputLeft -= static_cast<uint32_t>(source - m_source);
    m_source = source;
    m_aheadBegin = 0;
    m_aheadEnd = static_cast<size_t>(produced - m_ahead.get());
    return m_decoder->ZLibResult() == 0;
}

// With count 0 (a row the ahead data ended exactly with) it still makes the one call that
// decodes up to the next output byte; the input left is never 0 then.
bool TPNGImageData::InflateRow(uint8_t* target, uint32_t count) {
    uint8_t* out = target;
    uint32_t wanted = count;
    do {
        while (m_inputLeft == 0) {
            if (!m_chunks.IsChunk("IDAT")) {
                return false;
            }
            m_source = m_chunks.ReadImageChunk();
            m_inputLeft = m_chunks.ChunkLength();
            m_chunks.ReadChunkHeader();
        }
        const uint8_t* source = m_source;
        uint8_t* produced = out;
        m_decoder->InflateSome(source, produced, wanted, m_inputLeft);
        m_inputLeft -= static_cast<uint32_t>(source - m_source);
        m_source = source;
        wanted -= static_cast<uint32_t>(produced - out);
        out = produced;
        const int result = m_decoder->ZLibResult();
        if (result == 1) {
            if (wanted > 0 || m_inputLeft > 0) {
                Fail(TPNGFailure::ExtraData);
            }
            return true;
        }
        if (result != 0) {
            Fail(TPNGFailure::CompressionError);
        }
    } while (wanted > 0);
    return true;
}

}  // namespace pogoda
