#pragma once

// Reads another stream through one block of memory, so that a reader taking a file a few
// bytes at a time (chunk headers, checksums, seeks past chunks) costs a system call per
// block, not several per piece. The source's size is taken once: it must not change while it
// is read. When the reader goes away, the source is left where reading stopped.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/streams.h"

namespace pogoda {

class TReadAheadStream : public TStream {
    POGODA_CLASS_NAME(TReadAheadStream)
public:
    static constexpr int64_t kBlockBytes = 64 * 1024;

    explicit TReadAheadStream(TStream& source);
    ~TReadAheadStream() override;
    TReadAheadStream(const TReadAheadStream&) = delete;
    TReadAheadStream& operator=(const TReadAheadStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    // Read-only: writing moves nothing, resizing raises EWriteError.
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return m_size; }
    void SetSize(int64_t size) override;

    // Takes the next count bytes without copying them where the block can hold them: the
    // pointer stays valid while the caller reads at most readAfter more bytes (and seeks),
    // up to the next View. Larger pieces are read into spare. Raises EReadError when fewer
    // than count bytes are left.
    const uint8_t* View(size_t count, size_t readAfter, std::vector<uint8_t>& spare);

private:
    bool Holds(int64_t position, int64_t count) const;
    void Fill();
    void MoveSource(int64_t position);

    TStream& m_source;
    int64_t m_size;
    int64_t m_position;
    int64_t m_sourcePosition;
    size_t m_capacity;
    std::unique_ptr<uint8_t[]> m_block;
    int64_t m_blockStart = 0;
    size_t m_blockLength = 0;
};

}  // namespace pogoda
