/*
 * Runs the httpget fetches. SetUp configures one TNetHTTP with the main window's stored settings,
 * then with what the parsed options ask for, and installs handlers that print each event through
 * THttpGetOutput::line. RunHttpGet then fetches every URL in order with that same client. Each URL
 * yields a "get" line, any event lines, then an "ok" or "error" line, an optional saved body and a
 * fetchEnded call. Escape keeps every printed text on one line.
 */
#include "tools/httpget/fetch.h"

#include <cstdint>
#include <cstdio>

#include "core/streams.h"
#include "http/http_client.h"
#include "http/http_exceptions.h"
#include "tools/httpget/crc32.h"

namespace pogoda {
namespace {

// Backslash is doubled and CR and LF become \r and \n, so each escape reads back unambiguously.
// Other bytes below 32 become \x and two hex digits, so a tab becomes \x09. Bytes from 32 up,
// including multibyte text, pass unchanged.
std::string Escape(const std::string& text) {
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\')
            out += "\\\\";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c < 32) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned>(c));
            out += hex;
        } else
            out += ch;
    }
    return out;
}

const char* ModeName(TWorkMode mode) { return mode == wmRead ? "read" : "write"; }

const char* MethodName(TNetHTTPMethod method) {
    switch (method) {
        case hmHead:
            return "hmHead";
        case hmGet:
            return "hmGet";
        case hmPost:
            return "hmPost";
        case hmOptions:
            return "hmOptions";
        case hmTrace:
            return "hmTrace";
        case hmPut:
            return "hmPut";
        case hmDelete:
            return "hmDelete";
        case hmConnect:
            return "hmConnect";
    }
    // A method value outside the listed cases prints as an empty name.
    return "";
}

// The main window's settings, then exactly what the options ask for.
void SetUp(TNetHTTP& http, const THttpGetOptions& o, const THttpGetOutput& out) {
    http.MaxLineAction = maException;
    http.ReadTimeout = 0;
    http.AllowCookies = true;
    http.ProxyParams().BasicAuthentication = false;
    http.ProxyParams().SetProxyPort(0);
    http.Request().SetContentLength(-1);
    http.Request().ContentRangeEnd = 0;
    http.Request().ContentRangeStart = 0;
    http.Request().ContentType = "text/html";
    http.Request().Accept = "text/html, */*";
    http.Request().BasicAuthentication = false;
    http.Request().UserAgent = "Mozilla/3.0 (compatible; Net Library)";
    http.HTTPOptions = hoForceEncodeParams;

    // The redirect and authorization handlers are installed even when quiet, because their answer
    // changes the fetch; quiet only stops their printing.
    const bool quiet = o.quiet;
    if (o.redirects) {
        http.HandleRedirects = true;
        http.RedirectMaximum = *o.redirects;
    }
    if (o.onRedirect != THttpGetOptions::TRedirectAnswer::None) {
        const bool allow = o.onRedirect == THttpGetOptions::TRedirectAnswer::Allow;
        // Prints the redirect's number, its method, the handled value it arrived with and the
        // escaped target, then answers with the --on-redirect choice.
        http.OnRedirect = [quiet, allow, &out](TObject*, std::string& dest, int32_t& numRedirect,
                                               bool& handled, TNetHTTPMethod& method) {
            if (!quiet) {
                out.line("redirect " + std::to_string(numRedirect) + " " + MethodName(method) +
                         (handled ? " true " : " false ") + Escape(dest));
            }
            handled = allow;
        };
    }
    if (o.user) {
        http.Request().Username = o.user->user;
        http.Request().Password = o.user->password;
    }
    if (o.basic) http.Request().BasicAuthentication = true;
    if (o.onAuth != THttpGetOptions::TAuthAnswer::None) {
        const bool grant = o.onAuth == THttpGetOptions::TAuthAnswer::Grant;
        const THttpGetCredentials credentials = o.authCredentials;
        http.OnAuthorization = [quiet, grant, credentials, &out](TObject*, TNetAuthentication* auth,
                                                                 bool& handled) {
            if (!quiet) {
                const auto* basic = dynamic_cast<const TNetBasicAuthentication*>(auth);
                out.line(std::string("authorization ") + auth->ClassName() + " " +
                         (basic != nullptr ? Escape(basic->Realm()) : std::string()));
            }
            // Declining returns with handled left as the client passed it, and no credentials are
            // set.
            if (!grant) return;
            auth->SetUsername(credentials.user);
            auth->SetPassword(credentials.password);
            handled = true;
        };
    }
    // Assigns the whole flag set, so hoForceEncodeParams is named again to keep it.
    if (o.inProcessAuth) http.HTTPOptions = hoForceEncodeParams | hoInProcessAuth;
    if (o.authRetries) http.AuthRetries = *o.authRetries;
    if (o.proxyHost) {
        http.ProxyParams().SetProxyServer(*o.proxyHost);
        http.ProxyParams().SetProxyPort(o.proxyPort);
    }
    if (o.proxyUser) {
        http.ProxyParams().ProxyUsername = o.proxyUser->user;
        http.ProxyParams().ProxyPassword = o.proxyUser->password;
    }
    if (o.proxyBasic) http.ProxyParams().BasicAuthentication = true;
    if (o.readTimeout) http.ReadTimeout = *o.readTimeout;

    // Status and work events are printed only without --quiet; when quiet, their handlers are not
    // installed at all.
    if (quiet) return;
    http.OnStatus = [&out](TObject*, TNetStatus status, const std::string& text) {
        out.line(std::string("status ") + NetStatusName(status) + " " + Escape(text));
    };
    http.OnWorkBegin = [&out](TObject*, TWorkMode mode, int32_t max) {
        out.line(std::string("workbegin ") + ModeName(mode) + " " + std::to_string(max));
    };
    http.OnWork = [&out](TObject*, TWorkMode mode, int32_t count) {
        out.line(std::string("work ") + ModeName(mode) + " " + std::to_string(count));
    };
    http.OnWorkEnd = [&out](TObject*, TWorkMode mode) {
        out.line(std::string("workend ") + ModeName(mode));
    };
}

}  // namespace

// Every URL uses the one client set up once. A failure is reported and the loop goes on, so the
// status is 1 if any fetch or body save failed.
int RunHttpGet(const THttpGetOptions& options, const THttpGetOutput& out) {
    TNetHTTP http(nullptr);
    SetUp(http, options, out);
    bool allOk = true;
    for (size_t i = 0; i < options.urls.size(); ++i) {
        out.line("get " + options.urls[i]);
        // A fresh stream for each URL, so a saved body holds only that URL's fetch.
        TMemoryStream body;
        try {
            http.Get(options.urls[i], &body);
            char crc[16];
            // Eight hex digits of the CRC-32 of the body; crc has room for them and the
            // terminator.
            std::snprintf(crc, sizeof crc, "%08x", Crc32(body.Memory(), body.Size()));
            out.line("ok " + std::to_string(body.Size()) + " " + crc);
        } catch (const ENetHTTPProtocolException& e) {
            allOk = false;
            out.line(std::string("error ") + e.ClassName() + " " + Escape(e.Message()));
            out.line("reply " + std::to_string(e.ReplyCode) + " " +
                     std::to_string(e.ErrorBody.size()));
        } catch (const Exception& e) {
            allOk = false;
            out.line(std::string("error ") + e.ClassName() + " " + Escape(e.Message()));
        }
        // The body is saved whatever the outcome, named by the URL's 1-based position, so the
        // second URL goes to DIR/2.bin. A save failure goes to stderr and makes the status 1
        // without stopping the loop.
        if (!options.bodyDir.empty()) {
            try {
                body.SaveToFile(options.bodyDir + "/" + std::to_string(i + 1) + ".bin");
            } catch (const Exception& e) {
                out.problem("httpget: " + e.Message());
                allOk = false;
            }
        }
        // Called once per URL, after its last line; main flushes stdout here.
        out.fetchEnded();
    }
    return allOk ? 0 : 1;
}

}  // namespace pogoda
