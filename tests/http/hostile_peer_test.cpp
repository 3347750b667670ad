// The exchange against peers that never stop, never answer or send what no server should:
// every size the client keeps for itself is bounded, a request can be abandoned in every
// phase from a handler the anti-freeze serves, and credentials and cookies stay with the
// hosts they belong to.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/bounded_stream.h"
#include "core/message_pump.h"
#include "http/anti_freeze.h"
#include "http/http_client.h"
#include "http/http_exceptions.h"
#include "http/stack.h"
#include "http/tcp_connection_exceptions.h"
#include "tests/http/forwarding_stack.h"
#include "tests/http/script_server.h"

namespace pogoda {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;
using test::Close;
using test::Flood;
using test::ReadHead;
using test::Send;
using test::TScriptServer;

// Discards what is written, so an endless body costs no memory in the test.
class TDiscardStream : public TStream {
public:
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void*, int64_t count) override {
        m_size += count;
        return count;
    }
    int64_t Seek(int64_t, TSeekOrigin) override { return m_size; }
    void SetSize(int64_t) override {}

private:
    int64_t m_size = 0;
};

std::string Lines(int count, const std::string& line) {
    std::string out;
    for (int i = 0; i < count; ++i) out += line;
    return out;
}

// The name of what a Get raised ("none" when it returned).
std::string Outcome(TNetHTTP& http, const std::string& url, TStream& body) {
    try {
        http.Get(url, &body);
    } catch (const Exception& e) {
        return e.ClassName();
    }
    return "none";
}

TEST(HostilePeer, WhatTheClientKeepsForItselfIsBounded) {
    const struct {
        const char* name;
        std::string reply;
        const char* raised;
    } cases[] = {
        {"header block past 300 KiB",
         "HTTP/1.1 200 OK\r\n" + Lines(40, "X: " + std::string(9000, 'h') + "\r\n"),
         "ENetHeaderBlockTooLarge"},
        {"1001 header lines", "HTTP/1.1 200 OK\r\n" + Lines(1001, "X: 1\r\n") + "\r\n",
         "ENetTooManyHeaderLines"},
        {"1000 header lines pass",
         "HTTP/1.1 200 OK\r\n" + Lines(999, "X: 1\r\n") + "Content-Length: 0\r\n\r\n", "none"},
        {"17 answers of status 100",
         Lines(17, "HTTP/1.1 100 Continue\r\n\r\n") + "HTTP/1.1 200 OK\r\n\r\n",
         "ENetTooManyInterimAnswers"},
        {"1001 trailer lines",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nz\r\n0\r\n" +
             Lines(1001, "T: 1\r\n") + "\r\n",
         "ENetTooManyTrailerLines"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TScriptServer server({{ReadHead(), Send(k.reply)}});
        TNetHTTP http(nullptr);
        TDiscardStream body;
        EXPECT_EQ(Outcome(http, server.Url("/"), body), k.raised);
        EXPECT_EQ(http.IsConnected(), std::string(k.raised) == "none");
    }
}

TEST(HostilePeer, EndlessHeaderBlockEndsAtItsLimitWithAClearMessage) {
    TScriptServer server({{ReadHead(), Send("HTTP/1.1 200 OK\r\n"),
                           Flood("X-Endless: " + std::string(50, 'e') + "\r\n")}});
    TNetHTTP http(nullptr);
    TDiscardStream body;
    try {
        http.Get(server.Url("/"), &body);
        ADD_FAILURE() << "no exception";
    } catch (const ENetTooManyHeaderLines& e) {
        EXPECT_EQ(e.Message(), "More than 1000 header lines.");
    }
    EXPECT_FALSE(http.IsConnected());
}

// A header line with no line length limit set is still held to 100 KiB.
TEST(HostilePeer, HeaderLineWithoutALineLimitIsHeldTo100KiB) {
    TScriptServer server(
        {{ReadHead(), Send("HTTP/1.1 200 OK\r\n"), Flood(std::string(4096, 'x'))}});
    TNetHTTP http(nullptr);
    http.MaxLineLength = 0;
    TDiscardStream body;
    EXPECT_EQ(Outcome(http, server.Url("/"), body), "ENetReadLnMaxLineLengthExceeded");
}

// Only the first 64 KiB of an error body are kept; the rest is not read, and the connection,
// left in the middle of the body, is dropped.
TEST(HostilePeer, ErrorBodyKeepsItsFirstPart) {
    for (const bool endless : {false, true}) {
        SCOPED_TRACE(endless ? "endless" : "1 MiB");
        const std::string head = endless ? "HTTP/1.1 500 Oops\r\nContent-Length: 2147483647\r\n\r\n"
                                         : "HTTP/1.1 500 Oops\r\nContent-Length: 1048576\r\n\r\n";
        TScriptServer server(
            {{ReadHead(), Send(head),
              endless ? Flood("0123456789abcdef") : Send(Lines(65536, "0123456789abcdef"))}});
        TNetHTTP http(nullptr);
        TDiscardStream body;
        try {
            http.Get(server.Url("/"), &body);
            ADD_FAILURE() << "no exception";
        } catch (const ENetHTTPProtocolException& e) {
            EXPECT_EQ(e.ReplyCode, 500);
            EXPECT_GT(e.ErrorBody.size(), 0u);
            EXPECT_LE(e.ErrorBody.size(), 64u * 1024);
            EXPECT_EQ(e.ErrorBody.substr(0, 20), "0123456789abcdef0123");
        }
        EXPECT_FALSE(http.IsConnected());
    }
}

// The caller bounds its own body with a bounded stream; Get is unchanged for other callers.
TEST(HostilePeer, BoundedBodyStreamRefusesAnEndlessBody) {
    TScriptServer server(
        {{ReadHead(), Send("HTTP/1.1 200 OK\r\nContent-Length: 2147483647\r\n\r\n"),
          Flood(std::string(4096, 'b'))}});
    TNetHTTP http(nullptr);
    TBoundedMemoryStream body(100000);
    EXPECT_EQ(Outcome(http, server.Url("/"), body), "EStreamLimitExceeded");
    EXPECT_LE(body.Memory().Capacity(), 100000);
    EXPECT_FALSE(http.IsConnected());
}

// A pump that runs an action the nth time the anti-freeze serves the queue.
struct TActionPump : TMessagePump {
    void ProcessMessages() override {
        if (++calls == at && action) action();
    }
    bool MessageWaiting() override { return false; }
    void HandleMessage() override {}
    int calls = 0;
    int at = 1;
    std::function<void()> action;
};

class Abandoning : public ::testing::Test {
protected:
    void SetUp() override { m_previous = SetMessagePump(&pump); }
    void TearDown() override { SetMessagePump(m_previous); }

    // What the Get raised when the pump's action ran, and how long the Get took.
    std::string GetAbandoned(const std::string& url, milliseconds& took) {
        TNetAntiFreeze antiFreeze(nullptr);
        TDiscardStream body;
        const auto start = steady_clock::now();
        const std::string raised = Outcome(http, url, body);
        took = std::chrono::duration_cast<milliseconds>(steady_clock::now() - start);
        return raised;
    }

    TActionPump pump;
    TNetHTTP http{nullptr};

private:
    TMessagePump* m_previous = nullptr;
};

// In every phase that waits on the peer, Abandon from a served handler ends the request
// with ENetRequestAbandoned, long before the peer would have let it go (never, here).
TEST_F(Abandoning, EndsTheRequestInEveryPhase) {
    const struct {
        const char* phase;
        std::vector<test::TStep> script;
    } cases[] = {
        {"waiting for the answer", {ReadHead()}},
        {"reading the header block", {ReadHead(), Send("HTTP/1.1 200 OK\r\nX: 1\r\n")}},
        {"reading a body that keeps coming",
         {ReadHead(), Send("HTTP/1.1 200 OK\r\nContent-Length: 2147483647\r\n\r\n"),
          Flood(std::string(4096, 'b'))}},
        {"reading a body until the close",
         {ReadHead(), Send("HTTP/1.0 200 OK\r\n\r\n"), Flood(std::string(4096, 'b'))}},
        {"reading a chunked body",
         {ReadHead(), Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"),
          Flood("1\r\nb\r\n")}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.phase);
        TScriptServer server({k.script});
        pump.calls = 0;
        pump.at = 2;
        pump.action = [this] { http.Abandon(); };
        milliseconds took{};
        EXPECT_EQ(GetAbandoned(server.Url("/"), took), "ENetRequestAbandoned");
        EXPECT_LT(took.count(), 10000);
        EXPECT_FALSE(http.IsConnected());
    }
    // Without a request in progress it does nothing, and the client works on.
    http.Abandon();
    TScriptServer server({{ReadHead(), Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")}});
    TMemoryStream body;
    http.Get(server.Url("/"), &body);
    EXPECT_EQ(body.Size(), 2);
}

// The platform stack, with host name look-ups that take as long as the test holds them;
// every name is then the loopback.
std::atomic<bool> g_lookupsHeld{false};

class TSlowLookupStack : public TForwardingStack {
public:
    std::string HostByName(const std::string&) override {
        while (g_lookupsHeld) std::this_thread::sleep_for(milliseconds(10));
        return "127.0.0.1";
    }
};

TNetStack* NewSlowLookupStack() { return new TSlowLookupStack(); }

// A look-up that does not answer is left behind when the request is abandoned; the client
// works on once look-ups answer again.
TEST(Resolving, AbandonEndsALookUpThatDoesNotAnswer) {
    const TNetStackFactory previousStack = SetStackClass(&NewSlowLookupStack);
    g_lookupsHeld = true;
    {
        TActionPump pump;
        TMessagePump* previousPump = SetMessagePump(&pump);
        TScriptServer server(
            {{ReadHead(), Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")}});
        const std::string url = "http://informer.test:" + std::to_string(server.Port()) + "/";
        TNetHTTP http(nullptr);
        ASSERT_NE(dynamic_cast<TSlowLookupStack*>(GStack), nullptr) << "another stack is alive";
        std::vector<std::string> statuses;
        http.OnStatus = [&](TObject*, TNetStatus s, const std::string&) {
            statuses.push_back(NetStatusName(s));
        };
        TNetAntiFreeze antiFreeze(nullptr);
        pump.at = 3;
        pump.action = [&http] { http.Abandon(); };
        TDiscardStream body;
        const auto start = steady_clock::now();
        EXPECT_EQ(Outcome(http, url, body), "ENetRequestAbandoned");
        EXPECT_LT(steady_clock::now() - start, milliseconds(10000));
        EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "hsResolving"), 1);
        EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "hsConnecting"), 0);

        g_lookupsHeld = false;
        pump.action = nullptr;
        TMemoryStream answer;
        http.Get(url, &answer);
        EXPECT_EQ(answer.Size(), 2);
        SetMessagePump(previousPump);
    }
    SetStackClass(previousStack);
}

// A Disconnect from a served handler does not free the transport under the wait.
TEST_F(Abandoning, DisconnectDuringAWaitIsSafe) {
    TScriptServer server({{ReadHead()}});
    pump.at = 2;
    pump.action = [this] { http.Disconnect(); };
    milliseconds took{};
    EXPECT_NE(GetAbandoned(server.Url("/"), took), "none");
    EXPECT_LT(took.count(), 10000);
    EXPECT_FALSE(http.IsConnected());
}

// A 401 granted by the handler, its header block cut by the peer's close every time: the
// attempts are bounded by AuthRetries (formerly zeroed on every follow, so it looped for ever).
TEST(HostilePeer, GrantedChallengeCutShortEndsAfterTheRetries) {
    std::vector<std::vector<test::TStep>> scripts(
        10,
        {ReadHead(), Send("HTTP/1.1 401 No\r\nWWW-Authenticate: Basic realm=\"r\"\r\n"), Close()});
    TScriptServer server(scripts);
    TNetHTTP http(nullptr);
    int asked = 0;
    http.OnAuthorization = [&](TObject*, TNetAuthentication* auth, bool& handled) {
        ++asked;
        auth->SetUsername("u");
        auth->SetPassword("p");
        handled = true;
    };
    TMemoryStream body;
    try {
        http.Get(server.Url("/"), &body);
        ADD_FAILURE() << "no exception";
    } catch (const ENetHTTPProtocolException& e) {
        EXPECT_EQ(e.ReplyCode, 401);
    }
    EXPECT_EQ(server.Connections(), http.AuthRetries + 1);
}

std::string AuthorizationOf(const std::string& request) {
    const size_t at = request.find("Authorization: ");
    return at == std::string::npos ? "" : request.substr(at + 15, request.find('\r', at) - at - 15);
}

// Credentials, from a URL's user part or set by the caller, go only to the scheme, host and
// port they were given for.
TEST(HostilePeer, CredentialsStayWithTheirOrigin) {
    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
    TScriptServer a({{ReadHead(),
                      Send("HTTP/1.1 401 No\r\nWWW-Authenticate: Basic "
                           "realm=\"r\"\r\nContent-Length: 0\r\n\r\n"),
                      ReadHead(), Send(ok)},
                     {ReadHead(), Send(ok)}});
    TScriptServer b({{ReadHead(), Send(ok)}});
    TNetHTTP http(nullptr);
    // Granted with what the request holds: the URL's user part.
    http.OnAuthorization = [](TObject*, TNetAuthentication*, bool& handled) { handled = true; };
    TMemoryStream body;
    const std::string withUser = "http://u:p@127.0.0.1:" + std::to_string(a.Port()) + "/";
    http.Get(withUser, &body);
    http.Get(a.Url("/again"), &body);
    http.Get(b.Url("/other"), &body);
    http.Get(a.Url("/back"), &body);
    const auto ra = a.Requests();
    const auto rb = b.Requests();
    ASSERT_EQ(ra.size(), 3u);
    ASSERT_EQ(rb.size(), 1u);
    EXPECT_EQ(AuthorizationOf(ra[1]), "Basic dTpw");
    EXPECT_EQ(AuthorizationOf(rb[0]), "") << "credentials of one port went to another";
    EXPECT_EQ(AuthorizationOf(ra[2]), "") << "dropped credentials came back";

    TScriptServer c({{ReadHead(), Send(ok)}});
    TScriptServer d({{ReadHead(), Send(ok)}});
    http.Request().BasicAuthentication = true;
    http.Request().Username = "caller";
    http.Get(c.Url("/"), &body);
    http.Get(d.Url("/"), &body);
    EXPECT_EQ(AuthorizationOf(c.Requests().at(0)), "Basic Y2FsbGVyOg==");
    EXPECT_EQ(AuthorizationOf(d.Requests().at(0)), "");
}

// A URL that names its host without a port means the scheme's default port, whatever port
// the previous request used; a relative one stays where the previous one went.
TEST(HostilePeer, PortOfTheNextUrl) {
    TScriptServer server({{ReadHead(), Send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"),
                           ReadHead(), Send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")}});
    TNetHTTP http(nullptr);
    TMemoryStream body;
    http.Get(server.Url("/first"), &body);
    http.Get("/second", &body);
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.Requests()[1].substr(0, 12), "GET /second ");
    try {
        http.Get("http://127.0.0.1/", &body);
    } catch (const Exception&) {
        // Nothing need listen on port 80; where the request went is what counts.
    }
    EXPECT_EQ(http.Port(), 80);
    EXPECT_EQ(http.CurrentLocation().Port, "80");
}

// Attaching the client's own store again keeps it, with its cookies.
TEST(HostilePeer, AttachingTheOwnCookieStoreAgainKeepsIt) {
    TScriptServer server(
        {{ReadHead(),
          Send("HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nContent-Length: 0\r\n\r\n"),
          ReadHead(), Send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")}});
    TNetHTTP http(nullptr);
    TMemoryStream body;
    http.Get(server.Url("/"), &body);
    ASSERT_NE(http.CookieManager(), nullptr);
    http.SetCookieManager(http.CookieManager());
    ASSERT_NE(http.CookieManager(), nullptr);
    http.Get(server.Url("/"), &body);
    EXPECT_NE(server.Requests().at(1).find("Cookie: a=1\r\n"), std::string::npos);
}

}  // namespace
}  // namespace pogoda
