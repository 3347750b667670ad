#pragma once

// The command line of httpget: which URLs to fetch and how the one client is set up.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pogoda {

struct THttpGetCredentials {
    std::string user;
    std::string password;
};

struct THttpGetOptions {
    enum class TRedirectAnswer { None, Allow, Deny };
    enum class TAuthAnswer { None, Grant, Decline };

    bool quiet = false;
    std::string bodyDir;
    std::vector<std::string> urls;
    std::optional<int32_t> redirects;
    TRedirectAnswer onRedirect = TRedirectAnswer::None;
    std::optional<THttpGetCredentials> user;
    bool basic = false;
    TAuthAnswer onAuth = TAuthAnswer::None;
    THttpGetCredentials authCredentials;  // what a granting handler hands over
    bool inProcessAuth = false;
    std::optional<int32_t> authRetries;
    std::optional<std::string> proxyHost;
    int32_t proxyPort = 0;
    std::optional<THttpGetCredentials> proxyUser;
    bool proxyBasic = false;
    std::optional<int32_t> readTimeout;
};

extern const char* const kHttpGetUsage;

// The options of the arguments after the program name; none when they are not a valid
// command line (an unknown "--" argument, a missing or malformed value, no URL).
std::optional<THttpGetOptions> ParseHttpGetArgs(const std::vector<std::string>& args);

}  // namespace pogoda
