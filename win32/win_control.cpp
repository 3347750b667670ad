/*
 * Base of the framework's windowed controls: it keeps bounds, caption, colour, font and hint in
 * fields and pushes them to the window only once one exists. CreateHandle makes the window lazily
 * from CreateParams, then CreateWnd applies font and hint, creates the children's windows and
 * orders them for Tab. Fonts and aligned bounds flow down the parent tree built by SetParent, and
 * Dispatch routes child notifications back to the child control.
 */
#include "win32/win_control.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>

#include "core/exceptions.h"
#include "win32/dpi.h"
#include "win32/wide_text.h"
#include "win32/window_procedure.h"

namespace pogoda {

namespace {

// One tooltip window serves the hints of every control.
HWND HintWindow() {
    // Created on the first call and held in a static wrapper, so it lives until the process exits.
    static TWindowHandle window(CreateWindowExW(
        WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
        GetModuleHandleW(nullptr), nullptr));
    return window.Get();
}

}  // namespace

TWinControl::TWinControl(TComponent* owner) : TComponent(owner) {
    m_font.OnChange = [this] { FontChanged(); };
}

// DestroyHandle removes the children's windows as well; the children themselves are then orphaned,
// not deleted, and the control leaves its parent's list.
TWinControl::~TWinControl() {
    DestroyHandle();
    for (TWinControl* child : m_controls) child->m_parent = nullptr;
    if (m_parent != nullptr) std::erase(m_parent->m_controls, this);
}

HWND TWinControl::Handle() {
    if (!m_handle) CreateHandle();
    return m_handle.Get();
}

TWinControl* TWinControl::FromHandle(HWND window) {
    // Only windows of this framework are asked: their user data is the control or zero.
    if (window == nullptr) return nullptr;
    return reinterpret_cast<TWinControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void TWinControl::SetParent(TWinControl* parent) {
    if (parent == m_parent) return;
    if (m_parent != nullptr) std::erase(m_parent->m_controls, this);
    m_parent = parent;
    // A control without a parent keeps no window; it gets a new one when it is next attached.
    if (m_parent == nullptr) {
        DestroyHandle();
        return;
    }
    m_parent->m_controls.push_back(this);
    // If the parent has no window yet, the parent's CreateWnd will create this one later.
    if (!m_parent->HandleAllocated()) return;
    if (m_handle) {
        ::SetParent(m_handle.Get(), m_parent->RawHandle());
        // Bounds are reapplied because aligned ones depend on the new parent's client area.
        ApplyBounds();
    } else {
        CreateHandle();
    }
    m_parent->ApplyTabOrder();
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    ApplyBounds();
}

void TWinControl::SetAlign(TAlign value) {
    m_align = value;
    ApplyBounds();
}

void TWinControl::SetCaption(std::string value) {
    m_caption = std::move(value);
    if (m_handle) SetWindowTextW(m_handle.Get(), Wide(m_caption).c_str());
}

void TWinControl::SetVisible(bool value) {
    m_visible = value;
    if (m_handle) ShowWindow(m_handle.Get(), value ? SW_SHOWNA : SW_HIDE);
}

void TWinControl::SetEnabled(bool value) {
    m_enabled = value;
    if (m_handle) EnableWindow(m_handle.Get(), value);
}

void TWinControl::SetColor(TColor value) {
    m_color = value;
    // Dropping the brush makes ControlColor create one in the new colour on next use.
    m_brush.Reset();
    if (m_handle) InvalidateRect(m_handle.Get(), nullptr, TRUE);
}

void TWinControl::SetParentFont(bool value) {
    m_parentFont = value;
    ApplyFont();
}

void TWinControl::SetTabOrder(int value) {
    m_tabOrder = value;
    if (m_parent != nullptr) m_parent->ApplyTabOrder();
}

void TWinControl::ApplyTabOrder() {
    std::vector<TWinControl*> order = m_controls;
    std::stable_sort(order.begin(), order.end(), [](const TWinControl* a, const TWinControl* b) {
        const auto key = [](const TWinControl* c) {
            // A negative tab order sorts last; stable_sort keeps equal keys in list order, so
            // orders 2, -1, 0 become 0, 2, -1.
            return c->m_tabOrder < 0 ? INT_MAX : c->m_tabOrder;
        };
        return key(a) < key(b);
    });
    HWND after = HWND_TOP;
    for (TWinControl* child : order) {
        // Children without a window are skipped; CreateWnd calls this again after creating them.
        if (!child->m_handle) continue;
        // Each window is placed right after the previous one in Z-order, which is the order dialog
        // navigation tabs through.
        SetWindowPos(child->m_handle.Get(), after, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        after = child->m_handle.Get();
    }
}

void TWinControl::SetHint(std::string value) {
    m_hint = std::move(value);
    ApplyHint();
}

void TWinControl::SetShowHint(bool value) {
    m_showHint = value;
    ApplyHint();
}

int TWinControl::PixelsPerInch() const {
    return m_parent != nullptr ? m_parent->PixelsPerInch() : 96;
}

int TWinControl::Scale(int value) const {
    return ScaleToScreen(value, PixelsPerInch());
}

const wchar_t* TWinControl::OwnWindowClass(const wchar_t* name, UINT classStyle) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    // A class is registered only once per name, so the style given by the first call holds for all
    // later windows of that class.
    if (!GetClassInfoExW(GetModuleHandleW(nullptr), name, &existing)) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = classStyle;
        wc.lpfnWndProc =
            &ObjectWindowProcedure<TWinControl, &TWinControl::m_handle, &TWinControl::Dispatch>;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hIcon = LoadIconW(wc.hInstance, L"MAINICON");
        wc.lpszClassName = name;
        RegisterClassExW(&wc);
    }
    return name;
}

void TWinControl::CreateParams(TCreateParams& params) {
    params.parent = m_parent != nullptr ? m_parent->Handle() : nullptr;
}

void TWinControl::CreateHandle() {
    TCreateParams params;
    CreateParams(params);
    if (m_visible && (params.style & WS_CHILD) != 0) params.style |= WS_VISIBLE;
    if (!m_enabled) params.style |= WS_DISABLED;
    const RECT r = ScreenBounds();
    HWND window = CreateWindowExW(params.exStyle, params.className, Wide(m_caption).c_str(),
                                  params.style, r.left, r.top, r.right - r.left,
                                  r.bottom - r.top, params.parent, nullptr,
                                  GetModuleHandleW(nullptr), this);
    if (!ObjectWindowCreated(m_handle, window)) throw EInvalidOperation("Error creating window");
    // A window of a system class does not come through WM_NCCREATE here: adopt it now.
    if (m_handle.Get() != window) m_handle.Reset(window);
    // Set for every class, system ones included, so that a parent's Dispatch can map a child's
    // window back to its control through FromHandle.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    CreateWnd();
}

void TWinControl::CreateWnd() {
    ApplyFont();
    ApplyHint();
    for (TWinControl* child : m_controls) {
        if (!child->HandleAllocated()) child->CreateHandle();
    }
    ApplyTabOrder();
}

void TWinControl::DestroyHandle() {
    // The children's windows are destroyed through their own controls before this window goes.
    for (TWinControl* child : m_controls) child->DestroyHandle();
    if (!m_handle) return;
    DestroyObjectWindow(m_handle);
}

RECT TWinControl::ScreenBounds() const {
    int left = m_left;
    int top = m_top;
    int width = m_width;
    // For alTop the control sits at the parent's origin and spans its client width, converted from
    // screen pixels to control units: with 144 screen dpi and 96 control dpi, a 600-pixel client
    // gives 600 × 96 / 144 = 400. Without a parent window the stored width stays.
    if (m_align == alTop && m_parent != nullptr) {
        left = 0;
        top = 0;
        RECT client{};
        width = m_parent->RawHandle() != nullptr && GetClientRect(m_parent->RawHandle(), &client)
                    ? MulDiv(client.right, PixelsPerInch(), ScreenPixelsPerInch())
                    : m_width;
    }
    return RECT{Scale(left), Scale(top), Scale(left + width), Scale(top + m_height)};
}

void TWinControl::ApplyBounds() {
    if (!m_handle) return;
    const RECT r = ScreenBounds();
    SetWindowPos(m_handle.Get(), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    for (TWinControl* child : m_controls) {
        // Aligned children are laid out again because their size follows this control's client
        // area.
        if (child->m_align != alNone) child->ApplyBounds();
    }
}

TFont* TWinControl::EffectiveFont() {
    // Walks up while m_parentFont is set, so the first control with a font of its own decides.
    return m_parentFont && m_parent != nullptr ? m_parent->EffectiveFont() : &m_font;
}

void TWinControl::ApplyFont() {
    if (!m_handle) return;
    SendMessageW(m_handle.Get(), WM_SETFONT, reinterpret_cast<WPARAM>(EffectiveFont()->Handle()),
                 TRUE);
    for (TWinControl* child : m_controls) {
        if (child->m_parentFont) child->ApplyFont();
    }
}

void TWinControl::FontChanged() {
    // A control given a font of its own stops following its parent's.
    if (m_parent != nullptr) m_parentFont = false;
    ApplyFont();
}

void TWinControl::ApplyHint() {
    if (!m_handle || !m_showHint || m_hint.empty()) return;
    const std::wstring text = Wide(m_hint);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = m_handle.Get();
    tool.uId = reinterpret_cast<UINT_PTR>(m_handle.Get());
    tool.lpszText = const_cast<wchar_t*>(text.c_str());
    // Deleting first keeps repeated calls from registering the same tool twice; TTF_SUBCLASS lets
    // the tooltip watch the control's mouse messages itself.
    SendMessageW(HintWindow(), TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(HintWindow(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

bool TWinControl::EraseBackground(HDC dc) {
    RECT client{};
    GetClientRect(m_handle.Get(), &client);
    FillRect(dc, &client, ControlColor(dc));
    // Returning true makes Dispatch answer WM_ERASEBKGND with 1, marking the background as erased.
    return true;
}

HBRUSH TWinControl::ControlColor(HDC dc) {
    // The brush is cached and owned by the control, so the handle returned for WM_CTLCOLOR
    // messages stays valid until SetColor or destruction.
    if (!m_brush) m_brush.Reset(CreateSolidBrush(ColorToRGB(m_color)));
    SetTextColor(dc, ColorToRGB(EffectiveFont()->Color()));
    SetBkColor(dc, ColorToRGB(m_color));
    return m_brush.Get();
}

LRESULT TWinControl::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        // The scope pairs BeginPaint with EndPaint even if Paint throws.
        TPaintScope paint(m_handle.Get());
        Paint(paint.Get());
        return 0;
    }
    case WM_ERASEBKGND:
        if (EraseBackground(reinterpret_cast<HDC>(wParam))) return 1;
        break;
    case WM_COMMAND:
        // Notifications arrive at the parent with the child's window in lParam and are passed to
        // the child; a zero lParam, as a menu command sends, gives no control and falls through to
        // the default.
        if (TWinControl* child = FromHandle(reinterpret_cast<HWND>(lParam))) {
            child->CommandNotify(HIWORD(wParam));
            return 0;
        }
        break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        if (TWinControl* child = FromHandle(reinterpret_cast<HWND>(lParam))) {
            return reinterpret_cast<LRESULT>(child->ControlColor(reinterpret_cast<HDC>(wParam)));
        }
        break;
    case WM_LBUTTONUP:
        Click();
        return 0;
    case WM_LBUTTONDBLCLK:
        DblClick();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(m_handle.Get(), message, wParam, lParam);
}

}  // namespace pogoda
