/*
 * Two memory-stream buffers that consume bytes from the front. The simple buffer moves the rest
 * down on every removal. The managed buffer advances a read offset instead, hides the consumed
 * prefix from Size, Seek, Read and Write, and compacts once the offset reaches PackThreshold. Both
 * raise ENetNotEnoughDataInBuffer for a negative or oversized count and report each removal
 * through RemovedNotify.
 */
#include "http/buffers.h"

#include <cstring>

#include "http/tcp_connection_exceptions.h"

namespace pogoda {
namespace {

[[noreturn]] void NotEnoughData() { throw ENetNotEnoughDataInBuffer(messages::kNotEnoughData); }

}  // namespace

std::string TNetSimpleBuffer::ExtractText(int32_t n) {
    if (n < 0 || n > Size()) NotEnoughData();
    std::string text(reinterpret_cast<const char*>(Memory()), static_cast<size_t>(n));
    RemoveFront(n);
    return text;
}

void TNetSimpleBuffer::RemoveFront(int32_t n) {
    const int64_t size = Size();
    if (n < 0 || n > size) NotEnoughData();
    if (n == size) {
        TMemoryStream::Clear();
    } else {
        // Removing 3 of 10 bytes moves bytes 3 to 9 to the start and shrinks the stream to 7.
        std::memmove(Memory(), Memory() + n, static_cast<size_t>(size - n));
        TMemoryStream::SetSize(size - n);
        TMemoryStream::Seek(0, soBeginning);
    }
    RemovedNotify(this, n);
}

int32_t TNetManagedBuffer::UnreadSize() {
    return static_cast<int32_t>(TMemoryStream::Size() - m_readOffset);
}

int64_t TNetManagedBuffer::Size() { return UnreadSize(); }

int64_t TNetManagedBuffer::Seek(int64_t offset, TSeekOrigin origin) {
    // soBeginning offsets count from the first unread byte; other origins pass the offset through
    // unchanged, and every result is returned relative to the read offset.
    const int64_t target = origin == soBeginning ? m_readOffset + offset : offset;
    return TMemoryStream::Seek(target, origin) - m_readOffset;
}

int64_t TNetManagedBuffer::Read(void* buffer, int64_t count) {
    // A position left inside the consumed prefix is moved up to the read offset, so consumed bytes
    // are never read again.
    if (TMemoryStream::Seek(0, soCurrent) < m_readOffset) {
        TMemoryStream::Seek(m_readOffset, soBeginning);
    }
    return TMemoryStream::Read(buffer, count);
}

int64_t TNetManagedBuffer::Write(const void* buffer, int64_t count) {
    if (TMemoryStream::Seek(0, soCurrent) < m_readOffset) {
        TMemoryStream::Seek(m_readOffset, soBeginning);
    }
    return TMemoryStream::Write(buffer, count);
}

// Sizes count unread bytes only: SetSize(5) with a read offset of 8 makes the underlying stream 13
// bytes.
void TNetManagedBuffer::SetSize(int64_t size) { TMemoryStream::SetSize(m_readOffset + size); }

void TNetManagedBuffer::Append(const void* data, int64_t count) {
    TMemoryStream::Seek(0, soEnd);
    TMemoryStream::WriteBuffer(data, count);
}

uint8_t* TNetManagedBuffer::AppendRoom(int32_t count) {
    TMemoryStream::Seek(0, soEnd);
    return WriteRoom(count);
}

std::string TNetManagedBuffer::ExtractText(int32_t n) {
    if (n < 0 || n > UnreadSize()) NotEnoughData();
    std::string text(reinterpret_cast<const char*>(UnreadData()), static_cast<size_t>(n));
    RemoveFront(n);
    return text;
}

void TNetManagedBuffer::RemoveFront(int32_t n) {
    if (n < 0 || n > UnreadSize()) NotEnoughData();
    if (n == UnreadSize()) {
        Clear();
    } else {
        m_readOffset += n;
        // Compaction waits until the offset reaches PackThreshold, so many small removals cost a
        // single move.
        if (m_readOffset >= PackThreshold) Compact();
    }
    RemovedNotify(this, n);
}

void TNetManagedBuffer::Compact() {
    const int32_t unread = UnreadSize();
    if (m_readOffset == 0) return;
    std::memmove(Memory(), Memory() + m_readOffset, static_cast<size_t>(unread));
    m_readOffset = 0;
    TMemoryStream::SetSize(unread);
    TMemoryStream::Seek(0, soEnd);
}

void TNetManagedBuffer::Clear() {
    TMemoryStream::SetSize(0);
    TMemoryStream::Seek(0, soBeginning);
    m_readOffset = 0;
}

}  // namespace pogoda
