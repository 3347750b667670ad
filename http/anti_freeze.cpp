/*
 * The registered anti-freeze lives in an atomic pointer: each constructor overwrites it and any
 * destructor clears it. Blocking code calls AntiFreezeStep, which acts only on the main thread
 * while an active instance is registered. It pumps when the wait was idle, when forced, when
 * OnlyWhenIdle is off, or when IdleTimeOut ms have passed since the last pump.
 */
#include "http/anti_freeze.h"

#include <atomic>

#include "core/message_pump.h"
#include "core/sync.h"

namespace pogoda {
namespace {
std::atomic<TNetAntiFreezeBase*> g_registered{nullptr};
}  // namespace

TNetAntiFreezeBase::TNetAntiFreezeBase(TComponent* owner) : TNetBaseComponent(owner) {
    g_registered = this;
}

TNetAntiFreezeBase::~TNetAntiFreezeBase() { g_registered = nullptr; }

TNetAntiFreezeBase* TNetAntiFreezeBase::Registered() { return g_registered.load(); }

bool TNetAntiFreezeBase::AntiFreezeApplies() {
    const TNetAntiFreezeBase* af = g_registered.load();
    return af != nullptr && IsMainThread() && af->Active;
}

void TNetAntiFreezeBase::AntiFreezeStep(bool idle, bool force) {
    if (!AntiFreezeApplies()) return;
    TNetAntiFreezeBase* af = g_registered.load();
    const auto now = std::chrono::steady_clock::now();
    // With IdleTimeOut 250 and data arriving non-stop, idle stays false, yet a pump still happens
    // once 250 ms have passed since the last one.
    const bool overdue = now - af->m_lastServed >= std::chrono::milliseconds(af->IdleTimeOut);
    if ((idle || !af->OnlyWhenIdle || force || overdue) && af->Active) {
        af->m_lastServed = now;
        af->PumpMessages();
    }
}

void TNetAntiFreeze::PumpMessages() {
    TMessagePump* pump = MessagePump();
    if (pump == nullptr) return;
    if (ApplicationHasPriority) {
        pump->ProcessMessages();
    } else if (pump->MessageWaiting()) {
        pump->HandleMessage();
    }
}

}  // namespace pogoda
