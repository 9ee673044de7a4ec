#pragma once
#include "hal/pinbackend.h"
#include "hal/pisystem.h"
#include "hal/spidevbus.h"
#include "hal/sysfspwm.h"

#include <QString>
#include <memory>
#include <mutex>

// The Pi 5's barriers as assembler text: DMB OSHST (earlier stores before
// later accesses, out to devices such as RP1 behind PCIe) and DSB SY (every
// earlier access complete). 32-bit Raspberry Pi OS compiles for ARMv6, whose
// assembler knows neither; its Cortex-A76 runs both in 32-bit state, so
// there they go in by their encodings (ARM or Thumb). Never the ARMv6 CP15
// barrier: the Pi 5's 64-bit kernel only emulates that one, a trap each time.
// The RP1 backend runs on a BCM2712 alone, so no older CPU meets them.
#if defined(__aarch64__) || (defined(__arm__) && defined(__ARM_ARCH) && __ARM_ARCH >= 7)
#define DIRADI_RP1_DMB_OSHST "dmb oshst"
#define DIRADI_RP1_DSB_SY "dsb sy"
#elif defined(__arm__) && defined(__thumb__)
#define DIRADI_RP1_DMB_OSHST ".inst.w 0xf3bf8f52"
#define DIRADI_RP1_DSB_SY ".inst.w 0xf3bf8f4f"
#elif defined(__arm__)
#define DIRADI_RP1_DMB_OSHST ".inst 0xf57ff052"
#define DIRADI_RP1_DSB_SY ".inst 0xf57ff04f"
#endif

// The pins of a Raspberry Pi 5, Pi 500 or CM5. The header's GPIO 0-27 sit
// on RP1, a chip of its own on the Pi's PCIe bus, with the same BCM numbers
// on the same header pins as on a Pi 4:
//   - GPIO: RP1's GPIO block mapped from /dev/gpiomem0 (IO bank 0, its RIO
//     bank and its pads, 0x30000 bytes from offset 0). A pin follows RIO
//     (function SYS_RIO): a write is one store to RIO OUT's SET or CLR
//     alias, several pins at once, a read one load of RIO IN.
//   - Hardware PWM: RP1's PWM0 is outside that block; it is driven through
//     the kernel's PWM driver in sysfs (the `pwm` overlay in config.txt).
//   - SPI: the spidev device files, as on the other Pis.
//
// Write pacing. Behind PCIe in its power-saving state the root complex can
// hold GPIO writes back and let them out together, so a step pulse of a few
// microseconds collapses. Every pin write here is followed by a read of RIO
// IN: a read cannot pass the writes posted before it on the link, so when
// it returns the edge has reached the pin, and the pulse loop times the
// next edge from there. On the CPU side the stores may not have left yet
// when the read is issued (the BCM2712's bus can let an MMIO read get
// ahead of posted writes), so a store barrier to the outer shareable
// domain comes first, as in the kernel's own RP1 GPIO driver. The pulse
// loops therefore go through WriteMask (Registers() gives them no bare
// registers to store into).
//
// Drive strength. RP1's pads come out of reset at 4 mA; an output here
// drives 12 mA (the pad's DRIVE field at its strongest), since step and
// direction lines often feed the opto-coupler inputs of stepper drivers
// directly. Inputs keep the drive they have.
class CRp1PinBackend : public CPinBackend
{
public:
    enum class EBoard { Pi5, Pi500, Cm5 };

    // The window /dev/gpiomem0 maps, and its blocks (byte offsets).
    static constexpr std::size_t MAP_SIZE = 0x30000;
    static constexpr unsigned IO_BANK0 = 0x00000;   // pin n: STATUS at 8n, CTRL at 8n + 4
    static constexpr unsigned SYS_RIO0 = 0x10000;
    static constexpr unsigned PADS_BANK0 = 0x20000; // pin n's pad at 4 + 4n
    // Atomic aliases of every register: a 1 bit sets or clears that bit.
    static constexpr unsigned ALIAS_SET = 0x2000;
    static constexpr unsigned ALIAS_CLR = 0x3000;
    static constexpr unsigned RIO_OUT = 0x0;
    static constexpr unsigned RIO_OE = 0x4;
    static constexpr unsigned RIO_IN = 0x8;

    static constexpr quint32 CTRL_FUNCSEL = 0x1F;
    static constexpr quint32 CTRL_OUTOVER = 3u << 12;
    static constexpr quint32 CTRL_OEOVER = 3u << 14;
    static constexpr quint32 CTRL_INOVER = 3u << 16;
    static constexpr quint32 FUNC_ALT0 = 0;
    static constexpr quint32 FUNC_ALT3 = 3;
    static constexpr quint32 FUNC_SYS_RIO = 5;

    static constexpr quint32 PAD_DRIVE = 3u << 4;        // bits 5:4: 2, 4, 8, 12 mA
    static constexpr quint32 PAD_DRIVE_12MA = 3u << 4;   // what an output drives
    static constexpr quint32 PAD_PULL_DOWN = 1u << 2;
    static constexpr quint32 PAD_PULL_UP = 1u << 3;
    static constexpr quint32 PAD_INPUT_ENABLE = 1u << 6;
    static constexpr quint32 PAD_OUTPUT_DISABLE = 1u << 7;

    static unsigned CtrlOffset(int pin) { return IO_BANK0 + 8 * unsigned(pin) + 4; }
    static unsigned PadOffset(int pin) { return PADS_BANK0 + 4 + 4 * unsigned(pin); }

    // RP1's PWM0, as its sysfs chip's `device` link names it.
    static constexpr const char* PWM_DEVICE = "1f00098000.pwm";
    // The clock the PWM callers count with.
    static constexpr quint32 CALLER_PWM_CLOCK_HZ = 19200000;

    // A backend on a register window someone else owns (a test's memory).
    // `system` serves sysfs, the SPI device files and the waits; it must
    // outlive the backend.
    CRp1PinBackend(EBoard board, volatile quint32* block, CPiSystem& system);
    ~CRp1PinBackend() override;
    CRp1PinBackend(const CRp1PinBackend&) = delete;
    CRp1PinBackend& operator=(const CRp1PinBackend&) = delete;

    // Whether the device tree's "compatible" list names a board with RP1
    // (the BCM2712 with a Pi 5, Pi 500 or CM5).
    static bool BoardFromCompatible(const QByteArray& compatible, EBoard* pBoard);
    static QString BoardName(EBoard board);
    // Maps /dev/gpiomem0 for the board the device tree names. nullptr when
    // it cannot: *pWhy then says why (device missing, not allowed, map
    // refused), for the log. Not an RP1 board: nullptr with *pWhy empty.
    static std::unique_ptr<CRp1PinBackend> Open(CPiSystem& system, QString* pWhy);

    EBoard Board() const { return m_eBoard; }

    // --- backend ---
    int Setup() override { return 0; }
    void SetMode(int pin, EPinMode mode) override;
    void SetPull(int pin, EPull pull) override;
    void Write(int pin, int level) override
    {
        volatile quint32* rio = m_pRio;
        rio[(level ? ALIAS_SET : ALIAS_CLR) / 4] = 1u << pin;
        Fence(rio);
    }
    int Read(int pin) override { return int((m_pRio[RIO_IN / 4] >> pin) & 1u); }
    // One store to the SET alias, one to the CLR alias, then the barrier
    // and the read that hold the loop until both have reached the pins.
    void WriteMask(quint32 setMask, quint32 clearMask) override
    {
        volatile quint32* rio = m_pRio;
        if (setMask)
            rio[ALIAS_SET / 4] = setMask;
        if (clearMask)
            rio[ALIAS_CLR / 4] = clearMask;
        Fence(rio);
    }
    // The spindle PWM runs mark-space whatever the mode (the kernel's RP1
    // PWM driver has no other): nothing to do.
    void PwmSetMode(EPwmMode) override {}
    void PwmSetRange(unsigned range) override;
    // Keeps the divisor for the next start; the PWM clock itself is the
    // kernel's. Always 0.
    int PwmSetClock(int divisor) override;
    void PwmWrite(int pin, int value) override;
    QString PwmError(int pin) const override;
    int SpiOpen(unsigned channel, unsigned baud, unsigned flags) override { return m_Spi.Open(channel, baud, flags); }
    int SpiTransfer(int handle, const char* tx, char* rx, unsigned count) override
    {
        return m_Spi.Transfer(handle, tx, rx, count);
    }
    int SpiWrite(int handle, const char* tx, unsigned count) override { return m_Spi.Write(handle, tx, count); }
    int SpiClose(int handle) override { return m_Spi.Close(handle); }

    // The PWM0 channel and pin function of a pin that carries hardware PWM
    // (12, 13 on alt0; 18, 19 on alt3); channel -1 for any other pin.
    struct stPwmPin
    {
        int channel = -1;
        quint32 function = 0;
        int overlayFunction = 0; // the `func` of the pwm overlay's line
    };
    static stPwmPin PwmPin(int pin);

    // Period and high time in ns of the PWM the callers' words ask for
    // (counts of a 19.2 MHz clock: divisor, range, value). The period is a
    // whole number of 40 ns, so that half of it is whole ticks of RP1's
    // 50 MHz PWM clock.
    struct stPwmNs
    {
        quint64 period = 0;
        quint64 duty = 0;
    };
    static stPwmNs PwmTiming(int divisor, unsigned range, int value);

private:
    quint32 Reg(unsigned offset) const { return m_pBlock[offset / 4]; }
    void SetReg(unsigned offset, quint32 value) { m_pBlock[offset / 4] = value; }
    // The pacing read after an edge's stores, with the store barrier before
    // it on the Pi's own CPU (Arm, 64-bit or 32-bit, whatever architecture
    // a 32-bit build targets). `rio` is m_pRio held in a register: the
    // barrier's memory clobber would otherwise make the compiler fetch it
    // again.
    static void Fence(volatile quint32* rio)
    {
#ifdef DIRADI_RP1_DMB_OSHST
        asm volatile(DIRADI_RP1_DMB_OSHST ::: "memory");
#endif
        (void)rio[RIO_IN / 4];
    }
    // The pad and the function of a pin; an output's pad also gets its drive.
    void SetFunction(int pin, quint32 function, bool output);
    void MakeOutput(int pin, bool low);
    void StartPwm(int pin);

    EBoard m_eBoard;
    volatile quint32* m_pBlock;
    volatile quint32* m_pRio; // SYS_RIO0 within the block
    CPiSystem& m_System;
    bool m_bOwnsBlock = false;
    std::size_t m_iMapLength = MAP_SIZE;

    // Pin and pad set-up are read-modify-write sequences; the PWM state is
    // shared between the GUI and the controller threads.
    mutable std::mutex m_SetupLock;
    int m_iPwmDivisor = 0;
    unsigned m_iPwmRange = 1024;
    int m_aPwmValue[4] = {0, 0, 0, 0}; // by channel
    bool m_aPwmRunning[4] = {false, false, false, false};
    stPwmNs m_aPwmApplied[4];          // by channel: the words it runs
    QString m_aPwmError[4];            // by channel: why it did not start
    CSysfsPwm m_Pwm;
    CSpidevBus m_Spi;
};
