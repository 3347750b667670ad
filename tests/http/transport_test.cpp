// Component base, socket layer, anti-freeze and buffered connection, with a stack that
// records what reaches the platform and a message pump that counts its calls.

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "core/message_pump.h"
#include "http/anti_freeze.h"
#include "http/buffers.h"
#include "http/socket_exceptions.h"
#include "http/socket_handle.h"
#include "http/stack.h"
#include "http/tcp_connection.h"
#include "http/tcp_connection_exceptions.h"
#include "tests/http/forwarding_stack.h"
#include "tests/http/script_server.h"

namespace pogoda {
namespace {

// The platform stack, recording select timeouts and counting instances.
std::vector<int> g_selects;
int g_stacksMade = 0;
int g_stacksFreed = 0;

class TRecordingStack : public TForwardingStack {
public:
    TRecordingStack() { ++g_stacksMade; }
    ~TRecordingStack() override { ++g_stacksFreed; }

protected:
    int DoSelect(std::vector<TNetSocket>* r, std::vector<TNetSocket>* w, std::vector<TNetSocket>* e,
                 int ms) override {
        g_selects.push_back(ms);
        return TForwardingStack::DoSelect(r, w, e, ms);
    }
};

TNetStack* NewRecordingStack() { return new TRecordingStack(); }

struct TCountingPump : TMessagePump {
    void ProcessMessages() override { ++processAll; }
    bool MessageWaiting() override { return waiting; }
    void HandleMessage() override { ++handleOne; }
    int processAll = 0;
    int handleOne = 0;
    bool waiting = false;
};

void ConnectTo(TNetTCPClient& client, const std::string& host, int port) {
    client.SetHost(host);
    client.SetPort(port);
    client.Connect(0);
}

class Transport : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousClass = SetStackClass(&NewRecordingStack);
        m_previousPump = SetMessagePump(&pump);
        g_selects.clear();
    }
    void TearDown() override {
        SetStackClass(m_previousClass);
        SetMessagePump(m_previousPump);
    }
    TCountingPump pump;

private:
    TNetStackFactory m_previousClass = nullptr;
    TMessagePump* m_previousPump = nullptr;
};

TEST_F(Transport, WorkRunsNestAndModesAreIndependent) {
    TNetComponent c(nullptr);
    std::vector<std::string> trace;
    c.OnWorkBegin = [&](TObject*, TWorkMode m, int32_t max) {
        trace.push_back("b" + std::to_string(m) + ":" + std::to_string(max));
    };
    c.OnWork = [&](TObject*, TWorkMode m, int32_t n) {
        trace.push_back("w" + std::to_string(m) + ":" + std::to_string(n));
    };
    c.OnWorkEnd = [&](TObject*, TWorkMode m) { trace.push_back("e" + std::to_string(m)); };
    c.WorkProgress(wmRead, 5);  // outside a run: dropped
    c.WorkBegin(wmRead, 4000);
    c.WorkBegin(wmRead, 9);  // nested: silent
    c.WorkProgress(wmRead, 1000);
    c.WorkProgress(wmWrite, 7);  // no write run open
    c.WorkEnd(wmRead);
    c.WorkProgress(wmRead, 2000);
    c.WorkEnd(wmRead);
    EXPECT_EQ(trace, (std::vector<std::string>{"b0:4000", "w0:1000", "w0:3000", "e0"}));
    EXPECT_EQ(c.WorkRun(wmRead).Level, 0);
}

TEST_F(Transport, StatusTextsAreFormattedOnlyForAHandler) {
    TNetComponent c(nullptr);
    c.ReportStatus(hsResolving, "host");  // no handler: nothing happens
    std::vector<std::string> texts;
    c.OnStatus = [&](TObject* sender, TNetStatus, const std::string& text) {
        EXPECT_EQ(sender, &c);
        texts.push_back(text);
    };
    c.ReportStatus(hsDisconnected);
    c.ReportStatus(hsResolving, "weather.example");
    c.ReportStatus(hsStatusText);
    EXPECT_EQ(texts, (std::vector<std::string>{"Disconnected.",
                                               "Resolving hostname weather.example.", ""}));
}

TEST_F(Transport, StackLivesFromFirstToLastComponent) {
    const int made = g_stacksMade, freed = g_stacksFreed;
    {
        TNetComponent a(nullptr);
        TNetComponent b(nullptr);
        EXPECT_NE(GStack, nullptr);
    }
    EXPECT_EQ(GStack, nullptr);
    { TNetComponent again(nullptr); }
    EXPECT_EQ(g_stacksMade - made, 2);
    EXPECT_EQ(g_stacksFreed - freed, 2);
}

TEST_F(Transport, AddressesAndErrorTexts) {
    for (const char* literal : {"10.0.0.1", "0.0.0.0", "255.255.255.255"})
        EXPECT_TRUE(TNetStack::IsIPv4Literal(literal)) << literal;
    for (const char* other : {"1.2.3", "1.2.3.4.5", "256.1.1.1", "a.b.c.d", "", "1..2.3"})
        EXPECT_FALSE(TNetStack::IsIPv4Literal(other)) << other;
    TNetComponent c(nullptr);
    EXPECT_EQ(GStack->ResolveHostAddress("LocalHost"), "127.0.0.1");
    EXPECT_EQ(GStack->SocketErrorText(10093), "Socket Error # 10093\r\n");
    EXPECT_EQ(GStack->SocketErrorText(10035), "Socket Error # 10035\r\nOperation would block. ");
    std::vector<TNetSocket> many(65, 0);
    try {
        GStack->SockSelect(&many, nullptr, nullptr, 0);
        ADD_FAILURE();
    } catch (const ENetStackSetSizeExceeded& e) {
        EXPECT_EQ(e.Message(), "Set Size Exceeded.");
    }
    EXPECT_TRUE(g_selects.empty());
    TNetSocketHandle h;
    h.OpenSocket(1, 0);
    h.ClientPortMin = 5000;
    h.ClientPortMax = 4000;
    try {
        h.BindLocal();
        ADD_FAILURE();
    } catch (const ENetInvalidPortRange& e) {
        EXPECT_EQ(e.Message(), "Invalid Port Range (5000 - 4000)");
    }
}

TEST_F(Transport, AntiFreezeStepDecidesWhetherToPump) {
    TNetAntiFreeze af(nullptr);
    struct Case {
        bool onlyWhenIdle, active, idle, force;
        int pumps;
    };
    const Case cases[] = {{true, true, false, false, 0},
                          {true, true, true, false, 1},
                          {false, true, false, false, 1},
                          {true, true, false, true, 1},
                          {true, false, true, true, 0}};
    for (const Case& k : cases) {
        af.OnlyWhenIdle = k.onlyWhenIdle;
        af.Active = k.active;
        pump.processAll = 0;
        TNetAntiFreezeBase::AntiFreezeStep(k.idle, k.force);
        EXPECT_EQ(pump.processAll, k.pumps);
        std::thread([] { TNetAntiFreezeBase::AntiFreezeStep(true, true); }).join();
        EXPECT_EQ(pump.processAll, k.pumps);  // never from another thread
    }
    af.Active = true;
    af.ApplicationHasPriority = false;
    TNetAntiFreezeBase::AntiFreezeStep(true, false);  // empty queue: returns at once
    pump.waiting = true;
    TNetAntiFreezeBase::AntiFreezeStep(true, false);
    EXPECT_EQ(pump.handleOne, 1);
}

// A silent peer: the wait is cut into IdleTimeOut slices, shortest first, pumping after
// each, on the main thread only.
TEST_F(Transport, ReadableWaitIsSlicedAndPumpsOnTheMainThread) {
    test::TScriptServer server({{test::Pause(3000)}});
    TNetTCPClient client(nullptr);
    ConnectTo(client, "127.0.0.1", server.Port());
    auto* io = dynamic_cast<TNetIOHandlerSocket*>(client.IOHandler());
    ASSERT_NE(io, nullptr);
    {
        TNetAntiFreeze af(nullptr);
        g_selects.clear();
        EXPECT_FALSE(io->WaitReadable(600));
        EXPECT_EQ(g_selects, (std::vector<int>{100, 250, 250}));
        EXPECT_EQ(pump.processAll, 3);
        g_selects.clear();
        std::thread([&] { EXPECT_FALSE(io->WaitReadable(300)); }).join();
        EXPECT_EQ(g_selects, (std::vector<int>{300}));
        EXPECT_EQ(pump.processAll, 3);
    }
}

// The literal test and the platform back end read an address alike: leading zeros are
// decimal, so "127.000.000.001" is the loopback address on every platform.
TEST_F(Transport, AddressWithLeadingZerosConnects) {
    EXPECT_TRUE(TNetStack::IsIPv4Literal("010.0.0.1"));
    test::TScriptServer server({{test::Send("hi\r\n")}});
    TNetTCPClient client(nullptr);
    ConnectTo(client, "127.000.000.001", server.Port());
    EXPECT_EQ(client.ReadLine(), "hi");
}

// A socket closed behind its handle is no socket any more: a read fails with a socket error
// at once, also in the anti-freeze's sliced wait without limit, which must not spin on a
// select that fails every time.
TEST_F(Transport, ReadOnASocketClosedBehindItsHandleFails) {
    test::TScriptServer server({{test::Send("ready\r\n"), test::Pause(3000)}});
    TNetTCPClient client(nullptr);
    ConnectTo(client, "127.0.0.1", server.Port());
    // Once the line arrives the server holds its end of the connection, so its accept cannot
    // take the descriptor number closed below and make the read find a live socket there.
    ASSERT_EQ(client.ReadLine(), "ready");
    auto* io = dynamic_cast<TNetIOHandlerSocket*>(client.IOHandler());
    ASSERT_NE(io, nullptr);
    TNetAntiFreeze af(nullptr);
    GStack->SockClose(io->SocketHandle()->Handle);
    EXPECT_THROW(client.ReadLine(), ENetSocketError);
}

// A send into a connection the peer has reset closes the socket and names the reason
// (never a bare "Socket Error # 0").
TEST_F(Transport, SendToAResetPeerClosesAndReportsWhy) {
    test::TScriptServer server({{test::ReadHead(), test::Reset()}});
    TNetTCPClient client(nullptr);
    ConnectTo(client, "127.0.0.1", server.Port());
    client.WriteLine("GET / HTTP/1.1");
    client.WriteLine("");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    try {
        for (int i = 0; i < 64; ++i) client.WriteLine(std::string(65536, 'x'));
        ADD_FAILURE() << "every send succeeded";
    } catch (const ENetSocketError& e) {
        EXPECT_TRUE(e.SocketErrorCode == 10053 || e.SocketErrorCode == 10054 ||
                    e.SocketErrorCode == 10058)
            << e.SocketErrorCode;
        EXPECT_NE(e.Message().find("\r\n"), std::string::npos);
    }
    EXPECT_FALSE(client.IsConnected());
}

TEST_F(Transport, ManagedBufferSkipsConsumedBytesUntilThreshold) {
    TNetManagedBuffer b;
    int removed = 0;
    b.RemovedNotify = [&](TNetSimpleBuffer*, int32_t n) { removed += n; };
    const std::string data(40000, 'x');
    b.Append(data.data(), 40000);
    b.RemoveFront(30000);
    EXPECT_EQ(b.ReadOffset(), 30000);
    EXPECT_EQ(b.Size(), 10000);
    b.RemoveFront(3000);  // past 32768 consumed: compacted
    EXPECT_EQ(b.ReadOffset(), 0);
    EXPECT_EQ(b.ExtractText(3), "xxx");
    EXPECT_EQ(removed, 33003);
    EXPECT_THROW(b.RemoveFront(7000), ENetNotEnoughDataInBuffer);
}

TEST_F(Transport, ReadLineLimitsAndSplits) {
    const std::string longLine(16384, 'L');
    test::TScriptServer server({{test::Send("HTTP/1.0 200 OK\r\nbare\n\r\n" + longLine + "\r\n" +
                                            std::string(16383, 'm') + "\r\n"),
                                 test::Pause(200)}});
    TNetTCPClient client(nullptr);
    ConnectTo(client, "127.0.0.1", server.Port());
    EXPECT_EQ(client.ReadLine(), "HTTP/1.0 200 OK");
    EXPECT_EQ(client.ReadLine(), "bare");
    EXPECT_EQ(client.ReadLine(), "");
    client.MaxLineAction = maSplit;
    EXPECT_EQ(client.ReadLine(), longLine);
    EXPECT_TRUE(client.LineSplit);
    EXPECT_EQ(client.ReadLine(), "");
    client.MaxLineAction = maException;
    EXPECT_EQ(client.ReadLine().size(), 16383u);
    EXPECT_THROW(client.Connect(0), ENetAlreadyConnected);
}

}  // namespace
}  // namespace pogoda
