// The Raspberry Pi 5's pin backend (RP1) on its register window kept in
// memory, its PWM on a sysfs tree in a temporary folder, its SPI on a
// recorder, and the choice of backend from the device tree.
#include "fakepisystem.h"
#include "registeraccesslog.h"

#include "core/AppConfig.h"
#include "hal/clock.h"
#include "hal/pins.h"
#include "hal/pinstartup.h"
#include "hal/rp1pinbackend.h"
#include "hal/simpinbank.h"
#include "machine/diradictrl.h"
#include "machine/kivgpio.h"
#include "machine/pwmclock.h"
#include "machine/rpigpio.h"

#include <QtTest>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <sys/resource.h>

Q_DECLARE_METATYPE(EPinMode)
Q_DECLARE_METATYPE(EPull)

namespace {
using Rp1 = CRp1PinBackend;

constexpr unsigned OUT_SET = Rp1::SYS_RIO0 + Rp1::ALIAS_SET + Rp1::RIO_OUT; // 0x12000
constexpr unsigned OUT_CLR = Rp1::SYS_RIO0 + Rp1::ALIAS_CLR + Rp1::RIO_OUT; // 0x13000
constexpr unsigned OE_SET = Rp1::SYS_RIO0 + Rp1::ALIAS_SET + Rp1::RIO_OE;   // 0x12004
constexpr unsigned OE_CLR = Rp1::SYS_RIO0 + Rp1::ALIAS_CLR + Rp1::RIO_OE;   // 0x13004
constexpr unsigned IN = Rp1::SYS_RIO0 + Rp1::RIO_IN;                         // 0x10008

// A pin's words as another program may leave them: the pad with its output
// disabled, input off, Schmitt trigger and 4 mA drive; the control word with
// no function, every override set and the input filter at 4.
constexpr quint32 PAD_LEFT = 0x80 | 0x02 | 0x10;
constexpr quint32 CTRL_LEFT = 0x1F | 0x3F000 | 4u << 5;

const QByteArray PI5("raspberrypi,5-model-b\0brcm,bcm2712\0", 35);

// A Pi 5's RP1 window in memory behind CPins for one test.
struct stRp1Rig
{
    CFakePiSystem sys;
    Rp1 rp1{Rp1::EBoard::Pi5, sys.rp1.data(), sys};
    stInstalledBackend use{&rp1};
};

void LeaveAsAnotherProgramWould(CFakePiSystem& sys, int pin)
{
    sys.rp1[Rp1::PadOffset(pin) / 4] = PAD_LEFT;
    sys.rp1[Rp1::CtrlOffset(pin) / 4] = CTRL_LEFT;
}

// The spindle on GPIO 12 of a Pi 5 whose sysfs has RP1's PWM0 as chip 0,
// its pins set up as at start-up.
struct stPwmRig
{
    CFakePiSystem sys;
    Rp1 rp1{Rp1::EBoard::Pi5, sys.rp1.data(), sys};
    stInstalledBackend use{&rp1};
    const QString ch = QStringLiteral("class/pwm/pwmchip0/pwm0/");

    stPwmRig()
    {
        sys.AddPwmChip(0, QLatin1String(Rp1::PWM_DEVICE));
        AppConfig::m_eDiradiCtrl = CTRL_KIVQ10;
        AppConfig::m_iSpindlePwmOutput = 12;
        CKIVGPIO::InitGpio();
    }
    static bool Start(unsigned hz)
    {
        AppConfig::m_stPwmSpndlSettings.m_nCurFreq = quint16(hz);
        return CKIVGPIO::PwmStart();
    }
    // A file of channel 0 ("period"), as the kernel would show it.
    QByteArray File(const QString& name) const
    {
        QFile f(sys.SysfsFile(ch + name));
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray("(missing)");
    }
    void SetFile(const QString& name, const QByteArray& text)
    {
        QFile f(sys.SysfsFile(ch + name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text + '\n');
    }
    // Channel 0 exported beforehand, as by another program.
    void Export() { QCOMPARE(sys.WriteFile(sys.SysfsFile(QStringLiteral("class/pwm/pwmchip0/export")), "0"), 0); }
    QString Msg() const { return CKIVGPIO::GetErrorMsg().replace(sys.SysfsFolder(), QStringLiteral("SYS")); }
};
}

class TestRp1PinBackend : public QObject
{
    Q_OBJECT

private slots:
    // The PWM's waits (the export, udev) run on the virtual clock.
    void initTestCase() { CClock::UseVirtual(true); }
    void init()
    {
        CPins::SetBackend(nullptr);
        CPins::ResetRefusedCount();
        cdiradictrl::CloseDiradiCtrl();
    }
    void cleanup()
    {
        cdiradictrl::CloseDiradiCtrl();
        CPins::SetBackend(nullptr);
    }

    // An output: low first, output enable, pad (input on, output not
    // disabled, drive 12 mA, the rest kept), control (SYS_RIO, no override,
    // filter kept).
    void outputWords_data()
    {
        QTest::addColumn<int>("pin");
        QTest::newRow("2: first header pin") << 2;
        QTest::newRow("17") << 17;
        QTest::newRow("27: last header pin") << 27;
    }
    void outputWords()
    {
        QFETCH(int, pin);
        stRp1Rig rig;
        CFakePiSystem& sys = rig.sys;
        LeaveAsAnotherProgramWould(sys, pin);
        CRpiGpio::SetPinModeOutput(static_cast<unsigned short>(pin));
        QCOMPARE(sys.Rp1(OUT_CLR), 1u << pin);
        QCOMPARE(sys.Rp1(OE_SET), 1u << pin);
        QCOMPARE(sys.Rp1(OE_CLR), 0u);
        QCOMPARE(sys.Rp1(Rp1::PadOffset(pin)), 0x40u | 0x02 | 0x30);
        QCOMPARE(sys.Rp1(Rp1::CtrlOffset(pin)), 5u | 4u << 5);
        // Nothing else of the window moved.
        int changed = 0;
        for (size_t w = 0; w < sys.rp1.size(); ++w)
            changed += sys.rp1[w] != 0 ? 1 : 0;
        QCOMPARE(changed, 4);
    }

    // Inputs: output enable cleared, the pull in pad bits 3:2, input on,
    // the drive left as it was.
    void inputWithPull_data()
    {
        QTest::addColumn<int>("pin");
        QTest::addColumn<EPull>("pull");
        QTest::addColumn<quint32>("drive");
        QTest::addColumn<quint32>("pad");
        QTest::newRow("23, pull-down, 4 mA") << 23 << EPull::Down << 0x10u << (0x40u | 0x02 | 0x10 | 0x04);
        QTest::newRow("4, pull-up, 2 mA") << 4 << EPull::Up << 0x00u << (0x40u | 0x02 | 0x08);
        QTest::newRow("27, no pull, 8 mA") << 27 << EPull::Off << 0x20u << (0x40u | 0x02 | 0x20);
    }
    void inputWithPull()
    {
        QFETCH(int, pin);
        QFETCH(EPull, pull);
        QFETCH(quint32, drive);
        QFETCH(quint32, pad);
        stRp1Rig rig;
        CFakePiSystem& sys = rig.sys;
        LeaveAsAnotherProgramWould(sys, pin);
        sys.rp1[Rp1::PadOffset(pin) / 4] = (PAD_LEFT & ~0x30u) | drive | 0x0C; // both pulls on beforehand
        CPins::SetMode(pin, EPinMode::Input);
        CPins::SetPull(pin, pull);
        QCOMPARE(sys.Rp1(OE_CLR), 1u << pin);
        QCOMPARE(sys.Rp1(OE_SET), 0u);
        QCOMPARE(sys.Rp1(OUT_CLR), 0u);
        QCOMPARE(sys.Rp1(Rp1::PadOffset(pin)), pad);
        QCOMPARE(sys.Rp1(Rp1::CtrlOffset(pin)), 5u | 4u << 5);
        // The machine's inputs: pull-down through the callers' call.
        if (pull == EPull::Down) {
            sys.rp1[Rp1::PadOffset(pin) / 4] = (PAD_LEFT & ~0x30u) | drive | 0x08;
            CRpiGpio::SetPinModeInput(static_cast<unsigned short>(pin));
            QCOMPARE(sys.Rp1(Rp1::PadOffset(pin)), pad);
        }
    }

    // The kernel's order, store by store: an output drives its level before
    // it is enabled and before the pin follows RIO; an input lets go of the
    // pin first.
    void setUpStoreOrder()
    {
        if (!CRegisterAccessLog::IsSupported())
            QSKIP("the stores are recorded with the x86-64 trap flag");
        CFakePiSystem sys;
        CRegisterAccessLog regs({{"rp1", Rp1::MAP_SIZE}});
        QVERIFY(regs.IsValid());
        Rp1 rp1(Rp1::EBoard::Pi5, regs.Block(0), sys);
        stInstalledBackend use(&rp1);
        regs.Block(0)[Rp1::PadOffset(5) / 4] = PAD_LEFT;
        regs.Block(0)[Rp1::CtrlOffset(5) / 4] = CTRL_LEFT;
        regs.Start({0});
        CPins::SetMode(5, EPinMode::Output);
        CPins::SetMode(5, EPinMode::Input);
        regs.Stop();
        const QStringList expected = {
            QStringLiteral("rp1 13000 = 00000020"), // OUT through CLR: low
            QStringLiteral("rp1 12004 = 00000020"), // OE through SET
            QStringLiteral("rp1 20018 = 00000072"), // pad: input on, output not disabled, 12 mA
            QStringLiteral("rp1 2c = 00000085"),    // control: SYS_RIO, no overrides
            QStringLiteral("rp1 13004 = 00000020"), // input: OE through CLR first
            QStringLiteral("rp1 20018 = 00000072"), // the drive as it is
            QStringLiteral("rp1 2c = 00000085"),
        };
        QCOMPARE(regs.Text(), expected);
    }

    // An output that already drives keeps its level when set up again (the
    // pin-out switch does that with the machine idle).
    void outputAgainKeepsItsLevel()
    {
        stRp1Rig rig;
        CFakePiSystem& sys = rig.sys;
        CPins::SetMode(14, EPinMode::Output);
        sys.rp1[(Rp1::SYS_RIO0 + Rp1::RIO_OE) / 4] = 1u << 14; // what the OE SET did
        sys.rp1[OUT_CLR / 4] = 0;
        CPins::SetMode(14, EPinMode::Output);
        QCOMPARE(sys.Rp1(OUT_CLR), 0u);
        QCOMPARE(sys.Rp1(OE_SET), 1u << 14);
    }

    // Writes: one store to OUT's SET or CLR alias for any number of pins,
    // none for an empty mask; reads from IN.
    void writesMasksAndReads()
    {
        stRp1Rig rig;
        CFakePiSystem& sys = rig.sys;
        for (int pin : {0, 2, 17, 27}) {
            sys.rp1[OUT_SET / 4] = sys.rp1[OUT_CLR / 4] = 0;
            CPins::Write(pin, 1);
            QCOMPARE(sys.Rp1(OUT_SET), 1u << pin);
            QCOMPARE(sys.Rp1(OUT_CLR), 0u);
            CPins::Write(pin, 0);
            QCOMPARE(sys.Rp1(OUT_CLR), 1u << pin);
            QCOMPARE(sys.Rp1(OUT_SET), 1u << pin);
        }
        CPins::WriteMask(1u << 2 | 1u << 4 | 1u << 27, 1u << 3 | 1u << 22);
        QCOMPARE(sys.Rp1(OUT_SET), 1u << 2 | 1u << 4 | 1u << 27);
        QCOMPARE(sys.Rp1(OUT_CLR), 1u << 3 | 1u << 22);
        sys.rp1[OUT_SET / 4] = 0xDEAD;
        CPins::WriteMask(0, 1u << 4);
        QCOMPARE(sys.Rp1(OUT_SET), 0xDEADu);
        QCOMPARE(sys.Rp1(OUT_CLR), 1u << 4);
        // The RIO registers themselves are never written directly.
        QCOMPARE(sys.Rp1(Rp1::SYS_RIO0 + Rp1::RIO_OUT), 0u);

        // The pulse loops' port goes through the backend (and its fence).
        const CPins::stPort port = CPins::Port();
        QVERIFY(!port.regs.set);
        port.Write(1u << 14, 1u << 5);
        QCOMPARE(sys.Rp1(OUT_SET), 1u << 14);
        QCOMPARE(sys.Rp1(OUT_CLR), 1u << 5);

        const quint32 levels = 0x0A5A0003;
        sys.rp1[IN / 4] = levels;
        for (int pin = 0; pin < CPins::PIN_COUNT; ++pin) {
            QCOMPARE(CPins::Read(pin), int((levels >> pin) & 1));
            QCOMPARE(port.Read(CPins::PinMask(pin)), int((levels >> pin) & 1));
        }
    }

    // Every edge write is followed by a read of RIO: the read cannot pass
    // the writes posted before it, so the edge is out when the loop goes on.
    void everyEdgeWriteIsFencedByARead()
    {
        if (!CRegisterAccessLog::IsSupported())
            QSKIP("the accesses are recorded with the x86-64 trap flag");
        CFakePiSystem sys;
        CRegisterAccessLog regs({{"rp1", Rp1::MAP_SIZE}});
        QVERIFY(regs.IsValid());
        Rp1 rp1(Rp1::EBoard::Pi5, regs.Block(0), sys);
        stInstalledBackend use(&rp1);
        const CPins::stPort port = CPins::Port();
        regs.Start({0}, true);
        port.Write(1u << 2 | 1u << 4, 0);
        port.Write(0, 1u << 2);
        port.Write(1u << 27, 1u << 4);
        CPins::Write(17, 1);
        regs.Stop();
        const QStringList expected = {
            QStringLiteral("rp1 12000 = 00000014"), QStringLiteral("rp1 10008 read"),
            QStringLiteral("rp1 13000 = 00000004"), QStringLiteral("rp1 10008 read"),
            QStringLiteral("rp1 12000 = 08000000"), QStringLiteral("rp1 13000 = 00000010"),
            QStringLiteral("rp1 10008 read"),       QStringLiteral("rp1 12000 = 00020000"),
            QStringLiteral("rp1 10008 read"),
        };
        QCOMPARE(regs.Text(), expected);
    }

    // A pin outside the header (a signal not fitted is -1, which arrives as
    // 65535) never reaches a register.
    void pinsOutsideTheHeader()
    {
        stRp1Rig rig;
        CFakePiSystem& sys = rig.sys;
        const std::vector<quint32> before = sys.rp1;
        for (int pin : {-1, int(static_cast<unsigned short>(qint8(-1))), 28, 31, 32, 53}) {
            CPins::SetMode(pin, EPinMode::Output);
            CPins::SetMode(pin, EPinMode::Input);
            CPins::SetPull(pin, EPull::Up);
            CPins::Write(pin, 1);
            CPins::WriteMask(0, quint32(1) << (pin & 31) & ~CPins::ALL_PINS);
            CPins::PwmWrite(pin, 512);
            QCOMPARE(CPins::Read(pin), 0);
        }
        QVERIFY(sys.rp1 == before);
        QVERIFY(sys.sysfsWrites.isEmpty());
        QVERIFY(CPins::RefusedCount() > 0);
    }

    // The callers' start-up of every pin, unchanged, on RP1: the same BCM
    // numbers as on a Pi 4.
    void initGpioOnRp1()
    {
        stRp1Rig rig;
        CFakePiSystem& sys = rig.sys;
        AppConfig::m_eDiradiCtrl = CTRL_KIVQ10;
        AppConfig::InstallPinAssignment(CTRL_KIVQ10);
        AppConfig::m_iSpindlePwmOutput = 12;
        AppConfig::m_iPgmStatusOutput = 7;
        QVERIFY(CKIVGPIO::InitGpio());
        // Outputs and inputs both follow RIO; the pad tells them apart
        // (outputs without a pull, inputs with the pull-down).
        const std::vector<int> outputs = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18, 22, 26, 27};
        const std::vector<int> inputs = {16, 19, 20, 21, 23, 24, 25};
        for (int p : outputs) {
            QVERIFY2(sys.Rp1(Rp1::CtrlOffset(p)) == 5u, qPrintable(QString::number(p)));
            QVERIFY2(sys.Rp1(Rp1::PadOffset(p)) == 0x70u, qPrintable(QString::number(p))); // 12 mA
        }
        for (int p : inputs) {
            QVERIFY2(sys.Rp1(Rp1::CtrlOffset(p)) == 5u, qPrintable(QString::number(p)));
            QVERIFY2(sys.Rp1(Rp1::PadOffset(p)) == 0x44u, qPrintable(QString::number(p))); // input, pull-down
        }
        // Pins the pin-out does not use are left alone.
        for (int p : {0, 1})
            QCOMPARE(sys.Rp1(Rp1::CtrlOffset(p)), 0u);
    }

    // The PWM words of every frequency the PWM page accepts, on RP1: within
    // 0.15 %, high for exactly half the period, in whole 20 ns ticks.
    void pwmTimingOfEveryPageFrequency()
    {
        double worst = 0;
        for (unsigned f = 100; f <= 10000; ++f) {
            stPwmWords words;
            QVERIFY(CPwmClock::ForFrequency(f, &words));
            const Rp1::stPwmNs t = Rp1::PwmTiming(words.divisor, words.range, words.value);
            QVERIFY2(t.period % 40 == 0 && 2 * t.duty == t.period, qPrintable(QString::number(f)));
            const double err = std::fabs(1e9 / double(t.period) - f) / f;
            worst = std::max(worst, err);
            QVERIFY2(err <= 0.0015, qPrintable(QStringLiteral("%1 Hz: %2 %").arg(f).arg(err * 100)));
        }
        qInfo("worst frequency error 100-10000 Hz: %.4f %%", worst * 100);
        QCOMPARE(Rp1::PwmTiming(0, 1024, 512).period, quint64(0));
        QCOMPARE(Rp1::PwmTiming(187, 0, 0).period, quint64(0));
        QCOMPARE(Rp1::PwmTiming(2, 960, 2000).duty, quint64(100000)); // never past the period
    }

    // The spindle through the callers' PwmStart, on a sysfs tree with three
    // chips: RP1's PWM0 is found by its device, not by its number; the
    // channel is exported once; period before duty while the period grows,
    // duty first when it shrinks below the duty running; then enable; the
    // pin handed to the PWM only once it runs.
    void spindlePwmThroughSysfs_data()
    {
        QTest::addColumn<int>("pin");
        QTest::addColumn<int>("channel");
        QTest::addColumn<quint32>("function");
        QTest::newRow("GPIO 12: channel 0, alt0") << 12 << 0 << 0u;
        QTest::newRow("GPIO 13: channel 1, alt0") << 13 << 1 << 0u;
        QTest::newRow("GPIO 18: channel 2, alt3") << 18 << 2 << 3u;
        QTest::newRow("GPIO 19: channel 3, alt3") << 19 << 3 << 3u;
    }
    void spindlePwmThroughSysfs()
    {
        QFETCH(int, pin);
        QFETCH(int, channel);
        QFETCH(quint32, function);
        CFakePiSystem sys;
        sys.AddPwmChip(0, QStringLiteral("107d517a80.pwm")); // the BCM2712's own
        sys.AddPwmChip(1, QStringLiteral("1f0009c000.pwm")); // RP1's PWM1
        sys.AddPwmChip(2, QStringLiteral("1f00098000.pwm")); // RP1's PWM0
        Rp1 rp1(Rp1::EBoard::Pi5, sys.rp1.data(), sys);
        stInstalledBackend use(&rp1);
        AppConfig::m_eDiradiCtrl = CTRL_KIVQ10;
        AppConfig::m_iSpindlePwmOutput = qint8(pin);
        QVERIFY(CKIVGPIO::InitGpio());
        const QString ch = QStringLiteral("class/pwm/pwmchip2/pwm%1/").arg(channel);
        const QString exp = QStringLiteral("class/pwm/pwmchip2/export=%1").arg(channel);
        // Stopped before it ever ran: a channel never exported is not
        // running, so nothing is written and nothing is wrong.
        CKIVGPIO::PwmStop();
        QVERIFY(sys.sysfsAttempts.empty());
        QCOMPARE(CPins::PwmError(pin), QString());
        // 100 Hz: divisor 187, range 1026: 9992812.5 ns -> 9992800 (whole
        // 40 ns), 100.07 Hz. 1000 Hz: 18 x 1066 -> 999375 -> 999360 ns.
        // 10000 Hz: 2 x 960 = 100000 ns exactly.
        const struct
        {
            unsigned hz;
            QStringList writes;
        } steps[] = {
            {100, {exp, ch + "period=9992800", ch + "duty_cycle=4996400", ch + "enable=1"}},
            {1000, {ch + "duty_cycle=499680", ch + "period=999360", ch + "enable=1"}},
            {10000, {ch + "duty_cycle=50000", ch + "period=100000", ch + "enable=1"}},
            {100, {ch + "period=9992800", ch + "duty_cycle=4996400", ch + "enable=1"}},
        };
        for (const auto& step : steps) {
            sys.sysfsWrites.clear();
            AppConfig::m_stPwmSpndlSettings.m_nCurFreq = quint16(step.hz);
            QVERIFY2(CKIVGPIO::PwmStart(), qPrintable(CKIVGPIO::GetErrorMsg()));
            QCOMPARE(sys.sysfsWrites, step.writes);
            QCOMPARE(sys.Rp1(Rp1::CtrlOffset(pin)), function);
        }
        sys.sysfsWrites.clear();
        sys.rp1[OUT_CLR / 4] = 0;
        CKIVGPIO::PwmStop();
        QCOMPARE(sys.sysfsWrites, QStringList{ch + "enable=0"});
        // Off: the pin back on RIO, driven low.
        QCOMPARE(sys.Rp1(Rp1::CtrlOffset(pin)), 5u);
        QCOMPARE(sys.Rp1(OUT_CLR), 1u << pin);
    }

    // No PWM chip (the overlay missing), a write refused, a pin without
    // PWM: the log says why, with the config.txt line where one is missing;
    // the spindle pin stays a low output; the pins still work.
    void spindlePwmFailures_data()
    {
        QTest::addColumn<int>("pin");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QString>("message");
        QTest::newRow("no chip, GPIO 12")
            << 12 << QStringLiteral("107d517a80.pwm") << QString()
            << "no PWM chip of 1f00098000.pwm in SYS/class/pwm: add the line dtoverlay=pwm,pin=12,func=4 to "
               "/boot/firmware/config.txt and restart the Pi";
        QTest::newRow("no chip at all, GPIO 19")
            << 19 << QString() << QString()
            << "no PWM chip of 1f00098000.pwm in SYS/class/pwm: add the line dtoverlay=pwm,pin=19,func=2 to "
               "/boot/firmware/config.txt and restart the Pi";
        QTest::newRow("export refused")
            << 12 << QStringLiteral("1f00098000.pwm") << QStringLiteral("/export")
            << "writing 0 to SYS/class/pwm/pwmchip0/export was refused: permission denied: run the program as a "
               "user in group gpio (Raspberry Pi OS gives the PWM files to it) or as root";
        QTest::newRow("period refused")
            << 13 << QStringLiteral("1f00098000.pwm") << QStringLiteral("pwm1/period")
            << "writing 9992800 to SYS/class/pwm/pwmchip0/pwm1/period was refused: permission denied, still 1000 ms "
               "after the export: run the program as a user in group gpio (Raspberry Pi OS gives the PWM files to "
               "it) or as root";
        QTest::newRow("GPIO 5: no PWM")
            << 5 << QStringLiteral("1f00098000.pwm") << QString()
            << "GPIO 5 carries no hardware PWM on a Raspberry Pi 5 (GPIO 12, 13, 18 and 19 do)";
    }
    void spindlePwmFailures()
    {
        QFETCH(int, pin);
        QFETCH(QString, device);
        QFETCH(QString, refused);
        QFETCH(QString, message);
        CFakePiSystem sys;
        if (!device.isEmpty())
            sys.AddPwmChip(0, device);
        if (!refused.isEmpty())
            sys.sysfsErrors[refused] = EACCES;
        Rp1 rp1(Rp1::EBoard::Pi5, sys.rp1.data(), sys);
        stInstalledBackend use(&rp1);
        AppConfig::m_eDiradiCtrl = CTRL_KIVQ10;
        AppConfig::m_iSpindlePwmOutput = qint8(pin);
        QVERIFY(CKIVGPIO::InitGpio());
        AppConfig::m_stPwmSpndlSettings.m_nCurFreq = 100;
        QVERIFY(!CKIVGPIO::PwmStart());
        QCOMPARE(CKIVGPIO::GetErrorMsg(),
                 QStringLiteral("Error: Spindle PWM off: ") + QString(message).replace("SYS", sys.SysfsFolder()));
        QCOMPARE(sys.Rp1(Rp1::CtrlOffset(pin)), 5u);
        QCOMPARE(sys.Rp1(OUT_CLR), 1u << pin);
        QVERIFY(sys.sysfsWrites.filter("enable=1").isEmpty());
        // The rest runs: an output still drives.
        CPins::Write(2, 1);
        QCOMPARE(sys.Rp1(OUT_SET), 1u << 2);
    }

    // The SPI board on the Pi 5: the same device nodes and settings.
    void spiBoardOnRp1()
    {
        CFakePiSystem sys;
        Rp1 rp1(Rp1::EBoard::Pi500, sys.rp1.data(), sys);
        stInstalledBackend use(&rp1);
        QCOMPARE(cdiradictrl::InitDiradiCtrl(CTRL_SPI_V3), 1);
        QCOMPARE(sys.opened, (std::vector<std::string>{"/dev/spidev0.0", "/dev/spidev1.2"}));
        sys.ioctls.clear();
        QCOMPARE(cdiradictrl::WriteOutput(13, 1), 1);
        QCOMPARE(sys.ioctls.size(), size_t(1));
        QCOMPARE(sys.ioctls[0].tx, QByteArray(1, char(0x9A)));
        QCOMPARE(sys.ioctls[0].speed, 2000000u);
        cdiradictrl::CloseDiradiCtrl();
        QCOMPARE(sys.closed, (std::vector<int>{101, 102}));
    }

    // The backend chosen for each board, and the note the log shows.
    void backendForEachBoard_data()
    {
        QTest::addColumn<QByteArray>("compatible");
        QTest::addColumn<QString>("failingDevice");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("backend"); // "rp1", "bcm", "" (simulated)
        QTest::addColumn<QString>("note");
        const QString bcm = QStringLiteral(" (GPIO through /dev/gpiomem, PWM through /dev/mem, SPI through spidev)");
        const QString rp1 =
            QStringLiteral(" (RP1; GPIO through /dev/gpiomem0, PWM through /sys/class/pwm, SPI through spidev)");
        QTest::newRow("Pi 1") << QByteArray("raspberrypi,model-b\0brcm,bcm2835\0", 33) << QString() << 0 << "bcm"
                              << "Pins: Raspberry Pi BCM2835" + bcm;
        QTest::newRow("Pi 2") << QByteArray("raspberrypi,2-model-b\0brcm,bcm2836\0", 35) << QString() << 0 << "bcm"
                              << "Pins: Raspberry Pi BCM2836" + bcm;
        QTest::newRow("Pi 3") << QByteArray("raspberrypi,3-model-b\0brcm,bcm2837\0", 35) << QString() << 0 << "bcm"
                              << "Pins: Raspberry Pi BCM2837" + bcm;
        QTest::newRow("Pi 4") << QByteArray("raspberrypi,4-model-b\0brcm,bcm2711\0", 35) << QString() << 0 << "bcm"
                              << "Pins: Raspberry Pi BCM2711" + bcm;
        QTest::newRow("Pi 5") << PI5 << QString() << 0 << "rp1" << "Pins: Raspberry Pi 5" + rp1;
        QTest::newRow("Pi 500") << QByteArray("raspberrypi,500\0brcm,bcm2712\0", 29) << QString() << 0 << "rp1"
                                << "Pins: Raspberry Pi 500" + rp1;
        QTest::newRow("CM5") << QByteArray("raspberrypi,5-compute-module\0brcm,bcm2712\0", 42) << QString() << 0
                             << "rp1" << "Pins: Raspberry Pi CM5" + rp1;
        // RP1 is the BCM2712's: a Pi 5's model name alone does not select it.
        QTest::newRow("Pi 5 model name on a BCM2711")
            << QByteArray("raspberrypi,5-model-b\0brcm,bcm2711\0", 35) << QString() << 0 << "bcm"
            << "Pins: Raspberry Pi BCM2711" + bcm;
        QTest::newRow("BCM2712 on an unknown board")
            << QByteArray("acme,board\0brcm,bcm2712\0", 24) << QString() << 0 << ""
            << "Pins: simulated pin bank: Raspberry Pi BCM2712 is not supported (Pi 1 to 5, 500 and CM5 only)";
        QTest::newRow("PC") << QByteArray() << QString() << 0 << "" << "Pins: simulated pin bank: no Raspberry Pi found";
        QTest::newRow("another board") << QByteArray("linux,dummy-virt\0", 17) << QString() << 0 << ""
                                       << "Pins: simulated pin bank: no Raspberry Pi found (device tree: "
                                          "linux,dummy-virt)";
        QTest::newRow("Pi 5, no /dev/gpiomem0")
            << PI5 << "/dev/gpiomem0" << ENOENT << ""
            << "Pins: simulated pin bank: Raspberry Pi 5 (RP1) found, but /dev/gpiomem0 is missing";
        QTest::newRow("Pi 5, /dev/gpiomem0 not allowed")
            << PI5 << "/dev/gpiomem0" << EACCES << ""
            << "Pins: simulated pin bank: Raspberry Pi 5 (RP1) found, but permission denied on /dev/gpiomem0: run as "
               "root or as a user in group gpio";
        QTest::newRow("Pi 5, /dev/gpiomem0 not permitted (EPERM)")
            << PI5 << "/dev/gpiomem0" << EPERM << ""
            << "Pins: simulated pin bank: Raspberry Pi 5 (RP1) found, but permission denied on /dev/gpiomem0: run as "
               "root or as a user in group gpio";
        QTest::newRow("Pi 5, map refused")
            << PI5 << "/dev/gpiomem0" << EINVAL << ""
            << "Pins: simulated pin bank: Raspberry Pi 5 (RP1) found, but /dev/gpiomem0 cannot be mapped: invalid "
               "argument";
    }
    void backendForEachBoard()
    {
        QFETCH(QByteArray, compatible);
        QFETCH(QString, failingDevice);
        QFETCH(int, error);
        QFETCH(QString, backend);
        QFETCH(QString, note);
        CFakePiSystem sys;
        sys.SetDeviceTree(compatible);
        sys.mapErrors[failingDevice.toStdString()] = error;
        QString got;
        {
            std::unique_ptr<CPinBackend> b = CPinStartup::Open(sys, &got);
            QCOMPARE(got, note);
            QCOMPARE(QString(dynamic_cast<CRp1PinBackend*>(b.get()) ? "rp1"
                             : dynamic_cast<CPiPinBackend*>(b.get()) ? "bcm"
                                                                     : ""),
                     backend);
            if (backend == "rp1") {
                // /dev/gpiomem0: 0x30000 bytes from offset 0, whole pages.
                QCOMPARE(sys.maps.size(), size_t(1));
                QCOMPARE(sys.maps[0].device, std::string("/dev/gpiomem0"));
                QCOMPARE(sys.maps[0].offset, quint64(0));
                QCOMPARE(sys.maps[0].length, std::size_t(0x30000));
            }
        }
        QCOMPARE(sys.unmaps, int(sys.maps.size()));
    }

    // A pin made an output starts low unless it already drives as an output
    // on RIO: an input on RIO, a pin on another function (even with its RIO
    // output enable set) or one whose output an override holds all start
    // low.
    void outputStartsLow_data()
    {
        QTest::addColumn<quint32>("ctrl");
        QTest::addColumn<bool>("oe");
        QTest::addColumn<bool>("low");
        QTest::newRow("input on RIO") << (5u | 4u << 5) << false << true;
        QTest::newRow("alt0 (PWM), OE set") << 0u << true << true;
        QTest::newRow("alt3, OE set") << 3u << true << true;
        QTest::newRow("no function, OE set") << 0x1Fu << true << true;
        QTest::newRow("RIO, OE set, output enable overridden") << (5u | 3u << 14) << true << true;
        QTest::newRow("RIO, OE set, output overridden") << (5u | 2u << 12) << true << true;
        QTest::newRow("RIO output: keeps its level") << (5u | 4u << 5) << true << false;
    }
    void outputStartsLow()
    {
        QFETCH(quint32, ctrl);
        QFETCH(bool, oe);
        QFETCH(bool, low);
        stRp1Rig rig;
        CFakePiSystem& sys = rig.sys;
        const int pin = 9;
        sys.rp1[Rp1::CtrlOffset(pin) / 4] = ctrl;
        sys.rp1[(Rp1::SYS_RIO0 + Rp1::RIO_OE) / 4] = oe ? (1u << pin | 1u << 3) : 1u << 3;
        CPins::SetMode(pin, EPinMode::Output);
        QCOMPARE(sys.Rp1(OUT_CLR), low ? 1u << pin : 0u);
        QCOMPARE(sys.Rp1(OE_SET), 1u << pin);
        QCOMPARE(sys.Rp1(Rp1::CtrlOffset(pin)), 5u | (ctrl & 0xFE0u)); // the input filter kept
    }

    // The PWM period in whole 40 ns (rounded to the nearest, a half up), the
    // high time rounded to the nearest ns and never past the period.
    void pwmPeriodRounding_data()
    {
        QTest::addColumn<int>("divisor");
        QTest::addColumn<unsigned>("range");
        QTest::addColumn<int>("value");
        QTest::addColumn<quint64>("period");
        QTest::addColumn<quint64>("duty");
        // One count of 19.2 MHz is 52.083 ns.
        QTest::newRow("52.1 ns: down to 40") << 1 << 1u << 1 << quint64(40) << quint64(40);
        QTest::newRow("104.2 ns: up to 120") << 1 << 2u << 1 << quint64(120) << quint64(60);
        QTest::newRow("156.3 ns: up to 160; 2/3 of it 107") << 1 << 3u << 2 << quint64(160) << quint64(107);
        QTest::newRow("2500 ns: a half, up to 2520") << 2 << 24u << 12 << quint64(2520) << quint64(1260);
        QTest::newRow("100 Hz page words: 9992812.5 ns") << 187 << 1026u << 513 << quint64(9992800)
                                                         << quint64(4996400);
        QTest::newRow("1000 Hz page words: 999375 ns") << 18 << 1066u << 533 << quint64(999360) << quint64(499680);
        QTest::newRow("value past the range") << 2 << 960u << 2000 << quint64(100000) << quint64(100000);
        QTest::newRow("negative value") << 2 << 960u << -5 << quint64(100000) << quint64(0);
        QTest::newRow("no divisor") << 0 << 1024u << 512 << quint64(0) << quint64(0);
        QTest::newRow("no range") << 187 << 0u << 0 << quint64(0) << quint64(0);
    }
    void pwmPeriodRounding()
    {
        QFETCH(int, divisor);
        QFETCH(unsigned, range);
        QFETCH(int, value);
        const Rp1::stPwmNs t = Rp1::PwmTiming(divisor, range, value);
        QTEST(t.period, "period");
        QTEST(t.duty, "duty");
    }

    // Stopped and started again at the same frequency, the spindle runs
    // again: every word is written anew and the pin goes back to the PWM.
    void pwmStopAndStartAtTheSameFrequency()
    {
        stPwmRig rig;
        QVERIFY2(rig.Start(1000), qPrintable(CKIVGPIO::GetErrorMsg()));
        CKIVGPIO::PwmStop();
        QCOMPARE(rig.File("enable"), QByteArray("0"));
        QCOMPARE(rig.sys.Rp1(Rp1::CtrlOffset(12)), 5u);
        rig.sys.sysfsWrites.clear();
        rig.sys.rp1[Rp1::PadOffset(12) / 4] = PAD_LEFT; // 4 mA, as another program may leave it
        QVERIFY2(rig.Start(1000), qPrintable(CKIVGPIO::GetErrorMsg()));
        QCOMPARE(rig.sys.sysfsWrites,
                 QStringList({rig.ch + "period=999360", rig.ch + "duty_cycle=499680", rig.ch + "enable=1"}));
        QCOMPARE(rig.sys.Rp1(Rp1::CtrlOffset(12)), 0u); // alt0: PWM0 channel 0
        QCOMPARE(rig.sys.Rp1(Rp1::PadOffset(12)), 0x40u | 0x02 | 0x30); // the PWM output at 12 mA too
    }

    // A start refused leaves nothing behind that stops a later one: the
    // same start succeeds once the refusal is gone, and a channel a refused
    // change left half-written gets all its words again.
    void refusedPwmStartDoesNotStopLaterStarts()
    {
        stPwmRig rig;
        rig.sys.sysfsErrors[QStringLiteral("pwm0/enable")] = EINVAL;
        QVERIFY(!rig.Start(1000));
        QVERIFY(!CKIVGPIO::GetErrorMsg().isEmpty());
        rig.sys.sysfsErrors.clear();
        QVERIFY2(rig.Start(1000), qPrintable(CKIVGPIO::GetErrorMsg()));
        QCOMPARE(rig.File("enable"), QByteArray("1"));
        QCOMPARE(rig.sys.Rp1(Rp1::CtrlOffset(12)), 0u);

        // Running at 1000 Hz, a change to 100 Hz gets its period in and its
        // duty refused; then back to 1000 Hz.
        stPwmWords w100, w1000;
        QVERIFY(CPwmClock::ForFrequency(100, &w100));
        QVERIFY(CPwmClock::ForFrequency(1000, &w1000));
        rig.sys.sysfsErrors[QStringLiteral("pwm0/duty_cycle")] = EINVAL;
        QCOMPARE(CPins::PwmSetClock(w100.divisor), 0);
        CPins::PwmSetRange(w100.range);
        CPins::PwmWrite(12, w100.value);
        QVERIFY(!CPins::PwmError(12).isEmpty());
        QCOMPARE(rig.File("period"), QByteArray("9992800"));
        rig.sys.sysfsErrors.clear();
        QCOMPARE(CPins::PwmSetClock(w1000.divisor), 0);
        CPins::PwmSetRange(w1000.range);
        CPins::PwmWrite(12, w1000.value);
        CPins::SetMode(12, EPinMode::PwmMarkSpace);
        QCOMPARE(CPins::PwmError(12), QString());
        QCOMPARE(rig.File("period"), QByteArray("999360"));
        QCOMPARE(rig.File("duty_cycle"), QByteArray("499680"));
        QCOMPARE(rig.File("enable"), QByteArray("1"));
    }

    // The channel's folder never appears after the export: the log says
    // which, after the export wait (on the program's clock).
    void exportedChannelNeverAppears()
    {
        stPwmRig rig;
        rig.sys.exportMakesChannel = false;
        const qint64 t0 = CClock::NowNs();
        QVERIFY(!rig.Start(100));
        QVERIFY(CClock::NowNs() - t0 >= qint64(CSysfsPwm::EXPORT_WAIT_MS) * 1000000);
        QCOMPARE(rig.Msg(), QStringLiteral("Error: Spindle PWM off: SYS/class/pwm/pwmchip0/pwm0 did not appear within "
                                           "1000 ms of the export"));
        QCOMPARE(rig.sys.Rp1(Rp1::CtrlOffset(12)), 5u);
    }

    // A duty file that cannot be read: the period goes first, so a period
    // that grows is in before the longer duty (the kernel refuses a duty
    // past the period).
    void unreadableDutyKeepsPeriodFirst()
    {
        stPwmRig rig;
        QVERIFY2(rig.Start(1000), qPrintable(CKIVGPIO::GetErrorMsg()));
        rig.SetFile(QStringLiteral("duty_cycle"), "?");
        rig.sys.sysfsWrites.clear();
        QVERIFY2(rig.Start(100), qPrintable(CKIVGPIO::GetErrorMsg()));
        QCOMPARE(rig.sys.sysfsWrites,
                 QStringList({rig.ch + "period=9992800", rig.ch + "duty_cycle=4996400", rig.ch + "enable=1"}));
    }

    // udev hands a freshly exported channel's files to group gpio some
    // milliseconds after the export (later on a Pi busy at boot): the first
    // start waits up to 1 s for it and the spindle runs within a short step
    // of the hand-over. Until then the kernel refuses with EACCES or EPERM.
    // Files that stay refused past the export wait: the log names the file
    // and what to do. A channel exported long before is not waited for.
    void pwmFilesHandedOverLate_data()
    {
        QTest::addColumn<qint64>("udevMs"); // -1: never
        QTest::addColumn<int>("udevError");
        QTest::addColumn<QString>("stuck"); // a file refused for good
        QTest::addColumn<bool>("exported"); // before the start
        QTest::addColumn<QString>("message");
        const QString advice = QStringLiteral(": run the program as a user in group gpio (Raspberry Pi OS gives the "
                                              "PWM files to it) or as root");
        QTest::newRow("handed over after 30 ms") << qint64(30) << EACCES << QString() << false << QString();
        QTest::newRow("handed over after 195 ms") << qint64(195) << EACCES << QString() << false << QString();
        QTest::newRow("handed over after 990 ms, refused with EPERM until then")
            << qint64(990) << EPERM << QString() << false << QString();
        QTest::newRow("never handed over")
            << qint64(-1) << EACCES << QString() << false
            << "writing 9992800 to SYS/class/pwm/pwmchip0/pwm0/period was refused: permission denied, still 1000 ms "
               "after the export" + advice;
        QTest::newRow("never handed over, EPERM")
            << qint64(-1) << EPERM << QString() << false
            << "writing 9992800 to SYS/class/pwm/pwmchip0/pwm0/period was refused: permission denied, still 1000 ms "
               "after the export" + advice;
        QTest::newRow("enable never handed over")
            << qint64(20) << EACCES << QStringLiteral("pwm0/enable") << false
            << "writing 1 to SYS/class/pwm/pwmchip0/pwm0/enable was refused: permission denied, still 1000 ms after "
               "the export" + advice;
        QTest::newRow("exported before, period refused")
            << qint64(0) << EACCES << QStringLiteral("pwm0/period") << true
            << "writing 9992800 to SYS/class/pwm/pwmchip0/pwm0/period was refused: permission denied" + advice;
    }
    void pwmFilesHandedOverLate()
    {
        QFETCH(qint64, udevMs);
        QFETCH(int, udevError);
        QFETCH(QString, stuck);
        QFETCH(bool, exported);
        QFETCH(QString, message);
        // What a short step of the export wait is: the spindle starts at most
        // this long after udev hands its files over.
        const qint64 shortStepMs = 20;
        stPwmRig rig;
        if (exported)
            rig.Export();
        rig.sys.udevDelayNs = udevMs < 0 ? -1 : udevMs * 1000000;
        rig.sys.udevError = udevError;
        if (!stuck.isEmpty())
            rig.sys.sysfsErrors[stuck] = EACCES;
        rig.sys.sysfsWrites.clear();
        const qint64 t0 = CClock::NowNs();
        const bool ok = rig.Start(100);
        const qint64 waitedMs = (CClock::NowNs() - t0) / 1000000;
        if (message.isEmpty()) {
            QVERIFY2(ok, qPrintable(CKIVGPIO::GetErrorMsg()));
            QVERIFY(rig.sys.refusedWrites > 0);
            QCOMPARE(rig.sys.sysfsWrites, QStringList({"class/pwm/pwmchip0/export=0", rig.ch + "period=9992800",
                                                       rig.ch + "duty_cycle=4996400", rig.ch + "enable=1"}));
            QVERIFY2(waitedMs >= udevMs && waitedMs <= udevMs + shortStepMs, qPrintable(QString::number(waitedMs)));
            QCOMPARE(rig.sys.Rp1(Rp1::CtrlOffset(12)), 0u);
            // The next start, on the channel now exported, waits for nothing.
            rig.sys.sysfsErrors[QStringLiteral("pwm0/enable")] = udevError;
            const qint64 t1 = CClock::NowNs();
            QVERIFY(!rig.Start(1000));
            QCOMPARE(CClock::NowNs(), t1);
            QCOMPARE(rig.Msg(), "Error: Spindle PWM off: writing 1 to SYS/class/pwm/pwmchip0/pwm0/enable was refused: "
                                "permission denied: run the program as a user in group gpio (Raspberry Pi OS gives "
                                "the PWM files to it) or as root");
        } else {
            QVERIFY(!ok);
            QCOMPARE(rig.Msg(), "Error: Spindle PWM off: " + message);
            QCOMPARE(rig.File("enable"), QByteArray("0"));
            QCOMPARE(rig.sys.Rp1(Rp1::CtrlOffset(12)), 5u);
            if (exported)
                QCOMPARE(waitedMs, qint64(0));
            else
                QVERIFY2(waitedMs >= 1000 && waitedMs <= 1000 + shortStepMs, qPrintable(QString::number(waitedMs)));
        }
    }

    // Right after the export only a refusal (EACCES, EPERM: udev has not
    // handed the file over yet) is tried again: in short steps, from the
    // refused write until 1 s after the export, not in one long sleep nor
    // once. Any other error (a value or a state the driver refuses) is the
    // answer at once, with no advice about groups.
    void refusedWritesAfterTheExport_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("triedAgain");
        QTest::addColumn<QString>("message");
        const QString write = QStringLiteral("writing 9992800 to SYS/class/pwm/pwmchip0/pwm0/period was refused: ");
        const QString refusal = QStringLiteral("permission denied, still 1000 ms after the export: run the program as "
                                               "a user in group gpio (Raspberry Pi OS gives the PWM files to it) or "
                                               "as root");
        QTest::newRow("EACCES") << EACCES << true << write + refusal;
        QTest::newRow("EPERM") << EPERM << true << write + refusal;
        QTest::newRow("EINVAL") << EINVAL << false << write + "invalid argument";
        QTest::newRow("EBUSY") << EBUSY << false << write + "device or resource busy";
    }
    void refusedWritesAfterTheExport()
    {
        QFETCH(int, error);
        QFETCH(bool, triedAgain);
        QFETCH(QString, message);
        stPwmRig rig;
        rig.sys.sysfsErrors[QStringLiteral("pwm0/period")] = error;
        const qint64 t0 = CClock::NowNs();
        QVERIFY(!rig.Start(100));
        QCOMPARE(rig.Msg(), "Error: Spindle PWM off: " + message);
        QVector<qint64> tries; // ms after the start
        for (const auto& a : rig.sys.sysfsAttempts) {
            if (a.file == rig.ch + QStringLiteral("period")) {
                QCOMPARE(a.error, error);
                tries << (a.ns - t0) / 1000000;
            }
        }
        QVERIFY(!tries.isEmpty());
        QCOMPARE(tries.first(), qint64(0));
        if (!triedAgain) {
            QCOMPARE(tries.size(), 1);
            QCOMPARE(CClock::NowNs(), t0);
            return;
        }
        // Tried again every short step (20 ms at most), up to the end of the
        // wait, and not past it.
        for (int i = 1; i < tries.size(); ++i)
            QVERIFY2(tries[i] > tries[i - 1] && tries[i] - tries[i - 1] <= 20,
                     qPrintable(QStringLiteral("%1 ms, then %2 ms").arg(tries[i - 1]).arg(tries[i])));
        QVERIFY2(tries.last() >= 980 && tries.last() <= 1000, qPrintable(QString::number(tries.last())));
        QVERIFY((CClock::NowNs() - t0) / 1000000 <= 1020);
    }

    // A stop that follows a refused start is a write of its own: it exports
    // nothing, so it does not wait out the start's export wait, and its
    // refusal is told as one of its own (no "after the export").
    void stopAfterRefusedStart()
    {
        stPwmRig rig;
        // The start's period is refused at once, well inside udev's hand-over
        // of 500 ms; the stop that follows finds its enable file not yet
        // handed over.
        rig.sys.udevDelayNs = 500 * qint64(1000000);
        rig.sys.sysfsErrors[QStringLiteral("pwm0/period")] = EINVAL;
        const qint64 t0 = CClock::NowNs();
        QVERIFY(!rig.Start(100)); // refused, then stopped by the caller
        QCOMPARE(CClock::NowNs(), t0);
        QCOMPARE(rig.Msg(), QStringLiteral("Error: Spindle PWM off: writing 9992800 to "
                                           "SYS/class/pwm/pwmchip0/pwm0/period was refused: invalid argument"));
        QCOMPARE(CPins::PwmError(12).replace(rig.sys.SysfsFolder(), QStringLiteral("SYS")),
                 QStringLiteral("writing 0 to SYS/class/pwm/pwmchip0/pwm0/enable was refused: permission denied: run "
                                "the program as a user in group gpio (Raspberry Pi OS gives the PWM files to it) or "
                                "as root"));
        QCOMPARE(rig.sys.Rp1(Rp1::CtrlOffset(12)), 5u); // the pin held low on RIO
    }

    // A channel another program left inversed (running, or stopped) is set
    // normal while it is disabled, after its period and before enable; one
    // that is normal is not touched. A polarity that cannot be read (the
    // read gives nothing, or no polarity) may be inversed: it is set too.
    void inversedChannelSetNormal_data()
    {
        QTest::addColumn<QByteArray>("enable");
        QTest::addColumn<QByteArray>("period");
        QTest::addColumn<QByteArray>("polarity");
        QTest::newRow("left running inversed") << QByteArray("1") << QByteArray("1000000") << QByteArray("inversed");
        QTest::newRow("left stopped inversed") << QByteArray("0") << QByteArray("1000000") << QByteArray("inversed");
        QTest::newRow("left inversed with no period") << QByteArray("0") << QByteArray("0") << QByteArray("inversed");
        QTest::newRow("running, the polarity read gives nothing") << QByteArray("1") << QByteArray("1000000") << QByteArray();
        QTest::newRow("running, polarity not a polarity")
            << QByteArray("1") << QByteArray("1000000") << QByteArray("?");
    }
    void inversedChannelSetNormal()
    {
        QFETCH(QByteArray, enable);
        QFETCH(QByteArray, period);
        QFETCH(QByteArray, polarity);
        stPwmRig rig;
        rig.Export();
        rig.SetFile(QStringLiteral("period"), period);
        rig.SetFile(QStringLiteral("duty_cycle"), period == "0" ? "0" : "250000");
        rig.SetFile(QStringLiteral("polarity"), polarity);
        rig.SetFile(QStringLiteral("enable"), enable);
        rig.sys.sysfsWrites.clear();
        QVERIFY2(rig.Start(100), qPrintable(CKIVGPIO::GetErrorMsg()));
        QCOMPARE(rig.sys.sysfsWrites,
                 QStringList({rig.ch + "enable=0", rig.ch + "period=9992800", rig.ch + "duty_cycle=4996400",
                              rig.ch + "polarity=normal", rig.ch + "enable=1"}));
        QCOMPARE(rig.File("polarity"), QByteArray("normal"));
        // Normal now: a new frequency leaves the polarity alone.
        rig.sys.sysfsWrites.clear();
        QVERIFY2(rig.Start(1000), qPrintable(CKIVGPIO::GetErrorMsg()));
        QVERIFY(rig.sys.sysfsWrites.filter("polarity").isEmpty());
        QVERIFY(rig.sys.sysfsWrites.filter("enable=0").isEmpty());
    }

    // Start-up on a Pi 5 that lets the program map RP1: the RP1 backend
    // drives the pins from then on, not the simulated bank.
    void startupInstallsTheRp1Backend()
    {
        // The backend stays installed for the process's life (it is never
        // destroyed), and so does the system it was opened on.
        static CFakePiSystem* sys = new CFakePiSystem;
        sys->SetDeviceTree(PI5);
        const QString note = CPinStartup::Select(*sys);
        QVERIFY(note.startsWith(QStringLiteral("Pins: Raspberry Pi 5 (RP1;")));
        QCOMPARE(CPinStartup::Note(), note);
        QVERIFY(CPinStartup::UsesRealPins());
        auto* rp1 = dynamic_cast<CRp1PinBackend*>(CPins::Backend());
        QVERIFY(rp1);
        QCOMPARE(rp1->Board(), Rp1::EBoard::Pi5);
        CPins::Write(2, 1);
        QCOMPARE(sys->Rp1(OUT_SET), 1u << 2);
        QCOMPARE(CPinStartup::Select(*sys), note); // chosen once
        QCOMPARE(sys->maps.size(), size_t(1));
    }

    // The real sysfs writer: the whole text in one write, and a file that
    // does not open, a write that fails or a short write is an error.
    void realSysfsWriter()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        CPiSystem& real = CPiSystem::Real();
        // The files are there, as sysfs attributes are: the writer neither
        // creates nor truncates.
        const QString file = dir.filePath(QStringLiteral("period"));
        for (const QString& name : {file, dir.filePath(QStringLiteral("duty_cycle"))}) {
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QCOMPARE(real.WriteFile(file, "9992800"), 0);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("9992800"));
        QCOMPARE(real.WriteFile(dir.filePath(QStringLiteral("pwm0/period")), "1"), ENOENT);
        if (QFileInfo::exists(QStringLiteral("/dev/full")))
            QCOMPARE(real.WriteFile(QStringLiteral("/dev/full"), "1"), ENOSPC);
        // A short write: the file size limit lets 3 of the 7 bytes in.
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        small.rlim_cur = 3;
        auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const int shortWrite = real.WriteFile(dir.filePath(QStringLiteral("duty_cycle")), "4996400");
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldSignal);
        QCOMPARE(shortWrite, EIO);
    }
};

QTEST_MAIN(TestRp1PinBackend)
#include "tst_rp1pinbackend.moc"
