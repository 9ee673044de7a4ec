#pragma once
// The coordinated pulse loop: one busy-polling loop that plays every
// straight and arc segment of an operation on all moving axes from a single
// clock. Each axis follows its own acceleration, cruise and deceleration
// schedule from its AxisCtrl ramp table; every edge is scheduled on one
// timeline per segment, so the axes keep in step. A loop held up (its CPU
// taken for a moment) never catches up with a burst of edges: the rest of
// the segment moves later for every axis alike, and no step high or low is
// shorter than its table time less the jitter allowance
// (AxisCtrl::JitterAllowanceNs). Hold-ups over 1 ms are counted for the
// operator (TakeHoldUpReport).
//
// Use, per operation (controller thread):
//   CAllAxisCtrl::StartAutoMode(axes);          // the five AxisCtrl, eAxis order
//   per segment: AxisCtrl::SetAxisMovParams(target) on each moving axis,
//                set m_lstAxisToMov, StartMotion(), poll GetMotionState()
//                (PauseForSegmentEnd between two looks)
//   CAllAxisCtrl::StopAutoMode(); wait until m_bAutoModeRunning is false.
#include "core/common.h"

#include <QString>

class QThreadPool;

#include <atomic>
#include <functional>
#include <sched.h>

class AxisCtrl;

// Which axes take part in the next segment, in eAxis order.
struct stAxisToMove
{
    bool m_bAxis[AXIS_COUNT];
    stAxisToMove();
};

class CAllAxisCtrl
{
public:
    CAllAxisCtrl() = delete;

    // Starts the loop on its own pool thread for the axes `pAxes` (an array
    // of five, X Y Z A B). A loop still ending from the previous operation is
    // waited for first; a loop still running is kept.
    static void StartAutoMode(AxisCtrl* pAxes);
    // The controller hands itself over: its array m_AxisCtrl is driven.
    template <class Ctrl>
    static void StartAutoMode(Ctrl* pCtrl)
    {
        StartAutoMode(pCtrl->m_AxisCtrl);
    }
    // Ends the loop: a running segment is abandoned at once (no ramp-down),
    // the step pins go low and m_bAutoModeRunning drops.
    static void StopAutoMode();
    // Releases the prepared segment; false (nothing released) when the loop
    // is not running. The answer is what was released: a short segment may
    // already be over (the motion state back to false) when this returns.
    static bool StartMotion();
    // True while a segment runs.
    static bool GetMotionState();
    // The pause of a thread waiting for the running segment to end, between
    // two looks at GetMotionState and its own stop conditions. On the real
    // clock one yield of the CPU: a busy poll, which starts the next segment
    // the moment this one ends. On the virtual clock the thread spins a
    // moment (a short segment is over in microseconds there), then sleeps
    // until the loop ends the segment, at most iMaxWaitUs of real time. A
    // yield there would hand the CPU to whatever else the host runs, for a
    // whole time slice a segment on a busy host.
    static void PauseForSegmentEnd(qint64 iMaxWaitUs);
    // The loop itself; runs until StopAutoMode().
    static void RunAutoMode();
    // The pool whose one thread runs the loop, and no other thread ever.
    static QThreadPool* LoopPool();

    // Pins the calling thread to the CPU reserved for the pulse loop (CPU 3)
    // when the machine has it. False when it runs unpinned; that is said
    // once per process, on stderr and in TakeUnpinnedNote.
    static bool PinToPulseCpu();
    // The note for the log that the loop runs unpinned, once per process
    // (empty before PinToPulseCpu has failed, and after it was taken).
    static QString TakeUnpinnedNote();
    // Keeps the calling thread off the pulse CPU, and with it every thread
    // it starts from then on (a thread starts on its creator's CPUs): called
    // first thing in main(), before any other thread exists, it leaves the
    // pulse CPU to the pulse loop alone (GUI, controller, camera, pools and
    // the axis threads run on the others). Nothing changes where the pulse
    // CPU is not among this program's CPUs or is the only one. True when
    // the CPUs were changed.
    static bool KeepOffPulseCpu();
    // The CPUs `allowed` leaves to threads other than the pulse loop:
    // all but the pulse CPU, or `allowed` itself when the pulse CPU is not
    // in it or no other CPU is.
    static cpu_set_t OtherCpus(const cpu_set_t& allowed);
    // The pulse loop's thread carries this name (/proc/<pid>/task/*/comm).
    static constexpr const char* LOOP_THREAD_NAME = "pulse loop";

    static constexpr int PULSE_CPU = 3;

    // A hold-up of the loop longer than this is told to the operator, ns.
    static constexpr qint64 HOLD_UP_REPORT_NS = 1000000;
    // The note for the log on the hold-ups longer than HOLD_UP_REPORT_NS
    // since it was last taken (how many, the longest, what to do); empty
    // when there were none. Taking it starts the count again.
    static QString TakeHoldUpReport();

    static AxisCtrl* m_pAxisCtrl;                  // the driven axes, eAxis order
    // Set through StartAutoMode / StopAutoMode and StartMotion only: on the
    // virtual clock the loop sleeps until they wake it.
    static std::atomic<bool> m_bAutoMode;          // the loop keeps running
    static std::atomic<bool> m_bStartMotion;       // a segment is released and running
    static std::atomic<bool> m_bAutoModeRunning;   // the loop's thread is alive
    static stAxisToMove m_lstAxisToMov;            // axes of the next segment
    // Called by StartMotion right after a segment was released, on the
    // releasing thread; for tests (the loop may finish the segment there).
    static std::function<void()> m_fnSegmentReleased;
    // Hold-ups over HOLD_UP_REPORT_NS since the report was last taken, and
    // the longest of them (ns).
    static std::atomic<quint32> m_iHoldUps;
    static std::atomic<qint64> m_iLongestHoldUpNs;
};
