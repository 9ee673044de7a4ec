#include "hal/sysfspwm.h"

#include "hal/clock.h"
#include "hal/pisystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

namespace {
// The export wait's steps: short, so the spindle starts within a few
// milliseconds of udev's hand-over.
constexpr int kExportPollMs = 5;

// A sysfs file's text without its newline; empty when it cannot be read.
QByteArray ReadText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

// A sysfs number file ("1000000\n"); -1 when it cannot be read.
qint64 ReadNumber(const QString& path)
{
    bool ok = false;
    const qint64 v = ReadText(path).toLongLong(&ok);
    return ok ? v : -1;
}

bool IsRefusal(int error)
{
    return error == EACCES || error == EPERM;
}
}

CSysfsPwm::CSysfsPwm(CPiSystem& system, const QString& device)
    : m_System(system)
    , m_strDevice(device)
{
}

QString CSysfsPwm::FindChip() const
{
    const QDir pwm(m_System.SysfsFolder() + QStringLiteral("/class/pwm"));
    const QStringList chips = pwm.entryList({QStringLiteral("pwmchip*")}, QDir::Dirs | QDir::System, QDir::Name);
    for (const QString& chip : chips) {
        const QString folder = pwm.filePath(chip);
        const QString target = QFileInfo(folder + QStringLiteral("/device")).symLinkTarget();
        if (!target.isEmpty() && QFileInfo(target).fileName() == m_strDevice)
            return folder;
    }
    return QString();
}

QString CSysfsPwm::ChannelFolder(const QString& chip, int channel) const
{
    return chip + QStringLiteral("/pwm%1").arg(channel);
}

int CSysfsPwm::Write(const QString& path, const QByteArray& text)
{
    int error = m_System.WriteFile(path, text);
    // Just after an export: udev has not handed the file over yet.
    while (IsRefusal(error) && CClock::NowNs() < m_iRetryUntilNs) {
        CClock::SleepUs(kExportPollMs * 1000);
        error = m_System.WriteFile(path, text);
    }
    if (error == 0)
        return 0;
    m_strError = QStringLiteral("writing %1 to %2 was refused: %3")
                     .arg(QString::fromLatin1(text), path, SystemErrorText(error));
    if (IsRefusal(error)) {
        if (m_iRetryUntilNs != 0)
            m_strError += QStringLiteral(", still %1 ms after the export").arg(EXPORT_WAIT_MS);
        m_strError += QStringLiteral(": run the program as a user in group gpio (Raspberry Pi OS gives the PWM "
                                     "files to it) or as root");
    }
    return error;
}

int CSysfsPwm::Start(int channel, quint64 periodNs, quint64 dutyNs)
{
    m_strError.clear();
    m_iRetryUntilNs = 0;
    const QString chip = FindChip();
    if (chip.isEmpty()) {
        m_strError = QStringLiteral("no PWM chip of %1 in %2/class/pwm").arg(m_strDevice, m_System.SysfsFolder());
        return ENODEV;
    }
    const QString folder = ChannelFolder(chip, channel);
    const QString period = folder + QStringLiteral("/period");
    if (!QFileInfo::exists(period)) {
        if (int error = Write(chip + QStringLiteral("/export"), quint64(channel)))
            return error;
        const qint64 deadline = CClock::NowNs() + qint64(EXPORT_WAIT_MS) * 1000000;
        while (!QFileInfo::exists(period) && CClock::NowNs() < deadline)
            CClock::SleepUs(kExportPollMs * 1000);
        if (!QFileInfo::exists(period)) {
            m_strError = QStringLiteral("%1 did not appear within %2 ms of the export").arg(folder).arg(EXPORT_WAIT_MS);
            return ENOENT;
        }
        m_iRetryUntilNs = deadline;
    }
    const QString duty = folder + QStringLiteral("/duty_cycle");
    const QString polarity = folder + QStringLiteral("/polarity");
    const QString enable = folder + QStringLiteral("/enable");
    // A polarity other than normal is changed with the channel off.
    const bool normal = ReadText(polarity) == "normal";
    if (!normal) {
        if (int error = Write(enable, 0))
            return error;
    }
    dutyNs = qMin(dutyNs, periodNs);
    // The duty set now must stay within the period at every step (a fresh
    // channel has a duty of 0).
    const qint64 dutyNow = ReadNumber(duty);
    const bool dutyFirst = dutyNow > 0 && quint64(dutyNow) > periodNs;
    if (dutyFirst) {
        if (int error = Write(duty, dutyNs))
            return error;
    }
    if (int error = Write(period, periodNs))
        return error;
    if (!dutyFirst) {
        if (int error = Write(duty, dutyNs))
            return error;
    }
    // After the period: the kernel takes no polarity for a channel without one.
    if (!normal) {
        if (int error = Write(polarity, QByteArrayLiteral("normal")))
            return error;
    }
    return Write(enable, 1);
}

int CSysfsPwm::Stop(int channel)
{
    m_strError.clear();
    m_iRetryUntilNs = 0;
    const QString chip = FindChip();
    if (chip.isEmpty())
        return 0; // nothing runs without its chip
    const QString enable = ChannelFolder(chip, channel) + QStringLiteral("/enable");
    if (!QFileInfo::exists(enable))
        return 0; // never exported: not running
    return Write(enable, 0);
}
