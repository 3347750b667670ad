#pragma once

// The platform stack behind a stack that tests derive from to watch or record some of its
// operations: every operation goes on to the platform's own stack unless overridden.

#include <memory>
#include <string>
#include <vector>

#include "http/stack.h"

namespace pogoda {

class TForwardingStack : public TNetStack {
public:
    TForwardingStack() : m_inner(NewPlatformStack()) {}

    TNetSocket SockCreate(int f, int t, int p) override { return m_inner->SockCreate(f, t, p); }
    int SockBind(TNetSocket s, int f, const std::string& ip, int port) override {
        return m_inner->SockBind(s, f, ip, port);
    }
    int SockConnect(TNetSocket s, int f, const std::string& ip, int port) override {
        return m_inner->SockConnect(s, f, ip, port);
    }
    int SockConnectAbortable(TNetSocket s, int f, const std::string& ip, int port,
                             const TNetConnectAbort& a) override {
        return m_inner->SockConnectAbortable(s, f, ip, port, a);
    }
    int SockClose(TNetSocket s) override { return m_inner->SockClose(s); }
    int SockShutdown(TNetSocket s, int how) override { return m_inner->SockShutdown(s, how); }
    int SockRecv(TNetSocket s, void* b, int n, int f) override {
        return m_inner->SockRecv(s, b, n, f);
    }
    int SockSend(TNetSocket s, const void* b, int n, int f) override {
        return m_inner->SockSend(s, b, n, f);
    }
    int SockSetOption(TNetSocket s, int l, int n, const void* v, int len) override {
        return m_inner->SockSetOption(s, l, n, v, len);
    }
    int SockLocalName(TNetSocket s, std::string& ip, int& port) override {
        return m_inner->SockLocalName(s, ip, port);
    }
    int SockPeerName(TNetSocket s, std::string& ip, int& port) override {
        return m_inner->SockPeerName(s, ip, port);
    }
    std::string HostByName(const std::string& host) override { return m_inner->HostByName(host); }
    int LastErrorCode() override { return m_inner->LastErrorCode(); }

protected:
    int DoSelect(std::vector<TNetSocket>* r, std::vector<TNetSocket>* w, std::vector<TNetSocket>* e,
                 int ms) override {
        return m_inner->SockSelect(r, w, e, ms);
    }

private:
    std::unique_ptr<TNetStack> m_inner;
};

}  // namespace pogoda
