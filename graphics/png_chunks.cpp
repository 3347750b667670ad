#include "graphics/png_chunks.h"

#include <cstring>

#include "core/checked_size.h"
#include "core/text.h"
#include "graphics/byte_order.h"
#include "graphics/checksums.h"

namespace pogoda {

namespace {

[[noreturn]] void FailRead() { throw EReadError(messages::kReadError); }

constexpr uint32_t kMaxChunkLength = 0x7FFFFFFF;
// What is read after a chunk's data before the data is used: its CRC and the next header.
constexpr size_t kChunkTrailer = 4 + 8;

}  // namespace

void Fail(TPNGFailure failure) {
    static constexpr const char* kMessages[] = {
        "Cannot load image. Invalid or unexpected %s image format.",
        "Cannot load image. %s not supported for %s files.",
        "Cannot load image. CRC error found in %s file.",
        "Cannot load image. Palette in %s file is invalid.",
        "Invalid color format in %s file.",
        "Cannot load image. Compression error found in %s file.",
        "Cannot load image. Extra compressed data found in %s file.",
        "Cannot load PNG image. Unexpected but critical chunk detected.",
    };
    const char* message = kMessages[static_cast<int>(failure)];
    switch (failure) {
        case TPNGFailure::CompressionNotSupported:
            throw EInvalidGraphic(Format(message, "The compression scheme is", "PNG"));
        case TPNGFailure::CriticalChunk:
            throw EInvalidGraphic(message);
        default:
            throw EInvalidGraphic(Format(message, "PNG"));
    }
}

// A length above 2^31-1, or one that runs past the end of the stream, fails here, before
// any buffer is sized from it.
void TPNGChunkReader::ReadChunkHeader() {
    uint8_t header[8];
    m_stream.ReadBuffer(header, sizeof header);
    m_chunkLength = BigEndian32(header);
    std::memcpy(m_chunkType.data(), header + 4, 4);
    const uint64_t chunkEnd = CheckedAdd(uint64_t{m_chunkLength}, 4);
    const int64_t remaining = m_stream.Size() - m_stream.Position();
    if (m_chunkLength > kMaxChunkLength || remaining < 0 ||
        chunkEnd > static_cast<uint64_t>(remaining)) {
        FailRead();
    }
    m_crc = UpdateCrc32(0, m_chunkType.data(), 4);
}

const std::vector<uint8_t>& TPNGChunkReader::ReadChunkData() {
    m_raw.resize(CheckedNarrow<size_t>(m_chunkLength));
    m_stream.ReadBuffer(m_raw.data(), m_chunkLength);
    CheckCrc(m_raw.data());
    return m_raw;
}

// Image data is used where the read-ahead block holds it, without a copy.
const uint8_t* TPNGChunkReader::ReadImageChunk() {
    const uint8_t* data = m_stream.View(CheckedNarrow<size_t>(m_chunkLength), kChunkTrailer, m_raw);
    CheckCrc(data);
    return data;
}

// Reads the stored CRC that follows the chunk's data and compares.
void TPNGChunkReader::CheckCrc(const uint8_t* data) {
    uint8_t stored[4];
    m_stream.ReadBuffer(stored, sizeof stored);
    m_crc = UpdateCrc32(m_crc, data, m_chunkLength);
    if (m_crc != BigEndian32(stored)) {
        Fail(TPNGFailure::CrcError);
    }
}

void TPNGChunkReader::ReturnTo(const TMark& mark) {
    m_stream.SetPosition(mark.Position);
    m_chunkLength = mark.Length;
    m_chunkType = mark.Type;
    m_crc = mark.Crc;
}

}  // namespace pogoda
