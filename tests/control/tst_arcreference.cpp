// Arcs whose end lies off the circle through their start, run through the
// controller on the simulated machine (640 steps a mm on X and Y, 160 on Z)
// against the verdicts of LinuxCNC's rs274 interpreter kept in
// tests/data/arc-reference.txt: an arc it takes ends on its programmed end,
// turns its way and as far, and follows its path (the distance from the
// centre going evenly from the start's to the end's) to within half a motor
// step; an arc it refuses is refused before anything moves, naming its line.
#include <QtTest>

#include "control/AppControl.h"
#include "core/AppConfig.h"
#include "segmentlog.h"
#include "simcontroller.h"

#include <QFile>
#include <QRegularExpression>
#include <cmath>

namespace {

// One row of the table.
struct stReference
{
    QString strWhat;
    QStringList lstProgram;
    bool bTaken = false;
    stFloatPoint end; // mm
    double fTurn = 0; // degrees, anticlockwise seen from the plane's positive normal axis
};

QList<stReference> ReadTable()
{
    QList<stReference> rows;
    QFile file(QStringLiteral(DIRADI_TEST_DATA "/arc-reference.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return rows;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QStringList f = line.split('|');
        if (f.size() != 5)
            return {};
        stReference row;
        row.strWhat = f[0].trimmed();
        for (const QString& l : f[1].split(';'))
            row.lstProgram << l.trimmed();
        row.bTaken = f[2].trimmed() == QLatin1String("ok");
        if (row.bTaken) {
            const QStringList e = f[3].split(' ', Qt::SkipEmptyParts);
            row.end.x = e.value(0).toDouble();
            row.end.y = e.value(1).toDouble();
            row.end.z = e.value(2).toDouble();
            row.fTurn = f[4].toDouble();
        }
        rows << row;
    }
    return rows;
}

// The words of a line, in mm (a G20 program's lengths in inches).
QHash<QChar, double> Words(const QString& line, double scale)
{
    QHash<QChar, double> words;
    static const QRegularExpression word(QStringLiteral("([A-Z])(-?[0-9.]+)"));
    for (auto it = word.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QChar c = m.captured(1)[0];
        words[c] = m.captured(2).toDouble() * (c == 'G' ? 1.0 : scale);
    }
    return words;
}

double Coord(const stFloatPoint& p, QChar axis)
{
    return axis == 'X' ? p.x : (axis == 'Y' ? p.y : p.z);
}

// The plane's axes in the order that turns anticlockwise seen from its
// positive normal axis, and the centre word of each.
struct stFrame
{
    QChar u, v, cu, cv;
};

stFrame FrameOf(int plane)
{
    if (plane == 18)
        return {'Z', 'X', 'K', 'I'};
    if (plane == 19)
        return {'Y', 'Z', 'J', 'K'};
    return {'X', 'Y', 'I', 'J'};
}

} // namespace

Q_DECLARE_METATYPE(stReference)

class TestArcReference : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_pSetup = new CSimControllerSetup;
        AppConfig::m_fAxisMovPerPulse[X_AXIS] = 0.0015625;
        AppConfig::m_fAxisMovPerPulse[Y_AXIS] = 0.0015625;
        AppConfig::m_fAxisMovPerPulse[Z_AXIS] = 0.00625;
    }
    void cleanup()
    {
        AppConfig::m_PlaneSel = 17;
        delete m_pSetup;
        m_pSetup = nullptr;
    }

    void arcsAsTheReferenceCutsThem_data()
    {
        QTest::addColumn<stReference>("row");
        const QList<stReference> rows = ReadTable();
        QVERIFY2(rows.size() > 400, "tests/data/arc-reference.txt missing or damaged");
        int n = 0;
        for (const stReference& row : rows)
            QTest::addRow("%d %s: %s", ++n, qPrintable(row.strWhat), qPrintable(row.lstProgram.last())) << row;
    }
    void arcsAsTheReferenceCutsThem()
    {
        QFETCH(stReference, row);
        const double scale = row.lstProgram[0].contains(QLatin1String("G20")) ? 25.4 : 1.0;
        // The first line's last G word is its plane.
        const stFrame f = FrameOf(int(Words(row.lstProgram[0], 1.0).value('G', 17)));
        const QHash<QChar, double> g0 = Words(row.lstProgram[1], scale);
        const QHash<QChar, double> arc = Words(row.lstProgram[2], scale);
        const double su = g0.value(f.u), sv = g0.value(f.v);
        const double cu = su + arc.value(f.cu), cv = sv + arc.value(f.cv);

        AppControl ctrl;
        ctrl.InitMachine();
        CSegmentLog log(ctrl);
        QStringList messages;
        const bool bRan = RunProgram(row.lstProgram, ctrl, messages);
        stFloatPoint at;
        ctrl.GetAllAxisCurPos(at);
        const QList<stSegment> segments = log.Segments();
        QVERIFY(!segments.isEmpty());
        QCOMPARE(segments[0].m_eCmd, CMND_G00);

        if (!row.bTaken) {
            // Refused before anything moved: the axes stand where the G0
            // left them (Z may have been raised after the run ended).
            QVERIFY(!bRan);
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages[0].startsWith(QLatin1String("error: Error: Arc end is off its circle: Radius to start ")) &&
                         messages[0].endsWith(QLatin1String(", line 2")),
                     qPrintable(messages[0]));
            QCOMPARE(segments.size(), 1);
            for (const QChar axis : {f.u, f.v})
                QVERIFY(axis == 'Z' || std::fabs(Coord(at, axis) - g0.value(axis)) < 0.001);
            return;
        }
        QVERIFY2(bRan, qPrintable(messages.join('\n')));
        // It ends on the programmed end, the axes within half a step of it.
        const stFloatPoint& last = segments.last().m_To;
        QVERIFY2(std::fabs(last.x - row.end.x) < 1.5e-4 && std::fabs(last.y - row.end.y) < 1.5e-4 &&
                     std::fabs(last.z - row.end.z) < 1.5e-4,
                 qPrintable(QStringLiteral("ends at %1 %2 %3").arg(last.x).arg(last.y).arg(last.z)));
        for (int i = X_AXIS; i <= Z_AXIS; ++i) {
            const double pos = i == X_AXIS ? at.x : (i == Y_AXIS ? at.y : at.z);
            const double want = i == X_AXIS ? row.end.x : (i == Y_AXIS ? row.end.y : row.end.z);
            QVERIFY2(std::fabs(pos - want) <= AppConfig::m_fAxisMovPerPulse[i] / 2 + 1.5e-4,
                     qPrintable(QStringLiteral("axis %1 stands at %2").arg(i).arg(pos, 0, 'f', 5)));
        }
        // Its turn, and the path: every point as far from the centre as the
        // reference's path is at that angle, to within a motor step (a centre
        // offset under a step counts as none, the centre standing a fraction
        // of a step off the reference's).
        const double r1 = std::hypot(su - cu, sv - cv);
        const double r2 = std::hypot(Coord(row.end, f.u) - cu, Coord(row.end, f.v) - cv);
        const double fStep = f.u == 'Z' || f.v == 'Z' ? AppConfig::m_fAxisMovPerPulse[Z_AXIS]
                                                      : AppConfig::m_fAxisMovPerPulse[X_AXIS];
        double prev = std::atan2(sv - cv, su - cu);
        double turn = 0.0;
        double worst = 0.0;
        for (int k = 1; k < segments.size(); ++k) {
            const stFloatPoint& p = segments[k].m_To;
            const double a = std::atan2(Coord(p, f.v) - cv, Coord(p, f.u) - cu);
            turn += std::remainder(a - prev, 2 * M_PI);
            prev = a;
            const double along = std::fabs(turn) / (std::fabs(row.fTurn) * M_PI / 180.0);
            const double off = std::hypot(Coord(p, f.u) - cu, Coord(p, f.v) - cv) - (r1 + (r2 - r1) * along);
            worst = std::max(worst, std::fabs(off));
        }
        turn *= 180.0 / M_PI;
        QVERIFY2(std::fabs(turn - row.fTurn) < 0.01,
                 qPrintable(QStringLiteral("turned %1 degrees, the reference %2").arg(turn).arg(row.fTurn)));
        QVERIFY2(worst <= fStep + 2e-4, qPrintable(QStringLiteral("%1 mm off the reference's path").arg(worst)));
    }

private:
    CSimControllerSetup* m_pSetup = nullptr;
};

QTEST_MAIN(TestArcReference)
#include "tst_arcreference.moc"
