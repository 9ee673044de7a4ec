// The pulse CPU is the pulse loop's alone: once the program has kept its
// first thread off it (as main() does before anything else), no thread of
// the running program is allowed on it but the pulse loop's, read from
// /proc/self/task/*/status after start-up with the camera and a job running.
#include "fakecamera.h"
#include "fakeprompter.h"
#include "formcheck.h"
#include "simcontroller.h"
#include "app/mainwindow.h"
#include "gcode/gcodeprogram.h"
#include "hal/clock.h"
#include "machine/allaxisctrl.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <QtTest>

#include <algorithm>
#include <sched.h>
#include <unistd.h>

namespace {

QString CpuList(const cpu_set_t& set)
{
    QStringList cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c) {
        if (CPU_ISSET(c, &set))
            cpus << QString::number(c);
    }
    return cpus.join(',');
}

// Cpus_allowed_list as the kernel writes it ("0-2,4-7") to a list of CPUs.
QList<int> ParseCpuList(const QString& strList)
{
    QList<int> cpus;
    for (const QString& part : strList.trimmed().split(',', Qt::SkipEmptyParts)) {
        const QStringList range = part.split('-');
        const int first = range[0].toInt();
        const int last = range.size() > 1 ? range[1].toInt() : first;
        for (int c = first; c <= last; ++c)
            cpus << c;
    }
    return cpus;
}

struct stTask
{
    QString name;
    QList<int> cpus;
};

QList<stTask> Tasks(const QString& strTaskDir = QStringLiteral("/proc/self/task"))
{
    QList<stTask> tasks;
    const QDir dir(strTaskDir);
    for (const QString& tid : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(dir.filePath(tid + "/comm"));
        QFile status(dir.filePath(tid + "/status"));
        if (!comm.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly))
            continue; // ended meanwhile
        stTask task;
        task.name = QString::fromUtf8(comm.readAll()).trimmed();
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Cpus_allowed_list:"))
                task.cpus = ParseCpuList(QString::fromLatin1(line.mid(18)));
        }
        tasks << task;
    }
    return tasks;
}

GCodeCmdList LongProgram()
{
    GCodeCmdList program;
    for (int i = 1; i <= 40; ++i)
        program.push_back({"G01", "X" + std::to_string(i), "F600"});
    return program;
}

bool g_bKeptOff = false;
cpu_set_t g_StartCpus;

} // namespace

class TestPulseCpu : public QObject
{
    Q_OBJECT
private slots:
    void otherCpus_data()
    {
        QTest::addColumn<QString>("allowed");
        QTest::addColumn<QString>("others");
        QTest::newRow("8 CPUs") << "0,1,2,3,4,5,6,7" << "0,1,2,4,5,6,7";
        QTest::newRow("4 CPUs") << "0,1,2,3" << "0,1,2";
        QTest::newRow("two, one the pulse CPU") << "2,3" << "2";
        QTest::newRow("only the pulse CPU") << "3" << "3";
        QTest::newRow("one CPU") << "0" << "0";
        QTest::newRow("without the pulse CPU") << "0,1,2" << "0,1,2";
    }
    void otherCpus()
    {
        QFETCH(QString, allowed);
        QFETCH(QString, others);
        cpu_set_t set;
        CPU_ZERO(&set);
        for (const int c : ParseCpuList(allowed))
            CPU_SET(c, &set);
        QCOMPARE(CpuList(CAllAxisCtrl::OtherCpus(set)), others);
    }

    void noOtherThreadOnThePulseCpu()
    {
        const cpu_set_t others = CAllAxisCtrl::OtherCpus(g_StartCpus);
        if (CPU_EQUAL(&others, &g_StartCpus))
            QSKIP("This machine gives the program no CPU besides the pulse CPU, or not the pulse CPU");
        QVERIFY(g_bKeptOff);

        CSimControllerSetup setup;
        CFakePrompter prompter;
        CPacedPins pacing;
        GCodeCmdList program = LongProgram();
        MainWindow w;
        // Threads started late: the camera, a job with its controller and
        // pulse loop, pool tasks.
        w.m_CncCamera.SetFrameSource(std::make_unique<CFakeFrameSource>());
        ClickButton(w, "Btn_SelectCamera");
        QVERIFY(w.m_CncCamera.IsCamOpen());
        w.m_AppCtrl.StartGCode(&program);
        // The pulse loop names its thread as it starts, which may come after
        // the first segment was released.
        const auto loopRuns = [](const QList<stTask>& tasks) {
            return std::any_of(tasks.begin(), tasks.end(), [](const stTask& t) {
                return t.name == QLatin1String(CAllAxisCtrl::LOOP_THREAD_NAME);
            });
        };
        QList<stTask> tasks;
        QElapsedTimer timer;
        timer.start();
        while (!(CAllAxisCtrl::GetMotionState() && loopRuns(tasks = Tasks())) && timer.elapsed() < 20000) {
            QCoreApplication::processEvents();
            w.OnTimer();
        }
        QVERIFY(CAllAxisCtrl::GetMotionState());
        QFuture<void> task = QtConcurrent::run([] { QThread::msleep(50); });
        tasks = Tasks();
        task.waitForFinished();
        int loops = 0;
        for (const stTask& t : tasks) {
            QVERIFY2(!t.cpus.isEmpty(), qPrintable(t.name));
            if (t.name == QLatin1String(CAllAxisCtrl::LOOP_THREAD_NAME)) {
                ++loops;
                continue;
            }
            QVERIFY2(!t.cpus.contains(CAllAxisCtrl::PULSE_CPU),
                     qPrintable(t.name + " may run on the pulse CPU"));
        }
        QCOMPARE(loops, 1);
        // The main thread, the camera, the controller, the pulse loop and a
        // pool thread at least.
        QVERIFY2(tasks.size() >= 5, qPrintable(QString::number(tasks.size())));
    } // the window's destructor stops the job and the camera and waits for them

    // On the real clock, after the program's threads have left the pulse
    // CPU, the pulse loop still pins itself to it, and to it alone.
    void loopPinnedOnTheRealClock()
    {
        const cpu_set_t others = CAllAxisCtrl::OtherCpus(g_StartCpus);
        if (CPU_EQUAL(&others, &g_StartCpus))
            QSKIP("This machine gives the program no CPU besides the pulse CPU, or not the pulse CPU");
        QVERIFY(g_bKeptOff);
        CSimControllerSetup setup;
        CClock::UseVirtual(false);
        AppControl ctrl;
        ctrl.InitMachine();
        GCodeCmdList program{{"G01", "X3", "F600"}}; // 0.3 s
        ctrl.StartGCode(&program);
        QList<stTask> tasks;
        QElapsedTimer timer;
        timer.start();
        const auto loop = [&tasks]() -> const stTask* {
            for (const stTask& t : tasks)
                if (t.name == QLatin1String(CAllAxisCtrl::LOOP_THREAD_NAME))
                    return &t;
            return nullptr;
        };
        while (!(CAllAxisCtrl::GetMotionState() && (tasks = Tasks(), loop()) && loop()->cpus.size() == 1) &&
               timer.elapsed() < 20000)
            QCoreApplication::processEvents();
        QVERIFY(loop());
        QCOMPARE(loop()->cpus, QList<int>{CAllAxisCtrl::PULSE_CPU});
        for (const stTask& t : tasks) {
            if (&t != loop())
                QVERIFY2(!t.cpus.contains(CAllAxisCtrl::PULSE_CPU), qPrintable(t.name + " may run on the pulse CPU"));
        }
        const bool bFinished = FinishOperation(ctrl);
        CClock::UseVirtual(true);
        QVERIFY(bFinished);
        QCOMPARE(ctrl.GetCurPos(X_AXIS), 3.0);
    }

    // The program itself, started on CPUs 3-7 (CPU 2 not among them): every
    // thread it has once its window is up keeps off CPU 3. Its working
    // folder is a temporary one, mounted over /home in a mount namespace of
    // its own.
    void programKeepsOffThePulseCpu()
    {
        const long nCpus = sysconf(_SC_NPROCESSORS_ONLN);
        if (nCpus < 5 || !CPU_ISSET(3, &g_StartCpus) || !CPU_ISSET(4, &g_StartCpus))
            QSKIP("This machine has no CPU 4 to give the program besides CPU 3");
        const QString strCpus = QStringLiteral("3-%1").arg(std::min<long>(7, nCpus - 1));
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start("unshare", {"-m", "sh", "-c", "mount --bind \"$1\" /home && exec taskset -c \"$2\" \"$3\"",
                                  "sh", home.path(), strCpus, QStringLiteral(DIRADI_MODULE_DIR "/diradi")});
        if (!program.waitForStarted(10000))
            QSKIP("unshare is not on this machine");
        // Up once it has written its settings file in its working folder.
        const QString strConfig = home.path() + "/diradi/DIR_ADI";
        QElapsedTimer timer;
        timer.start();
        while (program.state() == QProcess::Running && !QDir(strConfig).exists() && timer.elapsed() < 30000)
            QThread::msleep(20);
        if (program.state() != QProcess::Running && !QDir(strConfig).exists())
            QSKIP("No mount namespace for the program here (unshare -m needs CAP_SYS_ADMIN)");
        QVERIFY2(program.state() == QProcess::Running, "the program ended");
        QThread::msleep(1500); // the window's start-up threads
        const QList<stTask> tasks = Tasks(QStringLiteral("/proc/%1/task").arg(program.processId()));
        program.terminate(); // as a service stop: it closes down
        const bool bEnded = program.waitForFinished(20000);
        if (!bEnded)
            program.kill();
        QVERIFY(bEnded);
        QVERIFY2(tasks.size() >= 2, qPrintable(QString::number(tasks.size())));
        for (const stTask& t : tasks) {
            QVERIFY2(!t.cpus.isEmpty(), qPrintable(t.name));
            QVERIFY2(!t.cpus.contains(3), qPrintable(t.name + " may run on CPU 3"));
            QVERIFY2(t.cpus.contains(4), qPrintable(t.name + " is off CPU 4"));
        }
    }
};

int main(int argc, char** argv)
{
    // As the program's main() starts: before any other thread exists.
    CPU_ZERO(&g_StartCpus);
    sched_getaffinity(0, sizeof(g_StartCpus), &g_StartCpus);
    g_bKeptOff = CAllAxisCtrl::KeepOffPulseCpu();
    QApplication app(argc, argv);
    TestPulseCpu test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pulsecpu.moc"
