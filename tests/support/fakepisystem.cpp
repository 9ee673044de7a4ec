#include "fakepisystem.h"

#include "hal/clock.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <cerrno>
#include <linux/spi/spidev.h>

CFakePiSystem::CFakePiSystem()
{
    for (auto* block : {&gpio, &pwm, &clock})
        block->assign(CPiPinBackend::BLOCK_SIZE / 4, 0);
    rp1.assign(CRp1PinBackend::MAP_SIZE / 4, 0);
}

void CFakePiSystem::WriteFileIn(const QTemporaryDir& dir, const QString& name, const QByteArray& data)
{
    QFile f(dir.filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

void CFakePiSystem::SetDeviceTree(const QByteArray& compatible, const QByteArray& ranges)
{
    if (!compatible.isEmpty())
        WriteFileIn(dt, QStringLiteral("compatible"), compatible);
    if (!ranges.isEmpty()) {
        QVERIFY(QDir(dt.path()).mkpath(QStringLiteral("soc")));
        WriteFileIn(dt, QStringLiteral("soc/ranges"), ranges);
    }
}

void CFakePiSystem::AddPwmChip(int number, const QString& device)
{
    const QDir root(sysfs.path());
    const QString target = QStringLiteral("devices/platform/axi/%1").arg(device);
    const QString chip = QStringLiteral("class/pwm/pwmchip%1").arg(number);
    QVERIFY(root.mkpath(target));
    QVERIFY(root.mkpath(chip));
    QVERIFY(QFile::link(root.filePath(target), root.filePath(chip + QStringLiteral("/device"))));
    WriteFileIn(sysfs, chip + QStringLiteral("/export"), QByteArray());
}

// What the kernel's PWM sysfs refuses: a duty cycle past the period, a
// polarity while the channel runs or before it has a period.
int CFakePiSystem::KernelRefuses(const QString& relative, const QByteArray& text) const
{
    const QString name = relative.section(QLatin1Char('/'), -1);
    const QString channel = relative.section(QLatin1Char('/'), 0, -2);
    auto read = [&](const char* file) {
        QFile f(sysfs.filePath(channel + QLatin1Char('/') + QLatin1String(file)));
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
    };
    const qint64 value = text.trimmed().toLongLong();
    if (name == QLatin1String("period") && value < read("duty_cycle").toLongLong())
        return EINVAL;
    if (name == QLatin1String("duty_cycle") && value > read("period").toLongLong())
        return EINVAL;
    if (name == QLatin1String("polarity")) {
        if (read("enable") == "1")
            return EBUSY;
        if (read("period").toLongLong() == 0 || (text != "normal" && text != "inversed"))
            return EINVAL;
    }
    return 0;
}

int CFakePiSystem::WriteFile(const QString& path, const QByteArray& text)
{
    const qint64 now = CClock::NowNs();
    const int error = Write(path, text);
    sysfsAttempts.push_back({QDir(sysfs.path()).relativeFilePath(path), now, error});
    return error;
}

int CFakePiSystem::Write(const QString& path, const QByteArray& text)
{
    const QString relative = QDir(sysfs.path()).relativeFilePath(path);
    for (const auto& e : sysfsErrors) {
        if (relative.endsWith(e.first))
            return e.second;
    }
    if (!QFile::exists(path))
        return ENOENT;
    const auto exported = exportedAtNs.find(relative.section(QLatin1Char('/'), 0, -2));
    if (exported != exportedAtNs.end()
        && (udevDelayNs < 0 || CClock::NowNs() < exported->second + udevDelayNs)) {
        ++refusedWrites;
        return udevError;
    }
    if (int error = KernelRefuses(relative, text))
        return error;
    sysfsWrites << relative + QLatin1Char('=') + QString::fromLatin1(text);
    // The kernel makes the channel's folder when it is exported.
    if (relative.endsWith(QLatin1String("/export"))) {
        if (!exportMakesChannel)
            return 0;
        const QString channel = relative.section(QLatin1Char('/'), 0, -2) + QStringLiteral("/pwm") + text;
        if (!QDir(sysfs.path()).mkpath(channel))
            return EIO;
        for (const char* name : {"period", "duty_cycle", "enable"})
            WriteFileIn(sysfs, channel + QLatin1Char('/') + QLatin1String(name), "0\n");
        WriteFileIn(sysfs, channel + QStringLiteral("/polarity"), "normal\n");
        exportedAtNs[channel] = CClock::NowNs();
        return 0;
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return EACCES;
    f.write(text + '\n');
    return 0;
}

volatile quint32* CFakePiSystem::Map(const char* device, quint64 offset, std::size_t length, int* pError)
{
    const std::string block = device + QStringLiteral("@%1").arg(offset & 0xFFFFFF, 0, 16).toStdString();
    if (int e = mapErrors[device] ? mapErrors[device] : mapErrors[block]) {
        *pError = e;
        return nullptr;
    }
    maps.push_back({device, offset, length});
    if (std::string(device) == "/dev/gpiomem0")
        return rp1.data();
    if (std::string(device) == "/dev/gpiomem")
        return gpio.data();
    return (offset & 0xFFFFFF) == CPiPinBackend::PWM_BLOCK ? pwm.data() : clock.data();
}

void CFakePiSystem::Unmap(volatile quint32* block, std::size_t)
{
    if (block)
        ++unmaps;
}

int CFakePiSystem::Open(const char* path)
{
    if (int e = openErrors[path]) {
        errno = e;
        return -1;
    }
    opened.push_back(path);
    return 100 + int(opened.size());
}

int CFakePiSystem::Ioctl(int fd, unsigned long request, void* arg)
{
    stIoctl c;
    c.fd = fd;
    c.request = request;
    if (request == SPI_IOC_MESSAGE(1)) {
        const auto* tr = static_cast<spi_ioc_transfer*>(arg);
        c.tx = QByteArray(reinterpret_cast<const char*>(quintptr(tr->tx_buf)), int(tr->len));
        c.hasRx = tr->rx_buf != 0;
        c.len = tr->len;
        c.speed = tr->speed_hz;
        c.bits = tr->bits_per_word;
        c.restZero = tr->delay_usecs == 0 && tr->cs_change == 0 && tr->tx_nbits == 0 && tr->rx_nbits == 0
                     && tr->word_delay_usecs == 0 && tr->pad == 0;
        for (quint32 i = 0; c.hasRx && i < tr->len; ++i)
            reinterpret_cast<char*>(quintptr(tr->rx_buf))[i] = rxBytes.isEmpty() ? 0 : rxBytes[rxNext++ % rxBytes.size()];
    } else if (request == SPI_IOC_WR_MAX_SPEED_HZ) {
        c.value = *static_cast<quint32*>(arg);
    } else {
        c.value = *static_cast<quint8*>(arg);
    }
    ioctls.push_back(c);
    if (ioctlFailsOn == request) {
        errno = EINVAL;
        return -1;
    }
    return request == SPI_IOC_MESSAGE(1) ? int(c.len) : 0;
}

void CFakePiSystem::WaitUs(int)
{
    ++waits;
    if (onWait)
        onWait();
}
