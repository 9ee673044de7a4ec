// The program's modules, loaded the first time their code is needed: found
// in the build folder here, refused with a reason when missing, not loading,
// without the entry point asked for, or from another build; a refused module
// does not stay loaded, and a second call gives the first answer without
// looking again, also when threads ask at the same moment. Before the
// application object exists the program's folder is unknown, and no other
// place stands in for it.
#include "core/ModuleLibrary.h"
#include "camera/cvio/cvioentry.h"
#include "shapes/vision/visionapi.h"

#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {
// True when the process has the file strFileName mapped (loaded).
bool Mapped(const QString& strFileName)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(('/' + strFileName + '\n').toLocal8Bit());
}

// A table this build does not have.
struct stOtherBuild
{
    static constexpr int VERSION = -1;
    int m_iVersion;
};

int Counted(const char* pName)
{
    return qEnvironmentVariableIntValue(pName);
}
} // namespace

class TestModuleLibrary : public QObject
{
    Q_OBJECT

public:
    // lstBeforeApp: where a module was looked for before the application
    // object existed.
    explicit TestModuleLibrary(const QStringList& lstBeforeApp) : m_lstBeforeApp(lstBeforeApp) {}

private slots:
    void entries_data();
    void entries();
    void tableOfAnotherBuildRefused();
    void lookedForBesideTheProgramThenInstalledThenBuild();
    void noProgramFolderBeforeTheApplication();
    void threadsAskingAtOnceLookOnce();

private:
    QStringList m_lstBeforeApp;
};

void TestModuleLibrary::entries_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("error"); // empty: found
    QTest::addColumn<bool>("loaded");   // the module stays loaded
    QTest::addColumn<QByteArray>("counter"); // where it counts its loads; empty: it does not
    QTest::newRow("picture tracing") << "libdiradi_vision.so" << "diradi_vision_api" << "" << true << QByteArray();
    QTest::newRow("camera and files") << "libdiradi_cvio.so" << "diradi_cvio_api" << "" << true << QByteArray();
    QTest::newRow("entry of the other module")
        << "libdiradi_cvio.so" << "diradi_vision_api"
        << "Module libdiradi_cvio.so cannot be loaded: " DIRADI_MODULE_DIR
           "/libdiradi_cvio.so: not one of the program's modules"
        << true << QByteArray();
    // Left by an older build: another build's identity, or none at all.
    // Loaded once to read its identity, unloaded at once, not loaded again.
    QTest::newRow("module of another build")
        << "libdiradi_stalemodule.so" << "diradi_vision_api"
        << "Module libdiradi_stalemodule.so cannot be loaded: " DIRADI_MODULE_DIR
           "/libdiradi_stalemodule.so: from another build of the program"
        << false << QByteArray("DIRADI_STALE_LOADS");
    QTest::newRow("module without a build identity")
        << "libdiradi_unmarkedmodule.so" << "diradi_vision_api"
        << "Module libdiradi_unmarkedmodule.so cannot be loaded: " DIRADI_MODULE_DIR
           "/libdiradi_unmarkedmodule.so: from another build of the program"
        << false << QByteArray("DIRADI_UNMARKED_LOADS");
    // There, but not a shared library: the loader's reason, not "not found".
    QTest::newRow("module that does not load")
        << "libdiradi_damagedmodule.so" << "diradi_vision_api"
        << "Module libdiradi_damagedmodule.so cannot be loaded: Cannot load library " DIRADI_MODULE_DIR
           "/libdiradi_damagedmodule.so: (" DIRADI_MODULE_DIR "/libdiradi_damagedmodule.so: file too short)"
        << false << QByteArray();
    QTest::newRow("no such module") << "libdiradi_none.so" << "diradi_vision_api"
                                    << "Module libdiradi_none.so not found beside the program" << false
                                    << QByteArray();
}

void TestModuleLibrary::entries()
{
    QFETCH(QString, file);
    QFETCH(QString, entry);
    QFETCH(QString, error);
    QFETCH(bool, loaded);
    QFETCH(QByteArray, counter);
    // The second call gives the first answer.
    for (int i = 0; i < 2; ++i) {
        QString strErr = QStringLiteral("left over");
        const QFunctionPointer pEntry = CModuleLibrary::Entry(file, entry.toLatin1().constData(), strErr);
        QCOMPARE(pEntry != nullptr, error.isEmpty());
        QCOMPARE(strErr, error);
        QCOMPARE(Mapped(file), loaded);
    }
    if (!counter.isEmpty())
        QCOMPARE(qgetenv(counter.constData()), QByteArray("1"));
}

void TestModuleLibrary::tableOfAnotherBuildRefused()
{
    QString strErr;
    const stVisionApi* pVision = CModuleLibrary::Table<stVisionApi>(QStringLiteral("libdiradi_vision.so"),
                                                                    "diradi_vision_api", strErr);
    QVERIFY(pVision && pVision->m_pTrace && pVision->m_pPocketRings);
    QVERIFY(strErr.isEmpty());
    const stCvIoApi* pCvIo =
        CModuleLibrary::Table<stCvIoApi>(QStringLiteral("libdiradi_cvio.so"), "diradi_cvio_api", strErr);
    QVERIFY(pCvIo && pCvIo->m_pNewFrameSource && pCvIo->m_pNewVideoWriter && pCvIo->m_pReadGrey);

    QVERIFY(!CModuleLibrary::Table<stOtherBuild>(QStringLiteral("libdiradi_vision.so"), "diradi_vision_api", strErr));
    QCOMPARE(strErr, QStringLiteral("libdiradi_vision.so: from another build of the program"));
}

void TestModuleLibrary::lookedForBesideTheProgramThenInstalledThenBuild()
{
    const QString strDir = QCoreApplication::applicationDirPath();
    const QString strUp = QFileInfo(strDir).path();
    QCOMPARE(CModuleLibrary::Candidates(QStringLiteral("libdiradi_cvio.so")),
             (QStringList{strDir + "/libdiradi_cvio.so", strUp + "/lib/diradi/libdiradi_cvio.so",
                          DIRADI_MODULE_DIR "/libdiradi_cvio.so"}));
}

void TestModuleLibrary::noProgramFolderBeforeTheApplication()
{
    // Only the build folder: not "/libdiradi_cvio.so" nor "/lib/diradi/...",
    // which an empty program folder would give.
    QCOMPARE(m_lstBeforeApp, (QStringList{DIRADI_MODULE_DIR "/libdiradi_cvio.so"}));
}

void TestModuleLibrary::threadsAskingAtOnceLookOnce()
{
    // Each round asks for an entry point not asked for before, so the module
    // is looked for again; the threads of a round are let go together. The
    // module of another build is refused after its identity is read: one
    // reading a round, however many threads asked.
    constexpr int ROUNDS = 50;
    constexpr int THREADS = 8;
    const QString strFile = QStringLiteral("libdiradi_stalemodule.so");
    const QString strWant = QStringLiteral("Module libdiradi_stalemodule.so cannot be loaded: " DIRADI_MODULE_DIR
                                           "/libdiradi_stalemodule.so: from another build of the program");
    const int iReadsBefore = Counted("DIRADI_STALE_IDENTITY_READS");
    int iWrongAnswers = 0;
    for (int iRound = 0; iRound < ROUNDS; ++iRound) {
        const QByteArray entry = "diradi_round_" + QByteArray::number(iRound);
        std::atomic<bool> bGo{false};
        std::atomic<int> iReady{0};
        std::vector<QString> answers(THREADS);
        std::vector<std::thread> threads;
        for (int t = 0; t < THREADS; ++t)
            threads.emplace_back([&, t]() {
                ++iReady;
                while (!bGo)
                    std::this_thread::yield();
                QString strErr;
                if (!CModuleLibrary::Entry(strFile, entry.constData(), strErr))
                    answers[t] = strErr;
            });
        while (iReady < THREADS)
            std::this_thread::yield();
        bGo = true;
        for (std::thread& thread : threads)
            thread.join();
        for (const QString& strAnswer : answers)
            iWrongAnswers += strAnswer != strWant;
    }
    QCOMPARE(iWrongAnswers, 0);
    QCOMPARE(Counted("DIRADI_STALE_IDENTITY_READS") - iReadsBefore, ROUNDS);
    QVERIFY(!Mapped(strFile));
}

int main(int argc, char* argv[])
{
    const QStringList lstBeforeApp = CModuleLibrary::Candidates(QStringLiteral("libdiradi_cvio.so"));
    QCoreApplication app(argc, argv);
    TestModuleLibrary test(lstBeforeApp);
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_modulelibrary.moc"
