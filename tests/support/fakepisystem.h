#pragma once
// The kernel as a Raspberry Pi would show it to the pin backends, kept in
// memory: a device-tree folder, the register blocks (the Pi 1-4's GPIO, PWM
// and clock blocks, the Pi 5's RP1 window), a sysfs tree with PWM chips in a
// temporary folder (with the kernel's rules for a PWM channel's files, and
// udev's late hand-over of them), device errors to give, and a recorder of
// the spidev calls that answers transfers with scripted bytes.
#include "hal/pins.h"
#include "hal/pipinbackend.h"
#include "hal/rp1pinbackend.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>
#include <cerrno>
#include <functional>
#include <map>
#include <string>
#include <vector>

class CFakePiSystem : public CPiSystem
{
public:
    struct stMap
    {
        std::string device;
        quint64 offset;
        std::size_t length;
    };
    struct stIoctl
    {
        int fd = -1;
        unsigned long request = 0;
        quint32 value = 0; // mode, bits or speed
        QByteArray tx;     // message: the bytes sent
        bool hasRx = false;
        quint32 len = 0, speed = 0;
        quint8 bits = 0;
        bool restZero = false; // no delay, chip-select change or dual/quad lines asked for
    };

    CFakePiSystem();

    void SetDeviceTree(const QByteArray& compatible, const QByteArray& ranges = QByteArray());
    CPiPinBackend::stRegisters Registers() { return {gpio.data(), pwm.data(), clock.data()}; }
    quint32 Gpio(unsigned offset) const { return gpio[offset / 4]; }
    quint32 Pwm(unsigned offset) const { return pwm[offset / 4]; }
    quint32 Clock(unsigned offset) const { return clock[offset / 4]; }
    quint32 Rp1(unsigned offset) const { return rp1[offset / 4]; }

    // A PWM chip in the sysfs tree: class/pwm/pwmchipN whose device link
    // points at devices/.../device.
    void AddPwmChip(int number, const QString& device);
    // The sysfs writes made, "class/pwm/pwmchip2/pwm0/period=100000", in
    // order.
    QStringList sysfsWrites;
    // A write to a sysfs path ending in this key fails with its errno.
    std::map<QString, int> sysfsErrors;
    // The kernel's export: false leaves the channel's folder out (it never
    // appears).
    bool exportMakesChannel = true;
    // udev handing an exported channel's files to group gpio: until this
    // long after the export (on CClock) writes to them are refused with
    // udevError; negative: never. refusedWrites counts those refusals.
    qint64 udevDelayNs = 0;
    int udevError = EACCES;
    int refusedWrites = 0;
    // Every sysfs write tried, refused or not: the file, when (CClock) and
    // its errno value (0: taken).
    struct stAttempt
    {
        QString file;
        qint64 ns;
        int error;
    };
    std::vector<stAttempt> sysfsAttempts;
    QString SysfsFile(const QString& relative) const { return sysfs.filePath(relative); }

    QString DeviceTreeFolder() const override { return dt.path(); }
    QString SysfsFolder() const override { return sysfs.path(); }
    int WriteFile(const QString& path, const QByteArray& text) override;
    std::size_t PageSize() const override { return pageSize; }
    // mapErrors: by device ("/dev/mem"), or by device and block
    // ("/dev/mem@101000": the clock manager alone).
    volatile quint32* Map(const char* device, quint64 offset, std::size_t length, int* pError) override;
    void Unmap(volatile quint32* block, std::size_t) override;
    int Open(const char* path) override;
    int Ioctl(int fd, unsigned long request, void* arg) override;
    void Close(int fd) override { closed.push_back(fd); }
    void WaitUs(int) override;

    std::vector<quint32> gpio, pwm, clock, rp1;
    std::size_t pageSize = 16384;
    std::map<std::string, int> mapErrors, openErrors;
    std::vector<stMap> maps;
    int unmaps = 0;
    std::vector<std::string> opened;
    std::vector<int> closed;
    std::vector<stIoctl> ioctls;
    unsigned long ioctlFailsOn = 0;
    QByteArray rxBytes;
    int rxNext = 0;
    int waits = 0;
    std::function<void()> onWait;

private:
    int Write(const QString& path, const QByteArray& text);
    void WriteFileIn(const QTemporaryDir& dir, const QString& name, const QByteArray& data);
    int KernelRefuses(const QString& relative, const QByteArray& text) const;
    QTemporaryDir dt, sysfs;
    std::map<QString, qint64> exportedAtNs; // by channel folder
};

// Keeps a backend behind CPins for one test; the simulated bank after.
struct stInstalledBackend
{
    explicit stInstalledBackend(CPinBackend* b) { CPins::SetBackend(b); }
    ~stInstalledBackend() { CPins::SetBackend(nullptr); }
    stInstalledBackend(const stInstalledBackend&) = delete;
    stInstalledBackend& operator=(const stInstalledBackend&) = delete;
};
