// The first move after a hold in which the operator moved axes by hand, on
// the simulated pins with the steps of a real machine (X and Y 640 a mm, Z
// 160 a mm): it runs straight from where the axes stand to its end, every
// step pulse as a line started there makes. Held at a manual tool change
// before a G1 or G0 line, paused as a line is read, and paused in the middle
// of a G2 arc; X, Y or both moved.
#include <QtTest>

#include <atomic>
#include <cmath>

#include "control/AppControl.h"
#include "core/AppConfig.h"
#include "gcode/gcodeprogram.h"
#include "machine/allaxisctrl.h"
#include "motiontrace.h"
#include "pointsupport.h"
#include "simcontroller.h"

namespace {
constexpr double XY_STEP = 0.0015625;

// Distance of p from the line through a and b, in X and Y.
double OffLine(const stFloatPoint& p, const stFloatPoint& a, const stFloatPoint& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    return std::fabs(dy * (p.x - a.x) - dx * (p.y - a.y)) / std::hypot(dx, dy);
}

// The steps of a trace up to the first that reaches `end` (to within a step).
QList<stFloatPoint> FirstMove(const CMotionTrace& trace, const stFloatPoint& end)
{
    QList<stFloatPoint> steps;
    for (const stFloatPoint& p : trace.Points()) {
        steps.append(p);
        if (std::fabs(p.x - end.x) < XY_STEP && std::fabs(p.y - end.y) < XY_STEP)
            break;
    }
    return steps;
}

} // namespace

class TestHandMovedHold : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_pSetup = new CSimControllerSetup;
        for (int i = X_AXIS; i <= Z_AXIS; ++i) {
            AppConfig::m_fAxisMovPerPulse[i] = i == Z_AXIS ? 0.00625 : XY_STEP;
            AppConfig::m_fMaxAxisFeed[i] = i == Z_AXIS ? 10 : 30;
            AppConfig::m_fAxisFeed[i] = AppConfig::m_fMaxAxisFeed[i];
            AppConfig::m_fUserAxisFeed[i] = AppConfig::m_fMaxAxisFeed[i];
        }
    }
    void cleanup()
    {
        AppConfig::m_bEnlManualToolChange = false;
        delete m_pSetup;
        m_pSetup = nullptr;
    }

    void firstMoveIsStraight_data()
    {
        QTest::addColumn<QString>("kind"); // where the run holds
        QTest::addColumn<double>("dx");    // the operator's hand moves
        QTest::addColumn<double>("dy");
        // Tool change at X-50 Y-50, then G1 X20 Y5.
        QTest::newRow("tool change, Y moved") << "tool change" << 0.0 << 18.42;
        QTest::newRow("tool change, X moved") << "tool change" << 5.76 << 0.0;
        QTest::newRow("tool change, X and Y moved") << "tool change" << 12.0 << 4.0;
        // The same after a G0 X20 Y5: split at the rapid feed again.
        QTest::newRow("tool change, rapid, Y moved") << "tool change rapid" << 0.0 << 18.42;
        // Paused as a G1 line after a first one is read: the run holds
        // where that line's segment is about to start.
        QTest::newRow("line, X and Y moved") << "line" << -6.0 << 9.0;
        // Back to the work zero, where a feed split records no start.
        QTest::newRow("line, back to the work zero") << "line" << 20.0 << 10.0;
        // Paused where the arc's chords run at 45 degrees.
        QTest::newRow("arc, X moved") << "arc" << 3.0 << 0.0;
        QTest::newRow("arc, Y moved") << "arc" << 0.0 << -2.0;
        QTest::newRow("arc, X and Y moved") << "arc" << 3.0 << -1.0;
    }
    void firstMoveIsStraight()
    {
        QFETCH(QString, kind);
        QFETCH(double, dx);
        QFETCH(double, dy);
        const bool bToolChange = kind.startsWith("tool change");
        const char* pMove = kind.endsWith("rapid") ? "G0" : "G1";
        AppConfig::m_bEnlManualToolChange = bToolChange;
        AppConfig::m_fAxisManualToolChngPos[X_AXIS] = -50;
        AppConfig::m_fAxisManualToolChngPos[Y_AXIS] = -50;
        AppConfig::m_fAxisManualToolChngPos[Z_AXIS] = 5;
        AppControl ctrl;
        CRecordingWindows windows;
        ctrl.SetWindows(&windows);
        ctrl.InitMachine();
        // A semicircle of radius 10 clockwise from X0 Y0 over the top; its
        // chords of 0.1 mm run at 45 degrees about 7.9 mm along it.
        GCodeCmdList program;
        const bool bLine = kind == "line";
        QStringList lines{"G21 G90", "G2 X20 Y0 I10 J0"};
        if (bToolChange)
            lines = QStringList{"G21 G90", "M6", QString::fromLatin1(pMove) + " X20 Y5"};
        else if (bLine)
            lines = QStringList{"G21 G90", "G1 X-20 Y-10", "G1 X20 Y5"};
        for (const QString& strLine : lines)
            program.push_back(CGCodeProgram::Parse_GCode_Line(strLine));

        std::atomic<int> iSegments{0};
        std::atomic<bool> bResumed{false};
        std::atomic<bool> bFirstTaken{false};
        stFloatPoint firstEnd;
        ctrl.m_fnSegmentStarted = [&](eGMoveCmnd, const stFloatPoint& to) {
            if (bResumed && !bFirstTaken) {
                firstEnd = to;
                bFirstTaken = true;
            }
            if (kind == "arc" && ++iSegments == 78)
                ctrl.m_bHold = true;
        };
        QObject::connect(
            &ctrl, &AppControl::SelNxtGCodeLine, &ctrl,
            [&](uint uiLine) {
                if (bLine && uiLine == 2)
                    ctrl.m_bHold = true;
            },
            Qt::DirectConnection);
        ctrl.StartGCode(&program);
        if (bToolChange) {
            // The main window answers the tool change with Pause.
            QVERIFY(QTest::qWaitFor([&] { return bool(ctrl.m_bToolChangeReq); }, 20000));
            ctrl.m_bHold = true;
            ctrl.m_bToolChangeReq = false;
        }
        QVERIFY(QTest::qWaitFor([&] { return HeldAndStill(ctrl); }, 20000));
        const stFloatPoint held = Pt(ctrl.GetCurPos(X_AXIS), ctrl.GetCurPos(Y_AXIS), ctrl.GetCurPos(Z_AXIS));
        if (dx != 0.0)
            QVERIFY(ctrl.MoveRel(X_AXIS, dx));
        if (dy != 0.0)
            QVERIFY(ctrl.MoveRel(Y_AXIS, dy));
        QVERIFY(QTest::qWaitFor([&] { return ctrl.IsMachineIdle(); }, 20000));
        const stFloatPoint from = Pt(ctrl.GetCurPos(X_AXIS), ctrl.GetCurPos(Y_AXIS), ctrl.GetCurPos(Z_AXIS));
        QVERIFY(std::fabs(from.x - held.x - dx) < XY_STEP && std::fabs(from.y - held.y - dy) < XY_STEP);

        CMotionTrace trace;
        trace.Start(from);
        bResumed = true;
        ctrl.m_bHold = false; // Start
        QVERIFY(FinishOperation(ctrl));
        QVERIFY(ctrl.m_bJobCompleted);
        QVERIFY(bFirstTaken);
        if (kind != "arc") {
            QCOMPARE(firstEnd.x, 20.0);
            QCOMPARE(firstEnd.y, 5.0);
        }

        // The first move is step for step the move a single line makes
        // from where the axes stood to the same end (the pulse loop's own
        // way with a line, whatever it is): nothing of the split from
        // before the hand moves is left in it.
        const QList<stFloatPoint> moved = FirstMove(trace, firstEnd);
        QCOMPARE(ctrl.GetCurPos(X_AXIS), 20.0);
        QCOMPARE(ctrl.GetCurPos(Y_AXIS), kind == "arc" ? 0.0 : 5.0);
        for (int i = X_AXIS; i <= Z_AXIS; ++i)
            ctrl.m_AxisCtrl[i].SetCurPos(Coord(from, i));
        GCodeCmdList line{CGCodeProgram::Parse_GCode_Line(QStringLiteral("%1 X%2 Y%3")
                                                              .arg(QString::fromLatin1(pMove))
                                                              .arg(firstEnd.x, 0, 'f', 10)
                                                              .arg(firstEnd.y, 0, 'f', 10))};
        trace.Start(from);
        ctrl.StartExecGCodeLine(&line, 0);
        QVERIFY(FinishOperation(ctrl));
        const QList<stFloatPoint> straight = FirstMove(trace, firstEnd);
        QVERIFY(straight.size() > 1000);
        QCOMPARE(moved.size(), straight.size());
        double fWorst = 0.0;
        for (int k = 0; k < moved.size(); ++k) {
            fWorst = std::max(fWorst, OffLine(moved[k], from, firstEnd));
            QVERIFY2(std::fabs(moved[k].x - straight[k].x) < XY_STEP / 2 &&
                         std::fabs(moved[k].y - straight[k].y) < XY_STEP / 2,
                     qPrintable(QStringLiteral("step %1 at X%2 Y%3, the line's at X%4 Y%5")
                                    .arg(k)
                                    .arg(moved[k].x)
                                    .arg(moved[k].y)
                                    .arg(straight[k].x)
                                    .arg(straight[k].y)));
        }
        // What the pulse loop makes of a line: a few steps off it at most.
        QVERIFY2(fWorst < 8 * XY_STEP, qPrintable(QString::number(fWorst)));
    }

private:
    CSimControllerSetup* m_pSetup = nullptr;
};

QTEST_MAIN(TestHandMovedHold)
#include "tst_handmovedhold.moc"
