#pragma once

// A memory stream with a ceiling: what a peer sends into it cannot make it hold more than
// Limit bytes. A write past the ceiling raises EStreamLimitExceeded and stores nothing of
// that write; a size asked beyond it (a counted read sizing its target up front) stops at it.

#include <cstdint>

#include "core/exceptions.h"
#include "core/streams.h"

namespace pogoda {

POGODA_EXCEPTION(EStreamLimitExceeded, EStreamError);

class TBoundedMemoryStream : public TStream {
    POGODA_CLASS_NAME(TBoundedMemoryStream)
public:
    explicit TBoundedMemoryStream(int64_t limit) : m_limit(limit) {}

    int64_t Read(void* buffer, int64_t count) override { return m_memory.Read(buffer, count); }
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        return m_memory.Seek(offset, origin);
    }
    int64_t Size() override { return m_memory.Size(); }
    void SetSize(int64_t size) override;

    int64_t Limit() const { return m_limit; }
    TMemoryStream& Memory() { return m_memory; }

private:
    int64_t m_limit;
    TMemoryStream m_memory;
};

}  // namespace pogoda
