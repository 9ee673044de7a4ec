// Reads Z-profile files of probed grids and files picked by mistake (a large
// G-code program, a long text of words) and prints, for each, the time of the
// read and how far the resident memory rose above what it was before it (the
// peak, VmHWM, started again before each read), in all and a point.
//
//   bench_zprofile_read [grid side ...]    (default: 1000 2000)
//
// A side of 2000 is the largest grid a file may hold (4 million points).
#include "hal/clock.h"
#include "settings/zprofilefile.h"
#include "tests/support/processmemory.h"
#include "tests/support/zprofiletext.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {
void Read(const QString& path, const char* pWhat)
{
    const double fileMb = double(QFile(path).size()) / (1 << 20);
    ZProfileGrid grid;
    const long rssBefore = ProcessStatusBytes("VmRSS:");
    RestartPeakMemory();
    CStopWatch timer;
    timer.start();
    const bool bLoaded = CZProfileFile::Read(path, grid);
    const double readS = timer.nsecsElapsed() / 1e9;
    const double peakMb = double(ProcessStatusBytes("VmHWM:") - rssBefore) / (1 << 20);
    qint64 nPoints = 0;
    for (const auto& row : grid)
        nPoints += row.size();
    std::printf("%-26s %7.1f MB  %-8s %8.3f s  peak %7.1f MB", pWhat, fileMb, bLoaded ? "loaded" : "refused",
                readS, peakMb);
    if (nPoints > 0)
        std::printf("  (%.1f bytes a point)", peakMb * (1 << 20) / double(nPoints));
    std::printf("\n");
    QFile::remove(path);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::printf("no temporary folder\n");
        return 1;
    }
    QList<int> sides;
    for (int i = 1; i < argc; ++i)
        sides << QByteArray(argv[i]).toInt();
    if (sides.isEmpty())
        sides = {1000, 2000};
    const QString path = dir.path() + QStringLiteral("/picked.txt");
    for (int nSide : sides) {
        if (nSide < 2 || !WriteZProfileText(path, nSide, nSide)) {
            std::printf("cannot write a grid of side %d\n", nSide);
            continue;
        }
        const QByteArray what = QByteArray::number(nSide) + " x " + QByteArray::number(nSide) + " grid";
        Read(path, what.constData());
    }
    if (WriteRepeatedText(path, "G1 X123.4567 Y-45.6789 Z-1.2500 F1200\n", 100LL << 20))
        Read(path, "100 MB G-code program");
    if (WriteRepeatedText(path, "the quick brown fox jumps over the lazy dog\n", 190LL << 20))
        Read(path, "190 MB text of words");
    return 0;
}
