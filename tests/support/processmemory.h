#pragma once
// The memory this process holds, as Linux tells it in /proc/self (for the
// tests and benchmarks that measure what a load or a read takes).
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

// A value of /proc/self/status given in kB ("VmRSS:", "VmHWM:"), in bytes;
// -1 when it cannot be read.
inline qint64 ProcessStatusBytes(const char* pField)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(pField))
            return line.mid(qstrlen(pField)).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// Starts the peak (VmHWM) again from the memory resident now. Where that is
// not allowed the peak stays the one since the start.
inline void RestartPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        clear.write("5");
}
