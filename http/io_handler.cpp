/*
 * Socket transport that connects, sends and receives through one socket handle, created on first
 * use and reused after that. ConnectTo binds locally and resolves the host. It then connects
 * either in place or through ConnectWait, which runs the connect on a TNetConnectThread and sleeps
 * in steps, serving the anti-freeze between them. m_connectThread points at that thread only while
 * ConnectWait runs. This lets Close, possibly called by a handler served during the wait, abort
 * and join the thread before the socket is dropped.
 */
#include "http/io_handler.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "http/anti_freeze.h"
#include "http/io_handler_exceptions.h"
#include "http/resolve_wait.h"
#include "http/socket_exceptions.h"

namespace pogoda {
namespace {

void SleepMs(int32_t ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The step of the waits that serve the window's queue: IdleTimeOut, at most 125 ms.
int32_t ServingStep() {
    // Without the anti-freeze the step is kConnectStep. With it, the step is the shorter
    // IdleTimeOut, but never below 1 ms, so the wait loop in ConnectWait always counts down.
    int32_t step = TNetIOHandlerSocket::kConnectStep;
    if (TNetAntiFreezeBase::AntiFreezeApplies()) {
        step = std::min(TNetAntiFreezeBase::Registered()->IdleTimeOut, step);
        step = std::max<int32_t>(step, 1);
    }
    return step;
}

}  // namespace

TNetIOHandlerSocket::~TNetIOHandlerSocket() = default;

void TNetIOHandlerSocket::Open() {
    // The handle is created once; a later Open only resets its binding.
    if (!m_socketHandle) {
        m_socketHandle = std::make_unique<TNetSocketHandle>();
    } else {
        m_socketHandle->ResetBinding(true);
    }
}

void TNetIOHandlerSocket::Close() {
    // The connect thread uses the socket, so it is aborted and joined before the socket is
    // dropped.
    if (m_connectThread != nullptr) {
        m_connectThread->Abort();
        m_connectThread->WaitFor();
    }
    if (m_socketHandle) m_socketHandle->DropSocket();
}

bool TNetIOHandlerSocket::HasOpenSocket() { return m_socketHandle && m_socketHandle->Allocated; }

bool TNetIOHandlerSocket::WaitReadable(int ms) {
    // A missing handle reads as a closed connection. Receive and Send instead need an allocated
    // socket and raise ENetClosedSocket.
    if (!m_socketHandle) throw ENetConnClosedGracefully(messages::kConnClosedGracefully);
    return m_socketHandle->WaitReadable(ms);
}

int TNetIOHandlerSocket::Receive(void* buffer, int length) {
    if (!HasOpenSocket()) throw ENetClosedSocket(messages::kClosedSocket);
    return m_socketHandle->Receive(buffer, length);
}

int TNetIOHandlerSocket::Send(const void* buffer, int length) {
    if (!HasOpenSocket()) throw ENetClosedSocket(messages::kClosedSocket);
    return m_socketHandle->Send(buffer, length);
}

void TNetIOHandlerSocket::ConnectTo(const std::string& host, int32_t port,
                                    const std::string& boundIP, int32_t boundPort,
                                    int32_t boundPortMin, int32_t boundPortMax, int32_t timeout) {
    if (!m_socketHandle) Open();
    TNetSocketHandle& h = *m_socketHandle;
    h.OpenSocket(1, 0);
    h.IP = boundIP;
    h.Port = boundPort;
    h.ClientPortMin = boundPortMin;
    h.ClientPortMax = boundPortMax;
    h.BindLocal();
    if (!TNetStack::IsIPv4Literal(host)) ReportStatus(hsResolving, host);
    // Only host names are resolved while the window's queue is served. The resolve gives up once
    // the socket is closed, for example by a handler served meanwhile.
    const bool served = TNetAntiFreezeBase::AntiFreezeApplies() && !TNetStack::IsIPv4Literal(host);
    h.SetPeerAddress(
        served ? ResolveWhileServing(host, ServingStep(), [this] { return !HasOpenSocket(); })
               : GStack->ResolveHostAddress(host),
        port);
    if (!UseNagle) {
        const int32_t one = 1;
        h.SetOption(6, 1, &one, sizeof one);
    }
    ReportStatus(hsConnecting, h.PeerIP);
    // -1 and 0 both mean the caller set no limit. With the anti-freeze, the connect is still
    // bounded by kAntiFreezeConnectLimit so the queue keeps being served. Without it, the connect
    // runs and blocks on this thread.
    if (timeout != -1 && timeout != 0) {
        ConnectWait(timeout);
    } else if (TNetAntiFreezeBase::AntiFreezeApplies()) {
        ConnectWait(kAntiFreezeConnectLimit);
    } else {
        GStack->CheckSocketResult(h.ConnectToPeer(2));
    }
}

void TNetIOHandlerSocket::ConnectWait(int32_t timeout) {
    auto thread = std::make_unique<TNetConnectThread>(m_socketHandle.get());
    // TRunning is declared after the unique_ptr, so it is destroyed first. It clears
    // m_connectThread on every exit, exceptions included, so Close never reaches a destroyed
    // thread.
    m_connectThread = thread.get();
    struct TRunning {
        TNetConnectThread*& slot;
        ~TRunning() { slot = nullptr; }
    } running{m_connectThread};
    thread->Start();
    const int32_t step = ServingStep();
    // With kNoTimeout, remaining is held at step + 1, so the loop ends only when the thread
    // finishes or the socket closes. For timeout 1000 and step 125, seven steps leave 125, which
    // the sleep after the loop takes, 1000 ms in all. A timeout below the step skips the loop.
    int32_t remaining = timeout == kNoTimeout ? step + 1 : timeout;
    while (step < remaining) {
        SleepMs(step);
        remaining = timeout == kNoTimeout ? step + 1 : remaining - step;
        TNetAntiFreezeBase::AntiFreezeStep(true, false);
        // A handler served meanwhile closed the connection (the window is closing).
        if (!HasOpenSocket()) throw ENetClosedSocket(messages::kClosedSocket);
        if (thread->Finished()) {
            // A finished connect skips the leftover sleep.
            remaining = 0;
            break;
        }
    }
    SleepMs(remaining);
    if (!thread->Finished()) {
        // Closed before the thread has ended, the socket's number could go to another socket
        // that the thread would then connect.
        thread->Abort();
        thread->WaitFor();
        Close();
        throw ENetConnectTimeout(messages::kConnectTimeout);
    }
    thread->WaitFor();
    // The thread's failure is raised here, on the calling thread; empty text means the connect
    // succeeded.
    if (!thread->FailureText.empty()) throw ENetConnectException(thread->FailureText);
}

void TNetConnectThread::Execute() {
    try {
        GStack->CheckSocketResult(TargetHandle->ConnectToPeerAbortable(2, m_abort));
    } catch (const std::exception& e) {
        FailureText = e.what();
    }
}

}  // namespace pogoda
