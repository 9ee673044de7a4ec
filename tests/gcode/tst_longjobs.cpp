// Work that takes seconds runs on the long-jobs pool, and on a one-core Pi
// that pool still has two threads: a G-code load and a whole-program check
// the operator waits for run while a carving file holds one of them.
#include "core/LongJobs.h"
#include "gcode/gcodechecker.h"
#include "gcode/gcodeprogram.h"
#include "gcodestandin.h"
#include "testsupport.h"

#include <QSemaphore>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <QtTest>

#include <sched.h>

class TestLongJobs : public QObject
{
    Q_OBJECT

    cpu_set_t m_Cpus;

private slots:
    // This thread, and every thread it starts, on one core only, before the
    // pool is made: a one-core Pi as Qt sees it.
    void initTestCase()
    {
        QCOMPARE(sched_getaffinity(0, sizeof m_Cpus, &m_Cpus), 0);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int c = 0; c < CPU_SETSIZE; ++c) {
            if (CPU_ISSET(c, &m_Cpus)) {
                CPU_SET(c, &one);
                break;
            }
        }
        QCOMPARE(sched_setaffinity(0, sizeof one, &one), 0);
        QCOMPARE(QThread::idealThreadCount(), 1);
    }
    void cleanupTestCase() { sched_setaffinity(0, sizeof m_Cpus, &m_Cpus); }

    void loadAndCheckBesideACarvingFile()
    {
        QCOMPARE(CLongJobs::Pool()->maxThreadCount(), 2);
        CTempWorkingFolder tmp;
        const QString path = tmp.Root() + "/prog.tap";
        WriteRaw(path, QByteArray("G0 X1\nG1 Y2 F100\n"));
        CGCodeSignals rx;

        // The carving file: one pool thread held until the test lets it go
        // (at the end, passed or failed, before what the jobs report to).
        QSemaphore started, gate;
        QFuture<void> carving = QtConcurrent::run(CLongJobs::Pool(), [&]() {
            started.release();
            gate.acquire();
        });
        started.acquire();
        const auto release = qScopeGuard([&]() {
            gate.release();
            CLongJobs::Pool()->waitForDone();
        });

        CGCodeProgram::StartLoadGCode(path, &rx);
        QTRY_COMPARE_WITH_TIMEOUT(rx.m_iLoadComplete, 1, 20000);
        QCOMPARE(CGCodeProgram::LineCount(), size_t(2));
        CGCodeChecker::StartCompileGCode(&rx);
        QTRY_COMPARE_WITH_TIMEOUT(rx.m_iCompilationComplete, 1, 20000);
        QVERIFY(carving.isRunning());
        CGCodeProgram::ClearCurGCodeData();
    }
};

QTEST_MAIN(TestLongJobs)
#include "tst_longjobs.moc"
#include "moc_gcodestandin.cpp"
