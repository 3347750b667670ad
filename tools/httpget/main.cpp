// httpget [--quiet] [--body-dir DIR] [client options] URL [URL ...]
// Fetches each URL in turn with one client set up as the main window stores it (plus what
// the options ask for), and prints what happens: statuses, work events, redirects,
// authorizations, and the outcome of each fetch. The options are listed in kHttpGetUsage.

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "tools/httpget/fetch.h"
#include "tools/httpget/options.h"

int main(int argc, char** argv) {
    try {
        const std::optional<pogoda::THttpGetOptions> options =
            pogoda::ParseHttpGetArgs(std::vector<std::string>(argv + 1, argv + argc));
        if (!options) {
            std::fputs(pogoda::kHttpGetUsage, stderr);
            return 2;
        }
        const pogoda::THttpGetOutput out{
            [](const std::string& line) {
                std::fputs(line.c_str(), stdout);
                std::fputc('\n', stdout);
            },
            [](const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); },
            [] { std::fflush(stdout); }};
        return pogoda::RunHttpGet(*options, out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "httpget: %s\n", e.what());
        return 1;
    }
}
