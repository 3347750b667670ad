// The exchange against a scripted loopback peer: request bytes, bodies and their work
// events, kept and dropped connections, statuses, and a peer that vanishes at every byte.

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "http/http_client.h"
#include "http/http_exceptions.h"
#include "http/socket_exceptions.h"
#include "http/tcp_connection_exceptions.h"
#include "tests/http/script_server.h"

namespace pogoda {
namespace {

using test::Close;
using test::Pause;
using test::ReadHead;
using test::Reset;
using test::Send;
using test::TScriptServer;

// Builds the exact bytes TClient sends for a GET: the request line, then Content-Type, Host with
// the port, Accept and User-Agent in that order, then the blank line. Tests compare whole requests
// against it, so a change to the client's header order or to TClient's settings must be mirrored
// here.
std::string Head(int port, const std::string& path = "/x.png") {
    return "GET " + path +
           " HTTP/1.1\r\nContent-Type: text/html\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nAccept: text/html, */*\r\nUser-Agent: Mozilla/3.0 (compatible; Net "
           "Library)\r\n\r\n";
}

// A client set up as the main window stores it, with every event written to a trace.
struct TClient {
    // The request fields below match what Head expects. MaxLineAction set to maException makes an
    // overlong line raise; the Failures test depends on that.
    TClient() {
        http.MaxLineAction = maException;
        http.ReadTimeout = 0;
        http.Request().ContentType = "text/html";
        http.Request().Accept = "text/html, */*";
        http.Request().UserAgent = "Mozilla/3.0 (compatible; Net Library)";
        // Status entries read as "<status name> <text>", for example "hsConnected Connected.", so
        // tests can match them by position or by prefix.
        http.OnStatus = [this](TObject*, TNetStatus s, const std::string& text) {
            trace.push_back(std::string(NetStatusName(s)) + " " + text);
        };
        // The max is the body length the client expects. It is 0 when the answer has no length, as
        // in "until close", where the entry is "begin r 0".
        http.OnWorkBegin = [this](TObject*, TWorkMode m, int32_t max) {
            trace.push_back(std::string(m == wmRead ? "begin r " : "begin w ") +
                            std::to_string(max));
        };
        // The count is the running total read so far, not the size of one piece: 1000 then 33768
        // means 32768 more bytes arrived.
        http.OnWork = [this](TObject*, TWorkMode m, int32_t count) {
            trace.push_back(std::string(m == wmRead ? "work r " : "work w ") +
                            std::to_string(count));
        };
        http.OnWorkEnd = [this](TObject*, TWorkMode m) {
            trace.push_back(m == wmRead ? "end r" : "end w");
        };
    }
    // Copies the received body into a string so tests can compare it with the bytes the peer sent.
    std::string Get(const std::string& url) {
        TMemoryStream body;
        http.Get(url, &body);
        return std::string(reinterpret_cast<const char*>(body.Memory()), size_t(body.Size()));
    }
    // The trace without connection statuses, which depend on timing of nothing here but
    // would clutter every expectation.
    std::vector<std::string> Work() const {
        std::vector<std::string> out;
        for (const auto& t : trace) {
            // rfind(prefix, 0) == 0 is a prefix test. Besides begin, work and end it keeps
            // hsStatusText, which carries "Chunk Started" for chunked bodies.
            if (t.rfind("begin", 0) == 0 || t.rfind("work", 0) == 0 || t.rfind("end", 0) == 0 ||
                t.rfind("hsStatusText", 0) == 0) {
                out.push_back(t);
            }
        }
        return out;
    }
    TNetHTTP http{nullptr};
    std::vector<std::string> trace;
};

// One connection serves two requests. The cookie set by the first answer is sent back on the
// second.
TEST(HttpExchange, FirstRequestHeadAndCountedBodyOnAKeptConnection) {
    const std::string body(5000, 'b');
    TScriptServer server(
        {{ReadHead(),
          Send("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nSet-Cookie: a=1; path=/\r\n\r\n" + body),
          ReadHead(), Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")}});
    TClient c;
    EXPECT_EQ(c.Get(server.Url("/x.png")), body);
    EXPECT_EQ(c.Work().front(), "begin r 5000");
    EXPECT_EQ(c.Work().back(), "end r");
    // The entry before "end r" is the final running total, equal to the Content-Length of 5000.
    EXPECT_EQ(c.Work()[c.Work().size() - 2], "work r 5000");
    EXPECT_TRUE(c.http.IsConnected());
    EXPECT_EQ(c.Get(server.Url("/y")), "ok");
    EXPECT_EQ(server.Connections(), 1);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], Head(server.Port()));
    const std::string second = Head(server.Port(), "/y");
    // The second request is Head with its closing "\r\n" removed, then the Cookie line and the
    // blank line: the cookie comes after every other header.
    EXPECT_EQ(requests[1], second.substr(0, second.size() - 2) + "Cookie: a=1\r\n\r\n");
    // Connection statuses come once, in order.
    EXPECT_EQ(c.trace[0], "hsDisconnecting Disconnecting.");
    EXPECT_EQ(c.trace[2], "hsConnecting Connecting to 127.0.0.1.");
    EXPECT_EQ(c.trace[3], "hsConnected Connected.");
}

TEST(HttpExchange, BodyFramings) {
    struct Case {
        const char* name;
        std::string reply;
        std::string body;
        std::vector<std::string> work;
        bool kept;
    };
    const std::string k1024(1024, 'k');
    // Each chunk gets its own begin/work/end cycle, sized from its hex length (400 is 1024, 10 is
    // 16). Interim 100 answers and 204 produce no work entries. A Content-Length beside chunked
    // coding frames the body by its count.
    const Case cases[] = {
        {"chunked with extension, trailer and upper-case coding",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: CHUNKED\r\n\r\n400;ext=1\r\n" + k1024 +
             "\r\n10\r\n0123456789abcdef\r\n0\r\nX-Trailer: 1\r\n\r\n",
         k1024 + "0123456789abcdef",
         {"hsStatusText Chunk Started", "begin r 1024", "work r 1024", "end r", "begin r 16",
          "work r 16", "end r"},
         true},
        {"until close",
         "HTTP/1.0 200 OK\r\n\r\nhello",
         "hello",
         {"begin r 0", "work r 5", "end r"},
         false},
        {"length wins over chunked",
         "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nTransfer-Encoding: chunked\r\n\r\n0123456789",
         "0123456789",
         {"begin r 10", "work r 10", "end r"},
         true},
        {"204", "HTTP/1.1 204 No Content\r\n\r\n", "", {}, true},
        {"100 then 200",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nz",
         "z",
         {"begin r 1", "work r 1", "end r"},
         true},
        {"counted body cut short",
         "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\nabc",
         "abc",
         {"begin r 5000", "work r 3", "end r"},
         false},
        {"connection close",
         "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nConnection: close\r\n\r\nz",
         "z",
         {"begin r 1", "work r 1", "end r"},
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Answers that should not be kept are followed by a real close, so the "until close" and
        // "cut short" bodies can end at all.
        const bool closes = !k.kept;
        std::vector<test::TStep> script{ReadHead(), Send(k.reply)};
        if (closes) script.push_back(Close());
        TScriptServer server({script});
        TClient c;
        EXPECT_EQ(c.Get(server.Url("/x.png")), k.body);
        EXPECT_EQ(c.Work(), k.work);
        EXPECT_EQ(c.http.IsConnected(), k.kept);
    }
}

// The body's memory is sized once from the count, but a count far beyond what arrives
// reserves no more than the limit.
TEST(HttpExchange, CountedBodyIsSizedOnceWithinALimit) {
    const std::string body(300000, 'b');
    TScriptServer server(
        {{ReadHead(), Send("HTTP/1.1 200 OK\r\nContent-Length: 300000\r\n\r\n" + body), ReadHead(),
          Send("HTTP/1.1 200 OK\r\nContent-Length: 2147483647\r\n\r\nabc"), Close()}});
    TClient c;
    TMemoryStream counted;
    c.http.Get(server.Url("/x.png"), &counted);
    EXPECT_EQ(counted.Size(), 300000);
    // Capacity equals the count exactly, so the memory was reserved once from Content-Length and
    // never grown.
    EXPECT_EQ(counted.Capacity(), 300000);
    TMemoryStream lying;
    c.http.Get(server.Url("/y.png"), &lying);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(lying.Memory()), size_t(lying.Size())),
              "abc");
    // For the false count the reservation stays within 256 MiB, even though the header asked for
    // almost 2 GiB.
    EXPECT_LE(lying.Capacity(), int64_t{256} * 1024 * 1024);
}

// A memory stream of its own type may watch its writes, so it is filled through Write, block
// by block through the connection's buffer; a plain memory stream is received into in place.
// Both must keep the same bytes and report the same work, whatever pieces the peer sends.
class TWrittenMemoryStream : public TMemoryStream {};

TEST(HttpExchange, BodyReceivedInPlaceMatchesBodyWrittenThroughTheBuffer) {
    std::string data(150000, '\0');
    // The bytes vary with position, so a block stored at the wrong offset or twice would change
    // the body.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);
    const auto piece = [&](size_t from, size_t to) { return data.substr(from, to - from); };
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    struct Case {
        const char* name;
        std::vector<test::TStep> steps;
        std::string body;
        std::vector<std::string> work;
    };
    // After the first piece the client reports in blocks of 32768 bytes. The counted case reports
    // 1000, 1000+32768=33768, 66536, 99304 and finally 100000. When cut short, the body holds only
    // the 33768 bytes of completed blocks, not the 41000 sent. Until close, the bytes after 131082
    // are kept but get no work entry. The chunk of hex c350 (50000 bytes) is one cycle, reported
    // at 20000 and at 50000.
    const Case cases[] = {
        {"counted, in uneven pieces",
         {Send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + piece(0, 1000)), Pause(30),
          Send(piece(1000, 41000)), Pause(30), Send(piece(41000, 100000))},
         piece(0, 100000),
         {"begin r 100000", "work r 1000", "work r 33768", "work r 66536", "work r 99304",
          "work r 100000", "end r"}},
        {"counted, cut short in a block",
         {Send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + piece(0, 1000)), Pause(30),
          Send(piece(1000, 41000)), Pause(30), Close()},
         piece(0, 33768),
         {"begin r 100000", "work r 1000", "work r 33768", "end r"}},
        {"until close, the last block unreported",
         {Send("HTTP/1.0 200 OK\r\n\r\n" + piece(0, 10)), Pause(30), Send(piece(10, 150000)),
          Pause(30), Close()},
         piece(0, 150000),
         {"begin r 0", "work r 10", "work r 32778", "work r 65546", "work r 98314", "work r 131082",
          "end r"}},
        {"chunked, a chunk larger than a block",
         {Send(chunked + "c350\r\n" + piece(0, 20000)), Pause(30),
          Send(piece(20000, 50000) + "\r\n3\r\n" + piece(50000, 50003) + "\r\n0\r\n\r\n")},
         piece(0, 50003),
         {"hsStatusText Chunk Started", "begin r 50000", "work r 20000", "work r 50000", "end r",
          "begin r 3", "work r 3", "end r"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case runs twice with the same expectations: into a plain TMemoryStream, and into
        // the derived TWrittenMemoryStream, which is filled through Write.
        for (const bool inPlace : {true, false}) {
            SCOPED_TRACE(inPlace ? "in place" : "through the buffer");
            std::vector<test::TStep> script{ReadHead()};
            script.insert(script.end(), k.steps.begin(), k.steps.end());
            TScriptServer server({script});
            TClient c;
            TMemoryStream plain;
            TWrittenMemoryStream written;
            TMemoryStream& body = inPlace ? plain : written;
            c.http.Get(server.Url("/x.png"), &body);
            EXPECT_TRUE(std::string(reinterpret_cast<const char*>(body.Memory()),
                                    size_t(body.Size())) == k.body);
            EXPECT_EQ(body.Size(), int64_t(k.body.size()));
            EXPECT_EQ(c.Work(), k.work);
        }
    }
}

TEST(HttpExchange, ReceiveBlockBelowOneByteMeansTheDefault) {
    // A block of nothing once left a body read asking for no bytes, for ever.
    const std::string data(50000, 'w');
    // Block sizes of 0 and -1 both fall back to the default block, in both receive paths.
    for (const int32_t size : {0, -1}) {
        for (const bool inPlace : {true, false}) {
            SCOPED_TRACE(std::to_string(size) + (inPlace ? " in place" : " through the buffer"));
            TScriptServer server(
                {{ReadHead(), Send("HTTP/1.1 200 OK\r\nContent-Length: 50000\r\n\r\n"), Pause(30),
                  Send(data)}});
            TClient c;
            c.http.RecvBufferSize = size;
            TMemoryStream plain;
            TWrittenMemoryStream written;
            TMemoryStream& body = inPlace ? plain : written;
            c.http.Get(server.Url("/x.png"), &body);
            EXPECT_TRUE(std::string(reinterpret_cast<const char*>(body.Memory()),
                                    size_t(body.Size())) == data);
            // Blocks of the default size: the first report comes at most one block in (the
            // head's receive may have brought some of the body along).
            const std::vector<std::string> work = c.Work();
            // Exactly one report comes between begin and the final 50000. It is at most 32768
            // because of the default block size, and it may be less because the head's receive can
            // carry part of the body.
            ASSERT_EQ(work.size(), 4u);
            EXPECT_EQ(work[0], "begin r 50000");
            ASSERT_EQ(work[1].rfind("work r ", 0), 0u);
            EXPECT_LE(std::stoi(work[1].substr(7)), 32768);
            EXPECT_EQ(work[2], "work r 50000");
            EXPECT_EQ(work[3], "end r");
        }
    }
}

// A 200 with a Location header raises too, with code 200 and its body kept as ErrorBody. The
// message is the status line up to its first CR.
TEST(HttpExchange, UnsuccessfulStatuses) {
    struct Case {
        std::string reply;
        int code;
        std::string errorBody;
    };
    const Case cases[] = {
        {"HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found", 404, "not found"},
        {"HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nContent-Length: 0\r\n\r\n", 302, ""},
        {"HTTP/1.1 200 OK\r\nLocation: /elsewhere\r\nContent-Length: 2\r\n\r\nhi", 200, "hi"},
        {"HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n", 401, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.reply);
        TScriptServer server({{ReadHead(), Send(k.reply), ReadHead(),
                               Send("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nz")}});
        TClient c;
        try {
            c.Get(server.Url("/x.png"));
            ADD_FAILURE() << "no exception";
        } catch (const ENetHTTPProtocolException& e) {
            EXPECT_EQ(e.ReplyCode, k.code);
            EXPECT_EQ(e.Message(), k.reply.substr(0, k.reply.find('\r')));
            EXPECT_EQ(e.ErrorBody, k.errorBody);
        }
        // The error body was read to its end, so the connection carries the next request.
        EXPECT_EQ(c.Get(server.Url("/x.png")), "z");
        // A single connection shows the error answer was read to its end and the connection reused
        // rather than replaced.
        EXPECT_EQ(server.Connections(), 1);
    }
}

// With no authorization handler the 401 raises. The challenge still makes the next request to the
// same server carry a Basic header, which the first request lacked.
TEST(HttpExchange, BasicChallengeAttachesAuthorizationToLaterRequests) {
    TScriptServer server({{ReadHead(),
                           Send("HTTP/1.1 401 No\r\nWWW-Authenticate: Basic "
                                "realm=\"r\"\r\nContent-Length: 0\r\n\r\n"),
                           ReadHead(), Send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")}});
    TClient c;
    EXPECT_THROW(c.Get(server.Url("/x.png")), ENetHTTPProtocolException);
    c.Get(server.Url("/x.png"));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].find("Authorization"), std::string::npos);
    EXPECT_NE(requests[1].find("Authorization: Basic Og==\r\n"), std::string::npos);
}

// One client runs every failure in turn, so each failure must leave it usable for the next call.
TEST(HttpExchange, Failures) {
    TClient c;
    {
        // A header block ended by the peer's close, with no blank line, raises plain ENetException
        // with "Undefined situation".
        TScriptServer server({{ReadHead(), Send("HTTP/1.1 200 OK\r\nServer: x\r\n"), Close()}});
        try {
            c.Get(server.Url("/x.png"));
            ADD_FAILURE();
        } catch (const ENetException& e) {
            EXPECT_STREQ(e.ClassName(), "ENetException");
            EXPECT_EQ(e.Message(), "Undefined situation");
        }
    }
    {
        // A status line of more than 16384 bytes raises the line-length exception, because TClient
        // sets maException, and drops the connection.
        TScriptServer server(
            {{ReadHead(), Send("HTTP/1.1 200 " + std::string(16384, 'a') + "\r\n\r\n")}});
        EXPECT_THROW(c.Get(server.Url("/x.png")), ENetReadLnMaxLineLengthExceeded);
        EXPECT_FALSE(c.http.IsConnected());
    }
    // The same https URL raises ENetIOHandlerPropInvalid the first time and ENetTCPConnectionError
    // the second. The test fixes that order.
    EXPECT_THROW(c.Get("https://127.0.0.1/"), ENetIOHandlerPropInvalid);
    EXPECT_THROW(c.Get("https://127.0.0.1/"), ENetTCPConnectionError);
    // A port that is not a number raises a conversion error from the URL, not a socket error.
    EXPECT_THROW(c.Get("http://127.0.0.1:8x/"), EConvertError);
    try {
        c.Get("http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/");
        ADD_FAILURE();
    } catch (const ENetSocketError& e) {
        // A refused connection and an unknown host are both ENetSocketError. Their codes, 10061
        // and 11001, appear in the messages as asserted.
        EXPECT_EQ(e.SocketErrorCode, 10061);
        EXPECT_EQ(e.Message(), "Socket Error # 10061\r\nConnection refused.");
    }
    try {
        c.Get("http://no-such-host.invalid/");
        ADD_FAILURE();
    } catch (const ENetSocketError& e) {
        EXPECT_EQ(e.SocketErrorCode, 11001);
        EXPECT_EQ(e.Message(), "Socket Error # 11001\r\nHost not found.");
    }
}

TEST(HttpExchange, KeptConnectionClosedOrResetByTheServerIsReplaced) {
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "close");
        TScriptServer server({{ReadHead(), Send("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\na"),
                               reset ? Reset() : Close()},
                              {ReadHead(), Send("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nb")}});
        TClient c;
        EXPECT_EQ(c.Get(server.Url("/x.png")), "a");
        // The pause lets the server's close or reset reach the client before the next request.
        // Clearing the trace makes trace[0] the status the next Get reports first.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        c.trace.clear();
        EXPECT_EQ(c.Get(server.Url("/x.png")), "b");
        EXPECT_EQ(server.Connections(), 2);
        // The poll reports the dropped connection, a reset as a close, before connecting anew.
        ASSERT_GE(c.trace.size(), 2u);
        EXPECT_EQ(c.trace[0], "hsDisconnected Disconnected.");
        EXPECT_EQ(c.trace[1], "hsConnecting Connecting to 127.0.0.1.");
    }
}

// Failing before anything is sent (no transport for "https", a port that is not a number)
// leaves a kept connection in place for the next request.
TEST(HttpExchange, FailureBeforeSendingKeepsTheConnection) {
    // Both answers go on the script of a single connection, so a second connection would find no
    // script steps left.
    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nz";
    TScriptServer server({{ReadHead(), Send(ok), ReadHead(), Send(ok)}});
    TClient c;
    EXPECT_EQ(c.Get(server.Url("/x.png")), "z");
    // The https attempt uses the kept server's own port. It still fails before sending and leaves
    // that connection open.
    EXPECT_THROW(c.Get("https://127.0.0.1:" + std::to_string(server.Port()) + "/"),
                 ENetIOHandlerPropInvalid);
    EXPECT_TRUE(c.http.IsConnected());
    EXPECT_THROW(c.Get("http://127.0.0.1:8x/"), EConvertError);
    EXPECT_TRUE(c.http.IsConnected());
    EXPECT_EQ(c.Get(server.Url("/x.png")), "z");
    EXPECT_EQ(server.Connections(), 1);
}

// Through a proxy under HTTP/1.0 the request asks the proxy to keep the connection
// ("Proxy-Connection", not "Connection"), and the proxy's answer decides whether it stays.
TEST(HttpExchange, ProxyConnectionUnderVersion10) {
    // The first answer carries "Proxy-Connection: keep-alive" and is kept. The second lacks it, so
    // under HTTP/1.0 the connection is dropped after it.
    TScriptServer proxy(
        {{ReadHead(),
          Send("HTTP/1.0 200 OK\r\nProxy-Connection: keep-alive\r\nContent-Length: 1\r\n\r\na"),
          ReadHead(), Send("HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nb")}});
    TClient c;
    c.http.ProtocolVersion = pv1_0;
    c.http.ProxyParams().SetProxyServer("127.0.0.1");
    c.http.ProxyParams().SetProxyPort(proxy.Port());
    EXPECT_EQ(c.Get("http://origin.test/a"), "a");
    EXPECT_TRUE(c.http.IsConnected());
    EXPECT_EQ(c.Get("http://origin.test/b"), "b");
    EXPECT_FALSE(c.http.IsConnected());
    const auto requests = proxy.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // Through the proxy the request line carries the absolute URL with the default port written
    // out (:80), while Host carries the bare name.
    EXPECT_EQ(requests[0], "GET http://origin.test:80/a HTTP/1.0\r\nContent-Type: "
                           "text/html\r\nProxy-Connection: keep-alive\r\n"
                           "Host: origin.test\r\nAccept: text/html, */*\r\nUser-Agent: Mozilla/3.0 "
                           "(compatible; Net Library)\r\n\r\n");
}

// A 407 empties the proxy password; the proxy handler is asked only when no user name is
// left, and what it grants goes back into ProxyParams and into the repeated request.
TEST(HttpExchange, ProxyAuthorizationAfterA407) {
    struct Case {
        std::string user, password;
        std::vector<std::string> asked;
        std::string sent, userAfter, passwordAfter;
    };
    // With no proxy user, the handler is asked once with empty name and password, and its grant of
    // px/pw is sent and stored in ProxyParams. With user "old", the handler is not asked, the
    // password is emptied, and the header is built from "old" alone.
    const Case cases[] = {
        {"", "", {":"}, "Proxy-Authorization: Basic cHg6cHc=", "px", "pw"},
        {"old", "stale", {}, "Proxy-Authorization: Basic b2xkOg==", "old", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.user);
        TScriptServer proxy({{ReadHead(),
                              Send("HTTP/1.1 407 Who\r\nProxy-Authenticate: Basic "
                                   "realm=\"px\"\r\nContent-Length: 0\r\n\r\n"),
                              ReadHead(), Send("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\na")}});
        TClient c;
        c.http.ProxyParams().SetProxyServer("127.0.0.1");
        c.http.ProxyParams().SetProxyPort(proxy.Port());
        c.http.ProxyParams().ProxyUsername = k.user;
        c.http.ProxyParams().ProxyPassword = k.password;
        c.http.HTTPOptions = hoForceEncodeParams | hoInProcessAuth;
        std::vector<std::string> asked;
        c.http.OnProxyAuthorization = [&](TObject*, TNetAuthentication* auth, bool& handled) {
            asked.push_back(auth->Username() + ":" + auth->Password());
            auth->SetUsername("px");
            auth->SetPassword("pw");
            handled = true;
        };
        // A 407 concerns only the proxy, so the server's authorization handler must stay silent.
        c.http.OnAuthorization = [](TObject*, TNetAuthentication*, bool&) {
            ADD_FAILURE() << "server handler raised";
        };
        EXPECT_EQ(c.Get("http://origin.test/a"), "a");
        EXPECT_EQ(asked, k.asked);
        const auto requests = proxy.Requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].find("Authorization"), std::string::npos);
        EXPECT_NE(requests[1].find("\r\n" + k.sent + "\r\n"), std::string::npos) << requests[1];
        // The leading "\r\n" tells a server Authorization header apart from the
        // Proxy-Authorization line, which also contains the word.
        EXPECT_EQ(requests[1].find("\r\nAuthorization"), std::string::npos);
        EXPECT_EQ(c.http.ProxyParams().ProxyUsername, k.userAfter);
        EXPECT_EQ(c.http.ProxyParams().ProxyPassword, k.passwordAfter);
    }
}

// The peer closes, or resets, after every byte offset of a realistic answer: every run
// ends in a normal return or a named exception of the client, and leaves the connection
// closed unless the answer was complete.
TEST(HttpExchange, PeerVanishesAtEveryByte) {
    // The three answers cover a counted body with a cookie, chunked coding with a chunk extension,
    // and an error status, each cut at every offset.
    const std::string replies[] = {
        "HTTP/1.1 200 OK\r\nContent-Length: 12\r\nSet-Cookie: s=1\r\n\r\nhello world!",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n7;x\r\n "
        "world!\r\n0\r\n\r\n",
        "HTTP/1.1 404 Nope\r\nContent-Length: 4\r\n\r\nnope",
    };
    for (const std::string& reply : replies) {
        for (const bool reset : {false, true}) {
            // cut runs up to reply.size() inclusive, so the last run sends the whole answer before
            // the close or reset.
            for (size_t cut = 0; cut <= reply.size(); ++cut) {
                SCOPED_TRACE(reply.substr(0, 20) + " cut at " + std::to_string(cut) +
                             (reset ? " reset" : ""));
                TScriptServer server({{ReadHead(), Send(reply.substr(0, cut)), Pause(5),
                                       reset ? Reset() : Close()}});
                TClient c;
                // Only ENetException is caught. Any other exception escapes the Get and fails the
                // test run.
                try {
                    c.Get(server.Url("/x.png"));
                } catch (const ENetException&) {
                }
                // Connection state is checked only for cut answers. A complete answer may or may
                // not be kept, depending on when the close is noticed.
                if (cut < reply.size()) {
                    EXPECT_FALSE(c.http.IsConnected());
                }
            }
        }
    }
}

}  // namespace
}  // namespace pogoda
