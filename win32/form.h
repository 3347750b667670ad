/*
 * Declares forms with their enumerations and modal result codes. The border style and border icons
 * decide the window style; the client width and height, stored at PixelsPerInch, decide the outer
 * size. ShowModal runs until ModalResult leaves mrNone, and Close consults OnCloseQuery and then
 * OnClose.
 */
#pragma once

// TForm: a top-level window owned by the application's taskbar window.

#include "win32/icon.h"
#include "win32/win_control.h"

namespace pogoda {

enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
// caNone cancels a close; every other action hides the form, or ends the application for the main
// form.
enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = TEvent<TObject*, TCloseAction&>;
using TCloseQueryEvent = TEvent<TObject*, bool&>;

// mrNone keeps ShowModal's loop running; any other value ends it and is returned.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
// Close on a modal form sets this, as does an application ending during ShowModal.
inline constexpr int mrCancel = 2;

class TForm : public TWinControl {
    POGODA_CLASS_NAME(TForm)
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    void SetBorderStyle(TBorderStyle value);
    void SetBorderIcons(unsigned value);
    int ClientWidth() const { return m_clientWidth; }
    int ClientHeight() const { return m_clientHeight; }
    void SetClientWidth(int value);
    void SetClientHeight(int value);
    void SetPosition(TPosition value) { m_position = value; }
    // The design density of the stored sizes and font, 96 unless the stored form sets another.
    int PixelsPerInch() const override { return m_pixelsPerInch; }
    void SetPixelsPerInch(int value);
    TIcon* Icon() { return &m_icon; }
    void ApplyIcon();

    void SetVisible(bool value) override;
    void Show();
    void Hide() { SetVisible(false); }
    // Raises EInvalidOperation "Cannot make a visible window modal" for a visible, disabled
    // or modal window.
    int ShowModal();
    bool Modal() const { return m_modal; }
    int ModalResult() const { return m_modalResult; }
    // Any value other than mrNone ends a running ShowModal after the current message.
    void SetModalResult(int value) { m_modalResult = value; }
    void Close();
    // The window's own visibility, as Windows sees it.
    bool Showing() const;

    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    void SetOnClose(TCloseEvent value) { OnClose = std::move(value); }

    void Loaded() override;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    RECT ScreenBounds() const override;
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    DWORD Style() const;
    void ApplyStyle();
    void CenterOnScreen();

    TBorderStyle m_borderStyle = bsSizeable;
    unsigned m_borderIcons = biSystemMenu | biMinimize | biMaximize;
    // Zero until set, in which case the outer size is the frame alone.
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    TPosition m_position = poDesigned;
    int m_pixelsPerInch = 96;
    TIcon m_icon;
    // Limits centring on the screen to the first show.
    bool m_shownBefore = false;
    bool m_modal = false;
    int m_modalResult = mrNone;
    // The last focused child, restored on activation; it is checked with IsWindow because it may
    // have been destroyed.
    HWND m_focused = nullptr;
};

namespace messages {
inline constexpr const char* kCannotShowModal = "Cannot make a visible window modal";
}

}  // namespace pogoda
