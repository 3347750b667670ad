#pragma once

// Owning wrappers for Win32 handles: each releases its handle exactly once, on every path.
// The window and GDI kinds keep a count of the handles they hold, so a test can see that
// what a press or a paint makes is also let go (Wine reports no per-process object counts).

#include <windows.h>

#include <atomic>
#include <utility>

namespace pogoda {

enum class THandleKind { Window, Menu, Icon, GdiObject, MemoryDc, WindowDc, Count };

// The handles of a kind that wrappers hold now, on every thread.
inline std::atomic<int> g_liveHandles[static_cast<int>(THandleKind::Count)];

inline int LiveHandles(THandleKind kind) { return g_liveHandles[static_cast<int>(kind)]; }

inline void CountLiveHandle(THandleKind kind, int change) {
    g_liveHandles[static_cast<int>(kind)].fetch_add(change, std::memory_order_relaxed);
}

// Release policies with a kKind are counted; kernel handles are not (the tests count the
// process's open descriptors instead).
template <class Release>
void CountLiveHandle(int change) {
    if constexpr (requires { Release::kKind; }) CountLiveHandle(Release::kKind, change);
}

template <class H, class Release>
class TUniqueHandle {
public:
    TUniqueHandle() = default;
    explicit TUniqueHandle(H handle) : m_handle(handle) {
        if (m_handle != H{}) CountLiveHandle<Release>(1);
    }
    TUniqueHandle(TUniqueHandle&& other) noexcept : TUniqueHandle(other.Detach()) {}
    TUniqueHandle& operator=(TUniqueHandle&& other) noexcept {
        if (this != &other) Reset(other.Detach());
        return *this;
    }
    TUniqueHandle(const TUniqueHandle&) = delete;
    TUniqueHandle& operator=(const TUniqueHandle&) = delete;
    ~TUniqueHandle() { Reset(); }

    H Get() const { return m_handle; }
    explicit operator bool() const { return m_handle != H{}; }
    H Detach() {
        if (m_handle != H{}) CountLiveHandle<Release>(-1);
        return std::exchange(m_handle, H{});
    }
    void Reset(H handle = H{}) {
        if (m_handle != H{}) {
            Release()(m_handle);
            CountLiveHandle<Release>(-1);
        }
        m_handle = handle;
        if (m_handle != H{}) CountLiveHandle<Release>(1);
    }

private:
    H m_handle{};
};

struct TWindowRelease {
    static constexpr THandleKind kKind = THandleKind::Window;
    void operator()(HWND h) const { DestroyWindow(h); }
};
struct TMenuRelease {
    static constexpr THandleKind kKind = THandleKind::Menu;
    void operator()(HMENU h) const { DestroyMenu(h); }
};
struct TIconRelease {
    static constexpr THandleKind kKind = THandleKind::Icon;
    void operator()(HICON h) const { DestroyIcon(h); }
};
struct TGdiRelease {
    static constexpr THandleKind kKind = THandleKind::GdiObject;
    void operator()(HGDIOBJ h) const { DeleteObject(h); }
};
struct TMemoryDcRelease {
    static constexpr THandleKind kKind = THandleKind::MemoryDc;
    void operator()(HDC h) const { DeleteDC(h); }
};
struct TKernelRelease {
    void operator()(HANDLE h) const { CloseHandle(h); }
};

using TWindowHandle = TUniqueHandle<HWND, TWindowRelease>;
using TMenuHandle = TUniqueHandle<HMENU, TMenuRelease>;
using TIconHandle = TUniqueHandle<HICON, TIconRelease>;
using TFontHandle = TUniqueHandle<HFONT, TGdiRelease>;
using TBrushHandle = TUniqueHandle<HBRUSH, TGdiRelease>;
using TKernelHandle = TUniqueHandle<HANDLE, TKernelRelease>;
// A device context made with CreateCompatibleDC.
using TMemoryDcHandle = TUniqueHandle<HDC, TMemoryDcRelease>;

// A device context of a window, released when the scope ends.
class TWindowDC {
public:
    explicit TWindowDC(HWND window) : m_window(window), m_dc(GetDC(window)) {
        if (m_dc != nullptr) CountLiveHandle(THandleKind::WindowDc, 1);
    }
    ~TWindowDC() {
        if (m_dc == nullptr) return;
        ReleaseDC(m_window, m_dc);
        CountLiveHandle(THandleKind::WindowDc, -1);
    }
    TWindowDC(const TWindowDC&) = delete;
    TWindowDC& operator=(const TWindowDC&) = delete;
    HDC Get() const { return m_dc; }

private:
    HWND m_window;
    HDC m_dc;
};

// BeginPaint/EndPaint as a scope.
class TPaintScope {
public:
    explicit TPaintScope(HWND window) : m_window(window) {
        m_dc = BeginPaint(window, &m_paint);
        CountLiveHandle(THandleKind::WindowDc, 1);
    }
    ~TPaintScope() {
        EndPaint(m_window, &m_paint);
        CountLiveHandle(THandleKind::WindowDc, -1);
    }
    TPaintScope(const TPaintScope&) = delete;
    TPaintScope& operator=(const TPaintScope&) = delete;
    HDC Get() const { return m_dc; }

private:
    HWND m_window;
    PAINTSTRUCT m_paint{};
    HDC m_dc;
};

// Restores the object that SelectObject replaced.
class TSelectScope {
public:
    TSelectScope(HDC dc, HGDIOBJ object) : m_dc(dc), m_old(SelectObject(dc, object)) {}
    ~TSelectScope() { SelectObject(m_dc, m_old); }
    TSelectScope(const TSelectScope&) = delete;
    TSelectScope& operator=(const TSelectScope&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_old;
};

}  // namespace pogoda
