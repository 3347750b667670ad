/*
 * Enforces the ceiling on writes and resizes of the inner memory stream.
 */
#include "core/bounded_stream.h"

#include <algorithm>

#include "core/text.h"

namespace pogoda {

int64_t TBoundedMemoryStream::Write(const void* buffer, int64_t count) {
    // A write that ends exactly at the limit passes; a zero count skips the check.
    if (count > 0 && m_memory.Position() + count > m_limit) {
        throw EStreamLimitExceeded(Format("Stream larger than %d bytes.", m_limit));
    }
    return m_memory.Write(buffer, count);
}

void TBoundedMemoryStream::SetSize(int64_t size) { m_memory.SetSize(std::min(size, m_limit)); }

}  // namespace pogoda
