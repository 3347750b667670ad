#pragma once

// The PNG reader's chunk reader and its one failure funnel, shared by the reader's files
// (the chunk loop, the image data's rows). Not part of the module's interface.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/read_ahead_stream.h"

namespace pogoda {

enum class TPNGFailure {
    InvalidFormat,
    CompressionNotSupported,
    CrcError,
    InvalidPalette,
    InvalidColorFormat,
    CompressionError,
    ExtraData,
    CriticalChunk,
};

// Raises EInvalidGraphic with the failure's message.
[[noreturn]] void Fail(TPNGFailure failure);

// Reads a chunk at a time: the header (length and type), then its data or a skip past it.
// Every chunk's data is checked against its CRC before it is used.
class TPNGChunkReader {
public:
    explicit TPNGChunkReader(TReadAheadStream& stream) : m_stream(stream) {}

    void ReadChunkHeader();
    // The chunk's data, read and checked.
    const std::vector<uint8_t>& ReadChunkData();
    const uint8_t* ReadImageChunk();
    void SkipChunk() { m_stream.Seek(int64_t{m_chunkLength} + 4, soCurrent); }
    void FreeData() { std::vector<uint8_t>().swap(m_raw); }
    bool IsChunk(const char* type) const;
    bool IsCritical() const { return (m_chunkType[0] & 0x20) == 0; }
    uint32_t ChunkLength() const { return m_chunkLength; }

    // Where a chunk's data starts, for a second pass over it.
    struct TMark {
        int64_t Position;
        uint32_t Length;
        std::array<uint8_t, 4> Type;
        uint32_t Crc;
    };
    TMark Mark() { return {m_stream.Position(), m_chunkLength, m_chunkType, m_crc}; }
    void ReturnTo(const TMark& mark);

private:
    void CheckCrc(const uint8_t* data);

    TReadAheadStream& m_stream;
    std::vector<uint8_t> m_raw;
    uint32_t m_chunkLength = 0;
    std::array<uint8_t, 4> m_chunkType{};
    uint32_t m_crc = 0;
};

// Compares ignoring the case bit of all four letters. Inline: the chunk loop and the image
// data ask it for every chunk.
inline bool TPNGChunkReader::IsChunk(const char* type) const {
    for (size_t i = 0; i < 4; ++i) {
        if ((m_chunkType[i] ^ static_cast<uint8_t>(type[i])) & ~0x20) {
            return false;
        }
    }
    return true;
}

}  // namespace pogoda
