#pragma once

// The host name look-up of the window thread, run on a thread of its own while the window
// thread sleeps in short steps and serves its queue, so that the window stays alive and a
// close can end a slow look-up.

#include <functional>
#include <string>

namespace pogoda {

// The address of host. step: the longest sleep between two servings of the queue; abandoned
// is asked after each serving, and when it is true the wait ends with ENetClosedSocket. A
// look-up cannot be interrupted: an abandoned one finishes on its own thread, which keeps the
// socket stack alive until then. A failed look-up raises what it raised on its thread.
std::string ResolveWhileServing(const std::string& host, int step,
                                const std::function<bool()>& abandoned);

}  // namespace pogoda
