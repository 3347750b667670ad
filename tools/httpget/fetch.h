#pragma once

// Fetches the URLs of an httpget command line with one client and reports every event as a
// line: statuses, work, redirects, authorizations and the outcome of each fetch.

#include <functional>
#include <string>

#include "tools/httpget/options.h"

namespace pogoda {

struct THttpGetOutput {
    std::function<void(const std::string&)> line;     // one output line, without its end
    std::function<void(const std::string&)> problem;  // a message for stderr
    std::function<void()> fetchEnded;                 // after the lines of each URL
};

// The exit status: 0 when every URL ended "ok", else 1.
int RunHttpGet(const THttpGetOptions& options, const THttpGetOutput& out);

}  // namespace pogoda
