#include "hal/rp1pinbackend.h"

#include <QFile>
#include <cerrno>

namespace {
constexpr const char* kGpioMem0 = "/dev/gpiomem0";

QByteArray ReadDeviceTreeFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// RP1's registers sit behind PCIe: a full barrier keeps a set-up sequence's
// accesses in program order on the way there, as for the older SoCs'
// peripherals.
inline void Barrier()
{
#ifdef DIRADI_RP1_DSB_SY
    asm volatile(DIRADI_RP1_DSB_SY ::: "memory");
#else
    __sync_synchronize();
#endif
}
}

CRp1PinBackend::CRp1PinBackend(EBoard board, volatile quint32* block, CPiSystem& system)
    : m_eBoard(board)
    , m_pBlock(block)
    , m_pRio(block + SYS_RIO0 / 4)
    , m_System(system)
    , m_Pwm(system, QLatin1String(PWM_DEVICE))
    , m_Spi(system)
{
}

CRp1PinBackend::~CRp1PinBackend()
{
    if (m_bOwnsBlock)
        m_System.Unmap(m_pBlock, m_iMapLength);
}

bool CRp1PinBackend::BoardFromCompatible(const QByteArray& compatible, EBoard* pBoard)
{
    static const struct
    {
        const char* compatible;
        EBoard board;
    } kBoards[] = {
        {"raspberrypi,5-model-b", EBoard::Pi5},
        {"raspberrypi,500", EBoard::Pi500},
        {"raspberrypi,5-compute-module", EBoard::Cm5},
    };
    const QList<QByteArray> entries = compatible.split('\0');
    if (!entries.contains(QByteArrayLiteral("brcm,bcm2712")))
        return false;
    for (const QByteArray& entry : entries) {
        for (const auto& b : kBoards) {
            if (entry == b.compatible) {
                *pBoard = b.board;
                return true;
            }
        }
    }
    return false;
}

QString CRp1PinBackend::BoardName(EBoard board)
{
    switch (board) {
    case EBoard::Pi5:
        return QStringLiteral("5");
    case EBoard::Pi500:
        return QStringLiteral("500");
    case EBoard::Cm5:
        return QStringLiteral("CM5");
    }
    return QString();
}

std::unique_ptr<CRp1PinBackend> CRp1PinBackend::Open(CPiSystem& system, QString* pWhy)
{
    pWhy->clear();
    EBoard board = EBoard::Pi5;
    if (!BoardFromCompatible(ReadDeviceTreeFile(system.DeviceTreeFolder() + QStringLiteral("/compatible")), &board))
        return nullptr;
    // The map is whole pages (16 KiB on the Pi 5's kernels).
    const std::size_t page = qMax<std::size_t>(1, system.PageSize());
    const std::size_t length = (MAP_SIZE + page - 1) / page * page;
    int error = 0;
    volatile quint32* block = system.Map(kGpioMem0, 0, length, &error);
    if (!block) {
        *pWhy = MapFailureText(kGpioMem0, BoardName(board) + QStringLiteral(" (RP1)"), error);
        // Raspberry Pi OS gives /dev/gpiomem0 to the gpio group.
        if (error == EACCES || error == EPERM)
            *pWhy += QStringLiteral(" or as a user in group gpio");
        return nullptr;
    }
    std::unique_ptr<CRp1PinBackend> backend(new CRp1PinBackend(board, block, system));
    backend->m_bOwnsBlock = true;
    backend->m_iMapLength = length;
    return backend;
}

void CRp1PinBackend::SetFunction(int pin, quint32 function, bool output)
{
    // The pad, in one store: input on, output not disabled, the pull kept,
    // an output's drive at 12 mA (an input's left as it is). Then the pin's
    // function, with no override of its output, output enable or input.
    const unsigned pad = PadOffset(pin);
    quint32 padWord = (Reg(pad) & ~PAD_OUTPUT_DISABLE) | PAD_INPUT_ENABLE;
    if (output)
        padWord = (padWord & ~PAD_DRIVE) | PAD_DRIVE_12MA;
    SetReg(pad, padWord);
    const unsigned ctrl = CtrlOffset(pin);
    SetReg(ctrl, (Reg(ctrl) & ~(CTRL_FUNCSEL | CTRL_OUTOVER | CTRL_OEOVER | CTRL_INOVER)) | function);
}

void CRp1PinBackend::MakeOutput(int pin, bool low)
{
    const quint32 bit = 1u << pin;
    // The kernel's order: the level, the output enable, then the pad and
    // the function, so the pin drives the level asked for from its first
    // moment as an output.
    if (low)
        m_pRio[(RIO_OUT + ALIAS_CLR) / 4] = bit;
    m_pRio[(RIO_OE + ALIAS_SET) / 4] = bit;
    SetFunction(pin, FUNC_SYS_RIO, true);
}

void CRp1PinBackend::SetMode(int pin, EPinMode mode)
{
    std::lock_guard<std::mutex> lock(m_SetupLock);
    Barrier();
    const quint32 bit = 1u << pin;
    switch (mode) {
    case EPinMode::Unset:
        break;
    case EPinMode::Input:
        m_pRio[(RIO_OE + ALIAS_CLR) / 4] = bit;
        SetFunction(pin, FUNC_SYS_RIO, false);
        break;
    case EPinMode::Output: {
        // A pin already driven as an output keeps its level; any other
        // starts low.
        const bool isOutput = (Reg(CtrlOffset(pin)) & (CTRL_FUNCSEL | CTRL_OUTOVER | CTRL_OEOVER)) == FUNC_SYS_RIO
                              && (m_pRio[RIO_OE / 4] & bit);
        MakeOutput(pin, !isOutput);
        break;
    }
    case EPinMode::PwmMarkSpace:
        StartPwm(pin);
        break;
    case EPinMode::PwmOff: {
        // The channel stops and the pin is held low, so the spindle drive
        // sees no pulses at all.
        const int channel = PwmPin(pin).channel;
        if (channel >= 0) {
            if (m_Pwm.Stop(channel) != 0)
                m_aPwmError[channel] = m_Pwm.Error();
            m_aPwmRunning[channel] = false;
        }
        MakeOutput(pin, true);
        break;
    }
    }
    Barrier();
}

void CRp1PinBackend::SetPull(int pin, EPull pull)
{
    std::lock_guard<std::mutex> lock(m_SetupLock);
    Barrier();
    const quint32 bits = pull == EPull::Down ? PAD_PULL_DOWN : pull == EPull::Up ? PAD_PULL_UP : 0;
    const unsigned pad = PadOffset(pin);
    SetReg(pad, (Reg(pad) & ~(PAD_PULL_DOWN | PAD_PULL_UP)) | bits);
    Barrier();
}

CRp1PinBackend::stPwmPin CRp1PinBackend::PwmPin(int pin)
{
    switch (pin) {
    case 12:
        return {0, FUNC_ALT0, 4};
    case 13:
        return {1, FUNC_ALT0, 4};
    case 18:
        return {2, FUNC_ALT3, 2};
    case 19:
        return {3, FUNC_ALT3, 2};
    default:
        return {};
    }
}

CRp1PinBackend::stPwmNs CRp1PinBackend::PwmTiming(int divisor, unsigned range, int value)
{
    stPwmNs t;
    if (divisor <= 0 || range == 0)
        return t;
    // divisor * range counts of 19.2 MHz, in ns: * 1e9 / 19.2e6 = * 625 / 12;
    // in units of 40 ns: * 625 / 480, rounded.
    const quint64 counts = quint64(divisor) * range;
    const quint64 units = qMax<quint64>(1, (counts * 625 + 240) / 480);
    t.period = units * 40;
    const quint64 high = quint64(qBound(qint64(0), qint64(value), qint64(range)));
    t.duty = (t.period * high + range / 2) / range;
    return t;
}

void CRp1PinBackend::StartPwm(int pin)
{
    const stPwmPin pwm = PwmPin(pin);
    if (pwm.channel < 0)
        return; // no PWM on this pin: it stays as it was (PwmError says so)
    QString& why = m_aPwmError[pwm.channel];
    const stPwmNs t = PwmTiming(m_iPwmDivisor, m_iPwmRange, m_aPwmValue[pwm.channel]);
    if (t.period == 0) {
        why = QStringLiteral("no PWM frequency set");
        return;
    }
    // A channel that already runs these words only needs its pin.
    const stPwmNs& applied = m_aPwmApplied[pwm.channel];
    const bool same = m_aPwmRunning[pwm.channel] && applied.period == t.period && applied.duty == t.duty;
    const int error = same ? 0 : m_Pwm.Start(pwm.channel, t.period, t.duty);
    if (error != 0) {
        // Some of the new words may have gone in: the channel is in no
        // known state, so the next start writes all of them again.
        m_aPwmRunning[pwm.channel] = false;
        why = m_Pwm.Error();
        if (error == ENODEV)
            why += QStringLiteral(": add the line dtoverlay=pwm,pin=%1,func=%2 to /boot/firmware/config.txt and "
                                  "restart the Pi")
                       .arg(pin)
                       .arg(pwm.overlayFunction);
        return;
    }
    why.clear();
    m_aPwmRunning[pwm.channel] = true;
    m_aPwmApplied[pwm.channel] = t;
    // The pin leaves RIO for the PWM channel only now that it runs.
    SetFunction(pin, pwm.function, true);
}

void CRp1PinBackend::PwmSetRange(unsigned range)
{
    std::lock_guard<std::mutex> lock(m_SetupLock);
    m_iPwmRange = range;
}

int CRp1PinBackend::PwmSetClock(int divisor)
{
    std::lock_guard<std::mutex> lock(m_SetupLock);
    m_iPwmDivisor = divisor;
    return 0;
}

void CRp1PinBackend::PwmWrite(int pin, int value)
{
    const stPwmPin pwm = PwmPin(pin);
    if (pwm.channel < 0)
        return;
    std::lock_guard<std::mutex> lock(m_SetupLock);
    m_aPwmValue[pwm.channel] = value;
    // A channel that runs takes the new words at once.
    if (m_aPwmRunning[pwm.channel]) {
        Barrier();
        StartPwm(pin);
        Barrier();
    }
}

QString CRp1PinBackend::PwmError(int pin) const
{
    const stPwmPin pwm = PwmPin(pin);
    if (pwm.channel < 0)
        return QStringLiteral("GPIO %1 carries no hardware PWM on a Raspberry Pi 5 (GPIO 12, 13, 18 and 19 do)")
            .arg(pin);
    std::lock_guard<std::mutex> lock(m_SetupLock);
    return m_aPwmError[pwm.channel];
}
