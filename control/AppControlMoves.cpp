// AppControl: straight moves (feed split, limit check, motion start), and
// homing, work zero and manual moves.
#include "control/AppControl.h"

#include <QMutexLocker>

#include <cmath>
#include <cstdlib>

#include "control/AppControlShared.h"
#include "control/IControlWindows.h"
#include "gcode/gcodewords.h"
#include "core/AppConfig.h"
#include "core/AppPaths.h"
#include "core/UnitConverter.h"
#include "hal/clock.h"
#include "machine/allaxisctrl.h"

using namespace appcontrol;

namespace {
// One motor step of the axis in 1/10000 mm, exactly (a 640-steps-a-mm axis
// moves 15.625 units a step), never less than one unit.
double StepOf(int iAxis)
{
    const double fStep = AppConfig::m_fAxisMovPerPulse[iAxis] * 10000.0;
    return fStep < 1.0 ? 1.0 : fStep;
}

// Distance from `from` to `to` on the internal length unit.
qint64 DistOf(const stFloatPoint& from, const stFloatPoint& to, int iAxis)
{
    return qint64(CUnitConverter::GetInt(PosOf(to, iAxis))) - qint64(CUnitConverter::GetInt(PosOf(from, iAxis)));
}
}

// ===========================================================================
// Straight moves
// ===========================================================================

bool AppControl::GetPosToMov(uint uiLine, stFloatPoint& pos)
{
    pos = m_LastPos;
    if (!m_pGCodeLines || uiLine >= m_pGCodeLines->size())
        return false;
    const bool bIncremental = AppConfig::m_GCodeRunSettings.m_iDistMode == 1;
    bool bAxisWord = false;
    for (const std::string& word : (*m_pGCodeLines)[uiLine]) {
        if (word.empty())
            continue;
        // A comment holds no words: "G0 X1 (X5)" goes to X1.
        if (CGCodeWords::IsComment(word))
            break;
        const double fValue = CGCodeWords::DoubleValue(word);
        int iAxis = -1;
        switch (word.at(0)) {
        case 'X': case 'x': iAxis = X_AXIS; break;
        case 'Y': case 'y': iAxis = Y_AXIS; break;
        case 'Z': case 'z': iAxis = Z_AXIS; break;
        case 'A': case 'a': iAxis = A_AXIS; break;
        case 'B': case 'b': iAxis = B_AXIS; break;
        case 'F': case 'f':
            if (AppConfig::m_GCodeRunSettings.m_bUsePrgmFeed)
                SetAxisFeed(fValue);
            break;
        case 'S': case 's':
            SetSpindleSpeed(CGCodeWords::IntValue(word));
            break;
        default:
            break;
        }
        if (iAxis >= 0) {
            const double fBase = bIncremental ? PosOf(m_LastPos, iAxis) : 0.0;
            SetPosOf(pos, iAxis, fBase + fValue * m_fUnitScale);
            bAxisWord = true;
        }
    }
    return bAxisWord;
}

bool AppControl::SetAccAndVel(stFloatPoint from, stFloatPoint to, eGMoveCmnd cmd)
{
    m_eLastSplitCmd = cmd;
    m_LastSplitFrom = from;
    m_bSplitForNextMove = true;
    SplitFeeds(from, to, cmd, -1.0);
    return true;
}

namespace {
// The axis with the longest move of at least one step (X when none has).
int DominantAxis(const qint64* iDist, int iAxes)
{
    int iDom = X_AXIS;
    qint64 iMax = iDist[X_AXIS];
    for (int c = Y_AXIS; c < iAxes; ++c) {
        if ((iMax < iDist[c] && double(iDist[c]) >= StepOf(c)) || double(iMax) < StepOf(iDom)) {
            iDom = c;
            iMax = iDist[c];
        }
    }
    return iDom;
}

void AbsDistances(const stFloatPoint& from, const stFloatPoint& to, int iAxes, qint64* iDist)
{
    for (int i = 0; i < iAxes; ++i)
        iDist[i] = std::llabs(DistOf(from, to, i));
}
} // namespace

void AppControl::SplitFeeds(const stFloatPoint& from, const stFloatPoint& to, eGMoveCmnd cmd, double fFeed)
{
    const int iAxes = AxesInUse();
    qint64 iDist[5] = {0, 0, 0, 0, 0};
    AbsDistances(from, to, iAxes, iDist);
    const int iDom = DominantAxis(iDist, iAxes);
    const qint64 iMax = iDist[iDom];

    const double fOverride = AppConfig::m_fAxisFeedPercent[iDom];
    if (fFeed >= 0.0) {
        // The caller's own feed, as it gave it.
    } else if (cmd == CMND_G00) {
        fFeed = AppConfig::m_fMinMaxAxisFeed;
    } else if (m_iRunMode == RUN_GCODE && AppConfig::m_GCodeRunSettings.m_bUsePrgmFeed) {
        const double fProgFeed = AppConfig::m_GCodeRunSettings.m_fFeed * fOverride;
        fFeed = fProgFeed > AppConfig::m_fMinMaxAxisFeed ? AppConfig::m_fMinMaxAxisFeed : fProgFeed;
    } else {
        fFeed = AppConfig::m_fUserAxisFeed[iDom] * fOverride;
    }
    double fAcc = AppConfig::m_fAxisAcc[iDom];

    // The other axes run at the same fraction of the dominant axis's feed
    // and acceleration as their share of the distance, so that all finish
    // together. The segment is slowed down where that would ask an axis for
    // more than its own maximum feed or acceleration (it would lose steps).
    double fRatio[5] = {0, 0, 0, 0, 0};
    bool bMinor[5] = {false, false, false, false, false};
    if (fFeed > AppConfig::m_fMaxAxisFeed[iDom])
        fFeed = AppConfig::m_fMaxAxisFeed[iDom];
    for (int k = 0; k < iAxes; ++k) {
        if (k == iDom || double(iDist[k]) < StepOf(k) || iMax <= 0)
            continue;
        bMinor[k] = true;
        fRatio[k] = double(iDist[k]) / double(iMax);
        if (fFeed * fRatio[k] > AppConfig::m_fMaxAxisFeed[k])
            fFeed = AppConfig::m_fMaxAxisFeed[k] / fRatio[k];
        if (fAcc * fRatio[k] > AppConfig::m_fAxisAcc[k])
            fAcc = AppConfig::m_fAxisAcc[k] / fRatio[k];
    }

    m_AxisCtrl[iDom].SetVelocityAcc(fFeed, fAcc);
    for (int k = 0; k < iAxes; ++k) {
        if (bMinor[k])
            m_AxisCtrl[k].SetVelocityAcc(fFeed * fRatio[k], fAcc * fRatio[k]);
    }
}

void AppControl::SplitAgainIfMovedByHand(const stFloatPoint& callerFrom, const stFloatPoint& to)
{
    // The start the caller's feeds lead from: the one it split from, or
    // where the axes stood when it asked for the move.
    const stFloatPoint start = m_bSplitForNextMove ? m_LastSplitFrom : callerFrom;
    bool bOff = false;
    for (int i = 0; i < AxesInUse(); ++i)
        bOff = bOff || m_AxisCtrl[i].MovesTo(PosOf(start, i));
    if (!bOff)
        return;
    const stFloatPoint axes = AxesPos(m_AxisCtrl);
    if (m_bSplitForNextMove) {
        // A rapid stays a rapid, a feed move takes the feed of its kind.
        SplitFeeds(axes, to, m_eLastSplitCmd, -1.0);
        return;
    }
    // A feed the caller set on the axes itself (a job's plunge): the same
    // feed for the axis that now travels furthest.
    const int iAxes = AxesInUse();
    qint64 iDist[5] = {0, 0, 0, 0, 0};
    AbsDistances(start, to, iAxes, iDist);
    const double fOwnFeed = m_AxisCtrl[DominantAxis(iDist, iAxes)].NextFeed();
    SplitFeeds(axes, to, CMND_G01, fOwnFeed);
}

bool AppControl::G00_Move(stFloatPoint to, bool bSetAccVel, bool bWait)
{
    return StraightMove(to, bSetAccVel, bWait, CMND_G00);
}

bool AppControl::G01_Move(stFloatPoint to, bool bSetAccVel, bool bWait)
{
    return StraightMove(to, bSetAccVel, bWait, CMND_G01);
}

bool AppControl::StraightMove(const stFloatPoint& to, bool bSetAccVel, bool bWait, eGMoveCmnd cmd)
{
    // The segment before must have ended before the axes are read.
    WaitForSegmentEnd();
    return ExecuteMovCmnd(AxesPos(m_AxisCtrl), to, bSetAccVel, bWait, cmd);
}

bool AppControl::ExecuteMovCmnd(stFloatPoint from, stFloatPoint to, bool bSetAccVel, bool bWait, eGMoveCmnd cmd)
{
    const stFloatPoint callerFrom = from;
    bool bHeld = false;
    if (!WaitWhileHeld(&bHeld) || MustStop())
        return false;
    // Paused here, the operator may have moved axes by hand: the segment
    // starts where they stand now, so that it takes them back to the
    // program's path.
    if (bHeld)
        from = AxesPos(m_AxisCtrl);

    if (!TargetInRange(to))
        return false;
    const int iAxes = AxesInUse();
    for (int i = 0; i < iAxes; ++i) {
        if (!m_AxisCtrl[i].CheckValidMotion(CUnitConverter::GetLong(PosOf(to, i)))) {
            AddErrMsg(QStringLiteral("Position to move must be within the motion limits"));
            return false;
        }
    }

    // Axes moved by hand at a hold (here or before this line, a tool change
    // or a pause) stand off the start the caller set the feeds for: split
    // again from where they stand, as the caller would have, so the segment
    // runs straight from there to its end. Axes that stayed where they were
    // keep the caller's feeds (a plunge keeps its plunge feed).
    if (bSetAccVel)
        SetAccAndVel(from, to, cmd);
    else if (m_bSplitFromAxes)
        SplitAgainIfMovedByHand(callerFrom, to);
    m_bSplitFromAxes = false;
    m_bSplitForNextMove = false;

    bool bMoves[5] = {false, false, false, false, false};
    bool bAny = false;
    // An axis moves when its target is another whole pulse than the one it
    // stands on.
    for (int i = 0; i < iAxes; ++i) {
        bMoves[i] = m_AxisCtrl[i].MovesTo(PosOf(to, i));
        bAny = bAny || bMoves[i];
    }
    if (!bAny)
        return true;

    for (int i = 0; i < 5; ++i) {
        CAllAxisCtrl::m_lstAxisToMov.m_bAxis[i] = bMoves[i];
        if (bMoves[i] && !m_AxisCtrl[i].SetAxisMovParams(PosOf(to, i))) {
            AddAxisError(i);
            for (int k = 0; k < 5; ++k)
                CAllAxisCtrl::m_lstAxisToMov.m_bAxis[k] = false;
            return false;
        }
    }

    bool bReleased = true;
    if (!StartUnlessStopped([&bReleased] {
            bReleased = CAllAxisCtrl::StartMotion();
            return bReleased;
        })) {
        // Only a loop that has ended refuses; the run must not end without a
        // word. A loop that StopAll ended is the stop's own doing.
        if (!bReleased)
            AddErrMsg(QStringLiteral("Motion not started: the pulse loop is not running"));
        return false;
    }
    if (m_fnSegmentStarted)
        m_fnSegmentStarted(cmd, to);
    if (bWait)
        WaitForSegmentEnd();
    return true;
}

bool AppControl::TargetInRange(const stFloatPoint& to)
{
    for (int i = 0; i < AxesInUse(); ++i) {
        if (!m_AxisCtrl[i].CheckTargetInRange(PosOf(to, i))) {
            AddAxisError(i);
            return false;
        }
    }
    return true;
}

void AppControl::GetAllAxisCurPos(stFloatPoint& pos)
{
    // On a three-axis machine A and B keep what the program last gave them.
    ReadAxesPos(m_AxisCtrl, AxesInUse(), pos);
}

// ===========================================================================
// Homing, work zero and manual moves
// ===========================================================================

void AppControl::AddAxisError(int iAxis)
{
    const QString strMsg = m_AxisCtrl[iAxis].GetErrorMsg();
    if (!strMsg.isEmpty())
        AddErrMsg(strMsg);
}

bool AppControl::WaitForAxis(int iAxis)
{
    qint8 flags[5] = {0, 0, 0, 0, 0};
    flags[iAxis] = 1;
    return WaitForMotionFinish(flags);
}

void AppControl::SetAxesFeed(const double* pFeed)
{
    for (int i = 0; i < AxesInUse(); ++i)
        m_AxisCtrl[i].SetVelocityAcc(pFeed[i], AppConfig::m_fAxisAcc[i]);
}

void AppControl::SetHomingFlags(bool bOn)
{
    for (int i = 0; i < AxesInUse(); ++i)
        m_AxisCtrl[i].m_bHoming = bOn;
}

double AppControl::ZSafeTarget()
{
    if (AppConfig::m_bHomeSensorsUsed)
        return AppConfig::m_fZSafePos - AppConfig::m_fAxisWorkZero[Z_AXIS];
    return std::fabs(AppConfig::m_fZSafePos);
}

bool AppControl::StartMchHomingSequence()
{
    if (!AppConfig::m_bHomeSensorsUsed) {
        AddErrMsg(QStringLiteral("Homing Sensor not Enabled for all Axis"));
        return false;
    }
    if (!CanStartOperation())
        return false;
    ClearHome();
    LaunchOperation(RUN_MCH_HOMING, false);
    return true;
}

bool AppControl::StartWorkHomingSequence()
{
    if (AppConfig::m_bHomeSensorsUsed && !GetHomeDone()) {
        AddErrMsg(QStringLiteral("Homing not done! Use \"Move Home\" in user Settings"));
        return false;
    }
    if (!CanStartOperation())
        return false;
    LaunchOperation(RUN_WORK_ZERO, false);
    return true;
}

bool AppControl::MoveMchHomeAll()
{
    const int iAxes = AxesInUse();
    qint8 all[5] = {0, 0, 0, 0, 0};
    for (int i = 0; i < iAxes; ++i)
        all[i] = 1;

    // Starts MoveAxisHome on the flagged axes; false (axis text queued) when
    // one refuses.
    auto startHoming = [this, iAxes](const qint8* flags) {
        return StartUnlessStopped([this, iAxes, flags] {
            for (int i = 0; i < iAxes; ++i) {
                if (flags[i] && !m_AxisCtrl[i].MoveAxisHome()) {
                    AddAxisError(i);
                    return false;
                }
            }
            return true;
        });
    };

    auto sequence = [&]() {
        // First approach at the jog feed: Z alone (clear of the work), then
        // the others together.
        SetAxesFeed(AppConfig::m_fAxisJogFeed);
        SetHomingFlags(true);
        qint8 zOnly[5] = {0, 0, 1, 0, 0};
        if (!startHoming(zOnly) || !WaitForMotionFinish(zOnly))
            return false;
        qint8 others[5] = {0, 0, 0, 0, 0};
        for (int i = 0; i < iAxes; ++i)
            others[i] = i == Z_AXIS ? 0 : 1;
        if (!startHoming(others) || !WaitForMotionFinish(others))
            return false;

        if (AppConfig::m_fHomeRepeatOffset > 0) {
            // Back off the switches, then a slow second approach for a
            // repeatable home.
            SetMchHome();
            SetHomingFlags(false);
            const bool bBackingOff = StartUnlessStopped([this, iAxes] {
                for (int i = 0; i < iAxes; ++i) {
                    const bool bHomeIsPositive = AppConfig::m_eAxisHomeDir[i] == AppConfig::m_eAxisPosDir[i];
                    const double fOffset = AppConfig::m_fHomeRepeatOffset;
                    m_AxisCtrl[i].MoveRel(bHomeIsPositive ? -fOffset : fOffset);
                }
                return true;
            });
            if (!bBackingOff || !WaitForMotionFinish(all))
                return false;
            ClearHome();
            SetAxesFeed(AppConfig::m_fAxisHomeFeed);
            SetHomingFlags(true);
            if (!startHoming(all) || !WaitForMotionFinish(all))
                return false;
        }
        SetMchHome();
        return true;
    };

    const bool bOk = sequence();
    if (!bOk)
        StopAxes(all);
    SetAxesFeed(AppConfig::m_fAxisFeed);
    AutoHomingFinished();
    return bOk;
}

bool AppControl::MoveWorkZeroAll()
{
    // Z up to the safe height first, so that X and Y travel clear of the work.
    if (!EngMoveAxisAbs(Z_AXIS, ZSafeTarget(), true))
        return false;

    qint8 started[AXIS_COUNT] = {0, 0, 0, 0, 0};
    const bool bStarted = StartUnlessStopped([this, &started] {
        // The array bound in the condition lets the optimiser see that
        // `started` is never written past its end (it warns otherwise).
        for (int i = 0; i < AxesInUse() && i < AXIS_COUNT; ++i) {
            if (i == Z_AXIS)
                continue;
            if (!m_AxisCtrl[i].MoveWorkZero()) {
                AddAxisError(i);
                return false;
            }
            started[i] = 1;
        }
        return true;
    });
    if (!bStarted) {
        StopAxes(started);
        return false;
    }
    if (!WaitForMotionFinish(started))
        return false;

    // Z down to the work zero last.
    return MoveWorkZero(Z_AXIS, true);
}

bool AppControl::ManualMoveAllowed()
{
    // The operation thread moves axes itself; anyone else waits until the
    // operation is over, so that no single-axis move runs into a job. A
    // G-code run held between two segments (the operator's pause or a manual
    // tool change) lets the operator move the machine by hand; the run goes
    // on only once those moves have ended. Held means the run itself says so
    // at its hold point: a pause it has not come to yet (its segment still
    // moves, or it is on its way to the next one) holds nothing yet.
    const bool bHeldBetweenSegments = m_bHold && m_iRunMode == RUN_GCODE && m_bHeldBetweenSegments
                                      && !CAllAxisCtrl::GetMotionState();
    if (isRunning() && QThread::currentThread() != this && !bHeldBetweenSegments) {
        AddErrMsg(QStringLiteral("Axis in use"));
        return false;
    }
    return true;
}

bool AppControl::AxisCommand(eAxis axis, const std::function<bool(AxisCtrl&)>& command)
{
    if (!ManualMoveAllowed())
        return false;
    if (m_fnHandMoveLetIn && QThread::currentThread() != this)
        m_fnHandMoveLetIn();
    bool bRefused = false;
    if (!StartUnlessStopped([&] {
            bRefused = !command(m_AxisCtrl[axis]);
            return !bRefused;
        })) {
        if (bRefused)
            AddAxisError(axis);
        return false;
    }
    return true;
}

bool AppControl::MoveWorkZero(eAxis axis, bool bWait)
{
    if (!AxisCommand(axis, [](AxisCtrl& a) { return a.MoveWorkZero(); }))
        return false;
    return bWait ? WaitForAxis(axis) : true;
}

bool AppControl::MoveAxisHome(eAxis axis, bool bWait)
{
    if (!AxisCommand(axis, [](AxisCtrl& a) { return a.MoveAxisHome(); }))
        return false;
    return bWait ? WaitForAxis(axis) : true;
}

bool AppControl::MoveZSafePos()
{
    return MoveAbs(Z_AXIS, ZSafeTarget());
}

bool AppControl::MoveAbs(eAxis axis, double fPos)
{
    return AxisCommand(axis, [fPos](AxisCtrl& a) { return a.MoveAbs(fPos); });
}

bool AppControl::MoveRel(eAxis axis, double fDist)
{
    return AxisCommand(axis, [fDist](AxisCtrl& a) { return a.MoveRel(fDist); });
}

bool AppControl::EngMoveAxisAbs(eAxis axis, double fPos, bool bWait)
{
    if (MustStop() || !MoveAbs(axis, fPos))
        return false;
    return bWait ? WaitForAxis(axis) : true;
}

bool AppControl::EngMoveAxisRel(eAxis axis, double fDist, bool bWait)
{
    if (MustStop() || !MoveRel(axis, fDist))
        return false;
    return bWait ? WaitForAxis(axis) : true;
}

bool AppControl::JogPos(eAxis axis)
{
    const eDirection eDir = AppConfig::m_eAxisPosDir[axis];
    return AxisCommand(axis, [eDir](AxisCtrl& a) { return a.Jog(eDir); });
}

bool AppControl::JogNeg(eAxis axis)
{
    const eDirection eDir = static_cast<eDirection>(1 - AppConfig::m_eAxisPosDir[axis]);
    return AxisCommand(axis, [eDir](AxisCtrl& a) { return a.Jog(eDir); });
}

void AppControl::DeccelerateAxis(eAxis axis)
{
    m_AxisCtrl[axis].DeccelerateAxis();
}

void AppControl::Stop(eAxis axis)
{
    m_AxisCtrl[axis].Stop();
}

bool AppControl::MustStop() const
{
    return EmergencyStop() || (m_bAbort && QThread::currentThread() == this);
}

bool AppControl::WaitWhileHeld(bool* pHeld)
{
    bool bHeld = false;
    // From here on hand moves are refused again (a test may look in just
    // before, as a hold ends).
    const auto refuseHandMoves = [this, &bHeld] {
        if (bHeld && m_fnHoldLooked)
            m_fnHoldLooked(false);
        m_bHeldBetweenSegments = false;
    };
    for (;;) {
        if (m_bHold) {
            // Paused: the run holds here, where the operator may move the
            // machine by hand, and looks at the stop conditions once a second.
            bHeld = true;
            m_bHeldBetweenSegments = true;
            if (m_fnHoldLooked)
                m_fnHoldLooked(true);
            CClock::SleepMs(1000);
        } else {
            // Hand moves are refused again before the hold is looked at once
            // more: a pause pressed at this moment either holds the run
            // again or finds hand moves refused, never a run that goes on
            // under a move it has not seen.
            refuseHandMoves();
            if (m_bHold)
                continue;
            // Moves the operator made by hand while held end before the run
            // goes on.
            if (!bHeld || IsMachineIdle()) {
                // The operator may have moved axes by hand meanwhile.
                if (bHeld)
                    m_bSplitFromAxes = true;
                if (pHeld)
                    *pHeld = bHeld;
                return true;
            }
            CClock::SleepMs(10);
        }
        if (MustStop()) {
            m_bHeldBetweenSegments = false;
            return false;
        }
    }
}

bool AppControl::StartUnlessStopped(const std::function<bool()>& start)
{
    if (QThread::currentThread() != this)
        return start();
    if (m_fnMotionStarting)
        m_fnMotionStarting();
    QMutexLocker gate(&m_StartGate);
    if (MustStop())
        return false;
    if (m_fnMotionCleared)
        m_fnMotionCleared();
    return start();
}

void AppControl::StopAll()
{
    // A running operation ends: its waits fail and it starts no further
    // motion (Stop, Reset, closing the program). The flag is set at the
    // operation's start gate, so that a move it is starting right now is
    // set off before the axes are stopped below, and none after.
    if (!m_StartGate.tryLock()) {
        if (m_fnStopWaitsAtGate)
            m_fnStopWaitsAtGate();
        m_StartGate.lock();
    }
    if (isRunning() && QThread::currentThread() != this)
        m_bAbort = true;
    m_StartGate.unlock();
    m_bHold = false;
    StopAutoModeAndWait();
    for (int i = 0; i < AxesInUse(); ++i)
        m_AxisCtrl[i].Stop();
}

bool AppControl::GetHomeDone()
{
    if (!AppConfig::m_bHomeSensorsUsed)
        return true;
    for (int i = 0; i < AxesInUse(); ++i) {
        if (!m_AxisCtrl[i].IsAxisHomeSet())
            return false;
    }
    return true;
}

void AppControl::SetMchHome()
{
    for (int i = 0; i < AxesInUse(); ++i)
        m_AxisCtrl[i].SetMchHome();
}

bool AppControl::CheckWorkZeroRange(int iAxis, double& fNewZero)
{
    // The new zero in machine terms: current work position + current zero.
    const qint64 iZero = qint64(CUnitConverter::GetLong(m_AxisCtrl[iAxis].GetCurPos()))
                         + qint64(CUnitConverter::GetLong(AppConfig::m_fAxisWorkZero[iAxis]));
    if (iZero < CUnitConverter::GetLong(AppConfig::m_fAxisNegDirLimit[iAxis])
        || iZero > CUnitConverter::GetLong(AppConfig::m_fAxisPosDirLimit[iAxis])) {
        AddErrMsg(QStringLiteral("Work Zero for ") + AppConfig::m_strAxisNames[iAxis]
                  + QStringLiteral(" must be in between ")
                  + QString::number(CUnitConverter::GetDouble(m_AxisCtrl[iAxis].m_lNegDirLimit), 'f', 4)
                  + QStringLiteral(" and ")
                  + QString::number(CUnitConverter::GetDouble(m_AxisCtrl[iAxis].m_lPosDirLimit), 'f', 4));
        return false;
    }
    fNewZero = CUnitConverter::GetDouble(long(iZero));
    return true;
}

bool AppControl::SaveWorkZeros()
{
    if (AppConfig::SaveConfig(CAppPaths::ConfigFile()))
        return true;
    QString strMsg = QStringLiteral("Work Zero not saved in the settings file");
    if (!AppConfig::GetErrorMsg().isEmpty())
        strMsg += QStringLiteral(": ") + AppConfig::GetErrorMsg();
    AddErrMsg(strMsg);
    return false;
}

bool AppControl::SetWorkZero(eAxis axis)
{
    if (!ManualMoveAllowed())
        return false;
    const bool bHomeSensors = AppConfig::m_bHomeSensorsUsed;
    if (bHomeSensors) {
        double fNewZero = 0.0;
        if (!CheckWorkZeroRange(axis, fNewZero))
            return false;
        AppConfig::m_fAxisWorkZero[axis] = fNewZero;
        SaveWorkZeros();
    }
    m_AxisCtrl[axis].SetWorkZero();
    if (bHomeSensors)
        CallWindows(&IControlWindows::UpdateWorkArea);
    AddInfoMsg(AppConfig::m_strAxisNames[axis] + QStringLiteral(" Work Zero is set"));
    return true;
}

bool AppControl::SetWorkZero()
{
    if (!ManualMoveAllowed())
        return false;
    const int iAxes = AxesInUse();
    const bool bHomeSensors = AppConfig::m_bHomeSensorsUsed;
    if (bHomeSensors) {
        // Every axis is checked before anything changes.
        double fNewZero[5] = {0, 0, 0, 0, 0};
        for (int i = 0; i < iAxes; ++i) {
            if (!CheckWorkZeroRange(i, fNewZero[i]))
                return false;
        }
        for (int i = 0; i < iAxes; ++i)
            AppConfig::m_fAxisWorkZero[i] = fNewZero[i];
        SaveWorkZeros();
    }
    for (int i = 0; i < iAxes; ++i)
        m_AxisCtrl[i].SetWorkZero();
    if (bHomeSensors)
        CallWindows(&IControlWindows::UpdateWorkArea);
    AddInfoMsg(QStringLiteral("Work Zero is set"));
    return true;
}
