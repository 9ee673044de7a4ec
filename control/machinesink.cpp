/*
 * Turns each move a carving sink receives into a call on AppControl. Rapid, descent and feed moves
 * become G00 or G01 moves, and the current position is read back from all axes. The waiting steps
 * poll the controller's hold and stop flags.
 */
#include "control/machinesink.h"

#include "control/AppControl.h"
#include "core/AppConfig.h"
#include "hal/clock.h"
#include "machine/allaxisctrl.h"

CMachineMoveSink::CMachineMoveSink(AppControl& ctrl)
    : m_Ctrl(ctrl)
{
}

bool CMachineMoveSink::Move(const stSinkMove& move)
{
    switch (move.m_eKind) {
    case eSinkMove::Rapid:
    case eSinkMove::Descent:
        return m_Ctrl.G00_Move(move.m_Target, true, true);
    case eSinkMove::Feed:
        return m_Ctrl.G01_Move(move.m_Target, true, true);
    case eSinkMove::Plunge:
        // Before its G01 move, the plunge sets the Z axis to the configured plunge feed.
        m_Ctrl.m_AxisCtrl[Z_AXIS].SetVelocityAcc(AppConfig::m_fPlungeFeed, AppConfig::m_fAxisAcc[Z_AXIS]);
        return m_Ctrl.G01_Move(move.m_Target, false, true);
    case eSinkMove::Walk:
        if (!m_Ctrl.SetAccAndVel(move.m_From, move.m_Target, CMND_G01))
            return false;
        return m_Ctrl.G01_Move(move.m_Target, false, false);
    case eSinkMove::ArcCCW:
    case eSinkMove::ArcCW:
        // Arcs are not driven here and return false.
        break;
    }
    return false;
}

stFloatPoint CMachineMoveSink::Position() const
{
    stFloatPoint pos;
    m_Ctrl.GetAllAxisCurPos(pos);
    return stSinkMove::At(pos.x, pos.y, pos.z);
}

bool CMachineMoveSink::HoldPoint()
{
    // Looks at the hold flag once a second. A stop request ends the wait with false, and the final
    // check also catches one that arrives as the hold clears.
    while (m_Ctrl.m_bHold) {
        CClock::SleepMs(1000);
        if (m_Ctrl.MustStop())
            return false;
    }
    return !m_Ctrl.MustStop();
}

bool CMachineMoveSink::WaitMotionStopped()
{
    while (CAllAxisCtrl::GetMotionState()) {
        if (m_Ctrl.MustStop())
            return false;
        CAllAxisCtrl::PauseForSegmentEnd(AppControl::STOP_LOOK_US);
    }
    return !m_Ctrl.MustStop();
}

void CMachineMoveSink::ResetAccVel()
{
    m_Ctrl.ResetAccVel();
}

void CMachineMoveSink::SetCarvingRow(quint16 row)
{
    m_Ctrl.m_nCarvingRow = row;
}
