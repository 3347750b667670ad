/*
 * Runs a host look-up on a detached thread and waits for it on the calling thread in steps of at
 * most step ms, serving the queue through the anti-freeze between steps. Both threads hold the
 * TLookup through shared pointers, so whichever finishes last frees it. finished, address and
 * failure are written under its lock and read by the waiter's predicate.
 */
#include "http/resolve_wait.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "http/anti_freeze.h"
#include "http/component.h"
#include "http/io_handler_exceptions.h"
#include "http/stack.h"

namespace pogoda {
namespace {

struct TLookup {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    std::string address;
    std::exception_ptr failure;
};

}  // namespace

std::string ResolveWhileServing(const std::string& host, int step,
                                const std::function<bool()>& abandoned) {
    auto lookup = std::make_shared<TLookup>();
    // A user of the socket stack made here and let go of on the look-up's thread: the stack
    // outlives a look-up that the window thread no longer waits for.
    auto stackUser = std::make_shared<TNetComponent>(nullptr);
    // The lambda is mutable so that its own copy of stackUser can be reset once the result is
    // published; the window thread drops its copy right after starting the thread.
    std::thread([lookup, stackUser, host]() mutable {
        std::string address;
        std::exception_ptr failure;
        try {
            address = GStack->ResolveHostAddress(host);
        } catch (...) {
            failure = std::current_exception();
        }
        {
            const std::lock_guard guard(lookup->lock);
            lookup->address = std::move(address);
            lookup->failure = failure;
            lookup->finished = true;
        }
        lookup->done.notify_all();
        stackUser.reset();
    }).detach();
    stackUser.reset();
    for (;;) {
        {
            std::unique_lock guard(lookup->lock);
            if (lookup->done.wait_for(guard, std::chrono::milliseconds(step),
                                      [&] { return lookup->finished; })) {
                if (lookup->failure) std::rethrow_exception(lookup->failure);
                return lookup->address;
            }
        }
        TNetAntiFreezeBase::AntiFreezeStep(true, false);
        if (abandoned()) throw ENetClosedSocket(messages::kClosedSocket);
    }
}

}  // namespace pogoda
