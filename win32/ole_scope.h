#pragma once

// OLE (drag and drop, the OLE clipboard) for the calling thread, for the life of the object.

#include <ole2.h>

namespace pogoda {

class TOleScope {
public:
    TOleScope() : m_initialized(SUCCEEDED(OleInitialize(nullptr))) {}
    ~TOleScope() {
        if (m_initialized) OleUninitialize();
    }
    TOleScope(const TOleScope&) = delete;
    TOleScope& operator=(const TOleScope&) = delete;

    bool Initialized() const { return m_initialized; }

private:
    bool m_initialized;
};

}  // namespace pogoda
