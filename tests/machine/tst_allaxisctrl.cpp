// The coordinated pulse loop on the virtual clock and the simulated pins:
// exact pulse counts per axis and segment, every edge on its schedule, a loop
// held up moving the rest of the segment later (never a burst), segments one
// after the other, stop, and how the loop and a thread waiting for a
// segment's end wait on either clock.
#include "steptrain.h"

#include "core/AppConfig.h"
#include "hal/clock.h"
#include "machine/AxisCtrl.h"
#include "machine/allaxisctrl.h"

#include <QtTest>

#include <sched.h>
#include <set>
#include <thread>
#include <unistd.h>

namespace {

constexpr int STEP_PIN[AXIS_COUNT] = {2, 4, 27, 5, 14};
constexpr int DIR_PIN[AXIS_COUNT] = {3, 17, 22, 6, 15};

// The edge times one axis must follow in a segment that started at 0: the
// loop's own sum (each half added as a double and cut to whole ns).
std::vector<qint64> Schedule(const AxisCtrl& axis)
{
    const int t = axis.m_nActiveTable;
    const quint64 nAcc = axis.m_nAccPulses;
    const quint64 nAccCruise = nAcc + axis.m_nCruisePulses;
    const quint64 total = nAccCruise + axis.m_nDecPulses;
    std::vector<qint64> edges;
    quint64 next = 0;
    qint64 dec = qint64(axis.m_nDecPulses) - 1;
    for (quint64 i = 0; i < total; ++i) {
        for (int high = 1; high >= 0; --high) {
            edges.push_back(qint64(next));
            double half;
            if (i < nAcc)
                half = high ? axis.m_lstRampHighNs[t][i] : axis.m_lstRampLowNs[t][i];
            else if (i < nAccCruise)
                half = high ? axis.m_fCruiseHighNs[t] : axis.m_fCruiseLowNs[t];
            else
                half = high ? axis.m_lstRampHighNs[t][size_t(dec)] : axis.m_lstRampLowNs[t][size_t(dec)];
            next = quint64(double(next) + half);
        }
        if (i >= nAccCruise)
            --dec;
    }
    edges.push_back(qint64(next)); // end of the last low time
    return edges;
}

// The table time of each half pulse of an axis's prepared move, in the
// order they are played.
std::vector<double> HalfPulses(const AxisCtrl& axis)
{
    std::vector<double> halves;
    const int t = axis.m_nActiveTable;
    const quint64 nAcc = axis.m_nAccPulses;
    const quint64 nAccCruise = nAcc + axis.m_nCruisePulses;
    const quint64 total = nAccCruise + axis.m_nDecPulses;
    for (quint64 i = 0; i < total; ++i) {
        const qint64 dec = qint64(total - 1 - i);
        const bool ramp = i < nAcc || i >= nAccCruise;
        const size_t idx = size_t(i < nAcc ? qint64(i) : dec);
        halves.push_back(ramp ? axis.m_lstRampHighNs[t][idx] : axis.m_fCruiseHighNs[t]);
        halves.push_back(ramp ? axis.m_lstRampLowNs[t][idx] : axis.m_fCruiseLowNs[t]);
    }
    return halves;
}

// The scheduler state (R running or runnable, S asleep, ...) of the loop's
// thread, found by its name; '?' when there is none. The test's own thread
// is passed over: a StartAutoMode that waits for a loop not yet started runs
// that loop itself (Qt runs a pool task a waiter finds unstarted on the
// waiting thread), and the thread keeps the loop's name.
// The state letter of the first other thread named `name` ('S' asleep,
// 'R' running), '?' when there is none.
QChar ThreadState(const QByteArray& name)
{
    const QDir dir(QStringLiteral("/proc/self/task"));
    const QString self = QString::number(gettid());
    for (const QString& tid : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (tid == self)
            continue;
        QFile comm(dir.filePath(tid + "/comm"));
        QFile stat(dir.filePath(tid + "/stat"));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name ||
            !stat.open(QIODevice::ReadOnly))
            continue;
        // "tid (name) state ...": the name may hold spaces.
        const QByteArray line = stat.readAll();
        const int close = line.lastIndexOf(')');
        return close >= 0 && close + 2 < line.size() ? QChar(line[close + 2]) : QChar('?');
    }
    return QChar('?');
}

QChar LoopThreadState()
{
    return ThreadState(CAllAxisCtrl::LOOP_THREAD_NAME);
}

// Edge times of `pin` in the log, rising and falling alternately.
std::vector<qint64> Edges(const CSimPinBank& bank, int pin)
{
    std::vector<qint64> edges;
    for (const stStepPulse& p : StepPulses(bank, pin)) {
        edges.push_back(p.rise);
        edges.push_back(p.fall);
    }
    return edges;
}

} // namespace

class TestAllAxisCtrl : public QObject
{
    Q_OBJECT

    std::unique_ptr<CHookedPinBank> m_pBank;
    AxisCtrl m_Axes[AXIS_COUNT];

    void Configure()
    {
        for (int ax = 0; ax < AXIS_COUNT; ++ax) {
            m_Axes[ax].m_iAxisIndex = qint16(ax);
            QVERIFY(m_Axes[ax].ConfigAxis());
            m_Axes[ax].SetCurPos(0);
            m_Axes[ax].SetDirection(DIR_CW);
        }
    }
    // Loads one segment: targets in mm for the flagged axes (NaN: not moving).
    void Load(std::initializer_list<std::pair<int, double>> targets)
    {
        CAllAxisCtrl::m_lstAxisToMov = stAxisToMove();
        for (const auto& t : targets) {
            QVERIFY(m_Axes[t.first].SetAxisMovParams(t.second));
            CAllAxisCtrl::m_lstAxisToMov.m_bAxis[t.first] = true;
        }
    }
    // Releases the loaded segment and waits (in real time) for its end.
    bool Run()
    {
        if (!CAllAxisCtrl::StartMotion())
            return false;
        QDeadlineTimer guard(20000);
        while (CAllAxisCtrl::GetMotionState() && !guard.hasExpired())
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        return !CAllAxisCtrl::GetMotionState();
    }
    static void StopLoop()
    {
        CAllAxisCtrl::StopAutoMode();
        WaitLoopEnd();
    }
    static void WaitLoopEnd()
    {
        QDeadlineTimer guard(20000);
        while (CAllAxisCtrl::m_bAutoModeRunning && !guard.hasExpired())
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        QVERIFY(!CAllAxisCtrl::m_bAutoModeRunning);
    }

private slots:
    void initTestCase()
    {
        CClock::UseVirtual(true);
        m_pBank = std::make_unique<CHookedPinBank>();
    }
    void cleanupTestCase()
    {
        StopLoop();
        m_pBank.reset();
    }
    void init()
    {
        ResetAxisSettings();
        Configure();
        m_pBank->m_fnOnWrite = nullptr;
        m_pBank->Reset();
        CAllAxisCtrl::StartAutoMode(m_Axes);
    }
    void cleanup()
    {
        CAllAxisCtrl::m_fnSegmentReleased = nullptr;
        StopLoop();
    }

    void onlyZOnAThreeAxisMachine()
    {
        Load({{Z_AXIS, -2.0}});
        const auto expected = Schedule(m_Axes[Z_AXIS]);
        QVERIFY(Run());
        QCOMPARE(m_Axes[Z_AXIS].GetCurPosLong(), -20000L);
        QCOMPARE(m_Axes[X_AXIS].GetCurPosLong(), 0L);
        QCOMPARE(m_pBank->RisingEdges(STEP_PIN[Z_AXIS]), quint64(2000));
        QCOMPARE(m_pBank->WriteCount(STEP_PIN[X_AXIS]), quint64(0));
        QCOMPARE(m_pBank->WriteCount(STEP_PIN[Y_AXIS]), quint64(0));
        // Every edge on its schedule, and the segment ends when Z's last low
        // time is over.
        const auto edges = Edges(*m_pBank, STEP_PIN[Z_AXIS]);
        QCOMPARE(edges.size() + 1, expected.size());
        const qint64 t0 = edges[0];
        for (size_t k = 0; k < edges.size(); ++k)
            QCOMPARE(edges[k] - t0, expected[k]);
        QVERIFY(CClock::NowNs() - t0 >= expected.back());
    }

    void pulsesFollowTheTables_data()
    {
        QTest::addColumn<bool>("sCurve");
        QTest::addColumn<double>("mm");
        QTest::newRow("linear, with cruise") << false << 3.0;
        QTest::newRow("linear, short") << false << 0.2;
        QTest::newRow("S-curve, with cruise") << true << -5.0;
        QTest::newRow("S-curve, short") << true << 0.051;
        QTest::newRow("one pulse") << false << 0.001;
    }
    void pulsesFollowTheTables()
    {
        QFETCH(bool, sCurve);
        QFETCH(double, mm);
        AppConfig::m_eAxisFeedtype = sCurve ? FEED_SCURVE : FEED_LINEAR;
        Configure();
        Load({{X_AXIS, mm}});
        const AxisCtrl& x = m_Axes[X_AXIS];
        const quint32 L = quint32(x.m_lstRampHighNs[x.m_nActiveTable].size());
        const quint32 n = quint32(std::lround(std::fabs(mm) * 1000));
        if (n >= 2 * L) {
            QCOMPARE(x.m_nAccPulses, L);
            QCOMPARE(x.m_nDecPulses, L);
            QCOMPARE(x.m_nCruisePulses, n - 2 * L);
        }
        const auto expected = Schedule(x);
        QVERIFY(Run());
        QCOMPARE(m_pBank->RisingEdges(STEP_PIN[X_AXIS]), quint64(n));
        QCOMPARE(x.GetCurPosLong(), long(std::lround(mm * 10000)));
        QCOMPARE(m_pBank->Level(DIR_PIN[X_AXIS]), mm > 0 ? 0 : 1);
        const auto edges = Edges(*m_pBank, STEP_PIN[X_AXIS]);
        QCOMPARE(edges.size() + 1, expected.size());
        for (size_t k = 0; k < edges.size(); ++k)
            QCOMPARE(edges[k] - edges[0], expected[k]);
    }

    void threeAxesTogether()
    {
        // Feeds chosen so that the three moves take about as long.
        QCOMPARE(m_Axes[Y_AXIS].SetVelocityAcc(7.5, 300), 1);
        QCOMPARE(m_Axes[Z_AXIS].SetVelocityAcc(3.0, 120), 1);
        Load({{X_AXIS, 10.0}, {Y_AXIS, -5.0}, {Z_AXIS, -2.0}});
        std::vector<qint64> expected[3];
        for (int ax = 0; ax < 3; ++ax)
            expected[ax] = Schedule(m_Axes[ax]);
        const qint64 before = CClock::NowNs();
        QVERIFY(Run());
        QCOMPARE(m_Axes[X_AXIS].GetCurPosLong(), 100000L);
        QCOMPARE(m_Axes[Y_AXIS].GetCurPosLong(), -50000L);
        QCOMPARE(m_Axes[Z_AXIS].GetCurPosLong(), -20000L);
        // One clock for all: every axis's first edge at the segment start.
        const qint64 t0 = Edges(*m_pBank, STEP_PIN[X_AXIS])[0];
        QVERIFY(t0 >= before);
        qint64 longest = 0;
        for (int ax = 0; ax < 3; ++ax) {
            const auto edges = Edges(*m_pBank, STEP_PIN[ax]);
            QCOMPARE(edges.size() + 1, expected[ax].size());
            for (size_t k = 0; k < edges.size(); ++k)
                QCOMPARE(edges[k] - t0, expected[ax][k]);
            longest = std::max(longest, expected[ax].back());
        }
        // The segment lasted as long as its longest axis.
        QVERIFY(CClock::NowNs() - t0 >= longest);
        QVERIFY(CClock::NowNs() - t0 < longest + 100000);
    }

    void coincidentEdgesAreOneWrite()
    {
        // X and Y make the same move: each of their edges comes at the same
        // moment. Z runs at a third of the rate; all three start together.
        QCOMPARE(m_Axes[Z_AXIS].SetVelocityAcc(5.0, 200), 1);
        Load({{X_AXIS, 1.0}, {Y_AXIS, 1.0}, {Z_AXIS, -0.3}});
        m_pBank->ClearLog(); // Z's direction change
        m_pBank->m_iWriteCalls = 0;
        QVERIFY(Run());
        QCOMPARE(m_pBank->RisingEdges(STEP_PIN[Y_AXIS]), quint64(1000));
        QCOMPARE(m_pBank->RisingEdges(STEP_PIN[Z_AXIS]), quint64(300));
        QCOMPARE(Edges(*m_pBank, STEP_PIN[X_AXIS]), Edges(*m_pBank, STEP_PIN[Y_AXIS]));

        // One write for each moment at which edges are due, never two.
        const std::vector<stPinWrite> log = m_pBank->WriteLog();
        QCOMPARE(log.size(), size_t(2 * (1000 + 1000 + 300)));
        std::set<qint64> moments;
        for (const stPinWrite& w : log)
            moments.insert(w.tNs);
        QCOMPARE(m_pBank->m_iWriteCalls.load(), quint64(moments.size()));
        QCOMPARE(log[0].tNs, log[2].tNs);
        QCOMPARE(log[0].pin + log[1].pin + log[2].pin, STEP_PIN[X_AXIS] + STEP_PIN[Y_AXIS] + STEP_PIN[Z_AXIS]);
    }

    void oneClockReadPerPass()
    {
        // Halves far below the loop's stop-check interval: every pass is an
        // edge, and the pass after the last low time ends the segment.
        AppConfig::m_fAxisDutyCycle[X_AXIS] = 0.5;
        AppConfig::m_fAxisFeed[X_AXIS] = 60;
        AppConfig::m_fAxisAcc[X_AXIS] = 1e6;
        Configure();
        m_pBank->ClearLog();
        CPiRegistersInMemory pi; // writes that read no clock
        for (const quint64 n : {1, 100, 250}) {
            Load({{X_AXIS, m_Axes[X_AXIS].GetCurPos() + 0.001 * double(n)}});
            const AxisCtrl& x = m_Axes[X_AXIS];
            QVERIFY(x.m_fCruiseHighNs[x.m_nActiveTable] < 10000 && x.m_fCruiseLowNs[x.m_nActiveTable] < 10000);
            const quint64 before = CClock::VirtualReads();
            QVERIFY(Run());
            // The segment's start, then two looks per edge: the wait that
            // ends at it and the look right after its write (did the write
            // come late?); and the wait for the end of the last low time.
            QCOMPARE(CClock::VirtualReads() - before, 4 * n + 1);
        }
        QCOMPARE(pi.Gpio(CPiPinBackend::GPCLR0), 1u << STEP_PIN[X_AXIS]); // the last edge, low
        QCOMPARE(m_Axes[X_AXIS].GetCurPosLong(), 3510L);
        QCOMPARE(m_pBank->TotalWrites(), quint64(0));
    }

    void fiveAxisMachine()
    {
        AppConfig::m_iMchType = 5;
        Load({{X_AXIS, 1.0}, {A_AXIS, 2.0}, {B_AXIS, -0.5}});
        QVERIFY(Run());
        QCOMPARE(m_Axes[A_AXIS].GetCurPosLong(), 20000L);
        QCOMPARE(m_Axes[B_AXIS].GetCurPosLong(), -5000L);
        QCOMPARE(m_pBank->RisingEdges(STEP_PIN[A_AXIS]), quint64(2000));
        QCOMPARE(m_pBank->RisingEdges(STEP_PIN[B_AXIS]), quint64(500));
        QCOMPARE(m_pBank->RisingEdges(STEP_PIN[X_AXIS]), quint64(1000));
    }

    void segmentAfterSegment()
    {
        // A square with Z dips; directions change only where they must.
        const double path[][3] = {{2, 0, -1}, {2, 2, -1}, {0, 2, -0.5}, {0, 0, -0.5}, {0, 0, 0}};
        double last[3] = {0, 0, 0};
        quint64 pulses[3] = {0, 0, 0};
        for (const auto& p : path) {
            CAllAxisCtrl::m_lstAxisToMov = stAxisToMove();
            for (int ax = 0; ax < 3; ++ax) {
                if (std::fabs(p[ax] - last[ax]) < 0.001)
                    continue;
                QVERIFY(m_Axes[ax].SetAxisMovParams(p[ax]));
                CAllAxisCtrl::m_lstAxisToMov.m_bAxis[ax] = true;
                pulses[ax] += quint64(std::lround(std::fabs(p[ax] - last[ax]) * 1000));
                last[ax] = p[ax];
            }
            QVERIFY(Run());
            for (int ax = 0; ax < 3; ++ax)
                QCOMPARE(m_Axes[ax].GetCurPosLong(), long(std::lround(last[ax] * 10000)));
        }
        for (int ax = 0; ax < 3; ++ax)
            QCOMPARE(m_pBank->RisingEdges(STEP_PIN[ax]), pulses[ax]);
        // The direction pin (low, the positive level, since start-up) is
        // written only where an axis turns: X and Y once, Z twice.
        QCOMPARE(m_pBank->WriteCount(DIR_PIN[X_AXIS]), quint64(1));
        QCOMPARE(m_pBank->WriteCount(DIR_PIN[Y_AXIS]), quint64(1));
        QCOMPARE(m_pBank->WriteCount(DIR_PIN[Z_AXIS]), quint64(2));
    }

    void axisWithoutPulsesIsDoneAtOnce()
    {
        // Flagged but less than a step away: no pulse, the segment ends.
        Load({{X_AXIS, 0.0004}, {Y_AXIS, 0.0}});
        QCOMPARE(m_Axes[X_AXIS].m_nAccPulses + m_Axes[X_AXIS].m_nDecPulses, 0u);
        const qint64 before = CClock::NowNs();
        QVERIFY(Run());
        QCOMPARE(m_pBank->TotalWrites(), quint64(0));
        QVERIFY(CClock::NowNs() - before < 100000);
        // Nothing flagged at all ends as quickly.
        CAllAxisCtrl::m_lstAxisToMov = stAxisToMove();
        QVERIFY(Run());
    }

    // The loop loses its CPU for `stall` at one edge of X, in its ramp or at
    // cruise, before the look that ends the wait for that edge (the wait
    // ends late) or between that look and the write. Axes with different
    // steps and rates. The loop never writes the overdue edges back to
    // back: every edge before the stall comes at its time, every edge from
    // it on (on every axis) exactly `stall` later, so each high and low
    // lasts at least its table time (the one across the stall longer), the
    // axes keep their offsets and each ends on its pulse count.
    void heldUpLoopKeepsEveryPulse_data()
    {
        QTest::addColumn<int>("nAxes");
        QTest::addColumn<QString>("where"); // the segment's start, X's ramp or X's cruise
        QTest::addColumn<bool>("afterLook");
        QTest::addColumn<qint64>("stall");
        int row = 0;
        for (const int n : {1, 3, 5}) {
            for (const char* where : {"start", "ramp", "cruise"}) {
                for (const bool after : {false, true}) {
                    const qint64 stall = ++row % 2 ? 300000 : 2500000;
                    QTest::addRow("%d axes, %s, %s, %lld us", n, where,
                                  after ? "between look and write" : "wait ends late", (long long)(stall / 1000))
                        << n << QString(where) << after << stall;
                }
            }
        }
    }
    void heldUpLoopKeepsEveryPulse()
    {
        QFETCH(int, nAxes);
        QFETCH(QString, where);
        QFETCH(bool, afterLook);
        QFETCH(qint64, stall);
        // 640, 800, 400 steps a mm and 100, 200 steps a degree, each axis
        // its own feed.
        const double step[AXIS_COUNT] = {0.0015625, 0.00125, 0.0025, 0.01, 0.005};
        const double feed[AXIS_COUNT] = {15, 12, 5, 40, 25};
        const double target[AXIS_COUNT] = {2.0, -1.5, -0.6, 30.0, 12.0};
        AppConfig::m_iMchType = nAxes > 3 ? 5 : 3;
        for (int ax = 0; ax < nAxes; ++ax) {
            AppConfig::m_fAxisMovPerPulse[ax] = step[ax];
            AppConfig::m_fAxisFeed[ax] = feed[ax];
        }
        Configure();
        CAllAxisCtrl::TakeHoldUpReport();
        CAllAxisCtrl::m_lstAxisToMov = stAxisToMove();
        std::vector<std::vector<qint64>> expected;
        for (int ax = 0; ax < nAxes; ++ax) {
            QVERIFY(m_Axes[ax].SetAxisMovParams(target[ax]));
            CAllAxisCtrl::m_lstAxisToMov.m_bAxis[ax] = true;
            expected.push_back(Schedule(m_Axes[ax]));
        }
        const AxisCtrl& x = m_Axes[X_AXIS];
        QVERIFY(x.m_nAccPulses > 40 && x.m_nCruisePulses > 40);
        // The first edges, X's 21st rising edge, or its 11th at cruise.
        const size_t k = 2 * (where == "start" ? 0 : where == "ramp" ? 20 : x.m_nAccPulses + 10);
        const qint64 at = expected[X_AXIS][k];

        const qint64 t0 = CClock::NowNs(); // the segment's start: nothing else moves the clock
        CClock::StallVirtualAt(t0 + at, stall, afterLook ? CClock::EStall::AfterLook : CClock::EStall::BeforeLook);
        QVERIFY(Run());
        QVERIFY(!CClock::VirtualStallPending());

        for (int ax = 0; ax < nAxes; ++ax) {
            const AxisCtrl& a = m_Axes[ax];
            const auto edges = Edges(*m_pBank, STEP_PIN[ax]);
            QCOMPARE(edges.size() + 1, expected[ax].size());
            QCOMPARE(m_pBank->WriteCount(STEP_PIN[ax]), quint64(edges.size()));
            for (size_t e = 0; e < edges.size(); ++e) {
                const qint64 due = t0 + expected[ax][e] + (expected[ax][e] >= at ? stall : 0);
                if (edges[e] != due)
                    QFAIL(qPrintable(QStringLiteral("axis %1 edge %2 at %3 ns, due at %4 ns")
                                         .arg(ax).arg(e).arg(edges[e] - t0).arg(due - t0)));
            }
            const auto halves = HalfPulses(a);
            const qint64 allowance = AxisCtrl::JitterAllowanceNs(a.ShortestHalfNs(a.m_nActiveTable));
            for (size_t e = 0; e + 1 < edges.size(); ++e)
                QVERIFY(double(edges[e + 1] - edges[e]) >= halves[e] - double(allowance));
            QCOMPARE(a.GetCurPulse(), long(std::lround(target[ax] / step[ax])));
        }
        // Only a hold-up over 1 ms is told to the operator.
        const QString report = CAllAxisCtrl::TakeHoldUpReport();
        QCOMPARE(report.isEmpty(), stall <= CAllAxisCtrl::HOLD_UP_REPORT_NS);
        if (!report.isEmpty())
            QVERIFY2(report.contains(QStringLiteral("held up once")) && report.contains(QStringLiteral("isolcpus=3")),
                     qPrintable(report));
    }

    // A hold-up inside a long half pulse (the loop looking at its stop flag
    // in the middle of the first ramp pulse's low time) that runs past the
    // next edge: the edges from there on move later by what the loop was
    // behind, not by the whole stall.
    void holdUpInsideAHalfPulse()
    {
        // A first low time of about 1.65 ms on X, 1.97 ms on Y.
        AppConfig::m_fAxisAcc[X_AXIS] = 60;
        AppConfig::m_fAxisAcc[Y_AXIS] = 50;
        AppConfig::m_fAxisFeed[Y_AXIS] = 7.5;
        Configure();
        Load({{X_AXIS, 1.0}, {Y_AXIS, 0.5}});
        const std::vector<qint64> expected[2] = {Schedule(m_Axes[X_AXIS]), Schedule(m_Axes[Y_AXIS])};
        const qint64 firstRise = std::min(expected[0][2], expected[1][2]);
        QVERIFY(firstRise > 1000000 && expected[0][1] < 500000 && expected[1][1] < 500000);
        // Taken by a look at the stop flag about 0.5 ms in; the loop wakes
        // more than 0.5 ms after the next edge was due.
        const qint64 t0 = CClock::NowNs();
        CClock::StallVirtualAt(t0 + 500000, firstRise, CClock::EStall::BeforeLook);
        QVERIFY(Run());
        QVERIFY(!CClock::VirtualStallPending());
        // X's edge was due first; Y's, due before the loop woke, keeps its
        // distance to it.
        QVERIFY(expected[0][2] < expected[1][2] && expected[1][2] < firstRise + 500000);
        const qint64 woke = Edges(*m_pBank, STEP_PIN[X_AXIS])[2] - t0;
        QVERIFY(woke > firstRise + 500000 && woke < 2 * firstRise);
        for (int ax = 0; ax < 2; ++ax) {
            const auto edges = Edges(*m_pBank, STEP_PIN[ax]);
            QCOMPARE(edges.size() + 1, expected[ax].size());
            for (size_t e = 0; e < edges.size(); ++e)
                QCOMPARE(edges[e] - t0, expected[ax][e] + (e >= 2 ? woke - firstRise : 0));
        }
        QCOMPARE(m_Axes[X_AXIS].GetCurPosLong(), 10000L);
        QCOMPARE(m_Axes[Y_AXIS].GetCurPosLong(), 5000L);
    }

    // The allowance on a fast axis (duty 0.1: a high of 6.7 us, so a tenth
    // of it, 667 ns): a write that comes 500 ns late keeps the schedule (the
    // high after it 500 ns short), one 900 ns late moves the rest of the
    // segment 900 ns later.
    void allowanceOfAShortHalfPulse_data()
    {
        QTest::addColumn<double>("duty");
        QTest::addColumn<double>("feed");
        QTest::addColumn<qint64>("allowance");
        QTest::addColumn<qint64>("stall"); // > 0: the write comes late; < 0: the wait ends late
        QTest::addColumn<bool>("moves");
        QTest::newRow("500 ns: within the allowance") << 0.1 << 15.0 << qint64(666) << qint64(500) << false;
        QTest::newRow("900 ns: beyond it") << 0.1 << 15.0 << qint64(666) << qint64(900) << true;
        QTest::newRow("wait 500 ns late") << 0.1 << 15.0 << qint64(666) << qint64(-500) << false;
        QTest::newRow("wait 900 ns late") << 0.1 << 15.0 << qint64(666) << qint64(-900) << true;
        // The schedule's sums cut a nanosecond off: the allowance less 1 ns
        // keeps the schedule, the allowance itself moves it.
        QTest::newRow("665 ns") << 0.1 << 15.0 << qint64(666) << qint64(665) << false;
        QTest::newRow("666 ns") << 0.1 << 15.0 << qint64(666) << qint64(666) << true;
        // Duty 0.75 at 40 kHz: the low (6.25 us) is the shorter half.
        QTest::newRow("duty 0.75, 600 ns") << 0.75 << 40.0 << qint64(625) << qint64(600) << false;
        QTest::newRow("duty 0.75, 800 ns") << 0.75 << 40.0 << qint64(625) << qint64(800) << true;
        QTest::newRow("duty 0.25, 800 ns") << 0.25 << 40.0 << qint64(625) << qint64(800) << true;
        // Slow enough for the 1 us cap, pinned from both sides.
        QTest::newRow("duty 0.5 at 15 kHz, 999 ns") << 0.5 << 15.0 << qint64(1000) << qint64(999) << false;
        QTest::newRow("duty 0.5 at 15 kHz, 1 us") << 0.5 << 15.0 << qint64(1000) << qint64(1000) << true;
    }
    void allowanceOfAShortHalfPulse()
    {
        QFETCH(double, duty);
        QFETCH(double, feed);
        QFETCH(qint64, allowance);
        QFETCH(qint64, stall);
        QFETCH(bool, moves);
        AppConfig::m_fAxisDutyCycle[X_AXIS] = duty;
        AppConfig::m_fMaxAxisFeed[X_AXIS] = std::max(AppConfig::m_fMaxAxisFeed[X_AXIS], feed);
        AppConfig::m_fAxisFeed[X_AXIS] = feed;
        Configure();
        Load({{X_AXIS, 1.0}});
        const AxisCtrl& x = m_Axes[X_AXIS];
        QCOMPARE(AxisCtrl::JitterAllowanceNs(x.ShortestHalfNs(x.m_nActiveTable)), allowance);
        const auto expected = Schedule(x);
        const size_t k = 2 * (x.m_nAccPulses + 10); // a rising edge at cruise
        const qint64 t0 = CClock::NowNs();
        CClock::StallVirtualAt(t0 + expected[k], std::abs(stall),
                               stall > 0 ? CClock::EStall::AfterLook : CClock::EStall::BeforeLook);
        QVERIFY(Run());
        const auto edges = Edges(*m_pBank, STEP_PIN[X_AXIS]);
        QCOMPARE(edges.size() + 1, expected.size());
        for (size_t e = 0; e < edges.size(); ++e)
            QCOMPARE(edges[e] - t0, expected[e] + (e == k || (moves && e > k) ? std::abs(stall) : 0));
    }

    // The report over a job's segments: hold-ups over 1 ms, whether a wait
    // ended late or a write came late, in a dry run as on the pins; the
    // longest of all the segments; taking it starts the count and the
    // longest again, so a later job tells only its own.
    void holdUpReportOverSegments_data()
    {
        QTest::addColumn<QList<qint64>>("stalls"); // < 0: the wait ends late; > 0: the write comes late
        QTest::addColumn<bool>("dryRun");
        QTest::addColumn<QString>("told"); // "" or "<times> <longest ms>"
        QTest::newRow("waits ending late") << QList<qint64>{-1500000, -900000, -4200000} << false << "2 times 4.2";
        QTest::newRow("longest first") << QList<qint64>{4200000, 1500000, 2000000} << false << "3 times 4.2";
        QTest::newRow("longest in the middle") << QList<qint64>{-1200000, 3300000, -1100000} << false << "3 times 3.3";
        QTest::newRow("exactly 1 ms") << QList<qint64>{1000000, -1000000} << false << "";
        QTest::newRow("1 ms and 1 ns") << QList<qint64>{1000001} << false << "once 1.0";
        QTest::newRow("1 ms and 1 ns, wait") << QList<qint64>{-1000001} << false << "once 1.0";
        QTest::newRow("dry run, write") << QList<qint64>{3000000} << true << "once 3.0";
        QTest::newRow("dry run, wait") << QList<qint64>{-2500000} << true << "once 2.5";
    }
    void holdUpReportOverSegments()
    {
        QFETCH(QList<qint64>, stalls);
        QFETCH(bool, dryRun);
        QFETCH(QString, told);
        AppConfig::m_bSimulationMode = dryRun;
        const auto runWith = [this](const QList<qint64>& lst) {
            for (const qint64 stall : lst) {
                Load({{X_AXIS, m_Axes[X_AXIS].GetCurPos() + 0.5}});
                const qint64 t0 = CClock::NowNs();
                CClock::StallVirtualAt(t0 + Schedule(m_Axes[X_AXIS])[100], std::abs(stall),
                                       stall < 0 ? CClock::EStall::BeforeLook : CClock::EStall::AfterLook);
                QVERIFY(Run());
                QVERIFY(!CClock::VirtualStallPending());
            }
        };
        CAllAxisCtrl::TakeHoldUpReport();
        runWith(stalls);
        const QString report = CAllAxisCtrl::TakeHoldUpReport();
        if (told.isEmpty()) {
            QCOMPARE(report, QString());
        } else {
            const QStringList parts = told.split(' ');
            const QString times = parts.size() == 3 ? parts[0] + " " + parts[1] : parts[0];
            QCOMPARE(report, QStringLiteral("The pulse loop was held up %1 for more than 1 ms in this job, the longest "
                                            "%2 ms: the axes paused there together and went on. Keep CPU 3 for the "
                                            "pulse loop: add isolcpus=3 to /boot/firmware/cmdline.txt and restart.")
                                 .arg(times, parts.last()));
        }
        QCOMPARE(CAllAxisCtrl::TakeHoldUpReport(), QString());
        // The next job: a shorter hold-up, told as its own.
        runWith({1100000});
        QVERIFY2(CAllAxisCtrl::TakeHoldUpReport().contains(QLatin1String("held up once for more than 1 ms in this "
                                                                         "job, the longest 1.1 ms")),
                 "the next job");
        QCOMPARE(m_Axes[X_AXIS].GetCurPulse(), long(500 * (stalls.size() + 1)));
    }

    // One axis alone, held up inside a long low time (at a look at the stop
    // flag) until past its next rising edge: that edge is still sent, later,
    // and every step it counts is a step on the pin.
    void oneAxisHeldUpInsideALongLow()
    {
        AppConfig::m_fAxisAcc[X_AXIS] = 60; // a first low time of about 1.65 ms
        Configure();
        Load({{X_AXIS, 1.0}});
        const std::vector<qint64> expected = Schedule(m_Axes[X_AXIS]);
        QVERIFY(expected[2] > 1000000 && expected[1] < 500000);
        const qint64 t0 = CClock::NowNs();
        CClock::StallVirtualAt(t0 + 500000, expected[2], CClock::EStall::BeforeLook);
        QVERIFY(Run());
        QVERIFY(!CClock::VirtualStallPending());
        const auto edges = Edges(*m_pBank, STEP_PIN[X_AXIS]);
        QCOMPARE(edges.size() + 1, expected.size());
        QCOMPARE(m_pBank->RisingEdges(STEP_PIN[X_AXIS]), quint64(1000));
        QCOMPARE(m_Axes[X_AXIS].GetCurPulse(), 1000L);
        const qint64 woke = edges[2] - t0;
        QVERIFY(woke > expected[2] + 500000);
        for (size_t e = 0; e < edges.size(); ++e)
            QCOMPARE(edges[e] - t0, expected[e] + (e >= 2 ? woke - expected[2] : 0));
    }

    // Hold-ups over 1 ms add up over the segments of a job and are told
    // once, with the longest; taking the report starts again.
    void holdUpReport()
    {
        CAllAxisCtrl::TakeHoldUpReport();
        const qint64 stalls[] = {1500000, 900000, 4200000};
        for (const qint64 stall : stalls) {
            Load({{X_AXIS, m_Axes[X_AXIS].GetCurPos() + 0.5}});
            const qint64 t0 = CClock::NowNs();
            CClock::StallVirtualAt(t0 + Schedule(m_Axes[X_AXIS])[100], stall, CClock::EStall::AfterLook);
            QVERIFY(Run());
        }
        QCOMPARE(CAllAxisCtrl::TakeHoldUpReport(),
                 QStringLiteral("The pulse loop was held up 2 times for more than 1 ms in this job, the longest "
                                "4.2 ms: the axes paused there together and went on. Keep CPU 3 for the pulse "
                                "loop: add isolcpus=3 to /boot/firmware/cmdline.txt and restart."));
        QCOMPARE(CAllAxisCtrl::TakeHoldUpReport(), QString());

        // Two in one segment, the longer first: the longest stays.
        Load({{X_AXIS, m_Axes[X_AXIS].GetCurPos() + 1.0}});
        const std::vector<qint64> edges = Schedule(m_Axes[X_AXIS]);
        const qint64 t0 = CClock::NowNs();
        CClock::StallVirtualAt(t0 + edges[100], 4200000, CClock::EStall::BeforeLook);
        int rising = 0;
        m_pBank->m_fnOnWrite = [&rising](int pin, int level) {
            if (pin == STEP_PIN[X_AXIS] && level == 1 && ++rising == 400)
                CClock::StallVirtualAt(0, 1500000, CClock::EStall::AfterLook); // the next look
        };
        QVERIFY(Run());
        m_pBank->m_fnOnWrite = nullptr;
        QVERIFY(!CClock::VirtualStallPending());
        QVERIFY2(CAllAxisCtrl::TakeHoldUpReport().contains(QLatin1String("held up 2 times for more than 1 ms in this "
                                                                         "job, the longest 4.2 ms")),
                 "two in one segment");
    }

    void stopAbandonsTheSegment()
    {
        Load({{X_AXIS, 100.0}, {Y_AXIS, 100.0}});
        int rising = 0;
        m_pBank->m_fnOnWrite = [&](int pin, int level) {
            if (pin == STEP_PIN[X_AXIS] && level == 1 && ++rising == 500)
                CAllAxisCtrl::StopAutoMode();
        };
        QVERIFY(CAllAxisCtrl::StartMotion());
        WaitLoopEnd();
        QVERIFY(!CAllAxisCtrl::GetMotionState());
        // Stopped within the pass: X's 500th pulse is its last, nothing is
        // ramped down and every step pin is low.
        QCOMPARE(m_pBank->RisingEdges(STEP_PIN[X_AXIS]), quint64(500));
        QVERIFY(m_pBank->RisingEdges(STEP_PIN[Y_AXIS]) <= 501);
        for (int ax = 0; ax < 3; ++ax)
            QCOMPARE(m_pBank->Level(STEP_PIN[ax]), 0);
        QCOMPARE(m_Axes[X_AXIS].GetCurPosLong(), 5000L);

        // Released while the loop is not running: refused, nothing waits.
        QVERIFY(!CAllAxisCtrl::StartMotion());
        QVERIFY(!CAllAxisCtrl::GetMotionState());
        // A new operation starts a new loop.
        CAllAxisCtrl::StartAutoMode(m_Axes);
        Load({{X_AXIS, 0.0}});
        QVERIFY(Run());
        QCOMPARE(m_Axes[X_AXIS].GetCurPosLong(), 0L);
    }

    void shortSegmentOverBeforeTheReleaseReturns()
    {
        // The loop plays a two-step segment to its end before StartMotion
        // has returned (a busy machine may run the loop first): the segment
        // was released all the same, and the caller must hear so.
        Load({{X_AXIS, 0.002}});
        CAllAxisCtrl::m_fnSegmentReleased = [] {
            QDeadlineTimer guard(20000);
            while (CAllAxisCtrl::GetMotionState() && !guard.hasExpired())
                std::this_thread::yield();
        };
        QVERIFY(CAllAxisCtrl::StartMotion());
        QVERIFY(!CAllAxisCtrl::GetMotionState());
        QCOMPARE(m_pBank->RisingEdges(STEP_PIN[X_AXIS]), quint64(2));
        QCOMPARE(m_Axes[X_AXIS].GetCurPosLong(), 20L);
    }

    void restartRightAfterStop()
    {
        // Start, stop, start at once, many times: never two loops.
        for (int i = 0; i < 50; ++i) {
            CAllAxisCtrl::StopAutoMode();
            CAllAxisCtrl::StartAutoMode(m_Axes);
        }
        Load({{Y_AXIS, 0.3}});
        QVERIFY(Run());
        QCOMPARE(m_pBank->RisingEdges(STEP_PIN[Y_AXIS]), quint64(300));
        // A start while the loop runs keeps it, at once.
        std::atomic<bool> bKept{false};
        std::thread again([&] {
            CAllAxisCtrl::StartAutoMode(m_Axes);
            bKept = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(bKept, 20000);
        again.join();
        Load({{Y_AXIS, 0.6}});
        QVERIFY(Run());
        QCOMPARE(m_pBank->RisingEdges(STEP_PIN[Y_AXIS]), quint64(600));
    }

    // A start that finds the last loop's task not begun yet (the pool's
    // thread still busy) waits for it and never runs it itself: the loop's
    // name and CPU stay with the pool's thread, whatever order stop and
    // start come in.
    void startNeverRunsTheLoopItself()
    {
        StopLoop();
        std::atomic<bool> bBusy{false};
        std::atomic<bool> bRelease{false};
        CAllAxisCtrl::LoopPool()->start([&] {
            bBusy = true;
            while (!bRelease)
                std::this_thread::sleep_for(std::chrono::microseconds(50));
        });
        QTRY_VERIFY_WITH_TIMEOUT(bBusy, 20000);
        std::atomic<bool> bRestarting{false};
        std::atomic<bool> bRestarted{false};
        char name[32] = {};
        std::thread controller([&] {
            pthread_setname_np(pthread_self(), "controller");
            CAllAxisCtrl::StartAutoMode(m_Axes); // queued behind the busy task
            CAllAxisCtrl::StopAutoMode();
            bRestarting = true;
            CAllAxisCtrl::StartAutoMode(m_Axes);
            pthread_getname_np(pthread_self(), name, sizeof(name));
            bRestarted = true;
        });
        const auto end = qScopeGuard([&] {
            bRelease = true;
            if (controller.joinable())
                controller.join();
        });
        QTRY_VERIFY_WITH_TIMEOUT(bRestarting, 20000);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The new start waits for the old task, which has not run yet.
        QVERIFY(!bRestarted);
        bRelease = true;
        controller.join();
        QCOMPARE(QString::fromLatin1(name), QStringLiteral("controller"));
        Load({{Y_AXIS, 0.3}});
        QVERIFY(Run());
        QCOMPARE(m_pBank->RisingEdges(STEP_PIN[Y_AXIS]), quint64(300));
    }

    // On the virtual clock the loop sleeps while it waits for a segment, and
    // the release wakes it.
    void loopSleepsUntilTheNextSegment()
    {
        for (int i = 1; i <= 2; ++i) {
            Load({{Y_AXIS, 0.3 * i}});
            QVERIFY(Run());
            QCOMPARE(m_pBank->RisingEdges(STEP_PIN[Y_AXIS]), quint64(300 * i));
            QTRY_COMPARE_WITH_TIMEOUT(LoopThreadState(), QChar('S'), 20000);
        }
    }

    // On the virtual clock a thread waiting for a segment's end sleeps until
    // the loop ends the segment, however long that takes, or until its own
    // bound has passed with the segment still running, so that it can look
    // at its stop conditions.
    void waitForTheSegmentEnd()
    {
        Load({{X_AXIS, 1.0}});
        std::atomic<bool> held{false};
        std::atomic<bool> release{false};
        // The loop is kept inside its first step until the test lets it go.
        m_pBank->m_fnOnWrite = [&](int pin, int level) {
            if (pin != STEP_PIN[X_AXIS] || level != 1 || held.exchange(true))
                return;
            QDeadlineTimer guard(20000);
            while (!release && !guard.hasExpired())
                std::this_thread::sleep_for(std::chrono::microseconds(50));
        };
        QVERIFY(CAllAxisCtrl::StartMotion());
        QTRY_VERIFY_WITH_TIMEOUT(held, 20000);
        std::atomic<bool> bounded{false};
        std::atomic<bool> unbounded{false};
        std::thread waiter([&] {
            pthread_setname_np(pthread_self(), "segment wait");
            CAllAxisCtrl::PauseForSegmentEnd(1000);
            bounded = true;
            CAllAxisCtrl::PauseForSegmentEnd(3600LL * 1000000); // an hour
            unbounded = true;
        });
        const auto end = qScopeGuard([&] {
            release = true;
            CAllAxisCtrl::StopAutoMode();
            waiter.join();
        });
        QTRY_VERIFY_WITH_TIMEOUT(bounded, 20000);
        QVERIFY(CAllAxisCtrl::GetMotionState());
        // Asleep after its short spin, not spinning the segment out.
        QTRY_COMPARE_WITH_TIMEOUT(ThreadState("segment wait"), QChar('S'), 20000);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        QVERIFY(!unbounded);
        QCOMPARE(ThreadState("segment wait"), QChar('S'));
        release = true;
        QTRY_VERIFY_WITH_TIMEOUT(unbounded, 20000);
        QVERIFY(!CAllAxisCtrl::GetMotionState());
        QCOMPARE(m_Axes[X_AXIS].GetCurPosLong(), 10000L);
    }

    // A segment released just as the loop is stopped (StartMotion racing
    // StopAutoMode) is never played: a thread waiting for its end wakes as
    // the loop ends.
    void waitForASegmentTheStoppedLoopNeverPlays()
    {
        // The loop past a segment, asleep for the next.
        Load({{Y_AXIS, 0.3}});
        QVERIFY(Run());
        QTRY_COMPARE_WITH_TIMEOUT(LoopThreadState(), QChar('S'), 20000);
        m_pBank->Reset();
        // Released while the loop is asleep, and not woken for it: as if
        // the stop had come between the release and its wake-up.
        CAllAxisCtrl::m_lstAxisToMov = stAxisToMove();
        CAllAxisCtrl::m_bStartMotion = true;
        std::atomic<bool> back{false};
        std::thread waiter([&] {
            CAllAxisCtrl::PauseForSegmentEnd(3600LL * 1000000);
            back = true;
        });
        const auto end = qScopeGuard([&] {
            CAllAxisCtrl::m_bStartMotion = false;
            CAllAxisCtrl::StopAutoMode();
            waiter.join();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        QVERIFY(!back);
        // The loop's last writes (its step pins low) take a while: the
        // waiter, woken by the stop itself, has looked and is asleep again
        // by the time the loop ends.
        m_pBank->m_fnOnWrite = [](int, int) { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
        CAllAxisCtrl::StopAutoMode();
        QTRY_VERIFY_WITH_TIMEOUT(back, 20000);
        QVERIFY(!CAllAxisCtrl::GetMotionState());
        for (int ax = 0; ax < AXIS_COUNT; ++ax)
            QCOMPARE(m_pBank->RisingEdges(STEP_PIN[ax]), quint64(0));
    }

    // On the real clock both waits are busy polls: the loop never sleeps
    // while it waits for its next segment, so it starts one the moment it is
    // released, and a wait for a segment's end only yields, whatever its
    // bound.
    void realClockWaitsArePolls()
    {
        StopLoop();
        CClock::UseVirtual(false);
        std::atomic<bool> back{false};
        CAllAxisCtrl::m_bStartMotion = true; // and no loop to end it
        std::thread waiter([&] {
            CAllAxisCtrl::PauseForSegmentEnd(3600LL * 1000000);
            back = true;
        });
        const auto restore = qScopeGuard([&] {
            CAllAxisCtrl::m_bStartMotion = false;
            CAllAxisCtrl::StopAutoMode(); // wakes a waiter asleep all the same
            waiter.join();
            WaitLoopEnd();
            CClock::UseVirtual(true);
        });
        QTRY_VERIFY_WITH_TIMEOUT(back, 20000);
        CAllAxisCtrl::m_bStartMotion = false;

        CAllAxisCtrl::StartAutoMode(m_Axes);
        QTRY_COMPARE_WITH_TIMEOUT(LoopThreadState(), QChar('R'), 20000);
        // Past its start (pinning itself may move it to its CPU): waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (int i = 0; i < 20; ++i) {
            QCOMPARE(LoopThreadState(), QChar('R'));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        QVERIFY(CAllAxisCtrl::m_bAutoModeRunning);
    }

    void simulationDrivesNoPin()
    {
        AppConfig::m_bSimulationMode = true;
        Load({{X_AXIS, 1.0}, {Z_AXIS, -1.0}});
        const auto expected = Schedule(m_Axes[X_AXIS]);
        const qint64 before = CClock::NowNs();
        QVERIFY(Run());
        QCOMPARE(m_pBank->TotalWrites(), quint64(0));
        QCOMPARE(m_Axes[X_AXIS].GetCurPosLong(), 10000L);
        QCOMPARE(m_Axes[Z_AXIS].GetCurPosLong(), -10000L);
        QVERIFY(CClock::NowNs() - before >= expected.back());
        StopLoop();
        QCOMPARE(m_pBank->TotalWrites(), quint64(0));
    }

    void pinsToThePulseCpu()
    {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        QCOMPARE(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
        const bool hasCpu = sysconf(_SC_NPROCESSORS_CONF) > CAllAxisCtrl::PULSE_CPU &&
                            CPU_ISSET(CAllAxisCtrl::PULSE_CPU, &allowed);
        bool pinned = !hasCpu;
        cpu_set_t after;
        CPU_ZERO(&after);
        std::thread t([&] {
            pinned = CAllAxisCtrl::PinToPulseCpu();
            sched_getaffinity(0, sizeof(after), &after);
        });
        t.join();
        QCOMPARE(pinned, hasCpu);
        if (hasCpu) {
            QCOMPARE(CPU_COUNT(&after), 1);
            QVERIFY(CPU_ISSET(CAllAxisCtrl::PULSE_CPU, &after));
        }

        // A thread kept off the pulse CPU: the loop runs unpinned, and the
        // note for the log is there once, however often that happens.
        const QString note = QStringLiteral("Pulse loop: CPU 3 is not available to this program, the loop runs unpinned");
        cpu_set_t others = CAllAxisCtrl::OtherCpus(allowed);
        if (CPU_ISSET(CAllAxisCtrl::PULSE_CPU, &others))
            QSKIP("This machine gives the program no CPU besides the pulse CPU");
        QCOMPARE(CAllAxisCtrl::TakeUnpinnedNote(), hasCpu ? QString() : note);
        for (int i = 0; i < 2; ++i) {
            std::thread off([&] {
                sched_setaffinity(0, sizeof(others), &others);
                pinned = CAllAxisCtrl::PinToPulseCpu();
            });
            off.join();
            QVERIFY(!pinned);
        }
        QCOMPARE(CAllAxisCtrl::TakeUnpinnedNote(), hasCpu ? note : QString());
        QCOMPARE(CAllAxisCtrl::TakeUnpinnedNote(), QString());
        // Taken once, it is not told again when a later loop runs unpinned.
        std::thread again([&] {
            sched_setaffinity(0, sizeof(others), &others);
            pinned = CAllAxisCtrl::PinToPulseCpu();
        });
        again.join();
        QVERIFY(!pinned);
        QCOMPARE(CAllAxisCtrl::TakeUnpinnedNote(), QString());
    }
};

QTEST_MAIN(TestAllAxisCtrl)
#include "tst_allaxisctrl.moc"
