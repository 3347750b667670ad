/*
 * Creates a hidden tool window of a class registered once per process, and forwards each of its
 * messages to the handler, or to DefWindowProcW while there is none.
 */
#include "win32/utility_window.h"

#include "core/exceptions.h"
#include "win32/window_procedure.h"

namespace pogoda {

TUtilityWindow::TUtilityWindow(THandler handler) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // The static initialiser runs on the first construction only; later windows reuse the class
    // atom.
    static const ATOM windowClass = [instance] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &ObjectWindowProcedure<TUtilityWindow, &TUtilityWindow::m_window,
                                                &TUtilityWindow::Dispatch>;
        wc.hInstance = instance;
        wc.lpszClassName = L"PogodaUtilityWindow";
        return RegisterClassExW(&wc);
    }();
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW,
                                  reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(windowClass)),
                                  L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, this);
    if (!ObjectWindowCreated(m_window, window)) throw EInvalidOperation("Error creating window");
    // Only now: the handler's owner is typically still being constructed while the window is.
    m_handler = std::move(handler);
}

TUtilityWindow::~TUtilityWindow() { DestroyObjectWindow(m_window); }

LRESULT TUtilityWindow::Default(UINT message, WPARAM wParam, LPARAM lParam) const {
    return DefWindowProcW(m_window.Get(), message, wParam, lParam);
}

LRESULT TUtilityWindow::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages sent during CreateWindowExW arrive here before m_handler is set, so they take the
    // default path.
    return m_handler ? m_handler(message, wParam, lParam) : Default(message, wParam, lParam);
}

}  // namespace pogoda
