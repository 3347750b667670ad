/*
 * Implements the generic stream helpers on top of the virtual Read, Write and Seek, plus a memory
 * stream backed by one realloc-grown block. The block is tracked by capacity, size and position.
 * The position may move past the size: the gap is zero-filled when data is later taken in there.
 * WriteRoom and Wrote split a write into reserving room and committing it, and Write is built from
 * these two calls.
 */
#include "core/streams.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/exceptions.h"

namespace pogoda {

int64_t TStream::Size() {
    // The size is found by seeking to the end, then the original position is restored.
    const int64_t position = Seek(0, soCurrent);
    const int64_t size = Seek(0, soEnd);
    Seek(position, soBeginning);
    return size;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
    if (count != 0 && Read(buffer, count) != count) throw EReadError(messages::kReadError);
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    if (count != 0 && Write(buffer, count) != count) throw EWriteError(messages::kWriteError);
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    // A count of 0 rewinds the source and copies all of it.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    constexpr int64_t kChunk = 64 * 1024;
    // The buffer is only as large as one chunk or the whole count. For example, 100000 bytes are
    // copied as 65536 and then 34464.
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[static_cast<size_t>(std::min(count, kChunk))]);
    int64_t left = count;
    while (left > 0) {
        const int64_t n = std::min(left, kChunk);
        source.ReadBuffer(buffer.get(), n);
        WriteBuffer(buffer.get(), n);
        left -= n;
    }
    return count;
}

void TMemoryStream::FreeDeleter::operator()(uint8_t* p) const { std::free(p); }

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
    // Reading at or beyond the end, or asking for no bytes, moves nothing and returns 0.
    if (count <= 0 || m_position >= m_size) return 0;
    const int64_t n = std::min(count, m_size - m_position);
    std::memcpy(buffer, m_data.get() + m_position, static_cast<size_t>(n));
    m_position += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0 || m_position < 0) return 0;
    std::memcpy(WriteRoom(count), buffer, static_cast<size_t>(count));
    Wrote(count);
    return count;
}

uint8_t* TMemoryStream::WriteRoom(int64_t count) {
    if (m_position < 0) throw EWriteError(messages::kWriteError);
    const int64_t end = m_position + std::max<int64_t>(count, 0);
    // For example, a capacity of 1000 that needs 1010 grows to 1500. From an empty block it grows
    // to exactly the end asked.
    if (end > m_capacity) {
        // Grow by half again at least, so that many small writes stay linear.
        SetCapacity(std::max(end, m_capacity + m_capacity / 2));
    }
    return m_data.get() + m_position;
}

void TMemoryStream::Wrote(int64_t count) {
    // After a seek past the end, the bytes between the old size and the position are zeroed. For
    // example, with size 10, position 15 and Wrote(5), bytes 10 to 14 become 0 and the size
    // becomes 20.
    if (m_position > m_size) {
        std::memset(m_data.get() + m_size, 0, static_cast<size_t>(m_position - m_size));
    }
    m_position += count;
    if (m_position > m_size) m_size = m_position;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    m_position = SeekTarget(m_position, m_size, offset, origin);
    return m_position;
}

void TMemoryStream::SetSize(int64_t size) {
    if (size < 0) size = 0;
    if (size > m_capacity) SetCapacity(size);
    if (size > m_size) std::memset(m_data.get() + m_size, 0, static_cast<size_t>(size - m_size));
    m_size = size;
    if (m_position > size) m_position = size;
}

void TMemoryStream::SetCapacity(int64_t capacity) {
    // Capacity never shrinks. realloc keeps the existing bytes, and release stops the deleter from
    // freeing the block realloc already replaced.
    if (capacity <= m_capacity) return;
    if (static_cast<uint64_t>(capacity) > SIZE_MAX / 2) throw EOutOfMemory(messages::kOutOfMemory);
    void* grown = std::realloc(m_data.get(), static_cast<size_t>(capacity));
    if (grown == nullptr) throw EOutOfMemory(messages::kOutOfMemory);
    m_data.release();
    m_data.reset(static_cast<uint8_t*>(grown));
    m_capacity = capacity;
}

void TMemoryStream::Clear() {
    m_data.reset();
    m_capacity = m_size = m_position = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
    source.SetPosition(0);
    const int64_t size = source.Size();
    SetSize(size);
    // The whole source is read in from its start, and the position is set back to 0.
    if (size != 0) source.ReadBuffer(m_data.get(), size);
    m_position = 0;
}

void TMemoryStream::SaveToStream(TStream& dest) const {
    // The entire content is written, whatever the current position is.
    if (m_size != 0) dest.WriteBuffer(m_data.get(), m_size);
}

void TMemoryStream::LoadFromFile(const std::string& path) {
    TFileStream file(path, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file);
}

void TMemoryStream::SaveToFile(const std::string& path) const {
    TFileStream file(path, fmCreate);
    SaveToStream(file);
}

}  // namespace pogoda
