/*
 * Keeps one process-wide socket stack (GStack) alive while at least one TNetComponent exists: a
 * counter guarded by one lock lets the first constructor create the stack and the last destructor
 * delete it. Status names and format texts come from a table indexed by the TNetStatus value. Work
 * events are counted per mode in nested runs, so only the outermost WorkBegin and WorkEnd raise
 * OnWorkBegin and OnWorkEnd. TNetWorkScope pairs one WorkBegin with one WorkEnd across normal and
 * exceptional exits.
 */
#include "http/component.h"

#include <exception>
#include <mutex>

#include "core/sync.h"
#include "http/stack.h"

namespace pogoda {
namespace {

struct TStatusEntry {
    const char* name;
    std::string text;
};

// Entries must stay in TNetStatus order because the enum value is the index; at() raises
// std::out_of_range for a value past the ninth entry.
const std::array<TStatusEntry, 9> kStatusTable{{
    {"hsResolving", "Resolving hostname %s."},
    {"hsConnecting", "Connecting to %s."},
    {"hsConnected", "Connected."},
    {"hsDisconnecting", "Disconnecting."},
    {"hsDisconnected", "Disconnected."},
    {"hsStatusText", "%s"},
    {"ftpTransfer", "%s"},
    {"ftpReady", "%s"},
    {"ftpAborted", "%s"},
}};

// Built on first call, so the lock exists even when a component is constructed during another
// unit's static initialisation.
TCriticalSection& StackLock() {
    static TCriticalSection lock;
    return lock;
}

// Read and written only under StackLock; it counts components whose constructor finished and whose
// destructor has not run.
int g_stackUsers = 0;

}  // namespace

const char* NetStatusName(TNetStatus status) { return kStatusTable.at(status).name; }
const std::string& NetStatusText(TNetStatus status) { return kStatusTable.at(status).text; }

TNetComponent::TNetComponent(TComponent* owner) : TNetBaseComponent(owner) {
    std::lock_guard guard(StackLock());
    ++g_stackUsers;
    // A stack already present in GStack is kept, not replaced.
    if (g_stackUsers == 1 && GStack == nullptr) {
        try {
            GStack = NewStack();
        } catch (...) {
            // The destructor does not run for a constructor that fails; undo the count so the
            // next component tries to create the stack anew.
            --g_stackUsers;
            throw;
        }
    }
}

TNetComponent::~TNetComponent() {
    std::lock_guard guard(StackLock());
    // Counting down and deleting under the same lock means a constructor running at the same time
    // sees either the old stack or none, never a freed one.
    if (--g_stackUsers == 0) {
        delete GStack;
        GStack = nullptr;
    }
}

int TNetComponent::StackUserCount() {
    std::lock_guard guard(StackLock());
    return g_stackUsers;
}

// Example: Begin(wmRead, 100) makes Level 1, sets Max 100 and raises OnWorkBegin; a nested
// Begin(wmRead, 50) only makes Level 2, so Max stays 100.
void TNetComponent::WorkBegin(TWorkMode mode, int32_t countMax) {
    TNetWorkRun& run = m_workRuns[mode];
    if (++run.Level == 1) {
        run.Max = countMax;
        run.Count = 0;
        OnWorkBegin(this, mode, countMax);
    }
}

void TNetComponent::WorkProgress(TWorkMode mode, int32_t count) {
    TNetWorkRun& run = m_workRuns[mode];
    // Progress of 10 then 20 in an open run reports totals of 10 and then 30.
    if (run.Level < 1) return;
    run.Count += count;
    OnWork(this, mode, run.Count);
}

void TNetComponent::WorkEnd(TWorkMode mode) {
    TNetWorkRun& run = m_workRuns[mode];
    // The level goes down even when the handler raises.
    struct Decrement {
        int32_t& level;
        ~Decrement() { --level; }
    } decrement{run.Level};
    // Level is tested before the guard's destructor lowers it, so only the call that closes the
    // outermost run raises OnWorkEnd.
    if (run.Level == 1) OnWorkEnd(this, mode);
}

// The count taken here lets the destructor tell whether it runs because an exception is leaving
// the scope.
TNetWorkScope::TNetWorkScope(TNetComponent& component, TWorkMode mode, int32_t countMax)
    : m_component(component), m_mode(mode), m_uncaught(std::uncaught_exceptions()) {
    m_component.WorkBegin(mode, countMax);
}

TNetWorkScope::~TNetWorkScope() noexcept(false) {
    // Throwing from a destructor while unwinding would call std::terminate, so a handler's
    // exception is swallowed on this path only.
    if (std::uncaught_exceptions() > m_uncaught) {
        try {
            m_component.WorkEnd(m_mode);
        } catch (...) {
            // The failure already unwinding is the one the caller sees.
        }
        return;
    }
    // On a normal exit an exception from OnWorkEnd reaches the caller, which noexcept(false)
    // allows.
    m_component.WorkEnd(m_mode);
}

}  // namespace pogoda
