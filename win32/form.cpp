/*
 * Implements top-level forms. Each window is owned by the application's taskbar window; its style
 * comes from the border style and icons, and its outer size from the client size scaled to the
 * screen. Every visibility change goes through SetVisible, which tells the application so the
 * taskbar button follows. ShowModal disables the thread's other visible windows and pumps the
 * application's messages until a modal result is set or the application ends, then restores and
 * reactivates them. Close runs OnCloseQuery and then OnClose; it ends the application for the main
 * form and hides any other form.
 */
#include "win32/form.h"

#include <vector>

#include "core/exceptions.h"
#include "win32/application.h"

namespace pogoda {

namespace {

// Disables the thread's visible, enabled top-level windows for a modal window's lifetime
// and enables the same windows again; hidden ones (the tray's window, a menu's) stay usable.
class TModalDisabler {
public:
    // All windows are collected before any is disabled, so the enumeration sees their original
    // state; the modal window itself is skipped.
    explicit TModalDisabler(HWND modal) : m_modal(modal) {
        EnumThreadWindows(GetCurrentThreadId(), &TModalDisabler::Collect,
                          reinterpret_cast<LPARAM>(this));
        for (HWND window : m_disabled) EnableWindow(window, FALSE);
    }
    ~TModalDisabler() { Restore(); }
    TModalDisabler(const TModalDisabler&) = delete;
    TModalDisabler& operator=(const TModalDisabler&) = delete;

    // Windows destroyed in the meantime are skipped. Clearing the list makes the destructor's call
    // do nothing after an earlier Restore, so each window is enabled only once.
    void Restore() {
        for (HWND window : m_disabled) {
            if (IsWindow(window)) EnableWindow(window, TRUE);
        }
        m_disabled.clear();
    }

private:
    static BOOL CALLBACK Collect(HWND window, LPARAM data) {
        auto* self = reinterpret_cast<TModalDisabler*>(data);
        if (window != self->m_modal && IsWindowVisible(window) && IsWindowEnabled(window)) {
            self->m_disabled.push_back(window);
        }
        return TRUE;
    }

    HWND m_modal;
    std::vector<HWND> m_disabled;
};

}  // namespace

TForm::TForm(TComponent* owner) : TWinControl(owner) {
    // Forms start hidden; Run or Show makes them visible.
    SetVisibleFlag(false);
}

TForm::~TForm() {
    // Visibility is read before the flag is cleared, and the application is told only if the form
    // was visible, so the button hides when the last visible form goes.
    const bool wasVisible = Visible();
    SetVisibleFlag(false);
    DestroyHandle();
    if (wasVisible && Application != nullptr) Application->FormVisibilityChanged();
}

void TForm::SetBorderStyle(TBorderStyle value) {
    m_borderStyle = value;
    ApplyStyle();
}

void TForm::SetBorderIcons(unsigned value) {
    m_borderIcons = value;
    ApplyStyle();
}

void TForm::SetClientWidth(int value) {
    m_clientWidth = value;
    ApplyBounds();
}

void TForm::SetClientHeight(int value) {
    m_clientHeight = value;
    ApplyBounds();
}

void TForm::SetPixelsPerInch(int value) {
    m_pixelsPerInch = value;
    // The font follows the same design density, so its height scales by the same ratio as the
    // bounds.
    Font()->SetPixelsPerInch(value);
    ApplyBounds();
}

void TForm::ApplyIcon() {
    if (!HandleAllocated()) return;
    // A form without an icon of its own shows the application's (the class icon).
    auto icon = reinterpret_cast<LPARAM>(m_icon.Handle());
    SendMessageW(RawHandle(), WM_SETICON, ICON_BIG, icon);
    SendMessageW(RawHandle(), WM_SETICON, ICON_SMALL, icon);
}

void TForm::Loaded() {
    TWinControl::Loaded();
    // The window is created right after loading, while it is still hidden.
    Handle();
}

DWORD TForm::Style() const {
    // Example: bsSizeable with the default icons gives caption, thick frame, system menu, minimize
    // and maximize boxes plus the clip flags. bsNone ignores the icons.
    DWORD style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    switch (m_borderStyle) {
    case bsNone: style |= WS_POPUP; break;
    case bsSingle:
    case bsToolWindow: style |= WS_CAPTION | WS_BORDER; break;
    case bsSizeable:
    case bsSizeToolWin: style |= WS_CAPTION | WS_THICKFRAME; break;
    case bsDialog: style |= WS_POPUP | WS_CAPTION | DS_MODALFRAME; break;
    }
    if (m_borderStyle != bsNone) {
        if ((m_borderIcons & biSystemMenu) != 0) style |= WS_SYSMENU;
        if ((m_borderIcons & biMinimize) != 0) style |= WS_MINIMIZEBOX;
        if ((m_borderIcons & biMaximize) != 0) style |= WS_MAXIMIZEBOX;
    }
    return style;
}

void TForm::CreateParams(TCreateParams& params) {
    // CS_DBLCLKS lets the form receive double-click messages.
    params.className = OwnWindowClass(L"PogodaForm", CS_DBLCLKS);
    params.style = Style();
    params.exStyle = WS_EX_CONTROLPARENT;
    if (m_borderStyle == bsDialog) params.exStyle |= WS_EX_DLGMODALFRAME;
    // Owned by the application's window, which alone carries the taskbar button.
    params.parent = Application != nullptr ? Application->Handle() : nullptr;
}

void TForm::CreateWnd() {
    TWinControl::CreateWnd();
    // ApplyIcon returns early before a window exists, so the icon is applied again here.
    ApplyIcon();
}

RECT TForm::ScreenBounds() const {
    // The client size is scaled from the design density and grown by the frame of the current
    // style. Example: 200 by 100 at 96 DPI on a 144 DPI screen gives a 300 by 150 client area plus
    // borders and caption.
    RECT r{0, 0, Scale(m_clientWidth), Scale(m_clientHeight)};
    AdjustWindowRectEx(&r, Style(), FALSE, WS_EX_CONTROLPARENT);
    return RECT{Left(), Top(), Left() + r.right - r.left, Top() + r.bottom - r.top};
}

void TForm::ApplyStyle() {
    if (!HandleAllocated()) return;
    // WS_VISIBLE is carried into the new style, or replacing the style would hide a showing form.
    // SWP_FRAMECHANGED redraws the frame, then the bounds are recomputed for the new frame.
    SetWindowLongPtrW(RawHandle(), GWL_STYLE,
                      static_cast<LONG_PTR>(Style() | (Showing() ? WS_VISIBLE : 0)));
    SetWindowPos(RawHandle(), nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ApplyBounds();
}

bool TForm::Showing() const {
    return HandleAllocated() && IsWindowVisible(RawHandle());
}

void TForm::CenterOnScreen() {
    RECT r{};
    GetWindowRect(RawHandle(), &r);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    SetWindowPos(RawHandle(), nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::SetVisible(bool value) {
    if (value) {
        // The window must exist before centring. Centring happens only on the first show, so a
        // form the user moved keeps its place.
        Handle();
        if (!m_shownBefore && m_position == poScreenCenter) CenterOnScreen();
    }
    SetVisibleFlag(value);
    if (HandleAllocated()) ShowWindow(RawHandle(), value ? SW_SHOW : SW_HIDE);
    if (value) m_shownBefore = true;
    if (Application != nullptr) Application->FormVisibilityChanged();
}

void TForm::Show() {
    SetVisible(true);
    // Raises the form and brings it to the foreground, which SetVisible alone does not do.
    SetWindowPos(RawHandle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(RawHandle());
}

int TForm::ShowModal() {
    // Handle() creates the window if needed, so a form never shown before passes this check.
    if (Visible() || !IsWindowEnabled(Handle()) || m_modal) {
        throw EInvalidOperation(messages::kCannotShowModal);
    }
    HWND previousActive = GetActiveWindow();
    // The active window is saved before others are disabled; the form itself stays enabled because
    // it is excluded.
    TModalDisabler disabled(RawHandle());
    m_modal = true;
    m_modalResult = mrNone;
    try {
        Show();
        // Setting a result or Close ends the loop; if the application terminates first, the result
        // is mrCancel.
        while (m_modalResult == mrNone) {
            if (Application == nullptr || Application->Terminated()) {
                m_modalResult = mrCancel;
                break;
            }
            Application->HandleMessage();
        }
    } catch (...) {
        m_modal = false;
        throw;
    }
    m_modal = false;
    // Enabled again before hiding, so that Windows can hand the activation back.
    disabled.Restore();
    Hide();
    if (previousActive != nullptr && IsWindow(previousActive)) SetActiveWindow(previousActive);
    return m_modalResult;
}

void TForm::Close() {
    // A modal form only gets mrCancel; close handlers do not run, and ShowModal does the hiding.
    if (m_modal) {
        m_modalResult = mrCancel;
        return;
    }
    bool canClose = true;
    // A handler refuses by setting canClose to false. In OnClose, caNone cancels; any other
    // action, caFree and caMinimize included, hides a form that is not the main form.
    OnCloseQuery(this, canClose);
    if (!canClose) return;
    TCloseAction action = caHide;
    OnClose(this, action);
    if (action == caNone) return;
    // The main form is not hidden; WM_QUIT is posted and the main loop ends on it.
    if (Application != nullptr && Application->MainForm() == this) {
        Application->Terminate();
    } else {
        Hide();
    }
}

LRESULT TForm::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        Close();
        return 0;
    case WM_ACTIVATE:
        // Remembers the focused child on deactivation and restores it on activation; with none
        // remembered, the first tab stop gets the focus.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus != nullptr && IsChild(RawHandle(), focus)) m_focused = focus;
        } else {
            HWND target = m_focused != nullptr && IsWindow(m_focused)
                              ? m_focused
                              : GetNextDlgTabItem(RawHandle(), nullptr, FALSE);
            if (target != nullptr) {
                SetFocus(target);
                // Returning 0 keeps DefWindowProc from moving the focus itself.
                return 0;
            }
        }
        break;
    default:
        break;
    }
    return TWinControl::Dispatch(message, wParam, lParam);
}

}  // namespace pogoda
