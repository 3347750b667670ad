/*
 * Wraps one socket of the global stack GStack together with its local and peer addresses. A socket
 * is opened, optionally bound locally, connected, then read and written. Allocated records whether
 * Handle holds a socket this object must close, and both DropSocket and the readable wait depend
 * on it. Readable waits go through SelectOnce, which also reports each wait's outcome to the
 * anti-freeze.
 */
#include "http/socket_handle.h"

#include <algorithm>

#include "core/text.h"
#include "http/anti_freeze.h"
#include "http/socket_exceptions.h"

namespace pogoda {

TNetSocketHandle::~TNetSocketHandle() { DropSocket(); }

void TNetSocketHandle::OpenSocket(int type, int protocol) {
    // Any socket still held is closed first. Allocated is set only after NewSocket returns, so a
    // failed create leaves the handle marked as holding none.
    DropSocket();
    Handle = GStack->NewSocket(type, protocol);
    Allocated = true;
}

void TNetSocketHandle::DropSocket() {
    if (!Allocated) return;
    // Allocated is cleared before the close calls, so a second DropSocket, such as the one from
    // the destructor, does nothing.
    Allocated = false;
    GStack->SockShutdown(Handle, 1);
    GStack->SockClose(Handle);
}

void TNetSocketHandle::ResetBinding(bool alsoLocal) {
    Allocated = false;
    Handle = kInvalidSocket;
    PeerIP.clear();
    PeerPort = 0;
    if (alsoLocal) {
        IP.clear();
        Port = 0;
    }
}

void TNetSocketHandle::SetPeerAddress(const std::string& address, int32_t port) {
    PeerIP = address;
    PeerPort = port;
}

bool TNetSocketHandle::TryBind(int32_t port) {
    const int r = GStack->SockBind(Handle, 2, IP, port);
    if (r != -1) return true;
    // An address in use is a refusal to try the next port; any other failure raises.
    return !GStack->CheckSocketResult(r, {kErrAddressInUse});
}

void TNetSocketHandle::BindLocal() {
    // A fixed Port, or a range with either end 0, means a single bind to Port (0 included); if
    // that address is in use, ENetCouldNotBindSocket is raised.
    if (Port != 0 || ClientPortMin == 0 || ClientPortMax == 0) {
        if (!TryBind(Port)) throw ENetCouldNotBindSocket(messages::kCouldNotBindSocket);
        RefreshLocalName();
        return;
    }
    if (ClientPortMax < ClientPortMin) {
        throw ENetInvalidPortRange(
            Format(messages::kInvalidPortRange, ClientPortMin, ClientPortMax));
    }
    // Ports are tried from the top down: with min 5000 and max 5002 the tries are 5002, 5001,
    // 5000, and the first one that binds wins.
    for (int32_t port = ClientPortMax; port >= ClientPortMin; --port) {
        if (TryBind(port)) {
            RefreshLocalName();
            return;
        }
    }
    throw ENetCanNotBindPortInRange(
        Format(messages::kCanNotBindRange, ClientPortMin, ClientPortMax));
}

int TNetSocketHandle::ConnectToPeer(int family) {
    return AfterConnect(GStack->SockConnect(Handle, family, PeerIP, PeerPort));
}

int TNetSocketHandle::ConnectToPeerAbortable(int family, const TNetConnectAbort& abort) {
    return AfterConnect(GStack->SockConnectAbortable(Handle, family, PeerIP, PeerPort, abort));
}

int TNetSocketHandle::AfterConnect(int result) {
    // A result of -1 is a failure. Both names are read back only after a success, and the raw
    // result goes to the caller.
    if (result != -1) {
        RefreshLocalName();
        RefreshPeerName();
    }
    return result;
}

void TNetSocketHandle::RefreshLocalName() {
    std::string ip;
    int port = 0;
    GStack->CheckSocketResult(GStack->SockLocalName(Handle, ip, port));
    IP = ip;
    Port = port;
}

void TNetSocketHandle::RefreshPeerName() {
    std::string ip;
    int port = 0;
    GStack->CheckSocketResult(GStack->SockPeerName(Handle, ip, port));
    PeerIP = ip;
    PeerPort = port;
}

int TNetSocketHandle::Receive(void* buffer, int length) {
    return GStack->SockRecv(Handle, buffer, length, 0);
}

int TNetSocketHandle::Send(const void* buffer, int length) {
    return GStack->SockSend(Handle, buffer, length, 0);
}

void TNetSocketHandle::SetOption(int level, int name, const void* value, int length) {
    GStack->CheckSocketResult(GStack->SockSetOption(Handle, level, name, value, length));
}

bool TNetSocketHandle::WaitReadable(int ms) {
    if (!TNetAntiFreezeBase::AntiFreezeApplies()) return SelectOnce(ms);
    // The slice is at least 1 ms, which also keeps the modulo below from dividing by zero.
    const int slice = std::max(1, TNetAntiFreezeBase::Registered()->IdleTimeOut);
    if (ms == kNoTimeout) {
        while (!SelectOnce(slice)) {
        }
        return true;
    }
    // Slices of IdleTimeOut, the shortest one first: 600 ms waits 100, 250, 250.
    int first = ms % slice;
    // With 500 ms and slices of 250 the remainder is 0, so the waits are 250 and 250; with 100 ms
    // there is a single wait of 100. A limit of 0 or less skips the loop and polls once.
    if (first == 0 || ms <= slice) first = std::min(ms, slice);
    for (int remaining = ms, wait = first; remaining > 0; remaining -= wait, wait = slice) {
        if (SelectOnce(wait)) return true;
    }
    return ms <= 0 && SelectOnce(ms);
}

bool TNetSocketHandle::SelectOnce(int ms) {
    if (!Allocated) throw ENetConnClosedGracefully(messages::kConnClosedGracefully);
    std::vector<TNetSocket> readList{Handle};
    const int selected = GStack->SockSelect(&readList, nullptr, nullptr, ms);
    // A select that fails (on Windows: a socket that is no longer one) fails at once each
    // time; taken as an idle wait, an unlimited wait would spin on it for ever.
    GStack->CheckSocketResult(selected);
    // With one socket in the read list, a result of 1 means that socket is readable.
    const bool result = selected == 1;
    TNetAntiFreezeBase::AntiFreezeStep(!result, false);
    return result;
}

}  // namespace pogoda
