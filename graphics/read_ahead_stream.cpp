#include "graphics/read_ahead_stream.h"

#include <algorithm>
#include <cstring>

#include "core/exceptions.h"

namespace pogoda {

// A small file gets a block of its own size, so it is read with one call.
TReadAheadStream::TReadAheadStream(TStream& source)
    : m_source(source), m_size(source.Size()), m_position(source.Position()),
      m_sourcePosition(m_position),
      m_capacity(static_cast<size_t>(std::clamp<int64_t>(m_size - m_position, 1, kBlockBytes))),
      m_block(new uint8_t[m_capacity]) {}

TReadAheadStream::~TReadAheadStream() {
    try {
        MoveSource(m_position);
    } catch (...) {
        // Seeking a stream does not fail; nothing may escape a destructor.
    }
}

bool TReadAheadStream::Holds(int64_t position, int64_t count) const {
    return position >= m_blockStart &&
           position + count <= m_blockStart + static_cast<int64_t>(m_blockLength);
}

void TReadAheadStream::MoveSource(int64_t position) {
    if (m_sourcePosition != position) {
        m_sourcePosition = m_source.Seek(position, soBeginning);
    }
}

// What the block holds past the position is kept, moved to its start, and the source read on
// from the block's end: a piece that straddles the end (a chunk viewed whole) costs a move of
// its first part, not a seek back and a second read of it.
void TReadAheadStream::Fill() {
    size_t kept = 0;
    if (Holds(m_position, 1)) {
        const auto offset = static_cast<size_t>(m_position - m_blockStart);
        kept = m_blockLength - offset;
        std::memmove(m_block.get(), m_block.get() + offset, kept);
    }
    MoveSource(m_position + static_cast<int64_t>(kept));
    const int64_t n =
        m_source.Read(m_block.get() + kept, static_cast<int64_t>(m_capacity - kept));
    const size_t added = n > 0 ? static_cast<size_t>(n) : 0;
    m_blockStart = m_position;
    m_blockLength = kept + added;
    m_sourcePosition += static_cast<int64_t>(added);
}

int64_t TReadAheadStream::Read(void* buffer, int64_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count && m_position >= 0 && m_position < m_size) {
        if (!Holds(m_position, 1)) {
            if (count - done >= static_cast<int64_t>(m_capacity)) {
                // Large pieces go straight to the caller.
                MoveSource(m_position);
                const int64_t n = m_source.Read(out + done, count - done);
                if (n > 0) {
                    m_sourcePosition += n;
                    m_position += n;
                    done += n;
                }
                break;
            }
            Fill();
            if (m_blockLength == 0) {
                break;
            }
        }
        const auto offset = static_cast<size_t>(m_position - m_blockStart);
        const size_t n = std::min(static_cast<size_t>(count - done), m_blockLength - offset);
        std::memcpy(out + done, m_block.get() + offset, n);
        done += static_cast<int64_t>(n);
        m_position += static_cast<int64_t>(n);
    }
    return done;
}

int64_t TReadAheadStream::Write(const void*, int64_t) { return 0; }

int64_t TReadAheadStream::Seek(int64_t offset, TSeekOrigin origin) {
    m_position = SeekTarget(m_position, m_size, offset, origin);
    return m_position;
}

void TReadAheadStream::SetSize(int64_t) { throw EWriteError(messages::kWriteError); }

const uint8_t* TReadAheadStream::View(size_t count, size_t readAfter, std::vector<uint8_t>& spare) {
    const int64_t left = m_position >= 0 ? std::max<int64_t>(m_size - m_position, 0) : 0;
    // Everything the caller reads before it is done with the view must already be in the
    // block, or a refill would overwrite the view.
    const int64_t needed = std::min(static_cast<int64_t>(count + readAfter), left);
    if (static_cast<int64_t>(count) <= left && needed <= static_cast<int64_t>(m_capacity)) {
        if (!Holds(m_position, needed)) {
            Fill();
        }
        if (Holds(m_position, static_cast<int64_t>(count))) {
            const uint8_t* view = m_block.get() + (m_position - m_blockStart);
            m_position += static_cast<int64_t>(count);
            return view;
        }
    }
    spare.resize(count);
    ReadBuffer(spare.data(), static_cast<int64_t>(count));
    return spare.data();
}

}  // namespace pogoda
