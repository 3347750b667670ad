// httpget against a scripted loopback peer: each case is a command line, the server's
// answers, the lines the tool prints and the requests the server saw. The cases follow the
// client's redirect, authorization, proxy and read time-out paths.

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/http/script_server.h"
#include "tools/httpget/fetch.h"
#include "tools/httpget/options.h"

namespace pogoda {
namespace {

using test::Close;
using test::Pause;
using test::ReadHead;
using test::Send;
using test::TScriptServer;
using test::TStep;
using TLines = std::vector<std::string>;

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// "{port}" and "{port2}" stand for the ports of the two servers.
struct TPorts {
    int first = 0;
    int second = 0;
    std::string Fill(std::string text) const {
        ReplaceAll(text, "{port2}", std::to_string(second));
        ReplaceAll(text, "{port}", std::to_string(first));
        return text;
    }
};

struct TRun {
    int status = -1;
    TLines lines;
};

TRun RunTool(const std::vector<std::string>& args, const TPorts& ports) {
    std::vector<std::string> filled;
    for (const std::string& a : args) filled.push_back(ports.Fill(a));
    const auto options = ParseHttpGetArgs(filled);
    EXPECT_TRUE(options.has_value());
    TRun run;
    if (!options) return run;
    const THttpGetOutput out{
        [&](const std::string& line) { run.lines.push_back(line); },
        [&](const std::string& message) { run.lines.push_back("stderr " + message); }, [] {}};
    run.status = RunHttpGet(*options, out);
    return run;
}

// A request as the request line plus the lines that carry connection or credential state.
TLines Summaries(const std::vector<std::string>& requests) {
    TLines out;
    for (const std::string& request : requests) {
        std::string summary = request.substr(0, request.find("\r\n"));
        size_t at = request.find("\r\n");
        while (at != std::string::npos && at + 2 < request.size()) {
            const size_t end = request.find("\r\n", at + 2);
            const std::string line = request.substr(at + 2, end - at - 2);
            for (const char* name : {"Host:", "Authorization:", "Proxy-Authorization:",
                                     "Connection:", "Proxy-Connection:"}) {
                if (line.rfind(name, 0) == 0) summary += " | " + line;
            }
            at = end;
        }
        out.push_back(summary);
    }
    return out;
}

TLines Concat(std::initializer_list<TLines> parts) {
    TLines out;
    for (const TLines& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

const TLines kConnect = {
    "status hsDisconnecting Disconnecting.", "status hsDisconnected Disconnected.",
    "status hsConnecting Connecting to 127.0.0.1.", "status hsConnected Connected."};
const TLines kDisconnect = {"status hsDisconnecting Disconnecting.",
                            "status hsDisconnected Disconnected."};

TLines Read(int n) {
    const std::string s = std::to_string(n);
    return {"workbegin read " + s, "work read " + s, "workend read"};
}

const std::string kOk = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
const std::string kOkLine = "ok 2 79dcdd47";
const std::string k302Relative =
    "HTTP/1.1 302 Found\r\nLocation: ../up/d.html?x=1\r\nContent-Length: 7\r\n\r\nmoved!!";
const std::string kLoop = "HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n";
const std::string k401 = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic "
                         "realm=\"weather\"\r\nContent-Length: 6\r\n\r\ndenied";
const std::string kGet = "GET /secret HTTP/1.1 | Host: 127.0.0.1:{port}";
const std::string kWeatherAuth = " | Authorization: Basic d2VhdGhlcjpzZWNyZXQ=";

struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<TStep> script;  // one connection
    TLines lines;               // after the "get" line
    TLines requests;
    int status;
};

TEST(HttpGet, RedirectAuthorizationProxyAndTimeOutPaths) {
    const std::string denied401Body = "ok 6 bddf5eee";
    const Case cases[] = {
        {"relative Location, followed",
         {"--redirects", "15", "--on-redirect", "allow", "{u}/a/b/c.html"},
         {ReadHead(), Send(k302Relative), ReadHead(), Send(kOk)},
         Concat(
             {kConnect, {"redirect 1 hmGet true ../up/d.html?x=1"}, Read(7), Read(2), {kOkLine}}),
         {"GET /a/b/c.html HTTP/1.1 | Host: 127.0.0.1:{port}",
          "GET /a/up/d.html?x=1 HTTP/1.1 | Host: 127.0.0.1:{port}"},
         0},
        {"absolute path, no handler",
         {"--redirects", "15", "{u}/a/b/c.html"},
         {ReadHead(), Send("HTTP/1.1 301 Moved\r\nLocation: /abs?q=2\r\nContent-Length: 0\r\n\r\n"),
          ReadHead(), Send(kOk)},
         Concat({kConnect, Read(2), {kOkLine}}),
         {"GET /a/b/c.html HTTP/1.1 | Host: 127.0.0.1:{port}",
          "GET /abs?q=2 HTTP/1.1 | Host: 127.0.0.1:{port}"},
         0},
        {"the limit: the last request's redirect ends the call without a body",
         {"--redirects", "3", "--on-redirect", "allow", "{u}/loop"},
         {ReadHead(), Send(kLoop), ReadHead(), Send(kLoop), ReadHead(), Send(kLoop), ReadHead(),
          Send(kOk)},
         Concat({kConnect,
                 {"redirect 1 hmGet true /loop", "redirect 2 hmGet true /loop",
                  "redirect 3 hmGet true /loop", "ok 0 00000000"}}),
         {"GET /loop HTTP/1.1 | Host: 127.0.0.1:{port}",
          "GET /loop HTTP/1.1 | Host: 127.0.0.1:{port}",
          "GET /loop HTTP/1.1 | Host: 127.0.0.1:{port}"},
         0},
        {"OnRedirect refuses",
         {"--redirects", "15", "--on-redirect", "deny", "{u}/a/b/c.html"},
         {ReadHead(), Send(k302Relative)},
         Concat({kConnect,
                 {"redirect 1 hmGet true ../up/d.html?x=1"},
                 Read(7),
                 {"error ENetHTTPProtocolException HTTP/1.1 302 Found", "reply 302 7"}}),
         {"GET /a/b/c.html HTTP/1.1 | Host: 127.0.0.1:{port}"},
         1},
        {"OnRedirect accepts what HandleRedirects does not follow",
         {"--on-redirect", "allow", "{u}/a/b/c.html"},
         {ReadHead(), Send(k302Relative)},
         Concat(
             {kConnect, {"redirect 1 hmGet false ../up/d.html?x=1"}, Read(7), {"ok 0 00000000"}}),
         {"GET /a/b/c.html HTTP/1.1 | Host: 127.0.0.1:{port}"},
         0},
        {"401 answered by the handler",
         {"--on-auth", "weather:secret", "--in-process-auth", "{u}/secret"},
         {ReadHead(), Send(k401), ReadHead(), Send(kOk)},
         Concat({kConnect,
                 {"authorization TNetBasicAuthentication weather"},
                 Read(6),
                 Read(2),
                 {kOkLine}}),
         {kGet, kGet + kWeatherAuth},
         0},
        {"401 answered from the request's credentials, the handler not raised",
         {"--user", "weather:secret", "--on-auth", "-", "--in-process-auth", "{u}/secret"},
         {ReadHead(), Send(k401), ReadHead(), Send(kOk)},
         Concat({kConnect, Read(6), Read(2), {kOkLine}}),
         {kGet, kGet + kWeatherAuth},
         0},
        {"retries end at AuthRetries",
         {"--on-auth", "weather:secret", "--in-process-auth", "--auth-retries", "2", "{u}/secret"},
         {ReadHead(), Send(k401), ReadHead(), Send(k401), ReadHead(), Send(k401), ReadHead(),
          Send(kOk)},
         Concat({kConnect,
                 {"authorization TNetBasicAuthentication weather"},
                 Read(6),
                 Read(6),
                 Read(6),
                 {"error ENetHTTPProtocolException HTTP/1.1 401 Unauthorized", "reply 401 6"}}),
         {kGet, kGet + kWeatherAuth, kGet + kWeatherAuth},
         1},
        {"401 granted without hoInProcessAuth: the answer is the result",
         {"--on-auth", "weather:secret", "{u}/secret"},
         {ReadHead(), Send(k401)},
         Concat({kConnect,
                 {"authorization TNetBasicAuthentication weather"},
                 Read(6),
                 {denied401Body}}),
         {kGet},
         0},
        {"a declining handler",
         {"--on-auth", "-", "--in-process-auth", "{u}/secret"},
         {ReadHead(), Send(k401)},
         Concat({kConnect,
                 {"authorization TNetBasicAuthentication weather"},
                 Read(6),
                 {"error ENetHTTPProtocolException HTTP/1.1 401 Unauthorized", "reply 401 6"}}),
         {kGet},
         1},
        {"Basic sent without a challenge",
         {"--user", "weather:secret", "--basic", "{u}/secret"},
         {ReadHead(), Send(kOk)},
         Concat({kConnect, Read(2), {kOkLine}}),
         {kGet + kWeatherAuth},
         0},
        {"through a proxy: absolute target, the origin's Host, Proxy-Authorization",
         {"--proxy", "127.0.0.1:{port}", "--proxy-user", "pxuser:pxpass", "--proxy-basic",
          "http://origin.test:8080/x"},
         {ReadHead(), Send(kOk)},
         Concat({kConnect, Read(2), {kOkLine}}),
         {"GET http://origin.test:8080/x HTTP/1.1 | Host: origin.test:8080 | Proxy-Authorization: "
          "Basic cHh1c2VyOnB4cGFzcw=="},
         0},
        {"a 407 without a proxy authorization handler",
         {"--proxy", "127.0.0.1:{port}", "--proxy-user", "pxuser:pxpass", "http://origin.test/x"},
         {ReadHead(), Send("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: "
                           "Basic realm=\"px\"\r\n"
                           "Content-Length: 3\r\n\r\nno!")},
         Concat({kConnect,
                 Read(3),
                 {"error ENetHTTPProtocolException HTTP/1.1 407 Proxy Authentication Required",
                  "reply 407 3"}}),
         {"GET http://origin.test:80/x HTTP/1.1 | Host: origin.test"},
         1},
        {"a 401 after a redirect: the URL followed to is asked again",
         {"--redirects", "15", "--on-auth", "weather:secret", "--in-process-auth",
          "{u}/a/b/c.html"},
         {ReadHead(), Send(k302Relative), ReadHead(), Send(k401), ReadHead(), Send(kOk)},
         Concat({kConnect,
                 Read(7),
                 {"authorization TNetBasicAuthentication weather"},
                 Read(6),
                 Read(2),
                 {kOkLine}}),
         {"GET /a/b/c.html HTTP/1.1 | Host: 127.0.0.1:{port}",
          "GET /a/up/d.html?x=1 HTTP/1.1 | Host: 127.0.0.1:{port}",
          "GET /a/up/d.html?x=1 HTTP/1.1 | Host: 127.0.0.1:{port}" + kWeatherAuth},
         0},
        {"--quiet leaves out the handlers' lines, not what they do",
         {"--quiet", "--redirects", "15", "--on-redirect", "allow", "--on-auth", "weather:secret",
          "--in-process-auth", "{u}/a/b/c.html"},
         {ReadHead(), Send(k302Relative), ReadHead(), Send(k401), ReadHead(), Send(kOk)},
         {kOkLine},
         {"GET /a/b/c.html HTTP/1.1 | Host: 127.0.0.1:{port}",
          "GET /a/up/d.html?x=1 HTTP/1.1 | Host: 127.0.0.1:{port}",
          "GET /a/up/d.html?x=1 HTTP/1.1 | Host: 127.0.0.1:{port}" + kWeatherAuth},
         0},
        {"read time-out in the middle of the head",
         {"--read-timeout", "1000", "{u}/secret"},
         {ReadHead(), Send("HTTP/1.1 200 OK\r\nContent-"), Pause(2500)},
         Concat({kConnect, kDisconnect, {"error ENetReadTimeout Read Timeout"}}),
         {kGet},
         1},
        {"read time-out in the middle of the body",
         {"--read-timeout", "1000", "{u}/secret"},
         {ReadHead(), Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123"), Pause(2500)},
         Concat({kConnect,
                 {"workbegin read 10", "work read 4", "workend read"},
                 kDisconnect,
                 {"error ENetReadTimeout Read Timeout"}}),
         {kGet},
         1},
        {"an error body is awaited for 2000 ms whatever ReadTimeout is",
         {"--read-timeout", "1000", "{u}/secret"},
         {ReadHead(), Send("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot"), Pause(1600),
          Send(" found")},
         Concat({kConnect,
                 {"workbegin read 9", "work read 3", "work read 9", "workend read",
                  "error ENetHTTPProtocolException HTTP/1.1 404 Not Found", "reply 404 9"}}),
         {kGet},
         1},
        {"an error body that stops coming ends after 2000 ms, also without ReadTimeout",
         {"{u}/secret"},
         {ReadHead(), Send("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot"), Pause(2600),
          Close()},
         Concat({kConnect,
                 {"workbegin read 9", "work read 3", "workend read"},
                 kDisconnect,
                 {"error ENetReadTimeout Read Timeout"}}),
         {kGet},
         1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TScriptServer server({k.script});
        TPorts ports;
        ports.first = server.Port();
        std::vector<std::string> args = k.args;
        for (std::string& a : args) ReplaceAll(a, "{u}", "http://127.0.0.1:{port}");
        const TRun run = RunTool(args, ports);
        TLines expected{ports.Fill("get " + args.back())};
        for (const std::string& line : k.lines) expected.push_back(ports.Fill(line));
        EXPECT_EQ(run.lines, expected);
        EXPECT_EQ(run.status, k.status);
        TLines requests;
        for (const std::string& r : k.requests) requests.push_back(ports.Fill(r));
        EXPECT_EQ(Summaries(server.Requests()), requests);
    }
}

struct TCrossRun {
    TPorts ports;
    TRun run;
    TLines here;   // requests to the first server
    TLines there;  // requests to the server the redirect names
};

// The first server redirects to "localhost" on the port of a second one.
TCrossRun RedirectToAnotherHost(const std::vector<std::string>& options) {
    TScriptServer there({{ReadHead(), Send(kOk)}});
    TScriptServer here({{ReadHead(), Send("HTTP/1.1 302 Found\r\nLocation: http://localhost:" +
                                          std::to_string(there.Port()) +
                                          "/there?y=1\r\nContent-Length: 0\r\n\r\n")}});
    TCrossRun cross;
    cross.ports = {here.Port(), there.Port()};
    std::vector<std::string> args = {"--redirects", "15", "--on-redirect", "allow"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("http://127.0.0.1:{port}/secret");
    cross.run = RunTool(args, cross.ports);
    cross.here = Summaries(here.Requests());
    cross.there = Summaries(there.Requests());
    return cross;
}

// A redirect to another host and port: the kept connection is closed and the other server
// is connected, by name.
TEST(HttpGet, RedirectToAnotherHostAndPort) {
    const TCrossRun cross = RedirectToAnotherHost({});
    const TPorts& ports = cross.ports;
    const TLines expected =
        Concat({{ports.Fill("get http://127.0.0.1:{port}/secret")},
                kConnect,
                {ports.Fill("redirect 1 hmGet true http://localhost:{port2}/there?y=1")},
                kDisconnect,
                kDisconnect,
                {"status hsResolving Resolving hostname localhost.",
                 "status hsConnecting Connecting to 127.0.0.1.", "status hsConnected Connected."},
                Read(2),
                {kOkLine}});
    EXPECT_EQ(cross.run.lines, expected);
    EXPECT_EQ(cross.run.status, 0);
    EXPECT_EQ(cross.here, TLines{ports.Fill(kGet)});
    EXPECT_EQ(cross.there, TLines{ports.Fill("GET /there?y=1 HTTP/1.1 | Host: localhost:{port2}")});
}

// Credentials given for one server are not sent to the host a redirect names. Disabled until
// the client keeps credentials to the scheme, host and port they were given for: today they
// follow the redirect.
TEST(HttpGet, CredentialsStayWithTheirHostAcrossARedirect) {
    const TCrossRun cross = RedirectToAnotherHost({"--user", "weather:secret", "--basic"});
    const TPorts& ports = cross.ports;
    EXPECT_EQ(cross.here, TLines{ports.Fill(kGet + kWeatherAuth)});
    EXPECT_EQ(cross.there, TLines{ports.Fill("GET /there?y=1 HTTP/1.1 | Host: localhost:{port2}")});
}

TEST(HttpGet, CommandLine) {
    const std::vector<std::vector<std::string>> usageErrors = {
        {},
        {"--quiet"},
        {"--unknown", "u"},
        {"u", "--"},
        {"u", "--redirects"},
        {"--redirects", "-1", "u"},
        {"--redirects", "x", "u"},
        {"--auth-retries", "+1", "u"},
        {"--read-timeout", "", "u"},
        {"--read-timeout", "2147483648", "u"},
        {"--on-redirect", "maybe", "u"},
        {"--proxy", "host", "u"},
        {"--proxy", "host:", "u"},
        {"--proxy", ":3128", "u"},
        {"--proxy", "host:31x8", "u"},
        {"--proxy", "host:65536", "u"},
    };
    for (const auto& args : usageErrors) {
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        EXPECT_FALSE(ParseHttpGetArgs(args).has_value()) << joined;
    }
    // Options anywhere; a value is the next argument whatever it looks like; the user name
    // ends at the first ":" and the host at the last.
    const auto o = ParseHttpGetArgs({"u1", "--user", "a:-b:c", "--on-auth", "-", "u2",
                                     "--proxy-user", "--basic", "--proxy", "h:1:3128",
                                     "--read-timeout", "2147483647", "--on-auth", "x"});
    ASSERT_TRUE(o.has_value());
    EXPECT_EQ(o->urls, (std::vector<std::string>{"u1", "u2"}));
    EXPECT_EQ(o->user->user, "a");
    EXPECT_EQ(o->user->password, "-b:c");
    EXPECT_EQ(o->proxyUser->user, "--basic");
    EXPECT_EQ(o->proxyUser->password, "");
    EXPECT_FALSE(o->basic);
    EXPECT_EQ(*o->proxyHost, "h:1");
    EXPECT_EQ(o->proxyPort, 3128);
    EXPECT_EQ(*o->readTimeout, 2147483647);
    EXPECT_EQ(o->onAuth, THttpGetOptions::TAuthAnswer::Grant);
    EXPECT_EQ(o->authCredentials.user, "x");
    EXPECT_FALSE(o->redirects.has_value());
}

}  // namespace
}  // namespace pogoda
