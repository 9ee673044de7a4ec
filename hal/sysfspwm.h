#pragma once
#include <QByteArray>
#include <QString>
#include <QtGlobal>

class CPiSystem;

// One channel of a PWM chip driven through the kernel's PWM class in sysfs
// (class/pwm/pwmchipN). The chip is found by the device it belongs to, not
// by its number, which differs between kernels: its `device` link names the
// device ("1f00098000.pwm", RP1's PWM0 on a Pi 5).
//
// Period and duty cycle are in nanoseconds. The kernel refuses a duty cycle
// longer than the period at every step, so the two are written in the order
// that keeps the duty inside the period: period first when it grows past
// the duty set now, duty first when it shrinks. The polarity is set
// "normal" (a channel another program left "inversed" would run the spindle
// upside down); the kernel takes it only while the channel is disabled.
//
// Permissions. The kernel makes an exported channel's files before the
// export write returns, owned by root; on Raspberry Pi OS udev then gives
// them to the gpio group, some milliseconds later (later still on a Pi busy
// at boot: boards have refused a write right after the export and taken one
// a tenth of a second later). Until then a write by a user in that group is
// refused (EACCES or EPERM), so just after an export a refused write is
// tried again every few milliseconds until the export wait is over. Other
// errors (a value the driver refuses) are not tried again.
class CSysfsPwm
{
public:
    CSysfsPwm(CPiSystem& system, const QString& device);

    // The chip's folder ("/sys/class/pwm/pwmchip2"); empty when no chip of
    // the device is there (its overlay is not loaded).
    QString FindChip() const;
    // Exports the channel when needed, sets its period, duty cycle and
    // polarity and enables it. 0, or the errno value of the write that
    // failed (Error() then says which, for the log).
    int Start(int channel, quint64 periodNs, quint64 dutyNs);
    // Disables the channel, if it is exported. 0 or an errno value.
    int Stop(int channel);
    // Why the last Start or Stop failed; empty after success.
    QString Error() const { return m_strError; }

    // How long after an export the channel's files are waited for: to
    // appear (the kernel), then to take writes (udev). On the program's
    // clock.
    static constexpr int EXPORT_WAIT_MS = 1000;

private:
    int Write(const QString& path, const QByteArray& text);
    int Write(const QString& path, quint64 value) { return Write(path, QByteArray::number(value)); }
    QString ChannelFolder(const QString& chip, int channel) const;

    CPiSystem& m_System;
    QString m_strDevice;
    QString m_strError;
    // Until when (CClock ns) a refused write is tried again: the end of the
    // export wait after an export, 0 otherwise.
    qint64 m_iRetryUntilNs = 0;
};
