#include "hal/clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <mutex>
#include <thread>
#include <time.h>

namespace {
std::atomic<bool> g_bVirtual{false};
std::atomic<qint64> g_iVirtualNs{0};
std::atomic<quint64> g_iVirtualReads{0};

// The stall a test put into the virtual clock: when, how long, and whether
// the look that reaches it sees it.
constexpr qint64 NO_STALL = std::numeric_limits<qint64>::max();
std::atomic<qint64> g_iStallAtNs{NO_STALL};
std::atomic<qint64> g_iStallNs{0};
std::atomic<bool> g_bStallAfterLook{false};

// The pulse loops that hold the virtual time while they run: while any
// does, only they move the clock on, and another thread's sleep or wait
// ends when they have reached its end.
std::atomic<int> g_iHolders{0};
thread_local bool tl_bHolder = false;

// Real time a thread owes for the virtual time it has slept: paid in
// pauses of REAL_PAUSE, so that a run of short polls (a dwell in 100 us
// steps) costs a few turns of the scheduler, not one a poll.
thread_local qint64 tl_iOwedRealNs = 0;
std::atomic<quint64> g_iRealPauses{0};
std::atomic<qint64> g_iRealPausedNs{0};
constexpr qint64 REAL_PAUSE_NS = 100000;
constexpr qint64 VIRTUAL_PER_REAL = 100;

void MoveVirtualTo(qint64 t)
{
    qint64 cur = g_iVirtualNs.load(std::memory_order_relaxed);
    while (cur < t && !g_iVirtualNs.compare_exchange_weak(cur, t, std::memory_order_relaxed)) {
    }
}

// One look at the virtual clock, which stands at `t`: the stall a test set,
// when this look is the first to reach it.
qint64 VirtualLook(qint64 t)
{
    g_iVirtualReads.fetch_add(1, std::memory_order_relaxed);
    if (t < g_iStallAtNs.load(std::memory_order_relaxed))
        return t;
    // While a pulse loop holds the time, the stall is its own: a thread
    // polling meanwhile does not take it.
    if (!tl_bHolder && g_iHolders.load() > 0)
        return t;
    if (g_iStallAtNs.exchange(NO_STALL) == NO_STALL)
        return t; // another look took it
    const qint64 stall = g_iStallNs.load(std::memory_order_relaxed);
    g_iVirtualNs.fetch_add(stall, std::memory_order_relaxed);
    return g_bStallAfterLook.load(std::memory_order_relaxed) ? t : t + stall;
}

// Moves the virtual clock on to `t` for a thread that sleeps or waits.
// While a pulse loop holds the time, another thread's move waits until the
// loop's own waits have reached `t`, so the loop never finds itself moved
// on by another thread. The look at the holders and the move are one step
// against a loop taking the hold.
std::mutex g_HoldMutex;

void MoveVirtualAfterHolders(qint64 t)
{
    if (tl_bHolder) {
        MoveVirtualTo(t);
        return;
    }
    for (;;) {
        {
            const std::lock_guard<std::mutex> lock(g_HoldMutex);
            if (g_iHolders.load() == 0 || g_iVirtualNs.load(std::memory_order_relaxed) >= t) {
                MoveVirtualTo(t);
                return;
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
}
}

qint64 CClock::NowNs()
{
    if (g_bVirtual.load(std::memory_order_relaxed))
        return VirtualLook(g_iVirtualNs.load(std::memory_order_relaxed));
    return RealNowNs();
}

qint64 CClock::WaitUntilNs(qint64 deadlineNs)
{
    if (g_bVirtual.load(std::memory_order_relaxed)) {
        MoveVirtualAfterHolders(deadlineNs);
        // Another thread may have moved time on past the deadline.
        return VirtualLook(g_iVirtualNs.load(std::memory_order_relaxed));
    }
    return WaitUntilRealNs(deadlineNs);
}

void CClock::SleepUs(qint64 us)
{
    if (us < 0)
        us = 0;
    if (g_bVirtual.load(std::memory_order_relaxed)) {
        // Sleeps of threads side by side overlap: each ends at the time it
        // started from plus its length.
        const qint64 endNs = g_iVirtualNs.load(std::memory_order_relaxed) + us * 1000;
        MoveVirtualAfterHolders(endNs);
        // Let the other threads of the simulated machine run: a hundredth of
        // the time slept is paid in real time, in pauses of 0.1 ms, and a
        // long sleep pays at most 0.2 ms. However often the host hands out
        // turns, a dwell of seconds takes a few hundred of them.
        tl_iOwedRealNs += std::min<qint64>(us * 1000 / VIRTUAL_PER_REAL, 2 * REAL_PAUSE_NS);
        if (tl_iOwedRealNs >= REAL_PAUSE_NS) {
            const qint64 pauseNs = std::min(tl_iOwedRealNs, 2 * REAL_PAUSE_NS);
            std::this_thread::sleep_for(std::chrono::nanoseconds(pauseNs));
            g_iRealPauses.fetch_add(1, std::memory_order_relaxed);
            g_iRealPausedNs.fetch_add(pauseNs, std::memory_order_relaxed);
            tl_iOwedRealNs = 0;
        }
        return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(us));
}

void CClock::UseVirtual(bool on)
{
    g_bVirtual.store(on);
}

bool CClock::IsVirtual()
{
    return g_bVirtual.load(std::memory_order_relaxed);
}

quint64 CClock::VirtualReads()
{
    return g_iVirtualReads.load(std::memory_order_relaxed);
}

quint64 CClock::VirtualRealPauses()
{
    return g_iRealPauses.load(std::memory_order_relaxed);
}

qint64 CClock::VirtualRealPausedNs()
{
    return g_iRealPausedNs.load(std::memory_order_relaxed);
}

void CClock::StallVirtualAt(qint64 atNs, qint64 stallNs, EStall when)
{
    g_iStallAtNs.store(NO_STALL);
    g_iStallNs.store(std::max<qint64>(0, stallNs));
    g_bStallAfterLook.store(when == EStall::AfterLook);
    g_iStallAtNs.store(std::min(atNs, NO_STALL - 1));
}

bool CClock::VirtualStallPending()
{
    return g_iStallAtNs.load() != NO_STALL;
}

void CClock::AdvanceNs(qint64 ns)
{
    if (ns > 0)
        g_iVirtualNs.fetch_add(ns, std::memory_order_relaxed);
}

void CClock::HoldVirtualTime()
{
    if (tl_bHolder)
        return;
    const std::lock_guard<std::mutex> lock(g_HoldMutex);
    tl_bHolder = true;
    g_iHolders.fetch_add(1);
}

void CClock::ReleaseVirtualTime()
{
    if (!tl_bHolder)
        return;
    tl_bHolder = false;
    g_iHolders.fetch_sub(1);
}
