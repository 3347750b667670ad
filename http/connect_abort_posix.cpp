#include "http/connect_abort.h"

// eventfd is Linux's; elsewhere (or when a build asks for it) a pipe does the same job.
#if __has_include(<sys/eventfd.h>) && !defined(POGODA_CONNECT_ABORT_PIPE)
#define POGODA_CONNECT_ABORT_EVENTFD 1
#include <sys/eventfd.h>
#endif
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

#include "http/socket_exceptions.h"

namespace pogoda {

TNetConnectAbort::TNetConnectAbort() {
#ifdef POGODA_CONNECT_ABORT_EVENTFD
    m_native = m_signalEnd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_native == -1) throw ENetInvalidSocket(messages::kCannotAllocateSocket);
#else
    int ends[2];
    if (::pipe(ends) == -1) throw ENetInvalidSocket(messages::kCannotAllocateSocket);
    m_native = ends[0];
    m_signalEnd = ends[1];
    for (const int fd : ends) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    // A signal never waits for a reader: a full pipe is readable already.
    ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK);
#endif
}

TNetConnectAbort::~TNetConnectAbort() {
    ::close(static_cast<int>(m_native));
    if (m_signalEnd != m_native) ::close(static_cast<int>(m_signalEnd));
}

void TNetConnectAbort::Signal() {
    const uint64_t one = 1;
    // Fails only when the counter would overflow or the pipe is full, long after the first
    // signal made the watched end readable.
    [[maybe_unused]] const ssize_t written =
        ::write(static_cast<int>(m_signalEnd), &one, sizeof one);
}

}  // namespace pogoda
