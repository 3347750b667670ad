/*
 * Sets up the process's application object: COM and the common controls are initialised, and a
 * hidden, zero-sized popup window carries the taskbar button. The object installs itself as the
 * message pump, so blocking code drains the queue through ProcessMessage. Run loops HandleMessage
 * until removing WM_QUIT sets m_terminated; Terminate only posts that message. Forms report every
 * visibility change through FormVisibilityChanged. Exceptions from window procedures reach
 * HandleException through HandleWindowException.
 */
#include "win32/application.h"

#include <commctrl.h>

#include <objbase.h>

#include "core/definitions.h"
#include "core/exceptions.h"
#include "core/text.h"
#include "win32/form.h"
#include "win32/wide_text.h"
#include "win32/window_procedure.h"

namespace pogoda {

TApplication* Application = nullptr;

std::string ErrorBoxText(std::string_view message) {
    std::string text(message);
    // The last byte is compared as unsigned. A trailing letter, digit or UTF-8 byte gets a full
    // stop, while '.', '!', ',' or a space do not: "File missing" becomes "File missing." and
    // "Done!" stays as it is. An empty message stays empty.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    return text;
}

// Window procedures must not let a C++ exception unwind into the system, so this swallows anything
// that HandleException itself throws.
void HandleWindowException(const std::exception& error) noexcept {
    try {
        if (Application != nullptr) Application->HandleException(error);
    } catch (...) {
        // A failing error box has nowhere left to report to.
    }
}

TApplication::TApplication() : TComponent(nullptr) {
    // Only a successful CoInitialize is balanced by CoUninitialize in the destructor.
    m_comInitialized = SUCCEEDED(CoInitialize(nullptr));
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS |
                                                       ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);

    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // The procedure forwards messages to Dispatch of the object bound to m_window; this is handed
    // over as the creation parameter.
    wc.lpfnWndProc =
        &ObjectWindowProcedure<TApplication, &TApplication::m_window, &TApplication::Dispatch>;
    wc.hInstance = instance;
    // Forms without an icon of their own show this class icon.
    wc.hIcon = LoadIconW(instance, L"MAINICON");
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = L"PogodaApplication";
    RegisterClassExW(&wc);
    // There is no WS_VISIBLE here, so the window starts hidden until FormVisibilityChanged shows
    // it.
    HWND window =
        CreateWindowExW(0, wc.lpszClassName, L"",
                        WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                        GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0,
                        nullptr, nullptr, instance, this);
    // Application and the pump are set only after the window exists, so a failed construction
    // leaves both untouched.
    if (!ObjectWindowCreated(m_window, window)) throw EInvalidOperation("Error creating window");
    Application = this;
    m_previousPump = SetMessagePump(this);
}

TApplication::~TApplication() {
    // Forms go first, while Application still points here, so each TForm destructor can report its
    // visibility and its window is destroyed before the owner window.
    DestroyComponents();
    SetMessagePump(m_previousPump);
    DestroyObjectWindow(m_window);
    // The global is cleared only if no later application has replaced it.
    if (Application == this) Application = nullptr;
    if (m_comInitialized) CoUninitialize();
}

void TApplication::SetTitle(std::string value) {
    m_title = std::move(value);
    SetWindowTextW(m_window.Get(), Wide(m_title).c_str());
}

void TApplication::LoadForm(TForm& form, const wchar_t* resourceName) {
    HMODULE module = GetModuleHandleW(nullptr);
    // A missing resource, a failed load or a failed lock all end in EReadError.
    HRSRC resource = FindResourceW(module, resourceName, MAKEINTRESOURCEW(10));  // RT_RCDATA
    HGLOBAL data = resource != nullptr ? LoadResource(module, resource) : nullptr;
    const void* bytes = data != nullptr ? LockResource(data) : nullptr;
    if (bytes == nullptr) {
        throw EReadError(Format("Resource %s not found", Narrow(resourceName)));
    }
    // Only the first loaded form becomes the main form.
    if (m_mainForm == nullptr) m_mainForm = &form;
    ReadDefinition(form, std::string_view(static_cast<const char*>(bytes),
                                          SizeofResource(module, resource)));
}

void TApplication::Run() {
    if (m_mainForm != nullptr) m_mainForm->SetVisible(true);
    while (!m_terminated) HandleMessage();
}

void TApplication::Terminate() {
    PostQuitMessage(0);
}

bool TApplication::ProcessMessage() {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
    // WM_QUIT is consumed and never dispatched; ShowModal's loop sees Terminated() and ends as
    // well.
    if (msg.message == WM_QUIT) {
        m_terminated = true;
        return true;
    }
    HWND active = GetActiveWindow();
    // Tab, arrows and Enter move between the controls of the active form.
    if (active != nullptr && active != m_window.Get() &&
        TWinControl::FromHandle(active) != nullptr &&
        IsDialogMessageW(active, &msg)) {
        return true;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    return true;
}

void TApplication::ProcessMessages() {
    // The loop returns as soon as PeekMessageW finds the queue empty, without waiting.
    while (ProcessMessage()) {
    }
}

bool TApplication::MessageWaiting() {
    MSG msg;
    // PM_NOREMOVE leaves the message in the queue.
    return PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) != 0;
}

void TApplication::HandleMessage() {
    // It blocks only when nothing was handled, so an empty queue does not make the loop spin.
    if (!ProcessMessage()) WaitMessage();
}

void TApplication::HandleException(const std::exception& error) {
    // EAbort is dropped before OnException, so neither the handler nor the box sees it.
    if (dynamic_cast<const EAbort*>(&error) != nullptr) return;  // silent by design
    if (OnException) {
        OnException(this, error);
    } else {
        ShowException(error);
    }
}

void TApplication::ShowException(const std::exception& error) {
    // The package's own exceptions supply Message(); any other exception falls back to what().
    const auto* own = dynamic_cast<const Exception*>(&error);
    const std::string text = ErrorBoxText(own != nullptr ? own->Message() : error.what());
    MessageBoxW(GetActiveWindow(), Wide(text).c_str(), Wide(m_title).c_str(),
                MB_OK | MB_ICONERROR);
}

bool TApplication::AnyFormVisible() const {
    for (int i = 0; i < ComponentCount(); ++i) {
        if (auto* form = dynamic_cast<TForm*>(Components(i)); form != nullptr && form->Visible()) {
            return true;
        }
    }
    return false;
}

void TApplication::FormVisibilityChanged() {
    // There is nothing to show while no window exists.
    if (!m_window) return;
    // Someone else (the tray icon's ShowApp) changed the window: leave it to them.
    if ((IsWindowVisible(m_window.Get()) != FALSE) != m_taskbarShown) return;
    const bool show = AnyFormVisible();
    if (show == m_taskbarShown) return;
    ShowWindow(m_window.Get(), show ? SW_SHOWNOACTIVATE : SW_HIDE);
    m_taskbarShown = show;
}

LRESULT TApplication::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        // Returning 0 keeps DefWindowProc from destroying the application window; closing the main
        // form runs its close queries instead.
        if (m_mainForm != nullptr) m_mainForm->Close();
        return 0;
    case WM_ACTIVATE:
        // A click on the taskbar button activates this window; hand it to a visible form.
        if (LOWORD(wParam) != WA_INACTIVE) {
            // The scan runs from the last component, so the most recently created visible, enabled
            // form gets the activation.
            for (int i = ComponentCount() - 1; i >= 0; --i) {
                auto* form = dynamic_cast<TForm*>(Components(i));
                if (form != nullptr && form->Visible() && IsWindowEnabled(form->Handle())) {
                    SetActiveWindow(form->Handle());
                    return 0;
                }
            }
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(m_window.Get(), message, wParam, lParam);
}

}  // namespace pogoda
