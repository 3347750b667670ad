#pragma once

// The main window's fetch, rebuilt natively for the fuzzers from the program's own stored
// definition: the HTTP client components with their stored settings, and the image control
// (over the same image view the Windows control wraps) with its stored size and placement.
// Only what a native build can have is made; the button, bar, menu and tray icon are not.

#include <string>

#include "core/component.h"
#include "graphics/image_view.h"
#include "http/anti_freeze.h"
#include "http/cookies.h"
#include "http/http_client.h"

namespace pogoda {

// The image control without a window: its bounds are plain numbers.
class TMemoryImage : public TComponent, public TImageView::IHost {
    POGODA_CLASS_NAME(TMemoryImage)
public:
    explicit TMemoryImage(TComponent* owner) : TComponent(owner), m_view(*this) {}

    TImageView& View() { return m_view; }
    TPicture* Picture() { return &m_view.Picture(); }

    TRect BoundsRect() const override { return m_bounds; }
    void SetBounds(int left, int top, int width, int height) override {
        m_bounds = Bounds(left, top, width, height);
    }
    void Invalidate() override {}
    void Repaint() override {}
    void SetOpaque(bool) override {}

    // Settings a stored definition gives the control that only matter on screen.
    std::string Hint;
    bool ShowHint = false;
    bool ParentShowHint = true;
    TNotifyEvent OnDblClick;

private:
    TImageView m_view;
    TRect m_bounds = Bounds(0, 0, 105, 105);
};

// The root the main window's components are read into.
class TMainWindow : public TComponent {
    POGODA_CLASS_NAME(TMainWindow)
public:
    using TComponent::TComponent;

    TNetHTTP* NetHTTP1 = nullptr;
    TNetAntiFreeze* NetAntiFreeze1 = nullptr;
    TNetCookieManager* NetCookieManager1 = nullptr;
    TMemoryImage* Image1 = nullptr;

    // The progress bar's side of the work events.
    int32_t ProgressMax = 0;
    int32_t ProgressPosition = 0;
    void NetHTTP1WorkBegin(TObject*, TWorkMode, int32_t workCountMax) {
        ProgressMax = workCountMax;
    }
    void NetHTTP1Work(TObject*, TWorkMode, int32_t workCount) { ProgressPosition = workCount; }
    void Image1DblClick(TObject*) {}
};

// Registers TMainWindow, the stand-in "TImage", "TPicture" and the HTTP components; once.
void RegisterMainWindowClasses();

// The program's main window definition cut down to the components above: "object Form1:
// TMainWindow" holding the stored Image1, NetHTTP1, NetAntiFreeze1 and NetCookieManager1.
const std::string& MainWindowDefinition();

}  // namespace pogoda
