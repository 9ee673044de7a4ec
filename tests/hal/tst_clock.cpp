#include "hal/clock.h"

#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <thread>

// The virtual clock the machine tests run on: what a thread sees of it must
// not depend on how often the host gives the test's threads a turn.
class TestClock : public QObject
{
    Q_OBJECT

private slots:
    void init() { CClock::UseVirtual(true); }
    void cleanupTestCase() { CClock::UseVirtual(false); }

    void sleepsMoveTheClockOnByTheirLength()
    {
        const qint64 t0 = CClock::NowNs();
        CClock::SleepUs(100);
        QCOMPARE(CClock::NowNs() - t0, 100000);
        CClock::SleepMs(2000);
        QCOMPARE(CClock::NowNs() - t0, 2000100000LL);
        CClock::SleepUs(-5); // nothing
        QCOMPARE(CClock::NowNs() - t0, 2000100000LL);
        // A wait never goes back, and ends at its deadline.
        QCOMPARE(CClock::WaitUntilNs(t0), t0 + 2000100000LL);
        QCOMPARE(CClock::WaitUntilNs(t0 + 3000000000LL), t0 + 3000000000LL);
    }

    // A dwell of 1.5 s polled in 0.1 ms steps (15,000 sleeps) makes a few
    // hundred real pauses at most, however long each takes on a busy host;
    // a single long sleep makes one short one.
    void aDwellTakesFewTurnsOfTheScheduler()
    {
        quint64 before = CClock::VirtualRealPauses();
        for (int i = 0; i < 15000; ++i)
            CClock::SleepUs(100);
        const quint64 dwellPauses = CClock::VirtualRealPauses() - before;
        QVERIFY2(dwellPauses >= 100 && dwellPauses <= 160, qPrintable(QString::number(dwellPauses)));

        before = CClock::VirtualRealPauses();
        qint64 pausedBefore = CClock::VirtualRealPausedNs();
        CClock::SleepMs(2000);
        QCOMPARE(CClock::VirtualRealPauses() - before, 1u);
        // And a short one: a 2 s dwell costs 0.2 ms of real time, not 2 s.
        QCOMPARE(CClock::VirtualRealPausedNs() - pausedBefore, 200000);
        // The 1.5 s dwell in short polls costs a hundredth of it.
        pausedBefore = CClock::VirtualRealPausedNs();
        for (int i = 0; i < 15000; ++i)
            CClock::SleepUs(100);
        const qint64 dwellNs = CClock::VirtualRealPausedNs() - pausedBefore;
        QVERIFY2(dwellNs >= 14000000 && dwellNs <= 15000000, qPrintable(QString::number(dwellNs)));

        // Ten-microsecond polls: one pause in a thousand.
        before = CClock::VirtualRealPauses();
        for (int i = 0; i < 10000; ++i)
            CClock::SleepUs(10);
        QVERIFY(CClock::VirtualRealPauses() - before <= 11);
    }

    // A pulse loop holding the time is never moved on by another thread's
    // sleeps: each of its waits ends exactly at its deadline, and the other
    // thread's sleeps go on only as far as the loop has gone.
    void aHolderIsNeverMovedOnByAnotherThread()
    {
        const qint64 t0 = CClock::NowNs();
        std::atomic<bool> bHalfWay{false};
        std::atomic<bool> bWaitedMeanwhile{false};
        std::atomic<bool> bWaitDone{false};
        std::atomic<qint64> iLate{0};
        std::atomic<qint64> iHolderEnd{0};
        std::thread holder([&] {
            const CVirtualTimeHold hold;
            qint64 t = t0;
            for (int i = 0; i < 2000; ++i) {
                t += 1000000; // 1 ms a step: 2 s in all
                const qint64 woke = CClock::WaitUntilNs(t);
                iLate = std::max<qint64>(iLate, woke - t);
                // Off its CPU a moment now and then, as on a busy host.
                if (i % 200 == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                // Half way, another thread's wait for a time the loop has
                // passed ends at once, while the loop still holds the time.
                if (i == 1000) {
                    bHalfWay = true;
                    QDeadlineTimer guard(10000);
                    while (!bWaitDone && !guard.hasExpired())
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    bWaitedMeanwhile = bool(bWaitDone);
                }
            }
            iHolderEnd = t;
        });
        // A failed check below still lets the holder end.
        const auto joinHolder = qScopeGuard([&holder] {
            if (holder.joinable())
                holder.join();
        });
        while (!bHalfWay)
            std::this_thread::yield();
        CClock::WaitUntilNs(t0 + 500000000);
        bWaitDone = true;
        // A wait for a time still ahead of the loop ends when the loop gets
        // there, not by moving the clock on under it.
        QVERIFY(CClock::WaitUntilNs(t0 + 1500000000LL) >= t0 + 1500000000LL);
        // Then this thread polls in 0.1 ms sleeps, half a second of them,
        // while the loop plays its second second.
        const qint64 iStart = CClock::NowNs();
        for (int i = 0; i < 5000; ++i)
            CClock::SleepUs(100);
        const qint64 iSleepEnd = CClock::NowNs();
        holder.join();
        QVERIFY(bWaitedMeanwhile);
        QCOMPARE(iLate.load(), 0);
        QVERIFY(iSleepEnd - iStart >= 500000000LL);
        QVERIFY(CClock::NowNs() >= iHolderEnd);

        // Once it lets go, another thread's sleep moves the clock at once.
        const qint64 t1 = CClock::NowNs();
        CClock::SleepMs(5);
        QCOMPARE(CClock::NowNs() - t1, 5000000);
    }

    // Another thread's wait for exactly the time a holding loop stands at
    // ends at once, while the loop still holds the time there.
    void aWaitForTheHoldersTimeEndsThen()
    {
        const qint64 t = CClock::NowNs() + 1000000;
        std::atomic<bool> bThere{false};
        std::atomic<bool> bWaitDone{false};
        std::atomic<bool> bWaitedMeanwhile{false};
        std::thread holder([&] {
            const CVirtualTimeHold hold;
            CClock::WaitUntilNs(t);
            bThere = true;
            QDeadlineTimer guard(10000);
            while (!bWaitDone && !guard.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            bWaitedMeanwhile = bool(bWaitDone);
        });
        const auto joinHolder = qScopeGuard([&holder] {
            if (holder.joinable())
                holder.join();
        });
        while (!bThere)
            std::this_thread::yield();
        QCOMPARE(CClock::WaitUntilNs(t), t);
        bWaitDone = true;
        holder.join();
        QVERIFY(bWaitedMeanwhile);
    }

    // The stall a test sets: pending until the first look that reaches it,
    // which takes it; a look after which it falls returns the on-time
    // reading and the look after it the stalled one; a look before it
    // leaves it pending.
    void stallTakenByTheLookThatReachesIt_data()
    {
        QTest::addColumn<bool>("afterLook");
        QTest::newRow("before the look") << false;
        QTest::newRow("after the look") << true;
    }
    void stallTakenByTheLookThatReachesIt()
    {
        QFETCH(bool, afterLook);
        const qint64 t0 = CClock::NowNs();
        const qint64 stall = 3000000;
        CClock::StallVirtualAt(t0 + 1000, stall, afterLook ? CClock::EStall::AfterLook : CClock::EStall::BeforeLook);
        QVERIFY(CClock::VirtualStallPending());
        QCOMPARE(CClock::WaitUntilNs(t0 + 999), t0 + 999);
        QVERIFY(CClock::VirtualStallPending());
        const qint64 look = CClock::WaitUntilNs(t0 + 1000);
        QVERIFY(!CClock::VirtualStallPending());
        QCOMPARE(look, afterLook ? t0 + 1000 : t0 + 1000 + stall);
        QCOMPARE(CClock::NowNs(), t0 + 1000 + stall);
        // Taken once only.
        QCOMPARE(CClock::WaitUntilNs(t0 + 2000000000LL), t0 + 2000000000LL);
        QCOMPARE(CClock::NowNs(), t0 + 2000000000LL);
    }

    // While a loop holds the time, the stall is the loop's: another thread
    // reading the clock meanwhile does not take it.
    void stallIsTheHoldersWhileItHolds()
    {
        const qint64 t0 = CClock::NowNs();
        CClock::StallVirtualAt(t0, 500000, CClock::EStall::BeforeLook);
        std::atomic<int> iStep{0};
        std::atomic<qint64> iHolderLook{0};
        std::thread holder([&] {
            const CVirtualTimeHold hold;
            iStep = 1;
            while (iStep != 2)
                std::this_thread::yield();
            iHolderLook = CClock::WaitUntilNs(t0 + 10);
        });
        const auto joinHolder = qScopeGuard([&] {
            iStep = 2;
            if (holder.joinable())
                holder.join();
        });
        while (iStep != 1)
            std::this_thread::yield();
        QCOMPARE(CClock::NowNs(), t0);
        QVERIFY(CClock::VirtualStallPending());
        iStep = 2;
        holder.join();
        QCOMPARE(iHolderLook.load(), t0 + 10 + 500000);
        QVERIFY(!CClock::VirtualStallPending());
    }

    void realClockIsUnchangedByAHold()
    {
        CClock::UseVirtual(false);
        const qint64 t0 = CClock::NowNs();
        {
            const CVirtualTimeHold hold;
            CClock::SleepUs(200);
        }
        QVERIFY(CClock::NowNs() - t0 >= 200000);
        CClock::UseVirtual(true);
        // A hold taken on the real clock holds nothing afterwards: a sleep
        // on the virtual clock moves it at once.
        const qint64 t1 = CClock::NowNs();
        CClock::SleepUs(100);
        QCOMPARE(CClock::NowNs() - t1, 100000);
    }
};

QTEST_MAIN(TestClock)
#include "tst_clock.moc"
