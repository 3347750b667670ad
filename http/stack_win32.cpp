// The socket stack over Windows Sockets 2. WS2_32.DLL is loaded at run time; every entry
// point starts as a stub that binds the real function on its first call, so start-up costs
// one library load.

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstring>

#include "core/text.h"
#include "http/connect_abort.h"
#include "http/socket_exceptions.h"
#include "http/stack.h"
#include "win32/handles.h"

namespace pogoda {
namespace {

// Loaded by name in LoadSocketLibrary, the first time a TNetStackWindows is built.
constexpr const char* kLibraryName = "WS2_32.DLL";
// nullptr means nothing is loaded: BindEntry then raises and UnloadSocketLibrary does nothing. The
// load stores the handle and the unload takes it back.
std::atomic<HMODULE> g_library{nullptr};

// Gets the system's message for a code, with trailing line breaks removed.
// FORMAT_MESSAGE_ALLOCATE_BUFFER makes the function allocate text, which LocalFree releases. When
// no message exists, text stays null and n is 0, which gives an empty string.
std::string SystemErrorText(DWORD code) {
    char* text = nullptr;
    const DWORD n = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result(text != nullptr ? text : "", n);
    if (text != nullptr) LocalFree(text);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) result.pop_back();
    return result;
}

// Finds an export of the loaded library; the stub error when none is loaded.
FARPROC BindEntry(const char* name) {
    const HMODULE library = g_library.load();
    if (library == nullptr) {
        // Reported as kErrNotInitialised: this covers a call made before the library was loaded or
        // after it was unloaded.
        throw ENetWS2StubError(Format(messages::kWS2CallError, name), kErrNotInitialised,
                               SystemErrorText(kErrNotInitialised));
    }
    const FARPROC proc = GetProcAddress(library, name);
    if (proc == nullptr) {
        const DWORD error = GetLastError();
        // A missing export carries the loader's own error code rather than a socket code.
        throw ENetWS2StubError(Format(messages::kWS2CallError, name), static_cast<int32_t>(error),
                               SystemErrorText(error));
    }
    return proc;
}

// The entry point table: one slot per function, each starting as its stub.
#define POGODA_WS2_ENTRIES(X)                                                                \
    X(WSACleanup, int, (), ())                                                               \
    X(bind, int, (SOCKET s, const sockaddr* a, int n), (s, a, n))                            \
    X(closesocket, int, (SOCKET s), (s))                                                     \
    X(connect, int, (SOCKET s, const sockaddr* a, int n), (s, a, n))                         \
    X(ioctlsocket, int, (SOCKET s, long c, u_long* v), (s, c, v))                            \
    X(getpeername, int, (SOCKET s, sockaddr* a, int* n), (s, a, n))                          \
    X(getsockname, int, (SOCKET s, sockaddr* a, int* n), (s, a, n))                          \
    X(htons, u_short, (u_short v), (v))                                                      \
    X(ntohs, u_short, (u_short v), (v))                                                      \
    X(recv, int, (SOCKET s, char* b, int n, int f), (s, b, n, f))                            \
    X(select, int, (int n, fd_set* r, fd_set* w, fd_set* e, const timeval* t), (n, r, w, e, t)) \
    X(send, int, (SOCKET s, const char* b, int n, int f), (s, b, n, f))                      \
    X(setsockopt, int, (SOCKET s, int l, int o, const char* v, int n), (s, l, o, v, n))      \
    X(shutdown, int, (SOCKET s, int how), (s, how))                                          \
    X(socket, SOCKET, (int af, int type, int protocol), (af, type, protocol))                \
    X(gethostbyname, hostent*, (const char* name), (name))                                   \
    X(WSASetLastError, void, (int e), (e))                                                   \
    X(WSAGetLastError, int, (), ())                                                          \
    X(WSAEventSelect, int, (SOCKET s, WSAEVENT e, long n), (s, e, n))                        \
    X(WSAEnumNetworkEvents, int, (SOCKET s, WSAEVENT e, WSANETWORKEVENTS* n), (s, e, n))

// Each entry gets a pointer type, a pointer p_name that starts at the stub, and the stub itself.
// The stub's first call stores the real export in p_name and forwards the call, so later calls go
// straight to the library. When BindEntry raises, p_name is still the stub, and the next call
// tries again.
#define POGODA_WS2_SLOT(name, Ret, params, args)                                  \
    using Fn_##name = Ret(WINAPI*) params;                                        \
    Ret WINAPI Stub_##name params;                                                \
    Fn_##name p_##name = &Stub_##name;                                            \
    Ret WINAPI Stub_##name params {                                               \
        p_##name = reinterpret_cast<Fn_##name>(reinterpret_cast<void*>(BindEntry(#name))); \
        return p_##name args;                                                     \
    }
POGODA_WS2_ENTRIES(POGODA_WS2_SLOT)
#undef POGODA_WS2_SLOT

void ResetEntries() {
// Points every slot back at its stub, so no pointer into an unloaded library is left. A later call
// then goes through BindEntry again and raises while nothing is loaded.
#define POGODA_WS2_RESET(name, Ret, params, args) p_##name = &Stub_##name;
    POGODA_WS2_ENTRIES(POGODA_WS2_RESET)
#undef POGODA_WS2_RESET
}

int LoadSocketLibrary(WORD version, WSADATA& data) {
    // Returns 0 without doing anything when the library is already loaded, so WSAStartup runs once
    // per load. Otherwise it returns WSAStartup's result, which is 0 on success.
    if (g_library.load() != nullptr) return 0;
    const HMODULE library = LoadLibraryA(kLibraryName);
    if (library == nullptr) {
        const DWORD error = GetLastError();
        throw ENetWS2StubError(Format(messages::kWS2LoadError, kLibraryName),
                               static_cast<int32_t>(error), SystemErrorText(error));
    }
    // Stored before the bind below, because BindEntry looks the export up through g_library.
    // WSAStartup is not a table entry: it is bound and called only here.
    g_library = library;
    using FnStartup = int(WINAPI*)(WORD, WSADATA*);
    const auto startup =
        reinterpret_cast<FnStartup>(reinterpret_cast<void*>(BindEntry("WSAStartup")));
    return startup(version, &data);
}

void UnloadSocketLibrary() {
    // exchange takes the handle and clears it in one step, so a second call finds nullptr and
    // returns.
    const HMODULE library = g_library.exchange(nullptr);
    if (library == nullptr) return;
    FreeLibrary(library);
    ResetEntries();
}

// Set by the constructor once WSAStartup has succeeded. Later constructors then skip start-up, and
// the finalizer calls WSACleanup only when it is set.
std::atomic<bool> g_started{false};

// At exit: stop the socket library when it was started, then unload it.
struct TLibraryFinalizer {
    ~TLibraryFinalizer() {
        if (g_started) {
            try {
                // Through the stub, this call may bind the export and can raise from BindEntry,
                // and a destructor running at exit must let nothing escape.
                p_WSACleanup();
            } catch (...) {
            }
        }
        // Also runs when start-up never succeeded, for example when LoadLibraryA worked but
        // WSAStartup failed.
        UnloadSocketLibrary();
    }
} g_finalizer;

SOCKET Sock(TNetSocket s) { return static_cast<SOCKET>(s); }

// FD_ISSET calls into WS2_32 directly, which this file must not link against.
bool InSet(SOCKET s, const fd_set& set) {
    // A Windows fd_set is a count plus an array of that many sockets, so checking membership is a
    // linear scan.
    for (u_int i = 0; i < set.fd_count; ++i) {
        if (set.fd_array[i] == s) return true;
    }
    return false;
}

// Does no literal check. An empty ip leaves the zeroed INADDR_ANY address, and other text goes to
// TextToAddress, which raises EConvertError for a field that is not an integer. Every path that
// returns gives true.
bool MakeAddress(const std::string& ip, int port, sockaddr_in& sa) {
    std::memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    // htons is also bound through the table, so building an address needs the library loaded.
    sa.sin_port = p_htons(static_cast<u_short>(port));
    if (ip.empty()) return true;  // INADDR_ANY
    const TNetAddress a = TNetStack::TextToAddress(ip);
    std::memcpy(&sa.sin_addr, a.data(), 4);
    return true;
}

// peer selects getpeername, otherwise getsockname is used. On failure the code stays in
// WSAGetLastError for LastErrorCode.
int NameOf(bool peer, TNetSocket s, std::string& ip, int& port) {
    sockaddr_in sa{};
    int len = sizeof sa;
    const int r = peer ? p_getpeername(Sock(s), reinterpret_cast<sockaddr*>(&sa), &len)
                       : p_getsockname(Sock(s), reinterpret_cast<sockaddr*>(&sa), &len);
    if (r == SOCKET_ERROR) return -1;
    TNetAddress a{};
    std::memcpy(a.data(), &sa.sin_addr, 4);
    ip = TNetStack::AddressToText(a);
    port = p_ntohs(sa.sin_port);
    return 0;
}

// Waits for a connect started under WSAEventSelect; its error code (0 when connected), or
// kErrInterrupted when abort came first.
int AwaitConnect(SOCKET s, HANDLE connected, const TNetConnectAbort& abort) {
    // The abort handle comes first, and when both are signalled the wait reports the lower index,
    // so the abort wins.
    const HANDLE events[2] = {reinterpret_cast<HANDLE>(abort.Native()), connected};
    const DWORD r = WaitForMultipleObjects(2, events, FALSE, INFINITE);
    if (r == WAIT_OBJECT_0) return kErrInterrupted;
    // Any other wait result, such as a failed wait, gives the system's last error.
    if (r != WAIT_OBJECT_0 + 1) return static_cast<int>(GetLastError());
    WSANETWORKEVENTS happened{};
    if (p_WSAEnumNetworkEvents(s, connected, &happened) == SOCKET_ERROR) {
        return p_WSAGetLastError();
    }
    // This is the connect's own result: 0 when connected, otherwise its socket error, such as a
    // refused connection.
    return happened.iErrorCode[FD_CONNECT_BIT];
}

class TNetStackWindows : public TNetStack {
    POGODA_CLASS_NAME(TNetStackWindows)
public:
    TNetStackWindows() {
        // Start-up happens once per process: g_started is set only after WSAStartup returns 0, and
        // this file never clears it.
        if (g_started) return;
        WSADATA data{};
        // Asks for version 2.2. A missing DLL raises ENetWS2StubError from LoadSocketLibrary,
        // while a failed WSAStartup raises the initialisation error here.
        if (LoadSocketLibrary(MAKEWORD(2, 2), data) != 0) {
            throw ENetStackInitializationFailed(messages::kWinsockInitError);
        }
        g_started = true;
    }

    TNetSocket SockCreate(int family, int type, int protocol) override {
        const SOCKET s = p_socket(family, type, protocol);
        // INVALID_SOCKET becomes kInvalidSocket, and the error code stays in WSAGetLastError.
        return s == INVALID_SOCKET ? kInvalidSocket : static_cast<TNetSocket>(s);
    }
    int SockBind(TNetSocket s, int, const std::string& ip, int port) override {
        sockaddr_in sa{};
        MakeAddress(ip, port, sa);
        // SOCKET_ERROR is -1, the failure value in the header's contract, so the result passes
        // through unchanged. family is unused because MakeAddress always builds AF_INET.
        return p_bind(Sock(s), reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    }
    int SockConnect(TNetSocket s, int, const std::string& ip, int port) override {
        sockaddr_in sa{};
        MakeAddress(ip, port, sa);
        return p_connect(Sock(s), reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    }
    int SockConnectAbortable(TNetSocket s, int, const std::string& ip, int port,
                             const TNetConnectAbort& abort) override {
        sockaddr_in sa{};
        MakeAddress(ip, port, sa);
        // A manual-reset event that starts unsignalled. The FD_CONNECT selection sets it when the
        // connect ends.
        const TKernelHandle connected(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!connected) {
            // No socket call failed here, so a socket code is set by hand to keep LastErrorCode
            // meaningful for the caller.
            p_WSASetLastError(WSAENOBUFS);
            return SOCKET_ERROR;
        }
        // The event makes the socket non-blocking: the connect returns at once.
        if (p_WSAEventSelect(Sock(s), connected.Get(), FD_CONNECT) == SOCKET_ERROR) {
            return SOCKET_ERROR;
        }
        int error = 0;
        if (p_connect(Sock(s), reinterpret_cast<sockaddr*>(&sa), sizeof sa) == SOCKET_ERROR) {
            // WSAEWOULDBLOCK is the normal result of a connect on a non-blocking socket. Any other
            // code is an immediate failure and skips the wait.
            error = p_WSAGetLastError();
        }
        if (error == WSAEWOULDBLOCK) error = AwaitConnect(Sock(s), connected.Get(), abort);
        // Blocking mode can only come back once the event is detached.
        p_WSAEventSelect(Sock(s), nullptr, 0);
        u_long blocking = 0;
        // FIONBIO with 0 puts the socket back in blocking mode, as the header promises.
        p_ioctlsocket(Sock(s), FIONBIO, &blocking);
        if (error == 0) return 0;
        // Set last, because the calls that restore blocking mode may replace the thread's last
        // error with their own.
        p_WSASetLastError(error);
        return SOCKET_ERROR;
    }
    // These pass the Windows numbers and results straight through. SOCKET_ERROR is -1, so a
    // failure reads as the header's -1, with the code in WSAGetLastError.
    int SockClose(TNetSocket s) override { return p_closesocket(Sock(s)); }
    int SockShutdown(TNetSocket s, int how) override { return p_shutdown(Sock(s), how); }
    int SockRecv(TNetSocket s, void* buffer, int length, int flags) override {
        return p_recv(Sock(s), static_cast<char*>(buffer), length, flags);
    }
    int SockSend(TNetSocket s, const void* buffer, int length, int flags) override {
        return p_send(Sock(s), static_cast<const char*>(buffer), length, flags);
    }
    int SockSetOption(TNetSocket s, int level, int name, const void* value, int length) override {
        return p_setsockopt(Sock(s), level, name, static_cast<const char*>(value), length);
    }
    int SockLocalName(TNetSocket s, std::string& ip, int& port) override {
        return NameOf(false, s, ip, port);
    }
    int SockPeerName(TNetSocket s, std::string& ip, int& port) override {
        return NameOf(true, s, ip, port);
    }
    std::string HostByName(const std::string& host) override {
        const hostent* entry = p_gethostbyname(host.c_str());
        // A failed look-up leaves its code in WSAGetLastError, which LastErrorCode returns. With
        // no tolerated codes CheckSocketResult raises, so the copy below only sees an entry with
        // at least one address.
        if (entry == nullptr || entry->h_addr_list == nullptr || entry->h_addr_list[0] == nullptr) {
            CheckSocketResult(-1);
        }
        TNetAddress a{};
        // Only the first address is used, read as four IPv4 bytes.
        std::memcpy(a.data(), entry->h_addr_list[0], 4);
        return AddressToText(a);
    }
    int LastErrorCode() override { return p_WSAGetLastError(); }

protected:
    int DoSelect(std::vector<TNetSocket>* readList, std::vector<TNetSocket>* writeList,
                 std::vector<TNetSocket>* errorList, int timeoutMs) override {
        // One fd_set per list. SockSelect keeps each list within kMaxSocketSetSize sockets.
        fd_set sets[3];
        std::vector<TNetSocket>* lists[3] = {readList, writeList, errorList};
        for (int i = 0; i < 3; ++i) {
            FD_ZERO(&sets[i]);
            if (lists[i] == nullptr) continue;
            for (TNetSocket s : *lists[i]) FD_SET(Sock(s), &sets[i]);
        }
        // Example: 1500 ms gives 1 s and 500000 microseconds. With kNoTimeout the value is built
        // but not passed, since a null timeval waits without limit.
        timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        // Windows Sockets ignores the first argument. A null set leaves that list out of the wait.
        const int r = p_select(0, lists[0] ? &sets[0] : nullptr, lists[1] ? &sets[1] : nullptr,
                               lists[2] ? &sets[2] : nullptr,
                               timeoutMs == kNoTimeout ? nullptr : &tv);
        if (r == SOCKET_ERROR) return -1;
        for (int i = 0; i < 3; ++i) {
            if (lists[i] == nullptr) continue;
            // select has rewritten each set to hold only its ready sockets. A list keeps only the
            // members still in its set, in their original order.
            std::erase_if(*lists[i], [&](TNetSocket s) { return !InSet(Sock(s), sets[i]); });
        }
        // Returns select's count, in which a socket ready in two sets counts twice.
        return r;
    }
};

}  // namespace

// This is the factory NewStack calls unless a test has set another one with SetStackClass.
TNetStack* NewPlatformStack() { return new TNetStackWindows(); }

}  // namespace pogoda
