/*
 * Windows form of the abort signal: a manual-reset event, created unsignalled and never reset, so
 * it stays signalled after the first SetEvent.
 */
#include <windows.h>

#include "http/connect_abort.h"
#include "http/socket_exceptions.h"

namespace pogoda {
namespace {

HANDLE Event(intptr_t native) { return reinterpret_cast<HANDLE>(native); }

}  // namespace

TNetConnectAbort::TNetConnectAbort()
    : m_native(reinterpret_cast<intptr_t>(CreateEventW(nullptr, TRUE, FALSE, nullptr))) {
    // CreateEventW reports failure with a null handle.
    if (m_native == 0) throw ENetInvalidSocket(messages::kCannotAllocateSocket);
    m_signalEnd = m_native;
}

TNetConnectAbort::~TNetConnectAbort() { CloseHandle(Event(m_native)); }

void TNetConnectAbort::Signal() { SetEvent(Event(m_signalEnd)); }

}  // namespace pogoda
