#include "segmentlog.h"

#include "machine/allaxisctrl.h"

CSegmentLog::CSegmentLog(AppControl& ctrl) : m_Ctrl(ctrl)
{
    // Called on the controller's thread once the segment is released: its
    // flags and the tables the axes switched to are the segment's until the
    // next one is loaded.
    m_Ctrl.m_fnSegmentStarted = [this](eGMoveCmnd cmd, const stFloatPoint& to) {
        stSegment seg;
        seg.m_eCmd = cmd;
        seg.m_To = to;
        for (int i = 0; i < AXIS_COUNT; ++i) {
            const AxisCtrl& axis = m_Ctrl.m_AxisCtrl[i];
            seg.m_bMoves[i] = CAllAxisCtrl::m_lstAxisToMov.m_bAxis[i];
            seg.m_fFeed[i] = axis.m_fTableFeed[axis.m_nActiveTable];
        }
        {
            QMutexLocker lock(&m_Mutex);
            m_lstSegments.append(seg);
        }
        if (m_fnRecorded)
            m_fnRecorded(seg);
    };
}

CSegmentLog::~CSegmentLog()
{
    m_Ctrl.m_fnSegmentStarted = nullptr;
}

QList<stSegment> CSegmentLog::Segments() const
{
    QMutexLocker lock(&m_Mutex);
    return m_lstSegments;
}
