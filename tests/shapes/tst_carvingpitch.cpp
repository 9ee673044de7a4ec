// Laying a picture on the machine for relief carving: pitch, sizes and steps.
#include "shapes/carvingpitch.h"

#include <QtTest>

class TestCarvingPitch : public QObject
{
    Q_OBJECT
private slots:
    void snapping_data();
    void snapping();
    void layout_data();
    void layout();
};

void TestCarvingPitch::snapping_data()
{
    QTest::addColumn<bool>("raise");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("quantum");
    QTest::addColumn<double>("result");
    QTest::addColumn<bool>("adjusted");
    QTest::newRow("pitch to motor steps") << true << 0.3003 << 0.001 << 0.301 << true;
    QTest::newRow("already whole steps") << true << 0.3 << 0.001 << 0.3 << false;
    QTest::newRow("Z step 0.25 on 0.1") << true << 0.25 << 0.1 << 0.3 << true;
    QTest::newRow("X step 0.5 on pitch 0.2") << false << 0.5 << 0.2 << 0.4 << true;
    QTest::newRow("X step 0.6 on pitch 0.2") << false << 0.6 << 0.2 << 0.6 << false;
    QTest::newRow("X step below one pixel") << false << 0.3 << 0.5 << 0.5 << true;
    QTest::newRow("no quantum") << true << 0.12345 << 0.0 << 0.12345 << false;
    QTest::newRow("no pixel to lower to") << false << 0.5 << 0.0 << 0.5 << false;
    // 640 steps a mm: whole steps of the exact 0.0015625 mm (192 of them
    // are 0.3 mm), not of 16 internal units.
    QTest::newRow("pitch to 640-a-mm steps") << true << 0.3003 << 0.0015625 << 193 * 0.0015625 << true;
    QTest::newRow("already whole 640-a-mm steps") << true << 0.3 << 0.0015625 << 0.3 << false;
    QTest::newRow("lowered to 640-a-mm steps") << false << 0.3003 << 0.0015625 << 0.3 << true;
    // A pixel of 214 steps of 0.0015625 mm: steps of whole pixels, not of
    // the 0.3344 the pixel reads as (two of those would be 428.03 steps).
    QTest::newRow("X step 0.5 on pixels of 214 steps") << false << 0.5 << 0.334375 << 0.334375 << true;
    QTest::newRow("Y step 1 on pixels of 214 steps") << false << 1.0 << 0.334375 << 0.66875 << true;
    QTest::newRow("one such pixel typed as shown") << false << 0.3344 << 0.334375 << 0.334375 << false;
    QTest::newRow("two such pixels typed as shown") << false << CCarvingPitch::Round4(0.66875) << 0.334375 << 0.66875
                                                   << false;
    QTest::newRow("a unit short of two such pixels") << false << 0.6686 << 0.334375 << 0.334375 << true;
    // Pixels of 214 steps as the pitch rule makes them (214 x 0.0015625, a
    // hair above 0.334375): two of them read as 0.6688, and a step written
    // 0.6687, half a unit below, is still two of them, not one.
    QTest::newRow("half a unit below two pixels of whole steps")
        << false << 0.6687 << 214 * 0.0015625 << 2 * (214 * 0.0015625) << true;
    QTest::newRow("two pixels of whole steps typed as shown")
        << false << 0.6688 << 214 * 0.0015625 << 2 * (214 * 0.0015625) << false;
}

void TestCarvingPitch::snapping()
{
    QFETCH(bool, raise);
    QFETCH(double, value);
    QFETCH(double, quantum);
    QFETCH(double, result);
    QFETCH(bool, adjusted);
    bool bAdjusted = !adjusted;
    const double f = raise ? CCarvingPitch::RaiseToMultiple(value, quantum, bAdjusted)
                           : CCarvingPitch::LowerToMultiple(value, quantum, bAdjusted);
    QCOMPARE(f, result);
    QCOMPARE(bAdjusted, adjusted);
}

void TestCarvingPitch::layout_data()
{
    QTest::addColumn<bool>("fromLength");
    QTest::addColumn<double>("typed");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<double>("motorStep");
    QTest::addColumn<double>("pitch");
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("adjusted");
    const double um = 0.001;
    QTest::newRow("length raised") << true << 100.0 << QSize(333, 100) << um << 0.301 << 333 * 0.301 << 100 * 0.301
                                   << true;
    QTest::newRow("length kept") << true << 200.0 << QSize(1000, 500) << um << 0.2 << 200.0 << 100.0 << false;
    QTest::newRow("width kept") << false << 50.0 << QSize(1000, 500) << um << 0.1 << 100.0 << 50.0 << false;
    QTest::newRow("width raised") << false << 100.0 << QSize(100, 333) << um << 0.301 << 100 * 0.301 << 333 * 0.301
                                  << true;
    // 300.04 mm over 1000 pixels reads as 0.3000 mm a pixel, whole motor
    // steps: laid at that pitch, 300 mm.
    QTest::newRow("length to the pitch shown") << true << 300.04 << QSize(1000, 500) << um << 0.3 << 300.0 << 150.0
                                               << true;
    // 333 pixels of 0.1 mm make 33.300000000000004 in binary: still the
    // length typed, whole pixels, nothing adjusted.
    QTest::newRow("three units off whole pixels") << true << 300.0003 << QSize(1000, 500) << um << 0.3 << 300.0
                                                  << 150.0 << true;
    QTest::newRow("whole pixels at the pitch shown") << true << 33.3 << QSize(333, 100) << um << 0.1 << 33.3 << 10.0
                                                     << false;
    QTest::newRow("no picture") << true << 100.0 << QSize(0, 0) << um << 0.0 << 100.0 << 0.0 << false;
    // 640 steps a mm: 20 mm over 60 pixels is raised to 214 steps a pixel,
    // 20.0625 mm; that length, given again (the picture loaded again, or
    // the length typed as shown), lays the picture at the same pitch.
    const double s640 = 0.0015625;
    const double px214 = 214 * s640;
    QTest::newRow("raised to 214 steps a pixel") << true << 20.0 << QSize(60, 30) << s640 << px214 << 60 * px214
                                                 << 30 * px214 << true;
    QTest::newRow("a length of 214 steps a pixel again") << true << 60 * px214 << QSize(60, 30) << s640 << px214
                                                         << 60 * px214 << 30 * px214 << false;
    QTest::newRow("a length of 214 steps a pixel typed") << true << 20.0625 << QSize(60, 30) << s640 << px214
                                                         << 60 * px214 << 30 * px214 << false;
    QTest::newRow("a width of 214 steps a pixel again") << false << 30 * px214 << QSize(60, 30) << s640 << px214
                                                        << 60 * px214 << 30 * px214 << false;
    // An odd number of pixels: the length raised keeps all its decimals
    // (33.771875 mm, not the 33.7719 it reads as), so its pixels stay whole
    // steps, and it is kept when given again.
    QTest::newRow("odd width raised") << true << 33.7 << QSize(101, 40) << s640 << px214 << 101 * px214 << 40 * px214
                                      << true;
    QTest::newRow("odd width again") << true << 101 * px214 << QSize(101, 40) << s640 << px214 << 101 * px214
                                     << 40 * px214 << false;
    QTest::newRow("odd width typed as shown") << true << 33.7719 << QSize(101, 40) << s640 << px214 << 101 * px214
                                              << 40 * px214 << false;
    // Three units or half a step off whole steps is not kept: raised as typed.
    QTest::newRow("three units off 214") << true << 20.0628 << QSize(60, 30) << s640 << 215 * s640
                                         << 60 * 215 * s640 << 30 * 215 * s640 << true;
    QTest::newRow("half a step off 214") << true << 60 * (214.5 * s640) << QSize(60, 30) << s640 << 215 * s640
                                         << 60 * 215 * s640 << 30 * 215 * s640 << true;
}

void TestCarvingPitch::layout()
{
    QFETCH(bool, fromLength);
    QFETCH(double, typed);
    QFETCH(QSize, picture);
    QFETCH(double, motorStep);
    QFETCH(double, pitch);
    QFETCH(double, length);
    QFETCH(double, width);
    QFETCH(bool, adjusted);
    const CCarvingPitch::stLayout l = fromLength ? CCarvingPitch::FromLength(typed, picture, motorStep)
                                                 : CCarvingPitch::FromWidth(typed, picture, motorStep);
    QCOMPARE(l.m_fPitch, pitch);
    QCOMPARE(l.m_fLength, length);
    QCOMPARE(l.m_fWidth, width);
    QCOMPARE(l.m_bAdjusted, adjusted);
}

QTEST_MAIN(TestCarvingPitch)
#include "tst_carvingpitch.moc"
