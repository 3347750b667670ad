#pragma once

// The PNG reader's image data: the IDAT chunks inflated and handed out a filtered row at a
// time. Not part of the module's interface.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "graphics/lz77_decoder.h"
#include "graphics/png_chunks.h"

namespace pogoda {

// Rows are inflated ahead, many at a time, yet come out as inflating each row on its own
// would give them (see TakeRow). Where that cannot be told ahead, the caller decodes the
// data again row by row from where it started.
class TPNGImageData {
public:
    explicit TPNGImageData(TPNGChunkReader& chunks) : m_chunks(chunks) {}

    void StartInflate();
    void EndInflate();
    // Sizes the ahead buffer for dataBytes of inflated image data.
    void ReserveAhead(uint64_t dataBytes);
    // Fills target with the next count bytes of inflated data; false when the data ends
    // first. Raises EInvalidGraphic for damaged data.
    bool TakeRow(uint8_t* target, uint32_t count);
    // The next count bytes in the ahead data, where it holds them and more: taking them then
    // changes nothing of what TakeRow would do. nullptr otherwise. Inflates ahead where the
    // next TakeRow would. The bytes may be changed in place, and stay there after DropRow
    // passes over them until the next row is taken: the ahead data then still holds more, so
    // neither BufferedRow nor TakeRow inflates over them.
    uint8_t* BufferedRow(uint32_t count);
    void DropRow(uint32_t count) { m_aheadBegin += count; }
    // Set when TakeRow returned false because of what inflating ahead met: then a row-by-row
    // read would have stopped elsewhere.
    bool AheadFailed() const { return m_aheadFailed; }
    // Starts again at the image data's first chunk, reading row by row from now on.
    void RestartRowByRow(const TPNGChunkReader::TMark& start);

private:
    bool InflateAhead(uint32_t rowLength);
    bool InflateRow(uint8_t* target, uint32_t count);

    TPNGChunkReader& m_chunks;
    std::unique_ptr<TLZ77Decoder> m_decoder;
    const uint8_t* m_source = nullptr;
    uint32_t m_inputLeft = 0;
    std::unique_ptr<uint8_t[]> m_ahead;
    size_t m_aheadCapacity = 0;
    size_t m_aheadBegin = 0;
    size_t m_aheadEnd = 0;
    bool m_rowByRow = false;  // set for a second pass over damaged data
    bool m_aheadFailed = false;
};

}  // namespace pogoda
