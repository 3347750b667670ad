/*
 * Turns httpget's arguments into THttpGetOptions in one pass. An argument not starting with "--"
 * is a URL, the four flag options set a bool, and every other option consumes the following
 * argument as its value. An unknown option, a missing or malformed value, or an empty URL list
 * makes ParseHttpGetArgs return no options, and main then prints kHttpGetUsage.
 */
#include "tools/httpget/options.h"

#include <cstddef>

namespace pogoda {

const char* const kHttpGetUsage =
    "usage: httpget [--quiet] [--body-dir DIR]\n"
    "               [--redirects N] [--on-redirect allow|deny]\n"
    "               [--user USER:PASSWORD] [--basic]\n"
    "               [--on-auth USER:PASSWORD | --on-auth -] [--in-process-auth] [--auth-retries "
    "N]\n"
    "               [--proxy HOST:PORT] [--proxy-user USER:PASSWORD] [--proxy-basic]\n"
    "               [--read-timeout MS]\n"
    "               URL [URL ...]\n";

namespace {

// A decimal integer from 0 to limit, digits only.
std::optional<int32_t> Decimal(const std::string& text, int64_t limit) {
    // Checking the limit after each digit keeps value small enough for int64 and rejects "65536"
    // for a port at its last digit. An empty text or any sign, space or other non-digit fails,
    // while "0" and leading zeros pass.
    if (text.empty()) return std::nullopt;
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > limit) return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

std::optional<int32_t> Count(const std::string& text) { return Decimal(text, INT32_MAX); }

// The user name is the text before the first ":", the password all after it.
THttpGetCredentials Credentials(const std::string& text) {
    const size_t colon = text.find(':');
    // Without a colon, the whole text is the user name and the password is empty. "a:b:c" gives
    // user "a" and password "b:c".
    if (colon == std::string::npos) return {text, {}};
    return {text.substr(0, colon), text.substr(colon + 1)};
}

}  // namespace

std::optional<THttpGetOptions> ParseHttpGetArgs(const std::vector<std::string>& args) {
    using TRedirect = THttpGetOptions::TRedirectAnswer;
    using TAuth = THttpGetOptions::TAuthAnswer;
    THttpGetOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // rfind at position 0 tests for the "--" prefix, so a lone "-" or any other text is taken
        // as a URL.
        if (arg.rfind("--", 0) != 0) {
            o.urls.push_back(arg);
            continue;
        }
        if (arg == "--quiet") {
            o.quiet = true;
        } else if (arg == "--basic") {
            o.basic = true;
        } else if (arg == "--in-process-auth") {
            o.inProcessAuth = true;
        } else if (arg == "--proxy-basic") {
            o.proxyBasic = true;
        } else {
            // Every other option takes the next argument as its value, whatever it looks like.
            if (i + 1 >= args.size()) return std::nullopt;
            const std::string& value = args[++i];
            if (arg == "--body-dir") {
                o.bodyDir = value;
            } else if (arg == "--redirects") {
                // Assigns and tests in one step: a malformed count leaves the option empty and
                // fails the whole parse.
                if (!(o.redirects = Count(value))) return std::nullopt;
            } else if (arg == "--on-redirect") {
                if (value == "allow") {
                    o.onRedirect = TRedirect::Allow;
                } else if (value == "deny") {
                    o.onRedirect = TRedirect::Deny;
                } else {
                    return std::nullopt;
                }
            } else if (arg == "--user") {
                o.user = Credentials(value);
            } else if (arg == "--on-auth") {
                // "-" declines with empty credentials; any other value grants and is split the
                // same way as --user.
                o.onAuth = value == "-" ? TAuth::Decline : TAuth::Grant;
                o.authCredentials = value == "-" ? THttpGetCredentials{} : Credentials(value);
            } else if (arg == "--auth-retries") {
                if (!(o.authRetries = Count(value))) return std::nullopt;
            } else if (arg == "--proxy") {
                // The port is the text after the last ":"; a host must precede it.
                const size_t colon = value.rfind(':');
                // Splitting at the last colon lets the host itself contain colons. "host:8080"
                // gives host "host" and port 8080. ":8080" and "host" fail, and so does "host:",
                // since an empty port is not a number.
                if (colon == std::string::npos || colon == 0) return std::nullopt;
                const std::optional<int32_t> port = Decimal(value.substr(colon + 1), 65535);
                if (!port) return std::nullopt;
                o.proxyHost = value.substr(0, colon);
                o.proxyPort = *port;
            } else if (arg == "--proxy-user") {
                o.proxyUser = Credentials(value);
            } else if (arg == "--read-timeout") {
                if (!(o.readTimeout = Count(value))) return std::nullopt;
            } else {
                return std::nullopt;
            }
        }
    }
    if (o.urls.empty()) return std::nullopt;
    return o;
}

}  // namespace pogoda
