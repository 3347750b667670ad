// The main window's button pressed again and again against an informer that answers with a
// picture, an HTML page, a body cut short or not at all, each press followed by a full repaint:
// the window and GDI objects of the program come back to the same figures after every round,
// as the framework's handle wrappers count them and as the system sees them.

#include <algorithm>
#include <array>
#include <atomic>
#include <gtest/gtest.h>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "app/unit1.h"
#include "app/unit2.h"
#include "http/stack.h"
#include "tests/http/forwarding_stack.h"
#include "tests/http/script_server.h"
#include "tests/png/png_writer.h"
#include "win32/application.h"
#include "win32/handles.h"

namespace pogoda {
namespace {

using test::Bytes;

// Every name is the loopback and every connect goes to the port the test chooses, so the
// program's own informer address leads to the test's informer.
std::atomic<int> g_informerPort{0};

class TInformerStack : public TForwardingStack {
public:
    std::string HostByName(const std::string&) override { return "127.0.0.1"; }
    int SockConnect(TNetSocket s, int f, const std::string&, int) override {
        return TForwardingStack::SockConnect(s, f, "127.0.0.1", g_informerPort);
    }
    int SockConnectAbortable(TNetSocket s, int f, const std::string&, int,
                             const TNetConnectAbort& a) override {
        return TForwardingStack::SockConnectAbortable(s, f, "127.0.0.1", g_informerPort, a);
    }
};

TNetStack* NewInformerStack() { return new TInformerStack(); }

// The informer stack for the components made in a scope.
class TInformerStackScope {
public:
    TInformerStackScope() : m_previous(SetStackClass(&NewInformerStack)) {}
    ~TInformerStackScope() { SetStackClass(m_previous); }
    TInformerStackScope(const TInformerStackScope&) = delete;
    TInformerStackScope& operator=(const TInformerStackScope&) = delete;

private:
    TNetStackFactory m_previous;
};

// The GDI objects of the process. Windows counts them; Wine reports nothing, but takes a
// handle's table index alone for the handle, so its table can be walked instead.
int GdiObjectsInUse() {
    const DWORD reported = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (reported != 0) return static_cast<int>(reported);
    int live = 0;
    for (ULONG_PTR index = 1; index <= 0xFFFF; ++index) {
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0) ++live;
    }
    return live;
}

BOOL CALLBACK CountWindow(HWND, LPARAM count) {
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

BOOL CALLBACK CountWindowAndChildren(HWND window, LPARAM count) {
    CountWindow(window, count);
    EnumChildWindows(window, &CountWindow, count);
    return TRUE;
}

// The windows of this thread, their children included.
int ThreadWindows() {
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), &CountWindowAndChildren,
                      reinterpret_cast<LPARAM>(&count));
    return count;
}

struct TObjectCounts {
    std::array<int, static_cast<size_t>(THandleKind::Count)> held{};  // by the wrappers
    int windows = 0;
    int userObjects = 0;  // 0 where the system does not report them (Wine)
    int gdiObjects = 0;   // compared apart: the system's own caches may move it a little

    static TObjectCounts Now() {
        TObjectCounts c;
        for (size_t kind = 0; kind < c.held.size(); ++kind) {
            c.held[kind] = LiveHandles(static_cast<THandleKind>(kind));
        }
        c.windows = ThreadWindows();
        c.gdiObjects = GdiObjectsInUse();
        c.userObjects = static_cast<int>(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS));
        return c;
    }
    bool operator==(const TObjectCounts& other) const {
        return held == other.held && windows == other.windows && userObjects == other.userObjects;
    }
};

std::ostream& operator<<(std::ostream& out, const TObjectCounts& c) {
    static const char* const kKinds[] = {"windows", "menus",      "icons",
                                         "GDI",     "memory DCs", "window DCs"};
    out << "held:";
    for (size_t kind = 0; kind < c.held.size(); ++kind) {
        out << ' ' << kKinds[kind] << ' ' << c.held[kind];
    }
    return out << "; thread windows " << c.windows << ", GDI objects " << c.gdiObjects
               << ", USER objects " << c.userObjects;
}

std::string Answer(const std::string& type, const std::string& body, size_t declared) {
    return "HTTP/1.1 200 OK\r\nContent-Type: " + type +
           "\r\nConnection: close\r\nContent-Length: " + std::to_string(declared) + "\r\n\r\n" +
           body;
}

// The informer's kind of picture (150 x 150 with alpha, drawn by blending over the window)
// and an indexed one (drawn through its palette).
std::vector<std::string> Pictures() {
    const Bytes rgba = test::BuildPng(test::Pattern(150, 150, 8, 6), false);
    Bytes plte;
    for (int i = 0; i < 16; ++i) {
        plte.insert(plte.end(), {uint8_t(i * 16), uint8_t(255 - i), uint8_t(40)});
    }
    const Bytes indexed =
        test::BuildPng(test::Pattern(150, 150, 4, 3), false, {test::Chunk("PLTE", plte)});
    return {std::string(rgba.begin(), rgba.end()), std::string(indexed.begin(), indexed.end())};
}

TWindowHandle SmallWindow() {
    return TWindowHandle(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                         nullptr, nullptr));
}

TEST(FetchObjects, TheCountsSeeObjectsComeAndGo) {
    // Without this the figures below could stay flat because nothing is counted. A thread's
    // windows bring one of the system's along (the input method's): one is kept throughout.
    const TWindowHandle kept = SmallWindow();
    const TObjectCounts before = TObjectCounts::Now();
    TBrushHandle brush(CreateSolidBrush(RGB(1, 2, 3)));
    TWindowHandle window = SmallWindow();
    ASSERT_TRUE(brush && window);
    const TObjectCounts with = TObjectCounts::Now();
    EXPECT_EQ(with.gdiObjects, before.gdiObjects + 1);
    EXPECT_EQ(with.windows, before.windows + 1);
    for (const THandleKind kind : {THandleKind::GdiObject, THandleKind::Window}) {
        const auto k = static_cast<size_t>(kind);
        EXPECT_EQ(with.held[k], before.held[k] + 1) << k;
    }
    brush.Reset();
    window.Reset();
    const TObjectCounts after = TObjectCounts::Now();
    EXPECT_EQ(after, before);
    EXPECT_EQ(after.gdiObjects, before.gdiObjects);
}

TEST(FetchObjects, PressesAndRepaintsLeaveNoWindowOrGdiObjectBehind) {
    constexpr int kRounds = 25;
    // One round: a picture, an HTML page, a body cut short, a refused connect.
    constexpr int kPressesPerRound = 4;
    const std::vector<std::string> pictures = Pictures();
    const std::string html = "<html><body>Service unavailable</body></html>";
    std::vector<std::vector<test::TStep>> scripts;
    for (int round = 0; round < kRounds; ++round) {
        const std::string& picture = pictures[static_cast<size_t>(round % 2)];
        scripts.push_back({test::ReadHead(),
                           test::Send(Answer("image/png", picture, picture.size())),
                           test::Close()});
        scripts.push_back(
            {test::ReadHead(), test::Send(Answer("text/html", html, html.size())), test::Close()});
        scripts.push_back(
            {test::ReadHead(),
             test::Send(Answer("image/png", pictures[0].substr(0, 300), pictures[0].size())),
             test::Close()});
    }
    test::TScriptServer informer(std::move(scripts));
    const int refusingPort = test::ClosedPort();
    const TInformerStackScope stack;
    RegisterUnit1();
    RegisterUnit2();
    TApplication application;
    Form1 = application.CreateForm<TForm1>(L"TFORM1");
    Form2 = application.CreateForm<TForm2>(L"TFORM2");
    ASSERT_NE(dynamic_cast<TInformerStack*>(GStack), nullptr) << "another stack is alive";
    // A connect is watched in steps of the anti-freeze's slice, 125 ms at most: short ones
    // make a press take milliseconds; the code that runs is the same.
    Form1->NetAntiFreeze1->IdleTimeOut = 5;
    Form1->Show();
    application.ProcessMessages();

    const HWND button = Form1->Button1->Handle();
    const auto press = [&](int port) {
        g_informerPort = port;
        SendMessageW(button, BM_CLICK, 0, 0);
        RedrawWindow(Form1->Handle(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        application.ProcessMessages();
    };
    std::vector<TObjectCounts> after;
    for (int round = 0; round < kRounds; ++round) {
        for (int turn = 0; turn < kPressesPerRound - 1; ++turn) press(informer.Port());
        press(refusingPort);
        after.push_back(TObjectCounts::Now());
    }
    EXPECT_EQ(informer.Requests().size(), size_t{kRounds * (kPressesPerRound - 1)})
        << "every answered press reaches the informer";
    EXPECT_NE(Form1->Image1->Picture()->Graphic(), nullptr) << "a picture was shown";
    // The first two rounds make what stays for the program's life: the hint window, the
    // fonts, and what the system keeps once both kinds of picture have been drawn.
    const TObjectCounts& settled = after[1];
    std::string gdiSeries;
    int mostGdi = settled.gdiObjects;
    for (size_t round = 2; round < after.size(); ++round) {
        ASSERT_EQ(after[round], settled) << "after round " << round + 1 << " of " << kRounds;
        mostGdi = std::max(mostGdi, after[round].gdiObjects);
        gdiSeries += ' ' + std::to_string(after[round].gdiObjects);
    }
    // Room for the objects Wine's display driver makes once, at a moment that depends on
    // timing (6 seen, in round 2 or 3); one object left behind per press is 4 more each round.
    constexpr int kSystemSlack = 8;
    EXPECT_LE(mostGdi, settled.gdiObjects + kSystemSlack) << "GDI objects by round:" << gdiSeries;
    std::cout << "after round 2: " << settled << "\nafter round " << kRounds << ": " << after.back()
              << "\nGDI objects by round:" << gdiSeries << '\n';
}

}  // namespace
}  // namespace pogoda
