#pragma once

// The one window procedure of the framework's own windows. The object handed to CreateWindowEx
// is stored at WM_NCCREATE, where it also adopts the window, and is found again through the
// window's user data; a handler's exception goes to HandleWindowException instead of unwinding
// through Windows. Whoever destroys such a window unhooks its object first
// (DestroyObjectWindow), so the messages of the destruction never reach an object that is
// going away.

#include <windows.h>

#include <exception>

#include "win32/handles.h"
#include "win32/window_errors.h"

namespace pogoda {

template <class T, TWindowHandle T::*Window, LRESULT (T::*Handler)(UINT, WPARAM, LPARAM)>
LRESULT CALLBACK ObjectWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* object = static_cast<T*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
        if (object != nullptr) (object->*Window).Reset(window);
    }
    auto* object = reinterpret_cast<T*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (object == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    try {
        return (object->*Handler)(message, wParam, lParam);
    } catch (const std::exception& error) {
        HandleWindowException(error);
        return 0;
    }
}

// Checks what CreateWindowEx returned for a window that its object adopted at WM_NCCREATE: on
// failure Windows has already destroyed it, so the object lets go of the handle unreleased.
inline bool ObjectWindowCreated(TWindowHandle& adopted, HWND created) {
    if (created == nullptr) adopted.Detach();
    return created != nullptr;
}

inline void DestroyObjectWindow(TWindowHandle& window) {
    if (!window) return;
    SetWindowLongPtrW(window.Get(), GWLP_USERDATA, 0);
    window.Reset();
}

}  // namespace pogoda
