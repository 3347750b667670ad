// The socket stack over BSD sockets. errno values are mapped onto the Windows Sockets codes,
// so every code and message the client shows reads the same on both platforms.

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "http/connect_abort.h"
#include "http/stack.h"

namespace pogoda {
namespace {

// Each thread has its own copy, so a failure on the connect thread cannot overwrite a code another
// thread is about to read. Only a failed call writes it, so after a success the previous code is
// still there.
thread_local int t_lastError = 0;

// Turns an errno value into its Windows Sockets number, so that kErrInterrupted,
// kErrConnectionReset and the other constants compare equal on both back ends. An errno with no
// case here is returned unchanged, as its raw value.
int MapErrno(int e) {
    switch (e) {
        case EINTR:
            return 10004;
        case EBADF:
            return 10009;
        case EACCES:
            return 10013;
        case EFAULT:
            return 10014;
        case EINVAL:
            return 10022;
        case EMFILE:
            return 10024;
        case EAGAIN:
            return 10035;
        case EINPROGRESS:
            return 10036;
        case EALREADY:
            return 10037;
        case ENOTSOCK:
            return 10038;
        case EDESTADDRREQ:
            return 10039;
        case EMSGSIZE:
            return 10040;
        case EPROTOTYPE:
            return 10041;
        case ENOPROTOOPT:
            return 10042;
        case EPROTONOSUPPORT:
            return 10043;
        case ESOCKTNOSUPPORT:
            return 10044;
        case EOPNOTSUPP:
            return 10045;
        case EPFNOSUPPORT:
            return 10046;
        case EAFNOSUPPORT:
            return 10047;
        case EADDRINUSE:
            return 10048;
        case EADDRNOTAVAIL:
            return 10049;
        case ENETDOWN:
            return 10050;
        case ENETUNREACH:
            return 10051;
        case ENETRESET:
            return 10052;
        case ECONNABORTED:
            return 10053;
        case ECONNRESET:
            return 10054;
        case ENOBUFS:
            return 10055;
        case EISCONN:
            return 10056;
        case ENOTCONN:
            return 10057;
        case ESHUTDOWN:
            return 10058;
        // A send after the peer reset the connection.
        case EPIPE:
            return 10058;
        case ETOOMANYREFS:
            return 10059;
        case ETIMEDOUT:
            return 10060;
        case ECONNREFUSED:
            return 10061;
        case ELOOP:
            return 10062;
        case ENAMETOOLONG:
            return 10063;
        case EHOSTDOWN:
            return 10064;
        case EHOSTUNREACH:
            return 10065;
        case ENOTEMPTY:
            return 10066;
        default:
            return e;
    }
}

// Records the calling thread's error of a failed call and passes the result on.
int Checked(int result) {
    // errno is read only when the result is -1; after a success it may still hold an old value.
    if (result == -1) t_lastError = MapErrno(errno);
    return result;
}

// Narrows a TNetSocket back to the int descriptor that SockCreate made it from.
int Fd(TNetSocket s) { return static_cast<int>(s); }

// Fills in an IPv4 address for bind and connect. An empty ip means INADDR_ANY, so a bind with no
// address takes every local interface. Text that is not a literal fails with the code MapErrno
// gives EINVAL, and no name is looked up here.
bool MakeAddress(const std::string& ip, int port, sockaddr_in& sa) {
    std::memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    if (ip.empty()) {
        sa.sin_addr.s_addr = htonl(INADDR_ANY);
        return true;
    }
    // The same reading of an address as the literal test ("010.0.0.1" is 10.0.0.1), not
    // the stricter one of inet_pton.
    if (!TNetStack::IsIPv4Literal(ip)) {
        t_lastError = 10022;
        return false;
    }
    const TNetAddress a = TNetStack::TextToAddress(ip);
    std::memcpy(&sa.sin_addr, a.data(), 4);
    return true;
}

// Waits for a non-blocking connect to end; its errno (0 when connected), or -1 when abort came
// first.
int AwaitConnect(int fd, const TNetConnectAbort& abort) {
    // Slot 0 waits for the socket to become writable, which is how a non-blocking connect reports
    // its end, whether it succeeded or failed. Slot 1 waits for the abort's native handle to
    // become readable.
    pollfd fds[2] = {{fd, POLLOUT, 0}, {static_cast<int>(abort.Native()), POLLIN, 0}};
    int r;
    do {
        // A timeout of -1 sets no time limit, so only the connect's end or the abort ends the
        // wait. A signal restarts it.
        r = ::poll(fds, 2, -1);
    } while (r == -1 && errno == EINTR);
    if (r == -1) return errno;
    // Any event on the abort slot counts, and it is checked first, so an abort that arrives
    // together with the connect's end still wins. -1 is never an errno value, which keeps the two
    // results apart.
    if (fds[1].revents != 0) return -1;
    int error = 0;
    socklen_t length = sizeof error;
    // SO_ERROR holds the connect's outcome: 0 when it succeeded, otherwise the errno it failed
    // with, such as ECONNREFUSED.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == -1) return errno;
    return error;
}

// query is getsockname or getpeername. The result is read as an IPv4 address, so ip comes back as
// dotted text and port in host order.
int NameOf(int (*query)(int, sockaddr*, socklen_t*), TNetSocket s, std::string& ip, int& port) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (Checked(query(Fd(s), reinterpret_cast<sockaddr*>(&sa), &len)) == -1) return -1;
    TNetAddress a{};
    std::memcpy(a.data(), &sa.sin_addr, 4);
    ip = TNetStack::AddressToText(a);
    port = ntohs(sa.sin_port);
    return 0;
}

class TNetStackPosix : public TNetStack {
    POGODA_CLASS_NAME(TNetStackPosix)
public:
    TNetSocket SockCreate(int family, int type, int protocol) override {
        // SOCK_CLOEXEC keeps the descriptor from being inherited by a program started with exec. A
        // failure gives -1, which is the same value as kInvalidSocket.
        const int fd = Checked(::socket(family, type | SOCK_CLOEXEC, protocol));
        return fd < 0 ? kInvalidSocket : fd;
    }

    // The family argument is not used, because MakeAddress always builds an AF_INET address.
    int SockBind(TNetSocket s, int, const std::string& ip, int port) override {
        sockaddr_in sa{};
        if (!MakeAddress(ip, port, sa)) return -1;
        return Checked(::bind(Fd(s), reinterpret_cast<sockaddr*>(&sa), sizeof sa));
    }

    int SockConnect(TNetSocket s, int, const std::string& ip, int port) override {
        sockaddr_in sa{};
        if (!MakeAddress(ip, port, sa)) return -1;
        int r;
        do {
            r = ::connect(Fd(s), reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        } while (r == -1 && errno == EINTR);
        return Checked(r);
    }

    int SockConnectAbortable(TNetSocket s, int, const std::string& ip, int port,
                             const TNetConnectAbort& abort) override {
        sockaddr_in sa{};
        if (!MakeAddress(ip, port, sa)) return -1;
        const int fd = Fd(s);
        // The original flags are kept so they can be put back unchanged once the connect has
        // ended, whatever its outcome.
        const int flags = ::fcntl(fd, F_GETFL);
        if (Checked(flags) == -1 || Checked(::fcntl(fd, F_SETFL, flags | O_NONBLOCK)) == -1) {
            return -1;
        }
        int error = 0;
        // error stays 0 when the connect completes at once, and then there is no wait.
        if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == -1) error = errno;
        // An interrupted non-blocking connect goes on in the background like one in progress.
        if (error == EINPROGRESS || error == EINTR) error = AwaitConnect(fd, abort);
        ::fcntl(fd, F_SETFL, flags);
        if (error == 0) return 0;
        // A -1 from AwaitConnect means the abort came first, and it is reported as
        // kErrInterrupted. Any other value is an errno from connect, poll or SO_ERROR, and goes
        // through MapErrno.
        t_lastError = error == -1 ? kErrInterrupted : MapErrno(error);
        return -1;
    }

    int SockClose(TNetSocket s) override { return Checked(::close(Fd(s))); }

    int SockShutdown(TNetSocket s, int how) override {
        // how uses the numbering that the Windows back end hands to shutdown unchanged: 0 stops
        // receiving, 1 stops sending, and any other value stops both.
        return Checked(::shutdown(Fd(s), how == 0 ? SHUT_RD : how == 1 ? SHUT_WR : SHUT_RDWR));
    }

    int SockRecv(TNetSocket s, void* buffer, int length, int flags) override {
        ssize_t r;
        do {
            // A signal restarts the receive. A result of 0 means the peer closed its side. Since
            // length is an int, the result fits the int that is returned.
            r = ::recv(Fd(s), buffer, static_cast<size_t>(length), flags);
        } while (r == -1 && errno == EINTR);
        return Checked(static_cast<int>(r));
    }

    int SockSend(TNetSocket s, const void* buffer, int length, int flags) override {
        ssize_t r;
        do {
            // A peer that went away must fail the send, not kill the process with SIGPIPE.
            r = ::send(Fd(s), buffer, static_cast<size_t>(length), flags | MSG_NOSIGNAL);
        } while (r == -1 && errno == EINTR);
        return Checked(static_cast<int>(r));
    }

    int SockSetOption(TNetSocket s, int level, int name, const void* value, int length) override {
        // The callers pass the Windows numbers; TCP_NODELAY is the one the client uses.
        const int nativeLevel = level == 6 ? IPPROTO_TCP : level;
        // Only name 1 at level 6 is translated. Every other option goes to setsockopt with its
        // numbers as given. Example: (6, 1) becomes (IPPROTO_TCP, TCP_NODELAY).
        const int nativeName = level == 6 && name == 1 ? TCP_NODELAY : name;
        return Checked(
            ::setsockopt(Fd(s), nativeLevel, nativeName, value, static_cast<socklen_t>(length)));
    }

    int SockLocalName(TNetSocket s, std::string& ip, int& port) override {
        return NameOf(&::getsockname, s, ip, port);
    }

    int SockPeerName(TNetSocket s, std::string& ip, int& port) override {
        return NameOf(&::getpeername, s, ip, port);
    }

    std::string HostByName(const std::string& host) override {
        // Asks for IPv4 stream addresses only, and the first one in the list is used.
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* list = nullptr;
        const int r = ::getaddrinfo(host.c_str(), nullptr, &hints, &list);
        if (r != 0 || list == nullptr) {
            // EAI_AGAIN gets the code 11002 and every other failure gets kErrHostNotFound.
            // CheckSocketResult is given no tolerated codes, so it raises, and the code below runs
            // only when there is a list.
            t_lastError = r == EAI_AGAIN ? 11002 : kErrHostNotFound;
            CheckSocketResult(-1);
        }
        TNetAddress a{};
        std::memcpy(a.data(), &reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_addr, 4);
        ::freeaddrinfo(list);
        return AddressToText(a);
    }

    // Returns the calling thread's copy, which only failed calls in this file write.
    int LastErrorCode() override { return t_lastError; }

protected:
    // poll, not select: descriptors above FD_SETSIZE must work too.
    int DoSelect(std::vector<TNetSocket>* readList, std::vector<TNetSocket>* writeList,
                 std::vector<TNetSocket>* errorList, int timeoutMs) override {
        // Builds one pollfd per list member, list by list in read, write, error order, so a socket
        // in two lists gets two entries. ready is wider than wanted: a hang-up or an error counts
        // as readable and as writable.
        std::vector<TNetSocket>* lists[3] = {readList, writeList, errorList};
        const short wanted[3] = {POLLIN, POLLOUT, POLLPRI};
        const short ready[3] = {POLLIN | POLLHUP | POLLERR, POLLOUT | POLLERR | POLLHUP, POLLPRI};
        std::vector<pollfd> fds;
        for (int i = 0; i < 3; ++i) {
            if (lists[i] == nullptr) continue;
            for (TNetSocket s : *lists[i]) fds.push_back({Fd(s), wanted[i], 0});
        }
        int r;
        do {
            // kNoTimeout becomes poll's -1, which means no limit, and 0 only looks without
            // waiting. A signal restarts the wait with the full timeout.
            r = ::poll(fds.data(), fds.size(), timeoutMs == kNoTimeout ? -1 : timeoutMs);
        } while (r == -1 && errno == EINTR);
        if (Checked(r) < 0) return r;
        int count = 0;
        size_t k = 0;
        for (int i = 0; i < 3; ++i) {
            if (lists[i] == nullptr) continue;
            std::vector<TNetSocket> kept;
            for (TNetSocket s : *lists[i]) {
                // k walks fds in the order the entries were built, so entry k belongs to socket s.
                // POLLNVAL counts as ready in every list. Example: read {5, 7} and write {7} with
                // only 7 readable gives read {7}, write {} and a count of 1.
                if ((fds[k++].revents & (ready[i] | POLLNVAL)) != 0) kept.push_back(s);
            }
            count += static_cast<int>(kept.size());
            *lists[i] = std::move(kept);
        }
        // Returns the sum of the kept lists rather than poll's result, so a socket kept in two
        // lists counts twice.
        return count;
    }
};

}  // namespace

// This is the factory NewStack calls unless a test has set another one with SetStackClass.
TNetStack* NewPlatformStack() { return new TNetStackPosix(); }

}  // namespace pogoda
