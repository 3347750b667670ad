/*
 * Runs HTTP/1.0 and 1.1 exchanges over one TCP client. PerformRequest loops through the steps:
 * PrepareTarget resolves the URL against m_currentLocation and scopes credentials to its origin,
 * then OpenAndSend picks a direct or proxy endpoint, connects and sends the head and any body.
 * Next the status line and headers are read, passing over 100 answers, and cookies are stored.
 * DecideNextStep then reads, drains or fails on the body and says whether to stop, follow a
 * redirect or resend with credentials gained through Authorize. The request, response and proxy
 * records and the attempt counters are shared by all these steps, and after a failure the
 * connection is dropped unless the response left it reusable.
 */
#include "http/http_client.h"

#include <cctype>

#include "core/bounded_stream.h"
#include "core/text.h"
#include "http/http_exceptions.h"
#include "http/socket_exceptions.h"
#include "http/text_helpers.h"

namespace pogoda {
namespace {

// Read timeouts used while reading an error body for its exception and while draining a body that
// is thrown away; each is restored afterwards.
constexpr int32_t kErrorBodyReadTimeout = 2000;
constexpr int32_t kDrainReadTimeout = 4000;

// Bounds on what the client reads and holds for itself, whatever the peer sends; the sizes
// are those widely used clients accept (100 KiB for one header, 300 KiB for a block).
constexpr int32_t kMaxHeaderLineLength = 100 * 1024;
constexpr int64_t kMaxHeaderBlock = 300 * 1024;
constexpr int kMaxHeaderLines = 1000;
constexpr int kMaxTrailerLines = 1000;
// Up to 16 answers with status 100 are passed over; a 17th raises ENetTooManyInterimAnswers.
constexpr int kMaxInterimAnswers = 16;
// The part of an error or redirect body kept for ErrorBody.
constexpr int64_t kMaxKeptBody = 64 * 1024;

// Compared ignoring case, so "HTTPS" gives "443"; any other protocol raises ENetUnknownProtocol.
std::string DefaultPort(const std::string& protocol) {
    if (SameText(protocol, "http")) return "80";
    if (SameText(protocol, "https")) return "443";
    throw ENetUnknownProtocol("");
}

std::string Origin(const TNetURI& location) {
    return LowerCase(location.Protocol + "://" + location.Host + ":" + location.Port);
}

// Each word ends in a space so the request target can follow it directly.
const char* MethodWord(TNetHTTPMethod method) {
    switch (method) {
        case hmHead:
            return "HEAD ";
        case hmGet:
            return "GET ";
        case hmPost:
            return "POST ";
        case hmOptions:
            return "OPTIONS ";
        case hmTrace:
            return "TRACE ";
        case hmPut:
            return "PUT ";
        case hmDelete:
            return "DELETE ";
        case hmConnect:
            return "CONNECT ";
    }
    return "";
}

// Restores a value when it leaves scope.
template <class T>
class TRestore {
public:
    // Saves the current value before storing the new one; the destructor puts it back even when an
    // exception leaves the scope.
    TRestore(T& target, T value) : m_target(target), m_saved(target) { target = value; }
    ~TRestore() { m_target = m_saved; }
    // Not copyable, so a saved value is restored exactly once.
    TRestore(const TRestore&) = delete;
    TRestore& operator=(const TRestore&) = delete;

private:
    T& m_target;
    T m_saved;
};

}  // namespace

int32_t TNetHTTPResponse::StatusCode() {
    std::string rest = StatusLine;
    // The first token is the protocol version, and the code is the token after it.
    TakeToken(rest, " ");
    rest = Trim(rest);
    // "HTTP/1.1 404 Not Found" gives "404" and so 404; "2x0" or an empty line gives -1.
    const std::string code = TakeToken(rest, " ", false);
    // Only a plain decimal number is a status code.
    if (code.empty()) return -1;
    for (char c : code) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
    }
    return StrToIntDef(code, -1);
}

bool TNetHTTPResponse::ConnectionReusable() {
    // Characters 5 to 7 of "HTTP/1.1 200 OK" are "1.1". ServerVersion is set as a side effect and
    // stays unchanged for a line that is too short or names another version.
    if (StatusLine.size() >= 8) {
        const std::string version = StatusLine.substr(5, 3);
        if (SameText(version, "1.0")) ServerVersion = pv1_0;
        if (SameText(version, "1.1")) ServerVersion = pv1_1;
    }
    m_client.CheckPeerClosed(false, false);
    bool reusable = m_client.IsConnected();
    if (reusable) {
        const std::string connection = Trim(Connection);
        const std::string proxyConnection = Trim(ProxyConnection);
        // The client's own protocol version decides. With 1.1 the connection stays unless either
        // header says close; with 1.0 it stays only when one of them says keep-alive.
        if (m_client.ProtocolVersion == pv1_1) {
            reusable = !SameText(connection, "CLOSE") && !SameText(proxyConnection, "CLOSE");
        } else {
            reusable =
                SameText(connection, "KEEP-ALIVE") || SameText(proxyConnection, "KEEP-ALIVE");
        }
    }
    return reusable;
}

// The response keeps a reference to this client so ConnectionReusable can test the connection;
// SetPort goes through this class, so m_currentLocation.Port starts as "80".
TNetCustomHTTP::TNetCustomHTTP(TComponent* owner)
    : TNetTCPClient(owner), m_request(std::make_unique<TNetHTTPRequest>()),
      m_response(std::make_unique<TNetHTTPResponse>(*this)),
      m_proxyParams(std::make_unique<TNetProxyConnectionInfo>()) {
    SetPort(80);
}

// Detaches from an outside cookie manager's free notifications and frees a manager the client made
// itself.
TNetCustomHTTP::~TNetCustomHTTP() { SetCookieManager(nullptr); }

void TNetCustomHTTP::SetHost(const std::string& host) {
    TNetTCPClient::SetHost(host);
    m_currentLocation.Host = host;
}

void TNetCustomHTTP::SetPort(int32_t port) {
    TNetTCPClient::SetPort(port);
    m_currentLocation.Port = IntToStr(port);
}

void TNetCustomHTTP::SetCookieManager(TNetCookieManager* manager) {
    // Attaching the store again must not free it (the client's own) under its new owner.
    if (manager == m_cookieManager) return;
    if (m_cookieManager != nullptr && !m_ownCookieManager) {
        m_cookieManager->RemoveFreeNotification(this);
    }
    // Frees a manager the client made; for an outside one the pointer is empty and nothing is
    // freed.
    m_ownCookieManager.reset();
    m_cookieManager = manager;
    if (manager != nullptr) manager->FreeNotification(this);
}

void TNetCustomHTTP::Notification(TComponent* component, TOperation operation) {
    TNetTCPClient::Notification(component, operation);
    // Clearing the pointer keeps later requests off the freed manager; StoreCookies makes a new
    // one of its own if AllowCookies is set.
    if (operation == opRemove && component == m_cookieManager) {
        m_cookieManager = nullptr;
        m_ownCookieManager.release();  // it is being destroyed already
    }
}

void TNetCustomHTTP::NotifyDisconnected() {
    TNetTCPClient::NotifyDisconnected();
    TNetAuthentication* auth = m_request->Authenticator();
    // A server scheme that has run all its steps is dropped, while a proxy scheme is only reset to
    // its first step.
    if (auth != nullptr && auth->StepCount() == auth->CurrentStep()) {
        m_request->SetAuthenticator(nullptr);
    }
    if (m_proxyParams->Authenticator() != nullptr) m_proxyParams->Authenticator()->Reset();
}

void TNetCustomHTTP::Get(const std::string& url, TStream* body) {
    PerformRequest(hmGet, url, nullptr, body);
}

void TNetCustomHTTP::PerformRequest(TNetHTTPMethod method, const std::string& url, TStream* source,
                                    TStream* body) {
    // The body stream's position on entry; the bodies of followed answers are cut back to it, so
    // only the last answer's body stays.
    const int64_t start = body != nullptr ? body->Position() : 0;
    ServerAuthAttempts = 0;
    ProxyAuthAttempts = 0;
    RedirectsSoFar = 0;
    m_request->RequestURL = url;
    m_request->Method = method;
    m_request->SourceStream = source;
    m_response->BodyStream = body;
    m_abandoned = false;
    // Abandon acts only while m_inRequest is true, and TRestore resets it however the call ends.
    TRestore<bool> inRequest(m_inRequest, true);
    // Between sending a request and reading its answer to the end, the connection is in
    // the middle of a message; a failure there leaves it unusable.
    bool midExchange = false;
    bool followed = false;
    try {
        for (;;) {
            // Every request sent is counted, the first one included. With RedirectMaximum 5 the
            // requests carry counts 1 to 5, so at most 4 redirects are followed.
            ++RedirectsSoFar;
            PrepareTarget();
            OpenAndSend(midExchange);
            for (int interim = 0;; ++interim) {
                int64_t blockBytes = 0;
                // The status line gets its own byte budget, and ReadHeaderBlock starts another one
                // for the header lines.
                m_response->StatusLine = ReadHeaderLine(blockBytes);
                ReadHeaderBlock();
                StoreCookies();
                // An interim 100 answer is read with its headers and cookies, and the next answer
                // follows on the same connection.
                if (m_response->StatusCode() != 100) break;
                if (interim == kMaxInterimAnswers) {
                    throw ENetTooManyInterimAnswers(
                        Format(messages::kTooManyInterimAnswers, kMaxInterimAnswers));
                }
            }
            const bool redirect = IsRedirect();
            const TNetHTTPNextStep step = DecideNextStep();
            // Reached only when DecideNextStep returned, with the body read or drained whenever
            // the connection is still open.
            midExchange = false;
            if (step == nsDone) break;
            if (step == nsUndefined) throw ENetException(messages::kUndefinedSituation);
            if (step == nsRetryWithAuth) {
                // A resend with credentials is not a redirect and does not count toward
                // RedirectMaximum.
                --RedirectsSoFar;
                // The URL that asked for credentials: after a redirect, asking the one first
                // given would send them where they were not asked for.
                m_request->RequestURL = followed ? m_currentLocation.Compose() : url;
                continue;
            }
            followed = true;
            if (step == nsReadAndFollow) ReadBody();
            // The body of the answer just followed is cut off, so the stream ends up holding only
            // the final answer's body.
            if (body != nullptr) {
                body->SetPosition(start);
                body->SetSize(start);
            }
            // Only a new location starts the authentication anew; a 401 or 407 followed
            // without a redirect counts on, so a challenge granted again and again ends.
            if (redirect) {
                ServerAuthAttempts = 0;
                ProxyAuthAttempts = 0;
            }
        }
    } catch (const ENetHTTPProtocolException&) {
        // Abandon closed the transport, so the failure is reported as an abandoned request.
        if (m_abandoned) {
            Disconnect();
            throw ENetRequestAbandoned(messages::kRequestAbandoned);
        }
        // Raised after its error body was read completely: the framing is intact.
        if (!m_response->ConnectionReusable()) Disconnect();
        throw;
    } catch (...) {
        // The caught exception is rethrown unchanged unless the request was abandoned.
        if (m_abandoned || midExchange || !m_response->ConnectionReusable()) Disconnect();
        if (m_abandoned) throw ENetRequestAbandoned(messages::kRequestAbandoned);
        throw;
    }
    // An abandoned read can end like a body cut short by the peer; it is still no answer.
    if (m_abandoned) {
        Disconnect();
        throw ENetRequestAbandoned(messages::kRequestAbandoned);
    }
    if (!m_response->ConnectionReusable()) Disconnect();
    // Reset only on success; after an exception it keeps the count reached.
    RedirectsSoFar = 0;
}

void TNetCustomHTTP::Abandon() {
    if (!m_inRequest) return;
    // The flag is set before the transport is closed, so the read that then fails finds it set in
    // PerformRequest's handlers.
    m_abandoned = true;
    CloseTransport();
}

void TNetCustomHTTP::PrepareTarget() {
    const TNetURI target(m_request->RequestURL);
    TNetURI& loc = m_currentLocation;
    // The target path is merged into the current one, so a relative URL resolves against the last
    // location.
    loc.Path = MergePath(loc.Path, target.Path, '/');
    loc.Document = target.Document;
    loc.Query = target.Query;
    // A URL without a host keeps the current host.
    if (!target.Host.empty()) loc.Host = target.Host;
    // An empty protocol means "http", also for a relative URL that follows an "https" one.
    loc.Protocol = target.Protocol.empty() ? std::string("http") : target.Protocol;
    if (!target.Port.empty()) {
        loc.Port = target.Port;
    } else {
        // A URL naming its host means that host's default port; a relative one stays on the
        // current port unless that is a default one (or none).
        const int32_t current = StrToIntDef(loc.Port, 0);
        if (!target.Host.empty() || current == 0 || current == 80 || current == 443) {
            loc.Port = DefaultPort(loc.Protocol);
        }
    }
    // Runs after host, port and protocol are updated, so credentials are checked against the new
    // origin.
    ScopeCredentials(target);
    loc.Username = m_request->Username;
    loc.Password = m_request->Password;
    const TNetHTTPMethod method = m_request->Method;
    // The request line carries only the path, document and query; OpenAndSend replaces it with the
    // full URL for a proxy.
    m_request->RequestURL = loc.Path + loc.Document + loc.Query;
    if (method == hmOptions && target.Document == "*") m_request->RequestURL = "*";
    // These methods raise ENetException unless the client speaks 1.1.
    if ((method == hmOptions || method == hmTrace || method == hmPut || method == hmDelete) &&
        ProtocolVersion != pv1_1) {
        throw ENetException(messages::kMethodRequiresVersion);
    }
    const bool hasSource = (method == hmPost || method == hmPut) && m_request->SourceStream;
    // Only POST and PUT with a source send Content-Length, set to the stream's size narrowed to
    // int32_t; -1 leaves the header out.
    m_request->SetContentLength(hasSource ? static_cast<int32_t>(m_request->SourceStream->Size())
                                          : -1);
    // The port is left out of Host only when it is "80", so port 443 gives "host:443".
    m_request->Host = loc.Port != "80" ? loc.Host + ":" + loc.Port : loc.Host;
}

void TNetCustomHTTP::ScopeCredentials(const TNetURI& target) {
    const std::string origin = Origin(m_currentLocation);
    // Credentials given in the URL replace any held ones, drop the old scheme and are bound to
    // this origin.
    if (!target.Username.empty()) {
        m_request->SetAuthenticator(nullptr);
        m_request->Username = target.Username;
        m_request->Password = target.Password;
        m_credentialsOrigin = origin;
        return;
    }
    const bool held = m_request->Authenticator() != nullptr || m_request->BasicAuthentication ||
                      !m_request->Username.empty() || !m_request->Password.empty();
    if (!held) {
        m_credentialsOrigin.clear();
    } else if (m_credentialsOrigin.empty()) {
        // Set by the caller before the first request: they belong to its target.
        m_credentialsOrigin = origin;
    } else if (m_credentialsOrigin != origin) {
        DropCredentials();
    }
}

void TNetCustomHTTP::DropCredentials() {
    m_request->SetAuthenticator(nullptr);
    m_request->BasicAuthentication = false;
    m_request->Username.clear();
    m_request->Password.clear();
    m_credentialsOrigin.clear();
}

void TNetCustomHTTP::OpenAndSend(bool& midExchange) {
    m_request->ConnectionKind = SelectEndpoint();
    const TNetHTTPConnectionType kind = m_request->ConnectionKind;
    // A proxy needs the absolute URL in the request line.
    if (kind == ckProxy) m_request->RequestURL = m_currentLocation.ComposePlain();
    if (ProtocolVersion == pv1_0) {
        // An HTTP/1.0 connection closes after each answer unless keep-alive is asked for. For a
        // proxy the request goes in Proxy-Connection, and only when Connection is unset.
        if (kind == ckDirect && m_request->Connection.empty()) m_request->Connection = "keep-alive";
        if (kind == ckProxy && m_request->Connection.empty()) {
            m_request->ProxyConnection = "keep-alive";
        }
    }
    if (kind == ckSecure || kind == ckSecureProxy) m_request->Connection.clear();
    EnsureConnected();
    // Failing before this point (an "https" URL, a port that is not a number, a refused
    // connect) leaves a kept connection as it was.
    midExchange = true;
    SendRequestHead();
    if ((m_request->Method == hmPost || m_request->Method == hmPut) && m_request->SourceStream) {
        WriteFromStream(*m_request->SourceStream, true, 0, false);
    }
}

TNetHTTPConnectionType TNetCustomHTTP::SelectEndpoint() {
    const bool proxied = !m_proxyParams->ProxyServer().empty();
    const std::string host = proxied ? m_proxyParams->ProxyServer() : m_currentLocation.Host;
    const int32_t port = proxied ? m_proxyParams->ProxyPort() : StrToInt(m_currentLocation.Port);
    // Hosts compare ignoring case; a different endpoint closes the open connection first.
    if (!AnsiSameText(Host(), host) || Port() != port) {
        if (IsConnected()) Disconnect();
        // The base-class setters are used so m_currentLocation keeps the target's host and port
        // while the socket goes to the proxy.
        TNetTCPClient::SetHost(host);
        TNetTCPClient::SetPort(port);
    }
    const bool secure = SameText(m_currentLocation.Protocol, "HTTPS");
    // There is no secure transport.
    if (secure) throw ENetIOHandlerPropInvalid(messages::kInvalidIOHandler);
    return proxied ? ckProxy : ckDirect;
}

void TNetCustomHTTP::EnsureConnected() {
    // The previous answer may have asked for the connection to close, which is honoured before a
    // new request.
    if (!m_response->ConnectionReusable()) Disconnect();
    try {
        PollPeerClosed(false);
    } catch (const ENetSocketError&) {
        // A kept connection the server reset while idle is as good as closed, and is
        // reported so.
        PeerClosed = true;
        CheckPeerClosed(false, false);
    }
    // Connects only when no connection is open, so a kept connection is reused.
    if (!IsConnected()) Connect(ReadTimeout);
}

void TNetCustomHTTP::SendRequestHead() {
    // Rebuilds the header lines from the request fields; proxy credentials and cookies are then
    // added to the same lines.
    m_request->WriteToHeaders();
    TNetHeaderList& lines = m_request->HeaderLines();
    m_proxyParams->SetHeaders(lines);
    if (m_cookieManager != nullptr) {
        const std::string cookie = m_cookieManager->BuildCookieHeader(m_currentLocation, false);
        if (!cookie.empty()) lines.SetHeader("Cookie", cookie);
    }
    // The whole head is written as one batch: the request line, the header lines and then an empty
    // line.
    BeginWriteBatch(-1);
    WriteLine(std::string(MethodWord(m_request->Method)) + m_request->RequestURL + " HTTP/" +
              (ProtocolVersion == pv1_0 ? "1.0" : "1.1"));
    for (int i = 0; i < lines.Count(); ++i) {
        // Empty lines are skipped, since one would end the head early.
        if (!lines.Strings(i).empty()) WriteLine(lines.Strings(i));
    }
    WriteLine("");
    EndWriteBatch();
}

std::string TNetCustomHTTP::ReadHeaderLine(int64_t& blockBytes) {
    // A MaxLineLength of 0 or of more than 100 KiB is held to 100 KiB, while 4096 stays 4096.
    const int32_t limit = MaxLineLength == 0 || MaxLineLength > kMaxHeaderLineLength
                              ? kMaxHeaderLineLength
                              : MaxLineLength;
    std::string line = ReadLine("\n", kUseReadTimeout, limit);
    // Two bytes are added for each line's ending.
    blockBytes += static_cast<int64_t>(line.size()) + 2;
    if (blockBytes > kMaxHeaderBlock) {
        throw ENetHeaderBlockTooLarge(Format(messages::kHeaderBlockTooLarge, kMaxHeaderBlock));
    }
    return line;
}

void TNetCustomHTTP::ReadHeaderBlock() {
    TNetHeaderList& lines = m_response->HeaderLines();
    lines.Clear();
    int64_t blockBytes = 0;
    try {
        // The block ends at the first empty line, and a 1001st header line raises
        // ENetTooManyHeaderLines.
        for (std::string line = ReadHeaderLine(blockBytes); !line.empty();
             line = ReadHeaderLine(blockBytes)) {
            if (lines.Count() == kMaxHeaderLines) {
                throw ENetTooManyHeaderLines(
                    Format(messages::kTooManyHeaderLines, kMaxHeaderLines));
            }
            lines.Add(line);
        }
    } catch (const ENetConnClosedGracefully&) {
        // A peer that closes mid-block ends the block, and the lines read so far are still parsed
        // below.
        Disconnect();
    }
    m_response->ReadFromHeaders();
}

void TNetCustomHTTP::StoreCookies() {
    // Made on first use. SetCookieManager runs before ownership is taken, since it resets
    // m_ownCookieManager.
    if (m_cookieManager == nullptr && AllowCookies) {
        auto own = std::make_unique<TNetCookieManager>(nullptr);
        SetCookieManager(own.get());
        m_ownCookieManager = std::move(own);
    }
    if (m_cookieManager == nullptr) return;
    TStringList values;
    const std::string& host = m_currentLocation.Host;
    m_response->HeaderLines().ExtractAll("Set-cookie", &values);
    for (int i = 0; i < values.Count(); ++i)
        m_cookieManager->StoreSetCookie(values.Strings(i), host);
    // Cleared so Set-Cookie values are not passed again as Set-Cookie2 values, because ExtractAll
    // only appends.
    values.Clear();
    m_response->HeaderLines().ExtractAll("Set-cookie2", &values);
    for (int i = 0; i < values.Count(); ++i)
        m_cookieManager->StoreSetCookie2(values.Strings(i), host);
}

bool TNetCustomHTTP::IsRedirect() {
    const int32_t code = m_response->StatusCode();
    // 304 is not a redirect, but any answer with a Location, a 201 for one, counts as one.
    return (code / 100 == 3 && code != 304) || !m_response->Location.empty();
}

TNetHTTPNextStep TNetCustomHTTP::DecideNextStep() {
    const int32_t code = m_response->StatusCode();
    const int32_t statusClass = code / 100;
    if (IsRedirect()) {
        std::string location = m_response->Location;
        TNetHTTPMethod method = m_request->Method;
        TNetHTTPNextStep result = nsDone;
        // The redirect handler may change the location and method, and it can refuse, in which
        // case the status is raised with its body.
        if (HandleRedirects && RedirectsSoFar < RedirectMaximum) {
            if (!AskRedirect(location, method, RedirectsSoFar)) FailWithStatus();
            result = nsFollow;
            m_request->RequestURL = location;
            m_request->Method = method;
        } else {
            // When the redirect is not followed, the handler still runs and may rewrite the
            // Location handed back to the caller.
            if (!AskRedirect(location, method, RedirectsSoFar)) FailWithStatus();
            m_response->Location = location;
        }
        // The body is drained so the connection sits at the next answer; nothing is read when it
        // is no longer connected.
        if (IsConnected()) DrainBody();
        return result;
    }
    TNetHTTPNextStep result = nsUndefined;
    bool retry = false;
    if (statusClass != 2) {
        result = nsFollow;
        if (code == 401) {
            // Attempts are counted per party. Past AuthRetries, or with no scheme able to answer,
            // the scheme is reset and the status is raised with its body.
            if (ServerAuthAttempts >= AuthRetries || !AuthorizeServer()) {
                if (m_request->Authenticator() != nullptr) m_request->Authenticator()->Reset();
                FailWithStatus();
            }
            // Without hoInProcessAuth the 401 answer itself is returned: its body is read below
            // and the exchange ends.
            retry = (HTTPOptions & hoInProcessAuth) != 0;
        } else if (code == 407) {
            if (ProxyAuthAttempts >= AuthRetries || !AuthorizeProxy()) {
                if (m_proxyParams->Authenticator() != nullptr) {
                    m_proxyParams->Authenticator()->Reset();
                }
                FailWithStatus();
            }
            retry = (HTTPOptions & hoInProcessAuth) != 0;
        } else {
            // Any other status outside 2xx raises ENetHTTPProtocolException with the status and
            // body.
            FailWithStatus();
        }
    }
    // When the connection is gone, a 401 or 407 that got credentials is sent again after
    // reconnecting, and a 2xx answer gives nsUndefined, which PerformRequest raises.
    if (IsConnected()) {
        if (retry) {
            DrainBody();
            result = nsRetryWithAuth;
        } else {
            // A 204 answer has no body.
            if (code != 204) ReadBody();
            result = nsDone;
        }
    }
    return result;
}

std::string TNetCustomHTTP::ReadBodyAside() {
    // Keeps at most 64 KiB of the body.
    TBoundedMemoryStream text(kMaxKeptBody);
    {
        // The caller's body stream is swapped out for ReadBody and put back before returning, also
        // when an error propagates.
        TRestore<TStream*> body(m_response->BodyStream, &text);
        try {
            ReadBody();
        } catch (const EStreamLimitExceeded&) {
            // The rest is not read, so the connection cannot carry another request.
            Disconnect();
        }
    }
    // Returns what was kept, which is the first 64 KiB of a longer body.
    return std::string(reinterpret_cast<const char*>(text.Memory().Memory()),
                       static_cast<size_t>(text.Size()));
}

void TNetCustomHTTP::FailWithStatus() {
    std::string errorBody;
    {
        // The shorter timeout covers only the body read and is restored before the exception
        // leaves.
        TRestore<int32_t> timeout(ReadTimeout, kErrorBodyReadTimeout);
        errorBody = ReadBodyAside();
    }
    throw ENetHTTPProtocolException(m_response->StatusCode(), m_response->StatusLine,
                                    std::move(errorBody));
}

void TNetCustomHTTP::DrainBody() {
    TRestore<int32_t> timeout(ReadTimeout, kDrainReadTimeout);
    try {
        // Errors are swallowed here, so DrainBody does not raise.
        ReadBodyAside();
    } catch (const Exception&) {
        // The body could not be read to its end, so the connection cannot carry another
        // request.
        Disconnect();
    }
}

void TNetCustomHTTP::ReadBody() {
    TStream* stream = m_response->BodyStream;
    if (stream == nullptr) return;
    // A positive Content-Length reads exactly that many bytes and is checked before
    // Transfer-Encoding.
    if (m_response->ContentLength() > 0) {
        try {
            ReadToStream(*stream, m_response->ContentLength(), false);
        } catch (const ENetConnClosedGracefully&) {
            // A body cut short by the peer ends the read; the stream keeps what came.
        }
        return;
    }
    const std::string encoding = m_response->HeaderLines().GetHeader("Transfer-Encoding");
    // Matches "chunked" anywhere in the header, ignoring case.
    if (LowerCase(encoding).find("chunked") != std::string::npos) {
        ReportStatus(hsStatusText, messages::kChunkStarted);
        for (int32_t n = ReadChunkSize(); n > 0; n = ReadChunkSize()) {
            ReadToStream(*stream, n, false);
            // Consumes the line ending after each chunk's data.
            ReadLine();
        }
        // Trailer lines, up to and including the empty line that ends the message.
        for (int trailers = 0; !ReadLine().empty();) {
            if (++trailers > kMaxTrailerLines) {
                throw ENetTooManyTrailerLines(
                    Format(messages::kTooManyTrailerLines, kMaxTrailerLines));
            }
        }
        return;
    }
    // Without a known length the body runs until the peer closes; a known length of 0 reads
    // nothing.
    if (!m_response->ContentLengthKnown) ReadToStream(*stream, -1, true);
}

int32_t TNetCustomHTTP::ReadChunkSize() {
    const std::string line = ReadLine();
    // Leading blanks are skipped, and parsing stops at the first character that is not a hex
    // digit, so "1A;name=value" gives 26.
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    int64_t size = 0;
    size_t digits = 0;
    for (; i < line.size() && std::isxdigit(static_cast<unsigned char>(line[i])); ++i, ++digits) {
        const int c = std::tolower(static_cast<unsigned char>(line[i]));
        // "80000000" reaches 2147483648 on its last digit and raises.
        size = size * 16 + (c <= '9' ? c - '0' : c - 'a' + 10);
        // A chunk cannot be larger than one read run can count.
        if (size > INT32_MAX) throw ENetException(Format("Invalid chunk size: %s", line));
    }
    // A line without hex digits counts as the last chunk.
    if (digits == 0) return 0;
    return static_cast<int32_t>(size);
}

bool TNetCustomHTTP::AskRedirect(std::string& location, TNetHTTPMethod& method, int32_t count) {
    // The handler starts from HandleRedirects and may change it, the location and the method.
    bool handled = HandleRedirects;
    OnRedirect(this, location, count, handled, method);
    return handled;
}

// What differs between answering a 401 (the server) and a 407 (the proxy).
struct TNetCustomHTTP::TAuthParty {
    // The members refer to the client's or the record's own counters and credentials, so Authorize
    // updates them in place.
    bool proxy;
    int32_t& attempts;
    TNetHeaderList& challenges;
    const TNetOnSelectAuthorization& onSelect;
    const TNetOnAuthorization& onAuthorization;
    std::string& username;
    std::string& password;
};

bool TNetCustomHTTP::AuthorizeServer() {
    // The request record with the server's counter, challenges, handlers and credentials.
    return Authorize(*m_request, {false, ServerAuthAttempts, m_response->WWWAuthenticate(),
                                  OnSelectAuthorization, OnAuthorization, m_request->Username,
                                  m_request->Password});
}

bool TNetCustomHTTP::AuthorizeProxy() {
    return Authorize(*m_proxyParams, {true, ProxyAuthAttempts, m_response->ProxyAuthenticate(),
                                      OnSelectProxyAuthorization, OnProxyAuthorization,
                                      m_proxyParams->ProxyUsername, m_proxyParams->ProxyPassword});
}

template <class TRecord>
bool TNetCustomHTTP::Authorize(TRecord& record, const TAuthParty& party) {
    // Counted before any check, so a failed attempt still counts toward AuthRetries.
    ++party.attempts;
    if (record.Authenticator() == nullptr) {
        TNetAuthenticationClass authClass = nullptr;
        // The first challenge whose leading word names a registered scheme chooses the class.
        for (int i = 0; i < party.challenges.Count() && authClass == nullptr; ++i) {
            std::string value = party.challenges.Strings(i);
            authClass = FindAuthScheme(TakeToken(value, " "));
        }
        if (authClass == nullptr) return false;
        party.onSelect(this, authClass, party.challenges);
        // Checked again after the selection handler; a null class means no authorization.
        if (authClass == nullptr) return false;
        record.SetAuthenticator(authClass->create());
        // A new server scheme binds the credentials to the current origin.
        if (!party.proxy) m_credentialsOrigin = Origin(m_currentLocation);
    }
    TNetAuthentication* auth = record.Authenticator();
    if (party.proxy) {
        // A 407 says the proxy credentials held are wrong.
        party.password.clear();
        auth->Reset();
    }
    // Without an authorization handler credentials cannot be asked for, so the attempt fails.
    if (!party.onAuthorization) return false;
    auth->SetUsername(party.username);
    auth->SetPassword(party.password);
    // Only the server scheme gets the credentials value as its Authorization setting.
    if (!party.proxy) auth->Settings().SetHeader("Authorization", auth->CredentialsValue());
    auth->Challenge().Assign(&party.challenges);
    for (;;) {
        // The scheme steps until it has a request to send, fails or needs the application; after
        // the application answers, the loop advances it again.
        switch (auth->Advance()) {
            case awSendRequest:
                return true;
            case awFail:
                return false;
            case awAskApplication: {
                auth->SetUsername(party.username);
                auth->SetPassword(party.password);
                bool handled = false;
                party.onAuthorization(this, auth, handled);
                if (!handled) return false;
                party.username = auth->Username();
                party.password = auth->Password();
                if (!party.proxy) {
                    // Marks the request as carrying credentials, so ScopeCredentials treats them
                    // as held for this origin.
                    m_request->BasicAuthentication = true;
                    m_credentialsOrigin = Origin(m_currentLocation);
                }
                break;
            }
        }
    }
}

}  // namespace pogoda
