/*
 * Tests the conversion of millimetre lengths to whole units of 0.0001 mm and back, the rounding of
 * lengths to four decimals, a few program constants and the moving of the program's paths into a
 * test folder. getLong checks that a length truncates toward zero, saturates at the int limits
 * with InRange false, and gives 0 for NaN. getRndDoubleAsTheText holds GetRndDouble bit for bit to
 * what formatting the biased value as text and reading it back gives.
 */
#include "core/AppPaths.h"
#include "core/UnitConverter.h"
#include "core/common.h"
#include "testsupport.h"

#include <QtTest>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

class TestUnitConverter : public QObject
{
    Q_OBJECT
private slots:
    // Rows give a length in mm, the units expected and whether it fits: 214748.3647 mm is
    // 2147483647 units, the int maximum, so 214748.3648 is one unit beyond and saturates.
    void getLong_data()
    {
        QTest::addColumn<double>("mm");
        QTest::addColumn<int>("units");
        QTest::addColumn<bool>("inRange");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("zero") << 0.0 << 0 << true;
        QTest::newRow("one unit") << 0.0001 << 1 << true;
        QTest::newRow("below half a unit") << 0.00004 << 0 << true;
        QTest::newRow("truncated not rounded") << 1.23456 << 12345 << true;
        QTest::newRow("negative") << -0.0001 << -1 << true;
        QTest::newRow("negative truncates toward zero") << -0.00015 << -1 << true;
        QTest::newRow("largest length") << 214748.3647 << 2147483647 << true;
        QTest::newRow("largest negative length") << -214748.3647 << -2147483647 << true;
        QTest::newRow("one unit beyond") << 214748.3648 << std::numeric_limits<int>::max() << false;
        QTest::newRow("one unit beyond, negative") << -214748.3649 << std::numeric_limits<int>::min() << false;
        QTest::newRow("saturates high") << 1e12 << std::numeric_limits<int>::max() << false;
        QTest::newRow("saturates low") << -1e12 << std::numeric_limits<int>::min() << false;
        QTest::newRow("infinite") << inf << std::numeric_limits<int>::max() << false;
        // NaN has no side to saturate to: it gives 0 and counts as out of range.
        QTest::newRow("not a number") << std::nan("") << 0 << false;
    }
    void getLong()
    {
        QFETCH(double, mm);
        QFETCH(int, units);
        QFETCH(bool, inRange);
        // GetLong and GetInt must give the same units for every row.
        QCOMPARE(int(CUnitConverter::GetLong(mm)), units);
        QCOMPARE(CUnitConverter::GetInt(mm), units);
        QCOMPARE(CUnitConverter::InRange(mm), inRange);
    }
    void getDouble()
    {
        QCOMPARE(CUnitConverter::GetDouble(12345), 1.2345);
        QCOMPARE(CUnitConverter::GetDouble(-1), -0.0001);
        QCOMPARE(CUnitConverter::GetDouble(12345L), 1.2345);
    }
    void getRndDouble()
    {
        QCOMPARE(CUnitConverter::GetRndDouble(2.00005), 2.0001);
        QCOMPARE(CUnitConverter::GetRndDouble(1.23449), 1.2345);
        QCOMPARE(CUnitConverter::GetRndDouble(-1.5), -1.5);
    }
    // The rounding is done without building a string; it must give the
    // double the text of the biased value reads as, bit for bit: random
    // values over every magnitude, values whose bias ends on half a unit,
    // multiples of pulses of 0.0015625 mm, and values too large for it.
    void getRndDoubleAsTheText()
    {
        // The fixed seed gives the same 100000 random values on every run, so a failure can be
        // repeated.
        std::mt19937_64 rng(11);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        std::uniform_int_distribution<int> magnitude(-9, 10);
        // Signed zeros, values far below a unit, values far beyond the int range and infinity.
        std::vector<double> values{0.0, -0.0, 1e-300, -1e-300, 1e9, -2e12, std::numeric_limits<double>::infinity()};
        for (int i = 0; i < 100000; ++i)
            values.push_back(unit(rng) * std::pow(10.0, magnitude(rng)));
        // Four values for each k from -4000 to 4000, 32004 in all.
        for (int k = -4000; k <= 4000; ++k) {
            values.push_back(k / 32.0 - 0.00001);  // biased onto a binary half
            values.push_back(k * 0.0015625 * 107); // pixels of 107 pulses
            values.push_back(1.5875 + k * 0.66875);
            values.push_back(k / 10000.0);
        }
        int wrong = 0;
        for (double v : values) {
            // The bias moves v 0.00001 away from zero; zero itself is moved down, so 0.0 and -0.0
            // both become -0.00001 before formatting.
            const double text = QString::number(v > 0.0 ? v + 0.00001 : v - 0.00001, 'f', 4).toDouble();
            const double got = CUnitConverter::GetRndDouble(v);
            // memcmp rather than == makes a zero of the wrong sign count as wrong; only the first
            // five mismatches are printed.
            if (std::memcmp(&got, &text, sizeof(double)) != 0 && ++wrong <= 5)
                qWarning("%.17g: %.17g, expected %.17g", v, got, text);
        }
        QCOMPARE(wrong, 0);
    }
    void constants()
    {
        QCOMPARE(CONFIG_FILE, QString("/home/diradi/DIR_ADI/DIR_ADI.dat"));
        QCOMPARE(GCODE_EXEC_STATUS_FILE, QString("/home/diradi/DIR_ADI/GCodeStatus.dat"));
        QCOMPARE(BTN_BKGND_GRAY.count('\n'), 1);
        QVERIFY(BTN_BKGND_GRAY.endsWith(":disabled{background-color:rgb(124,124, 124);color:rgb(0, 0, 0);}"));
    }
    void pathsRedirectToTestFolder()
    {
        // While tmp lives, ConfigFile and InWorkingFolder give paths under its root instead of the
        // fixed ones checked in constants.
        CTempWorkingFolder tmp;
        QCOMPARE(CAppPaths::ConfigFile(), tmp.Root() + "/DIR_ADI/DIR_ADI.dat");
        QCOMPARE(CAppPaths::InWorkingFolder("T1.txt"), tmp.Root() + "/DIR_ADI/T1.txt");
        QVERIFY(QFileInfo(tmp.Working()).isDir());
    }
};

QTEST_MAIN(TestUnitConverter)
#include "tst_unitconverter.moc"
