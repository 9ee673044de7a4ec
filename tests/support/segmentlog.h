#pragma once
// What each coordinated segment of a run was: its command, its target, the
// axes that moved and the feed (mm/s, degrees/s for A and B) each one was
// given, recorded as the controller starts it. Feeds are part of a move:
// the feed split must give every moving axis its share of its own segment.
#include "control/AppControl.h"

#include <QList>
#include <QMutex>

#include <functional>

struct stSegment
{
    eGMoveCmnd m_eCmd = CMND_G01;
    stFloatPoint m_To;
    bool m_bMoves[AXIS_COUNT] = {false, false, false, false, false};
    double m_fFeed[AXIS_COUNT] = {0, 0, 0, 0, 0};
};

// Installs itself as ctrl's segment hook for its lifetime.
class CSegmentLog
{
public:
    explicit CSegmentLog(AppControl& ctrl);
    ~CSegmentLog();
    QList<stSegment> Segments() const;
    // Called with each segment as it is recorded (on the controller's thread).
    std::function<void(const stSegment&)> m_fnRecorded;

private:
    AppControl& m_Ctrl;
    mutable QMutex m_Mutex;
    QList<stSegment> m_lstSegments;
};
