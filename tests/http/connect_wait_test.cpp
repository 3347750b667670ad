// The connect wait against a connect that hangs (a loopback listener whose queue is full):
// the limit, the queue served at every step, and the socket left alone until the connect
// thread has let go of it.

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/message_pump.h"
#include "http/anti_freeze.h"
#include "http/http_client.h"
#include "http/http_exceptions.h"
#include "http/io_handler_exceptions.h"
#include "http/stack.h"
#include "http/tcp_connection.h"
#include "tests/http/forwarding_stack.h"
#include "tests/http/full_backlog.h"
#include "tests/http/script_server.h"

namespace pogoda {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// What the watching stack saw: connects under way, and every shutdown or close of a socket
// while a connect on it was under way (the connect thread would then work on a number that
// may already belong to another socket).
std::mutex g_watchLock;
std::set<TNetSocket> g_connecting;
std::vector<std::string> g_misuses;
int g_connectsSeen = 0;

// The platform stack, watching connects and closes.
class TWatchingStack : public TForwardingStack {
public:
    int SockConnect(TNetSocket s, int f, const std::string& ip, int port) override {
        Enter(s);
        const int r = TForwardingStack::SockConnect(s, f, ip, port);
        Leave(s);
        return r;
    }
    int SockConnectAbortable(TNetSocket s, int f, const std::string& ip, int port,
                             const TNetConnectAbort& a) override {
        Enter(s);
        const int r = TForwardingStack::SockConnectAbortable(s, f, ip, port, a);
        Leave(s);
        return r;
    }
    int SockClose(TNetSocket s) override {
        Check(s, "closed");
        return TForwardingStack::SockClose(s);
    }
    int SockShutdown(TNetSocket s, int how) override {
        Check(s, "shut down");
        return TForwardingStack::SockShutdown(s, how);
    }

private:
    static void Enter(TNetSocket s) {
        const std::lock_guard lock(g_watchLock);
        g_connecting.insert(s);
        ++g_connectsSeen;
    }
    static void Leave(TNetSocket s) {
        const std::lock_guard lock(g_watchLock);
        g_connecting.erase(s);
    }
    static void Check(TNetSocket s, const char* what) {
        const std::lock_guard lock(g_watchLock);
        if (g_connecting.count(s) != 0) {
            g_misuses.push_back("socket " + std::to_string(s) + " " + what + " during its connect");
        }
    }
};

TNetStack* NewWatchingStack() { return new TWatchingStack(); }

// The watching stack for one test; made before the client, which creates the stack.
class TWatchedStackClass {
public:
    TWatchedStackClass() : m_previous(SetStackClass(&NewWatchingStack)) {
        g_misuses.clear();
        g_connectsSeen = 0;
    }
    ~TWatchedStackClass() { SetStackClass(m_previous); }

private:
    TNetStackFactory m_previous;
};

struct TCountingPump : TMessagePump {
    void ProcessMessages() override {
        ++calls;
        if (action) action();
    }
    bool MessageWaiting() override { return false; }
    void HandleMessage() override {}
    int calls = 0;
    std::function<void()> action;  // what a handler served by the wait does
};

class ConnectWait : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousPump = SetMessagePump(&pump);
        ASSERT_TRUE(backlog.Full()) << "the listener's queue never filled";
        client.SetHost("127.0.0.1");
        client.SetPort(backlog.Port());
    }
    void TearDown() override {
        SetMessagePump(m_previousPump);
        EXPECT_GT(g_connectsSeen, 0) << "the client did not connect through the watching stack";
        EXPECT_EQ(g_misuses, std::vector<std::string>{});
    }

    // The message of the failed connect, with the time it took.
    std::string FailedConnect(int32_t timeout, milliseconds* took = nullptr) {
        const auto start = steady_clock::now();
        std::string message = "no failure";
        try {
            client.Connect(timeout);
        } catch (const ENetConnectTimeout& e) {
            message = e.Message();
        } catch (const Exception& e) {
            message = std::string(e.ClassName()) + ": " + e.Message();
        }
        if (took != nullptr)
            *took = std::chrono::duration_cast<milliseconds>(steady_clock::now() - start);
        return message;
    }

    TWatchedStackClass watchedStack;
    TCountingPump pump;
    test::TFullBacklog backlog;
    TNetTCPClient client{nullptr};

private:
    TMessagePump* m_previousPump = nullptr;
};

TEST_F(ConnectWait, HangingConnectTimesOutAfterTheLimitAndTheClientConnectsAgain) {
    milliseconds took{};
    EXPECT_EQ(FailedConnect(400, &took), "Connect timed out.");
    EXPECT_GE(took.count(), 400);
    EXPECT_FALSE(client.IsConnected());

    test::TScriptServer server({{test::Send("hello\r\n")}});
    client.SetPort(server.Port());
    client.Connect(400);
    EXPECT_EQ(client.ReadLine(), "hello");
}

// The queue is served after every step of the wait; the step is IdleTimeOut capped at 125 ms,
// and the last remainder is slept without a step. From another thread nothing is served.
TEST_F(ConnectWait, ServesTheQueueAfterEveryStepOnTheMainThreadOnly) {
    struct Case {
        int32_t idleTimeOut, timeout;
        int steps;
    };
    for (const Case& k : {Case{250, 500, 3}, Case{50, 500, 9}, Case{1000, 300, 2}}) {
        TNetAntiFreeze antiFreeze(nullptr);
        antiFreeze.IdleTimeOut = k.idleTimeOut;
        pump.calls = 0;
        EXPECT_EQ(FailedConnect(k.timeout), "Connect timed out.");
        EXPECT_EQ(pump.calls, k.steps) << "IdleTimeOut " << k.idleTimeOut;
        std::thread([&] { EXPECT_EQ(FailedConnect(k.timeout), "Connect timed out."); }).join();
        EXPECT_EQ(pump.calls, k.steps) << "served from a worker thread";
    }
}

// The limit runs out before, while and after the connect thread enters the connect: the
// thread ends cleanly every time, and the socket is closed only after it has ended (the
// fixture's watching stack checks that; the sanitizer builds check the memory side).
TEST_F(ConnectWait, SocketClosedOnTimeoutLeavesTheConnectThreadSound) {
    for (int32_t timeout : {1, 1, 2, 3, 5, 10, 30, 130}) {
        EXPECT_EQ(FailedConnect(timeout), "Connect timed out.") << "limit " << timeout;
        EXPECT_FALSE(client.IsConnected());
    }
}

// A handler served during the wait (the window closing) ends the connect at once: the connect
// thread is told to give up and joined before its socket is closed (the fixture's watching
// stack checks the order).
TEST_F(ConnectWait, CloseFromAServedHandlerEndsTheConnectAtOnce) {
    TNetAntiFreeze antiFreeze(nullptr);
    pump.action = [this] {
        if (pump.calls == 2) client.Disconnect();
    };
    milliseconds took{};
    EXPECT_EQ(FailedConnect(0, &took), "ENetClosedSocket: Disconnected.");
    EXPECT_LT(took.count(), 5000);
    EXPECT_FALSE(client.IsConnected());

    TNetHTTP http(nullptr);
    pump.calls = 0;
    pump.action = [&http] { http.Abandon(); };
    TMemoryStream body;
    const auto start = steady_clock::now();
    EXPECT_THROW(http.Get("http://127.0.0.1:" + std::to_string(backlog.Port()) + "/", &body),
                 ENetRequestAbandoned);
    EXPECT_LT(steady_clock::now() - start, milliseconds(5000));
    EXPECT_FALSE(http.IsConnected());
}

TEST_F(ConnectWait, RefusedConnectEndsWithinOneStep) {
    TNetAntiFreeze antiFreeze(nullptr);
    client.SetPort(test::ClosedPort());
    milliseconds took{};
    EXPECT_EQ(FailedConnect(5000, &took),
              "ENetConnectException: Socket Error # 10061\r\nConnection refused.");
    EXPECT_LT(took.count(), 5000) << "waited for the limit after the connect had failed";
}

}  // namespace
}  // namespace pogoda
