// The hidden utility window hands its messages to its owner's handler from the moment it
// exists until its destruction begins, and never after: the owner is then going away.

#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include "win32/utility_window.h"

namespace pogoda {
namespace {

TEST(UtilityWindow, HandlerHearsMessagesButNotTheWindowsDestruction) {
    constexpr UINT kPing = WM_APP + 7;
    std::vector<UINT> heard;
    std::optional<TUtilityWindow> window;
    window.emplace([&](UINT message, WPARAM wParam, LPARAM lParam) {
        heard.push_back(message);
        return message == kPing ? LRESULT{42} : window->Default(message, wParam, lParam);
    });
    EXPECT_TRUE(heard.empty()) << "the handler heard the window's creation, first message "
                               << heard.front();

    EXPECT_EQ(SendMessageW(window->Handle(), kPing, 0, 0), 42);
    EXPECT_EQ(heard, std::vector<UINT>{kPing});

    heard.clear();
    const HWND handle = window->Handle();
    window.reset();
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_TRUE(heard.empty()) << "the handler heard message " << heard.front()
                               << " while the window was destroyed";
}

}  // namespace
}  // namespace pogoda
