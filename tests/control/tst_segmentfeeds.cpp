// The segments a program becomes and the feed each axis gets in them: arcs
// in a row that climb in Y (G90, G91, inch) stay on their own circles and
// end on their pulses; G91 helices in a row descend by their words, not by
// where the rounded Z stood; every arc segment's feed is split by its own
// travel; a rapid after a feed move runs at the rapid feed and back; F words
// count only with the program's feed in use.
#include <QtTest>

#include <cmath>

#include "control/AppControl.h"
#include "core/AppConfig.h"
#include "core/UnitConverter.h"
#include "machine/allaxisctrl.h"
#include "pointsupport.h"
#include "segmentlog.h"
#include "simcontroller.h"

namespace {

struct stCircle
{
    double cx, cy, r;
    stFloatPoint end;
};

// Eight quarter circles of radius 1.27 mm climbing to the upper right, from
// X0 Y0: clockwise from a circle's left to its top, then anticlockwise from
// the next one's bottom to its right, and so on. Each changes X and Y by
// 1.27 mm, a fraction of a step on most machines.
QList<stCircle> Staircase()
{
    QList<stCircle> arcs;
    double x = 0, y = 0;
    for (int k = 0; k < 8; ++k) {
        const bool cw = k % 2 == 0;
        arcs << stCircle{cw ? x + 1.27 : x, cw ? y : y + 1.27, 1.27, Pt(x + 1.27, y + 1.27)};
        x += 1.27;
        y += 1.27;
    }
    return arcs;
}

QStringList StaircaseProgram(const QString& mode)
{
    // In inches the same path: 1.27 mm is 0.05 inch.
    const bool inch = mode == "G91 inch";
    const double unit = inch ? 25.4 : 1.0;
    QStringList lines{inch ? "G20 G91 G17" : (mode == "G90" ? "G21 G90 G17" : "G21 G91 G17")};
    const QString d = QString::number(1.27 / unit);
    for (int k = 0; k < 8; ++k) {
        const stCircle c = Staircase()[k];
        const QString words = k % 2 == 0 ? "I" + d + " J0" : "I0 J" + d;
        if (mode == "G90")
            lines << QStringLiteral("%1 X%2 Y%3 %4")
                         .arg(k % 2 == 0 ? "G2" : "G3", QString::number(c.end.x, 'f', 4),
                              QString::number(c.end.y, 'f', 4), words);
        else
            lines << QStringLiteral("%1 X%2 Y%2 %3").arg(k % 2 == 0 ? "G2" : "G3", d, words);
    }
    return lines;
}

// The travel of X and Y from `from` to `to` in 1/10000 mm, as the feed split
// takes it, and the axis of the longer one (X on a tie).
struct stTravel
{
    qint64 d[2];
    int dom;
};
stTravel TravelOf(const stFloatPoint& from, const stFloatPoint& to)
{
    stTravel t;
    for (int i = 0; i < 2; ++i)
        t.d[i] = std::llabs(CUnitConverter::GetLong(Coord(to, i)) - CUnitConverter::GetLong(Coord(from, i)));
    t.dom = t.d[Y_AXIS] > t.d[X_AXIS] ? Y_AXIS : X_AXIS;
    return t;
}

bool Near(const stFloatPoint& a, const stFloatPoint& b, double tol)
{
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

} // namespace

class TestSegmentFeeds : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_pSetup = new CSimControllerSetup; }
    void cleanup()
    {
        delete m_pSetup;
        m_pSetup = nullptr;
    }

    void arcsInARowThatClimb_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("G90") << "G90";
        QTest::newRow("G91") << "G91";
        QTest::newRow("G91 inch") << "G91 inch";
    }
    void arcsInARowThatClimb()
    {
        // X 640 and Y 80 steps a mm: 1.27 mm is 812.8 and 101.6 steps, so
        // an arc that started from where the rounded axes stand, or from the
        // Y of the arc before, would leave its circle.
        QFETCH(QString, mode);
        AppConfig::m_fAxisMovPerPulse[X_AXIS] = 0.0015625;
        AppConfig::m_fAxisMovPerPulse[Y_AXIS] = 0.0125;
        AppControl ctrl;
        ctrl.InitMachine();
        CSegmentLog log(ctrl);
        CStepCounter steps;
        QStringList messages;
        QVERIFY2(RunProgram(StaircaseProgram(mode), ctrl, messages), qPrintable(messages.join('\n')));

        // Every segment's target on the circle of its own arc, the arcs
        // one after the other, each ending on its programmed end.
        const QList<stSegment> segments = log.Segments();
        const QList<stCircle> arcs = Staircase();
        int s = 0;
        for (int k = 0; k < arcs.size(); ++k) {
            const stCircle& c = arcs[k];
            const int first = s;
            for (; s < segments.size(); ++s) {
                const stFloatPoint& to = segments[s].m_To;
                const double off = std::hypot(to.x - c.cx, to.y - c.cy) - c.r;
                QVERIFY2(std::fabs(off) < 2e-4,
                         qPrintable(QStringLiteral("arc %1, segment %2 (%3, %4) is %5 mm off its circle")
                                        .arg(k).arg(s).arg(to.x).arg(to.y).arg(off)));
                if (Near(to, c.end, 1e-4))
                    break;
            }
            QVERIFY2(s < segments.size() && s > first, qPrintable(QStringLiteral("arc %1 never ended").arg(k)));
            ++s;
        }
        QCOMPARE(s, segments.size());
        // 10.16 mm: 6502.4 and 812.8 steps.
        QCOMPARE(steps.Count(X_AXIS), qint64(6502));
        QCOMPARE(steps.Count(Y_AXIS), qint64(813));
    }

    void incrementalHelicesInARow()
    {
        // Ten G91 turns down 0.01 mm each on a Z of 160 steps a mm (1.6
        // steps a turn): each turn ends 0.01 mm below the one before, as
        // programmed, and the ten make 16 steps.
        AppConfig::m_fAxisMovPerPulse[Z_AXIS] = 0.00625;
        AppControl ctrl;
        ctrl.InitMachine();
        CSegmentLog log(ctrl);
        CStepCounter steps;
        QStringList lines{"G21 G91 G17"};
        for (int k = 0; k < 10; ++k)
            lines << "G2 X0 Y0 Z-0.01 I1 J0";
        QStringList messages;
        QVERIFY2(RunProgram(lines, ctrl, messages), qPrintable(messages.join('\n')));
        // Where each turn ends: back on X0 Y0 (the turn's last point may be
        // there twice, the extreme the walk ends on and the end itself).
        QList<double> turnEnds;
        for (const stSegment& seg : log.Segments()) {
            if (std::fabs(seg.m_To.x) < 1e-9 && std::fabs(seg.m_To.y) < 1e-9 &&
                (turnEnds.isEmpty() || std::fabs(turnEnds.last() - seg.m_To.z) > 0.005))
                turnEnds << seg.m_To.z;
        }
        QCOMPARE(turnEnds.size(), 10);
        for (int k = 0; k < 10; ++k)
            QVERIFY2(std::fabs(turnEnds[k] + 0.01 * (k + 1)) < 1e-9, qPrintable(QString::number(turnEnds[k], 'f', 6)));
        QCOMPARE(steps.Count(Z_AXIS), qint64(-16));
        QCOMPARE(steps.Count(X_AXIS), qint64(0));
        QCOMPARE(steps.Count(Y_AXIS), qint64(0));
    }

    void arcSegmentsSplitTheirOwnFeed()
    {
        // A quarter circle of radius 5: its segments turn from Y to X. Each
        // one gives the axis of its longer travel the feed and the other its
        // share of that segment's own travel, so the two end together.
        AppConfig::m_fAxisMovPerPulse[X_AXIS] = 0.0015625;
        AppConfig::m_GCodeRunSettings.m_bUsePrgmFeed = false;
        AppControl ctrl;
        ctrl.InitMachine();
        CSegmentLog log(ctrl);
        QStringList messages;
        QVERIFY2(RunProgram({"G21 G90 G17", "G2 X5 Y5 I5 J0"}, ctrl, messages), qPrintable(messages.join('\n')));
        const QList<stSegment> segments = log.Segments();
        QVERIFY(segments.size() > 20);
        const double fFeed = AppConfig::m_fUserAxisFeed[X_AXIS] * AppConfig::m_fAxisFeedPercent[X_AXIS];
        stFloatPoint from;
        int iShared = 0;
        for (const stSegment& seg : segments) {
            const stTravel t = TravelOf(from, seg.m_To);
            const int minor = 1 - t.dom;
            from = seg.m_To;
            if (double(t.d[t.dom]) < AppConfig::m_fAxisMovPerPulse[t.dom] * 10000.0)
                continue; // under a step: no axis leads
            QCOMPARE(seg.m_fFeed[t.dom], fFeed);
            if (seg.m_bMoves[minor] && double(t.d[minor]) >= AppConfig::m_fAxisMovPerPulse[minor] * 10000.0) {
                const double want = fFeed * double(t.d[minor]) / double(t.d[t.dom]);
                QVERIFY2(std::fabs(seg.m_fFeed[minor] - want) < 1e-9 * fFeed,
                         qPrintable(QStringLiteral("to (%1, %2): %3 mm/s, not %4")
                                        .arg(seg.m_To.x).arg(seg.m_To.y).arg(seg.m_fFeed[minor]).arg(want)));
                ++iShared;
            }
        }
        QVERIFY(iShared > 20);
    }

    void feedOfEachLine_data()
    {
        // Feeds in mm/s of X in each segment: the program's F (mm/min) with
        // the program feed in use, else the axis's own feed; the rapid
        // feed for G0 either way.
        QTest::addColumn<bool>("programFeed");
        QTest::addColumn<QList<double>>("feeds");
        const double perMin = 0.0166667; // the run's mm/s of 1 mm/min
        QTest::newRow("program feed") << true << QList<double>{300 * perMin, 25, 300 * perMin, 25, 600 * perMin};
        QTest::newRow("own feed") << false << QList<double>{15, 25, 15, 25, 15};
    }
    void feedOfEachLine()
    {
        QFETCH(bool, programFeed);
        QFETCH(QList<double>, feeds);
        AppConfig::m_GCodeRunSettings.m_bUsePrgmFeed = programFeed;
        AppControl ctrl;
        ctrl.InitMachine();
        CSegmentLog log(ctrl);
        QStringList messages;
        // G1, G0, G1 again, G0 again, then a half circle whose line has its
        // own F: one segment per line but the arc's many.
        QVERIFY2(RunProgram({"G21 G90 G17", "G1 X10 F300", "G0 X20", "G1 X25", "G0 X30", "G2 X40 Y0 I5 J0 F600"}, ctrl,
                     messages),
                 qPrintable(messages.join('\n')));
        const QList<stSegment> segments = log.Segments();
        QVERIFY(segments.size() > 10);
        for (int k = 0; k < 4; ++k) {
            QCOMPARE(segments[k].m_eCmd, k % 2 == 0 ? CMND_G01 : CMND_G00);
            QCOMPARE(segments[k].m_fFeed[X_AXIS], feeds[k]);
        }
        // The arc's segments: the axis of the longer travel leads at the
        // arc's feed (Y near the arc's ends, X over its top).
        for (int k = 4; k < segments.size(); ++k) {
            const stTravel t = TravelOf(segments[k - 1].m_To, segments[k].m_To);
            if (t.d[t.dom] >= 10) // a step or more
                QCOMPARE(segments[k].m_fFeed[t.dom], feeds[4]);
        }
        // The run starts at the slowest axis feed; an F word with the
        // program feed not in use leaves it there, the arc's too.
        QCOMPARE(AppConfig::m_GCodeRunSettings.m_fFeed, programFeed ? 600 * 0.0166667 : 15.0);
    }

    // The moves of shape cutting and carving split their own feeds: a rapid
    // at the rapid feed, a feed move at the operator's feed, the other axis
    // at its share of the longer travel.
    void movesThatSplitTheirOwnFeed()
    {
        AppControl ctrl;
        ctrl.InitMachine();
        CSegmentLog log(ctrl);
        CAllAxisCtrl::StartAutoMode(&ctrl);
        QVERIFY(ctrl.G00_Move(Pt(10, 5), true, true));
        QVERIFY(ctrl.G01_Move(Pt(6, 13), true, true));
        CAllAxisCtrl::StopAutoMode();
        while (CAllAxisCtrl::m_bAutoModeRunning)
            QThread::yieldCurrentThread();
        const QList<stSegment> segments = log.Segments();
        QCOMPARE(segments.size(), 2);
        const double fRapid = AppConfig::m_fMinMaxAxisFeed;
        const double fUser = AppConfig::m_fUserAxisFeed[Y_AXIS];
        QCOMPARE(segments[0].m_fFeed[X_AXIS], fRapid);
        QCOMPARE(segments[0].m_fFeed[Y_AXIS], fRapid / 2);
        QCOMPARE(segments[1].m_fFeed[Y_AXIS], fUser);
        QCOMPARE(segments[1].m_fFeed[X_AXIS], fUser / 2);
    }

    // A feed override that asks the axis travelling furthest for more than
    // its maximum feed (a settings file may hold one) runs it at its
    // maximum, the other axis at its share of that.
    void overrideAboveTheMaximumFeed()
    {
        AppConfig::m_fUserAxisFeed[X_AXIS] = AppConfig::m_fMaxAxisFeed[X_AXIS] / 1.5;
        AppConfig::m_fAxisFeedPercent[X_AXIS] = AppConfig::m_fAxisFeedPercent[Y_AXIS] = 2.0;
        const auto restore = qScopeGuard([] {
            AppConfig::m_fAxisFeedPercent[X_AXIS] = AppConfig::m_fAxisFeedPercent[Y_AXIS] = 1.0;
        });
        AppControl ctrl;
        ctrl.InitMachine();
        CSegmentLog log(ctrl);
        CAllAxisCtrl::StartAutoMode(&ctrl);
        QVERIFY(ctrl.G01_Move(Pt(8, 4), true, true));
        CAllAxisCtrl::StopAutoMode();
        while (CAllAxisCtrl::m_bAutoModeRunning)
            QThread::yieldCurrentThread();
        const QList<stSegment> segments = log.Segments();
        QCOMPARE(segments.size(), 1);
        QVERIFY(AppConfig::m_fUserAxisFeed[X_AXIS] * 2.0 > AppConfig::m_fMaxAxisFeed[X_AXIS]);
        QCOMPARE(segments[0].m_fFeed[X_AXIS], AppConfig::m_fMaxAxisFeed[X_AXIS]);
        QCOMPARE(segments[0].m_fFeed[Y_AXIS], AppConfig::m_fMaxAxisFeed[X_AXIS] / 2);
    }

private:
    CSimControllerSetup* m_pSetup = nullptr;
};

QTEST_MAIN(TestSegmentFeeds)
#include "tst_segmentfeeds.moc"
