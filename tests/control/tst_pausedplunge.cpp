// A move held by a Pause keeps the feed its caller gave it: a job's plunge
// stays at the plunge feed, a program's lines at their own feeds. Only when
// the operator moved axes off the move's start at the hold is the move split
// again from where they stand, and then at the feed of its own kind. On the
// simulated pins with the steps of a real machine (X and Y 640 a mm, Z 160
// a mm) and a plunge feed well below the Z feed.
#include <QtTest>

#include <QFile>
#include <QTextStream>

#include <atomic>
#include <cmath>
#include <sstream>
#include <thread>

#include "control/AppControl.h"
#include "control/machinesink.h"
#include "control/shapecutting.h"
#include "core/AppConfig.h"
#include "gcode/dxf2gcode.h"
#include "gcode/gcodeprogram.h"
#include "machine/allaxisctrl.h"
#include "pointsupport.h"
#include "reliefjob.h"
#include "segmentlog.h"
#include "simcontroller.h"

namespace {
constexpr double XY_STEP = 0.0015625;
constexpr double Z_STEP = 0.00625;
constexpr double PLUNGE_FEED = 2.0;

QString Describe(const stSegment& seg)
{
    QString text = QStringLiteral("G0%1 to %2 %3 %4 feeds")
                       .arg(int(seg.m_eCmd))
                       .arg(seg.m_To.x, 0, 'f', 4)
                       .arg(seg.m_To.y, 0, 'f', 4)
                       .arg(seg.m_To.z, 0, 'f', 4);
    for (int i = X_AXIS; i <= Z_AXIS; ++i)
        text += seg.m_bMoves[i] ? QStringLiteral(" %1").arg(seg.m_fFeed[i], 0, 'f', 6) : QStringLiteral(" -");
    return text;
}

QStringList Describe(const QList<stSegment>& segments)
{
    QStringList lines;
    for (const stSegment& seg : segments)
        lines << Describe(seg);
    return lines;
}

bool ZOnly(const stSegment& seg)
{
    return seg.m_bMoves[Z_AXIS] && !seg.m_bMoves[X_AXIS] && !seg.m_bMoves[Y_AXIS];
}

// The segment after the first one `first` picks; null when there is none.
const stSegment* NextAfter(const QList<stSegment>& segments, const std::function<bool(const stSegment&)>& first)
{
    for (int k = 0; k + 1 < segments.size(); ++k) {
        if (first(segments[k]))
            return &segments[k + 1];
    }
    return nullptr;
}

// The segments a run made, and the messages it left.
struct stRun
{
    QList<stSegment> m_lstSegments;
    QStringList m_lstMessages;
    bool m_bHeld = false;
    stFloatPoint m_Jogged; // where the axes stood after the hand move
};

// Runs `start` on a new controller. The first segment `pauseAt` picks sets
// the pause; once the run holds, X is moved by fJog by hand (when not 0),
// then Start is pressed.
stRun Run(const std::function<void(AppControl&)>& start, const std::function<bool(const stSegment&)>& pauseAt,
          double fJog)
{
    stRun run;
    AppControl ctrl;
    CRecordingWindows windows;
    ctrl.SetWindows(&windows);
    ctrl.InitMachine();
    CSegmentLog log(ctrl);
    std::atomic<bool> bPaused{false};
    if (pauseAt) {
        log.m_fnRecorded = [&](const stSegment& seg) {
            if (!bPaused && pauseAt(seg)) {
                bPaused = true;
                ctrl.m_bHold = true;
            }
        };
    }
    start(ctrl);
    if (pauseAt) {
        run.m_bHeld = QTest::qWaitFor([&] { return HeldAndStill(ctrl); }, 30000);
        if (fJog != 0.0) {
            ctrl.MoveRel(X_AXIS, fJog);
            (void)QTest::qWaitFor([&] { return ctrl.IsMachineIdle(); }, 30000);
        }
        run.m_Jogged = Pt(ctrl.GetCurPos(X_AXIS), ctrl.GetCurPos(Y_AXIS), ctrl.GetCurPos(Z_AXIS));
        ctrl.m_bHold = false; // Start
    }
    FinishOperation(ctrl);
    run.m_lstSegments = log.Segments();
    run.m_lstMessages = TakeMessages(ctrl);
    return run;
}

// The segment one program line makes from `from`, run on its own.
stSegment LineFrom(const stFloatPoint& from, const QString& strLine)
{
    AppControl ctrl;
    ctrl.InitMachine();
    for (int i = X_AXIS; i <= Z_AXIS; ++i)
        ctrl.m_AxisCtrl[i].SetCurPos(Coord(from, i));
    CSegmentLog log(ctrl);
    GCodeCmdList line{CGCodeProgram::Parse_GCode_Line(strLine)};
    ctrl.StartExecGCodeLine(&line, 0);
    FinishOperation(ctrl);
    const QList<stSegment> segments = log.Segments();
    return segments.isEmpty() ? stSegment() : segments.first();
}

stFloatPoint XY(double x, double y)
{
    return Pt(x, y, 0.0);
}

// A square and a line, cut 1.5 mm deep.
void StartShapes(AppControl& ctrl, stShapeCuttingInfo& job)
{
    stPolygon* square = new stPolygon;
    square->m_lstVertices = {XY(2, 2), XY(8, 2), XY(8, 8), XY(2, 8), XY(2, 2)};
    square->m_fDepth = -1.5;
    job.AddPolygon(square);
    stPolygon* line = new stPolygon;
    line->m_lstVertices = {XY(12, 3), XY(16, 9)};
    line->m_fDepth = -1.0;
    job.AddPolygon(line);
    ctrl.StartShapeCutting(&job);
}

// Two lines of a drawing, each a path of its own, as a ".ncc" program.
GCodeCmdList DxfProgram(const QString& strFolder)
{
    const QString strDxf = strFolder + QStringLiteral("/two lines.dxf");
    QFile file(strDxf);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("0\nSECTION\n2\nENTITIES\n"
               "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n10\n21\n0\n31\n0\n"
               "0\nLINE\n8\n0\n10\n0\n20\n6\n30\n0\n11\n10\n21\n6\n31\n0\n"
               "0\nENDSEC\n0\nEOF\n");
    file.close();
    stDXF2GCode params;
    params.m_strDxfFile = strDxf;
    params.m_fStepDown = 1.0;
    params.m_fTotalDepth = 1.0;
    params.m_fFeed = 300.0;
    params.m_fSafeZ = 5.0;
    std::ostringstream said;
    if (CreateGcodeFromDxf(params, said) != DXF_WRITTEN)
        return {};
    QFile ncc(DxfOutputPath(strDxf));
    if (!ncc.open(QIODevice::ReadOnly))
        return {};
    GCodeCmdList program;
    QTextStream in(&ncc);
    while (!in.atEnd())
        program.push_back(CGCodeProgram::Parse_GCode_Line(in.readLine()));
    return program;
}
} // namespace

class TestPausedPlunge : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_pSetup = new CSimControllerSetup;
        for (int i = X_AXIS; i <= Z_AXIS; ++i) {
            AppConfig::m_fAxisMovPerPulse[i] = i == Z_AXIS ? Z_STEP : XY_STEP;
            AppConfig::m_fMaxAxisFeed[i] = i == Z_AXIS ? 10 : 30;
            AppConfig::m_fUserAxisFeed[i] = AppConfig::m_fMaxAxisFeed[i] / 1.5;
            AppConfig::m_fAxisFeed[i] = AppConfig::m_fUserAxisFeed[i];
        }
        AppConfig::m_fMinMaxAxisFeed = 10;
        AppConfig::m_fPlungeFeed = PLUNGE_FEED;
        AppConfig::m_fEndMillDia = 2.0;
    }
    void cleanup()
    {
        delete m_pSetup;
        m_pSetup = nullptr;
    }

    // Shape cutting and carving, paused while Z comes down to the work: the
    // run holds before the plunge, and every segment after Start is the one
    // the job makes unpaused, the plunge at the plunge feed. The jog panel
    // refuses a hand move during a job's pause.
    void jobPlungeAfterPause_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<double>("jog");
        QTest::newRow("shapes") << "shapes" << 0.0;
        QTest::newRow("shapes, jog refused") << "shapes" << 3.0;
        QTest::newRow("carving") << "carving" << 0.0;
        QTest::newRow("carving, jog refused") << "carving" << 3.0;
    }
    void jobPlungeAfterPause()
    {
        QFETCH(QString, job);
        QFETCH(double, jog);
        std::vector<std::unique_ptr<stShapeCuttingInfo>> shapes;
        const auto start = [&](AppControl& ctrl) {
            if (job == "shapes") {
                shapes.push_back(std::make_unique<stShapeCuttingInfo>());
                StartShapes(ctrl, *shapes.back());
            } else {
                LoadSmallReliefJob(ctrl, 1);
                ctrl.StartImgCarving();
            }
        };
        // Down from above the work to its surface.
        const auto down = [](const stSegment& seg) { return ZOnly(seg) && seg.m_To.z == 0.0; };
        const stRun plain = Run(start, nullptr, 0.0);
        const stRun paused = Run(start, down, jog);
        QVERIFY(paused.m_bHeld);

        // The plunge follows the move down to the surface.
        const stSegment* pPlunge = NextAfter(plain.m_lstSegments, down);
        QVERIFY(pPlunge);
        const stSegment& plunge = *pPlunge;
        QVERIFY(ZOnly(plunge) && plunge.m_eCmd == CMND_G01 && plunge.m_To.z < 0.0);
        QCOMPARE(plunge.m_fFeed[Z_AXIS], PLUNGE_FEED);
        QCOMPARE(Describe(paused.m_lstSegments), Describe(plain.m_lstSegments));
        QCOMPARE(plain.m_lstMessages, QStringList());
        QCOMPARE(paused.m_lstMessages, jog != 0.0 ? QStringList{"error: Axis in use"} : QStringList());
    }

    // A G-code program and one made from a drawing, paused on the rapid
    // before a plunge line: unmoved, the run goes on with the segments it
    // makes unpaused; with X moved by hand the plunge line runs from there
    // as a feed line starting there does (the longer travel at its feed).
    void programLineAfterPause_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<double>("jog");
        QTest::newRow("G-code") << "G-code" << 0.0;
        // A program whose points fall between whole pulses: the line after
        // the hold keeps the split made from the program's point.
        QTest::newRow("G-code off whole pulses") << "G-code off pulses" << 0.0;
        QTest::newRow("G-code, X moved") << "G-code" << 4.0;
        QTest::newRow("DXF") << "DXF" << 0.0;
        QTest::newRow("DXF, X moved") << "DXF" << 4.0;
    }
    void programLineAfterPause()
    {
        QFETCH(QString, program);
        QFETCH(double, jog);
        GCodeCmdList lines;
        if (program == "G-code") {
            for (const char* pLine : {"G21 G90", "G0 Z2", "G0 X10 Y5", "G1 Z-1", "G1 X20 Y5", "G0 Z2"})
                lines.push_back(CGCodeProgram::Parse_GCode_Line(QString::fromLatin1(pLine)));
        } else if (program == "G-code off pulses") {
            for (const char* pLine : {"G21 G90", "G0 Z2", "G0 X10.0007 Y5.0003", "G1 X20.0011 Y5.1009 Z-1", "G0 Z2"})
                lines.push_back(CGCodeProgram::Parse_GCode_Line(QString::fromLatin1(pLine)));
        } else {
            lines = DxfProgram(m_pSetup->m_Folder.Working());
        }
        QVERIFY(lines.size() > 4);
        const auto start = [&](AppControl& ctrl) { ctrl.StartGCode(&lines); };
        // The first rapid in X and Y: a plunge line follows it.
        const auto rapid = [&](const stSegment& seg) { return seg.m_eCmd == CMND_G00 && !seg.m_bMoves[Z_AXIS]; };
        const stRun plain = Run(start, nullptr, 0.0);
        const stRun paused = Run(start, rapid, jog);
        QVERIFY(paused.m_bHeld);
        QCOMPARE(plain.m_lstMessages.filter("error"), QStringList());
        QCOMPARE(paused.m_lstMessages.filter("error"), QStringList());
        if (jog == 0.0) {
            QCOMPARE(Describe(paused.m_lstSegments), Describe(plain.m_lstSegments));
            return;
        }
        // The segment after the hold: from where X was left to the plunge's
        // end, as the plunge line's own words make it from there.
        const stSegment* pPlunge = NextAfter(paused.m_lstSegments, rapid);
        QVERIFY(pPlunge);
        const stSegment& plunge = *pPlunge;
        QVERIFY(plunge.m_bMoves[X_AXIS] && plunge.m_bMoves[Z_AXIS] && plunge.m_To.z < 0.0);
        QVERIFY(std::fabs(paused.m_Jogged.x - plunge.m_To.x - jog) < XY_STEP);
        const QString strLine = QStringLiteral("G1 X%1 Y%2 Z%3")
                                    .arg(plunge.m_To.x, 0, 'f', 4)
                                    .arg(plunge.m_To.y, 0, 'f', 4)
                                    .arg(plunge.m_To.z, 0, 'f', 4);
        QCOMPARE(Describe(plunge), Describe(LineFrom(paused.m_Jogged, strLine)));
    }

    // A job's plunge held at a pause, straight through the controller after
    // a rapid: unmoved, Z alone at the plunge feed; with X moved by hand,
    // from there at the plunge feed for the axis that travels furthest. The
    // walk after it keeps the split its caller made, the hold being over.
    void sinkPlungeAfterPause_data()
    {
        QTest::addColumn<double>("jog");
        QTest::newRow("unmoved") << 0.0;
        QTest::newRow("X moved 3 mm") << 3.0;
    }
    void sinkPlungeAfterPause()
    {
        QFETCH(double, jog);
        AppControl ctrl;
        ctrl.InitMachine();
        CSegmentLog log(ctrl);
        CAllAxisCtrl::StartAutoMode(&ctrl);
        CMachineMoveSink sink(ctrl);
        const stFloatPoint a = Pt(10, 5, 0), b = Pt(10, 5, -2), c = Pt(14, 12, -2);
        QVERIFY(sink.Move(stSinkMove::Make(eSinkMove::Rapid, {}, a, SINK_AXIS_X | SINK_AXIS_Y)));
        ctrl.m_bHold = true;
        std::atomic<int> iDone{0};
        std::thread job([&] {
            // The walk's caller splits from a start it was told, not from
            // where the axes stand.
            const bool bOk = sink.Move(stSinkMove::Make(eSinkMove::Plunge, a, b, SINK_AXIS_Z))
                             && sink.Move(stSinkMove::Make(eSinkMove::Walk, Pt(10, 0, -2), c, SINK_AXIS_X | SINK_AXIS_Y))
                             && sink.WaitMotionStopped();
            iDone = bOk ? 1 : -1;
        });
        const auto end = qScopeGuard([&] {
            ctrl.m_bHold = false;
            job.join();
            CAllAxisCtrl::StopAutoMode();
            while (CAllAxisCtrl::m_bAutoModeRunning)
                QThread::yieldCurrentThread();
        });
        QVERIFY(QTest::qWaitFor([&] { return HeldAndStill(ctrl); }, 30000));
        if (jog != 0.0) {
            QVERIFY(ctrl.MoveRel(X_AXIS, jog));
            QVERIFY(QTest::qWaitFor([&] { return ctrl.IsMachineIdle(); }, 30000));
        }
        ctrl.m_bHold = false;
        QTRY_COMPARE_WITH_TIMEOUT(int(iDone), 1, 30000);

        const QList<stSegment> segments = log.Segments();
        QCOMPARE(segments.size(), 3);
        const stSegment& plunge = segments[1];
        QCOMPARE(plunge.m_eCmd, CMND_G01);
        QCOMPARE(plunge.m_bMoves[X_AXIS], jog != 0.0);
        QVERIFY(!plunge.m_bMoves[Y_AXIS]);
        if (jog == 0.0) {
            QCOMPARE(plunge.m_fFeed[Z_AXIS], PLUNGE_FEED);
        } else {
            // 3 mm of X against 2 mm of Z.
            QCOMPARE(plunge.m_fFeed[X_AXIS], PLUNGE_FEED);
            QVERIFY(std::fabs(plunge.m_fFeed[Z_AXIS] - PLUNGE_FEED * 2 / 3) < 1e-6);
        }
        // 4 mm of X against 12 mm of Y from the start its caller gave.
        const stSegment& walk = segments[2];
        const double fUser = AppConfig::m_fUserAxisFeed[Y_AXIS] * AppConfig::m_fAxisFeedPercent[Y_AXIS];
        QCOMPARE(walk.m_fFeed[Y_AXIS], fUser);
        QVERIFY(std::fabs(walk.m_fFeed[X_AXIS] - fUser / 3) < 1e-6);
        QCOMPARE(ctrl.GetCurPos(X_AXIS), 14.0);
        QCOMPARE(ctrl.GetCurPos(Y_AXIS), 12.0);
    }

private:
    CSimControllerSetup* m_pSetup = nullptr;
};

QTEST_MAIN(TestPausedPlunge)
#include "tst_pausedplunge.moc"
