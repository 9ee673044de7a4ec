#include "machine/allaxisctrl.h"

#include "core/AppConfig.h"
#include "hal/clock.h"
#include "hal/pins.h"
#include "machine/AxisCtrl.h"
#include "machine/rpigpio.h"

#include <QFuture>
#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <QtDebug>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <unistd.h>

AxisCtrl* CAllAxisCtrl::m_pAxisCtrl = nullptr;
std::atomic<bool> CAllAxisCtrl::m_bAutoMode{false};
std::atomic<bool> CAllAxisCtrl::m_bStartMotion{false};
std::atomic<bool> CAllAxisCtrl::m_bAutoModeRunning{false};
stAxisToMove CAllAxisCtrl::m_lstAxisToMov;
std::function<void()> CAllAxisCtrl::m_fnSegmentReleased;
std::atomic<quint32> CAllAxisCtrl::m_iHoldUps{0};
std::atomic<qint64> CAllAxisCtrl::m_iLongestHoldUpNs{0};

stAxisToMove::stAxisToMove()
{
    std::fill(std::begin(m_bAxis), std::end(m_bAxis), false);
}

namespace {

// Busy-wait between two looks at the stop flag, ns: StopAutoMode takes
// effect within twice this plus one pass even in a slow part of a ramp.
constexpr qint64 STOP_CHECK_NS = 20000;

// Edges due this close together on several axes are written as one, ns: on
// the real clock the time one pin write takes, so an edge goes out at most
// that much early rather than a whole pass late. The virtual clock does not
// move during a write: there only edges due at the same nanosecond meet.
constexpr qint64 COINCIDENT_NS = 50;

constexpr qint64 NEVER = std::numeric_limits<qint64>::max();

// One axis during one segment; everything the inner loop touches.
struct stAxisRun
{
    qint64 nNextNs = NEVER;        // next edge, ns after the segment start; NEVER once done
    int iLevel = 0;                // current step-pin level
    quint32 iStepBit = 0;          // the step pin's mask bit; 0 for no pin
    quint64 i = 0;                 // pulses completed
    quint64 nAcc = 0;
    quint64 nAccCruise = 0;
    quint64 nTotal = 0;
    qint64 iDecIdx = 0;            // table index of the next deceleration pulse
    const double* pHigh = nullptr; // the axis's active ramp table
    const double* pLow = nullptr;
    double fCruiseHigh = 0.0;
    double fCruiseLow = 0.0;
    std::atomic<long>* pPos = nullptr; // the axis's pulse count
    long lDelta = 0;               // +1 or -1 at each rising edge
};

} // namespace

// The loop has a pool of its own: it holds its thread for a whole operation
// and pins it to the pulse CPU, so it neither waits behind other pool work nor
// leaves that pinning on threads other tasks use. Never destroyed: a loop
// still running at exit must not block it.
QThreadPool* CAllAxisCtrl::LoopPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(1);
        return p;
    }();
    return pool;
}

namespace {

// On the virtual clock the loop and the thread feeding it segments hand each
// segment over by sleeping until the other side wakes them, not by yielding:
// on a host whose CPUs are busy with other work every yield gives the CPU
// away for a whole time slice, milliseconds for each segment of a job. The
// real clock keeps its busy polls, which no wake-up delays.
std::mutex g_HandOverMutex;
std::condition_variable g_HandOver;
// How long a thread waiting for a segment's end spins before it sleeps: on
// the virtual clock a segment of a few steps is over sooner than a sleep and
// a wake-up take.
constexpr qint64 HAND_OVER_SPIN_NS = 50000;

// Wakes the threads sleeping for a change of m_bStartMotion or m_bAutoMode,
// made just before. Taking the mutex orders the change before a sleeper's
// look at it: a thread that looked and found nothing is asleep by then.
void WakeHandOver()
{
    {
        const std::lock_guard<std::mutex> lock(g_HandOverMutex);
    }
    g_HandOver.notify_all();
}

QMutex g_StartMutex;      // StartAutoMode from several threads
QFuture<void> g_LoopFuture;
std::atomic<bool> g_bToldUnpinned{false};
// The note that the loop runs unpinned, for the log, until it is taken.
std::atomic<bool> g_bUnpinnedNotePending{false};

QString UnpinnedNote()
{
    return QStringLiteral("Pulse loop: CPU %1 is not available to this program, the loop runs unpinned")
        .arg(CAllAxisCtrl::PULSE_CPU);
}

int AxesInUse()
{
    // Three-axis machines end a segment on X, Y and Z; anything else is
    // treated as the five-axis machine.
    return AppConfig::m_iMchType == 3 ? 3 : AXIS_COUNT;
}

void SetUpAxis(stAxisRun& r, AxisCtrl& axis, int ax, bool bDrive)
{
    r = stAxisRun();
    if (!CAllAxisCtrl::m_lstAxisToMov.m_bAxis[ax])
        return;
    const int tbl = axis.m_nActiveTable;
    const quint64 L = axis.m_lstRampHighNs[tbl].size();
    // Phase counts that do not fit the table would read past it: such an
    // axis stays put.
    if (axis.m_nAccPulses > L || axis.m_nDecPulses > L || axis.m_lstRampLowNs[tbl].size() != L)
        return;
    r.nNextNs = 0;
    r.nAcc = axis.m_nAccPulses;
    r.nAccCruise = r.nAcc + axis.m_nCruisePulses;
    r.nTotal = r.nAccCruise + axis.m_nDecPulses;
    r.iDecIdx = qint64(axis.m_nDecPulses) - 1;
    r.pHigh = axis.m_lstRampHighNs[tbl].data();
    r.pLow = axis.m_lstRampLowNs[tbl].data();
    r.fCruiseHigh = axis.m_fCruiseHighNs[tbl];
    r.fCruiseLow = axis.m_fCruiseLowNs[tbl];
    // In simulation no pin is driven, but the edges are told apart the same
    // way.
    const int iPin = AppConfig::m_iAxisPulseOutput[ax];
    r.iStepBit = bDrive ? CPins::PinMask(iPin) : CPins::IsValidPin(iPin) ? quint32(1) << iPin : 0;
    r.pPos = &axis.m_lCurPulse;
    r.lDelta = axis.m_eMoveDir == AppConfig::m_eAxisPosDir[ax] ? 1 : -1;
}

// Handles one axis at time `now`: an edge due by `due` flips its step pin
// into the pass's set or clear mask. Returns the time of its next edge, or
// NEVER when it is done.
inline qint64 StepAxis(stAxisRun& r, qint64 now, qint64 due, quint32& setMask, quint32& clearMask)
{
    if (r.nNextNs > due) // not yet, or done
        return r.nNextNs;
    if (r.i == r.nTotal) {
        // The last low time is over (an axis is never done early).
        if (r.nNextNs > now)
            return r.nNextNs;
        r.nNextNs = NEVER;
        return NEVER;
    }
    r.iLevel ^= 1;
    const bool bHigh = r.iLevel == 1;
    double fHalf;
    if (r.i < r.nAcc) {
        fHalf = bHigh ? r.pHigh[r.i] : r.pLow[r.i];
    } else if (r.i < r.nAccCruise) {
        fHalf = bHigh ? r.fCruiseHigh : r.fCruiseLow;
    } else {
        fHalf = bHigh ? r.pHigh[r.iDecIdx] : r.pLow[r.iDecIdx];
        if (!bHigh)
            --r.iDecIdx;
    }
    const qint64 next = qint64(double(r.nNextNs) + fHalf);
    r.nNextNs = next;
    if (bHigh) {
        setMask |= r.iStepBit;
        r.pPos->store(r.pPos->load(std::memory_order_relaxed) + r.lDelta, std::memory_order_relaxed);
    } else {
        clearMask |= r.iStepBit;
        ++r.i;
    }
    return next;
}

// Adds an axis's next edge to the armed masks when it is due by `byNs` (the
// end of an axis's last low time is no edge).
inline void Arm(const stAxisRun& r, qint64 byNs, quint32& setMask, quint32& clearMask)
{
    if (r.nNextNs <= byNs && r.i < r.nTotal)
        (r.iLevel ? clearMask : setMask) |= r.iStepBit;
}

// Hold-ups of one segment: how many were longer than the operator is told
// about, and the longest.
struct stHoldUps
{
    quint32 count = 0;
    qint64 longestNs = 0;
    void Note(qint64 delayNs)
    {
        if (delayNs > CAllAxisCtrl::HOLD_UP_REPORT_NS) {
            ++count;
            longestNs = std::max(longestNs, delayNs);
        }
    }
};

// Plays the released segment; returns when every moving axis is done or
// the loop is stopped.
//
// Every edge has its time on the segment's schedule (ns after `base`, the
// moment the schedule's 0 falls). A loop that loses its CPU (another thread
// or process, a kernel thread, an interrupt) wakes up behind that schedule.
// It never catches up by writing the overdue edges back to back: a driver
// would see pulses of a few ns and lose them while the axis counts them.
// Instead, whenever a look at the clock finds the loop later than an edge's
// time by more than the allowance, `base` moves on by the delay: the rest of
// the segment comes that much later on every axis alike, so the axes stay
// in step and the tool on its path; the segment ends later.
//
// A hold-up can come anywhere, also between the look that ends a wait and
// the write it was waiting for, so the clock is looked at again right after
// every write, before anything else is written.
stHoldUps RunSegment(AxisCtrl* pAxes)
{
    // On the virtual clock the segment's time is the loop's own.
    const CVirtualTimeHold holdTime;
    stHoldUps holdUps;
    const int nAxes = AxesInUse();
    const bool bDrive = !AppConfig::m_bSimulationMode;
    stAxisRun run[AXIS_COUNT];
    double fShortestHalf = std::numeric_limits<double>::infinity();
    for (int ax = 0; ax < nAxes; ++ax) {
        SetUpAxis(run[ax], pAxes[ax], ax, bDrive);
        if (run[ax].nNextNs != NEVER)
            fShortestHalf = std::min({fShortestHalf, run[ax].fCruiseHigh, run[ax].fCruiseLow});
    }
    // The pins are reached through the port taken here, not through the
    // pin layer at every edge.
    const CPins::stPort port = CPins::Port();

    const bool bVirtual = CClock::IsVirtual();
    const qint64 window = bVirtual ? 0 : COINCIDENT_NS;
    // How far behind the schedule the loop may find itself and go on: the
    // jitter allowance, less what an edge may go out early (written with
    // others due within the window) and the nanosecond the schedule's sums
    // cut off. Below it the edges keep their times; above it the rest of
    // the segment moves later.
    const qint64 slack = std::max<qint64>(0, AxisCtrl::JitterAllowanceNs(fShortestHalf) - window - 1);
    const auto look = [bVirtual] { return bVirtual ? CClock::NowNs() : CClock::RealNowNs(); };

    qint64 base = CClock::NowNs();
    qint64 t = base;          // the last look at the clock
    qint64 lastDue = NEVER;   // schedule time no later than the edges written since that look; NEVER: none
    qint64 prevNext = 0;      // the earliest edge the last pass left to come
    quint32 written = 0;      // the edges written as the last wait ended
    for (;;) {
        if (lastDue != NEVER) {
            // The first look after a write: when it came later than its
            // edge's time by more than the slack, everything still to come
            // moves later by as much.
            t = look();
            const qint64 behind = t - base - lastDue;
            if (behind > slack) {
                base += behind;
                holdUps.Note(behind);
            }
            lastDue = NEVER;
        }
        const qint64 now = t - base;
        quint32 setMask = 0;
        quint32 clearMask = 0;
        qint64 nextNs = NEVER;
        for (int ax = 0; ax < nAxes; ++ax)
            nextNs = std::min(nextNs, StepAxis(run[ax], now, now + window, setMask, clearMask));
        // Edges due without having been armed: the first pass, or edges a
        // late look has made due.
        setMask &= ~written;
        clearMask &= ~written;
        written = 0;
        if (setMask | clearMask) {
            if (bDrive)
                port.Write(setMask, clearMask);
            // They were due no earlier than the earliest edge the pass
            // before left to come.
            lastDue = prevNext;
            prevNext = nextNs;
            if (!CAllAxisCtrl::m_bAutoMode.load(std::memory_order_relaxed))
                return holdUps;
            continue;
        }
        prevNext = nextNs;
        if (nextNs == NEVER)
            return holdUps;
        // The edges due when the wait ends, pins going high and low; a loop
        // already at them writes them in the next pass.
        quint32 armedSet = 0;
        quint32 armedClear = 0;
        if (nextNs > now + window) {
            for (int ax = 0; ax < nAxes; ++ax)
                Arm(run[ax], nextNs + window, armedSet, armedClear);
        }
        if (!CAllAxisCtrl::m_bAutoMode.load(std::memory_order_relaxed))
            return holdUps;
        // Busy-wait for the earliest edge, looking at the stop flag now and
        // then during a long half pulse. A wait that runs to the edge ends
        // with its write, before anything else is done.
        const qint64 untilNs = CClock::NextLookNs(now, nextNs, STOP_CHECK_NS);
        t = bVirtual ? CClock::WaitUntilNs(base + untilNs) : CClock::WaitUntilRealNs(base + untilNs);
        // Woken up late: the edge it waited for (or, after a look at the
        // stop flag, the next one) and all after it move later.
        const qint64 late = t - base - nextNs;
        if (late > slack) {
            base += late;
            holdUps.Note(late);
        }
        if (untilNs == nextNs && (armedSet | armedClear)) {
            if (bDrive)
                port.Write(armedSet, armedClear);
            written = armedSet | armedClear;
            lastDue = nextNs;
        }
    }
}

} // namespace

namespace {
// The CPUs the program was given, before KeepOffPulseCpu took the pulse CPU
// away from its threads; unset: the calling thread's own CPUs are asked.
std::atomic<bool> g_bProgramCpusKnown{false};
cpu_set_t g_ProgramCpus;

bool ProgramCpus(cpu_set_t& cpus)
{
    if (g_bProgramCpusKnown.load()) {
        cpus = g_ProgramCpus;
        return true;
    }
    CPU_ZERO(&cpus);
    return sched_getaffinity(0, sizeof(cpus), &cpus) == 0;
}

bool HasPulseCpu(const cpu_set_t& cpus)
{
    return CAllAxisCtrl::PULSE_CPU < CPU_SETSIZE && CPU_ISSET(CAllAxisCtrl::PULSE_CPU, &cpus);
}
} // namespace

cpu_set_t CAllAxisCtrl::OtherCpus(const cpu_set_t& allowed)
{
    cpu_set_t others = allowed;
    if (HasPulseCpu(allowed))
        CPU_CLR(PULSE_CPU, &others);
    return CPU_COUNT(&others) > 0 ? others : allowed;
}

bool CAllAxisCtrl::KeepOffPulseCpu()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0)
        return false;
    if (!g_bProgramCpusKnown.load()) {
        g_ProgramCpus = allowed;
        g_bProgramCpusKnown = true;
    }
    cpu_set_t others = OtherCpus(allowed);
    if (CPU_EQUAL(&others, &allowed))
        return false;
    return sched_setaffinity(0, sizeof(others), &others) == 0;
}

bool CAllAxisCtrl::PinToPulseCpu()
{
    bool bPinned = false;
    cpu_set_t allowed;
    if (sysconf(_SC_NPROCESSORS_CONF) > PULSE_CPU && ProgramCpus(allowed) && HasPulseCpu(allowed)) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(PULSE_CPU, &set);
        bPinned = sched_setaffinity(0, sizeof(set), &set) == 0;
    }
    if (!bPinned && !g_bToldUnpinned.exchange(true)) {
        qWarning("%s", qPrintable(UnpinnedNote()));
        g_bUnpinnedNotePending = true;
    }
    return bPinned;
}

void CAllAxisCtrl::StartAutoMode(AxisCtrl* pAxes)
{
    if (!pAxes)
        return;
    QMutexLocker lock(&g_StartMutex);
    if (!g_LoopFuture.isFinished()) {
        // Still running for the current operation: keep it.
        if (m_bAutoMode)
            return;
        // Still on its way out from the last operation: two loops must never
        // drive the pins at once. Not QFuture::waitForFinished: a task not
        // started yet would be taken off the pool and run on this thread,
        // which would then be named the pulse loop and pinned to its CPU.
        while (!g_LoopFuture.isFinished())
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    m_pAxisCtrl = pAxes;
    m_bStartMotion = false;
    m_bAutoModeRunning = true;
    m_bAutoMode = true;
    g_LoopFuture = QtConcurrent::run(LoopPool(), &CAllAxisCtrl::RunAutoMode);
}

void CAllAxisCtrl::StopAutoMode()
{
    m_bAutoMode = false;
    WakeHandOver();
}

bool CAllAxisCtrl::StartMotion()
{
    // The loop clears m_bStartMotion at the end of the segment, which for a
    // short segment may come before this returns: the answer is what was
    // stored, never a second look at the flag.
    const bool bReleased = m_bAutoMode.load();
    m_bStartMotion = bReleased;
    WakeHandOver();
    if (m_fnSegmentReleased)
        m_fnSegmentReleased();
    return bReleased;
}

QString CAllAxisCtrl::TakeUnpinnedNote()
{
    return g_bUnpinnedNotePending.exchange(false) ? UnpinnedNote() : QString();
}

QString CAllAxisCtrl::TakeHoldUpReport()
{
    const quint32 count = m_iHoldUps.exchange(0);
    const qint64 longestNs = m_iLongestHoldUpNs.exchange(0);
    if (count == 0)
        return QString();
    const QString strTimes = count == 1 ? QStringLiteral("once") : QStringLiteral("%1 times").arg(count);
    return QStringLiteral("The pulse loop was held up %1 for more than 1 ms in this job, the longest %2 ms: "
                          "the axes paused there together and went on. Keep CPU %3 for the pulse loop: "
                          "add isolcpus=%3 to /boot/firmware/cmdline.txt and restart.")
        .arg(strTimes)
        .arg(double(longestNs) / 1e6, 0, 'f', 1)
        .arg(PULSE_CPU);
}

bool CAllAxisCtrl::GetMotionState()
{
    return m_bStartMotion;
}

void CAllAxisCtrl::PauseForSegmentEnd(qint64 iMaxWaitUs)
{
    if (!CClock::IsVirtual()) {
        std::this_thread::yield();
        return;
    }
    const qint64 spinEndNs = CClock::RealNowNs() + HAND_OVER_SPIN_NS;
    while (m_bStartMotion) {
        if (CClock::RealNowNs() >= spinEndNs) {
            std::unique_lock<std::mutex> lock(g_HandOverMutex);
            g_HandOver.wait_for(lock, std::chrono::microseconds(std::max<qint64>(0, iMaxWaitUs)),
                                [] { return !m_bStartMotion; });
            return;
        }
    }
}

void CAllAxisCtrl::RunAutoMode()
{
    m_bAutoModeRunning = true;
    pthread_setname_np(pthread_self(), LOOP_THREAD_NAME);
    // On the virtual clock (tests) timing does not depend on the CPU, and
    // several test programs would crowd onto the one CPU.
    if (!CClock::IsVirtual())
        PinToPulseCpu();

    AxisCtrl* pAxes = m_pAxisCtrl;
    while (m_bAutoMode && pAxes) {
        // The next segment: on the real clock a busy poll, so it starts the
        // moment it is released; on the virtual clock asleep until
        // StartMotion or StopAutoMode wakes it.
        if (CClock::IsVirtual()) {
            std::unique_lock<std::mutex> lock(g_HandOverMutex);
            g_HandOver.wait(lock, [] { return m_bStartMotion || !m_bAutoMode; });
        }
        while (!m_bStartMotion && m_bAutoMode) {
        }
        if (!m_bAutoMode)
            break;
        const stHoldUps holdUps = RunSegment(pAxes);
        if (holdUps.count) {
            m_iHoldUps.fetch_add(holdUps.count);
            qint64 longest = m_iLongestHoldUpNs.load();
            while (longest < holdUps.longestNs && !m_iLongestHoldUpNs.compare_exchange_weak(longest, holdUps.longestNs)) {
            }
        }
        m_bStartMotion = false;
        // A thread waiting for the segment's end sleeps on the virtual clock.
        // On the real clock nobody does, and the loop takes no lock.
        if (CClock::IsVirtual())
            WakeHandOver();
    }

    CClock::SleepUs(100);
    if (!AppConfig::m_bSimulationMode) {
        const int nAxes = AxesInUse();
        for (int ax = 0; ax < nAxes; ++ax)
            CRpiGpio::WriteOutput(static_cast<unsigned short>(AppConfig::m_iAxisPulseOutput[ax]), 0);
    }
    m_bStartMotion = false;
    m_bAutoModeRunning = false;
    if (CClock::IsVirtual())
        WakeHandOver();
}
