#include "settings/zprofilefile.h"

#include "core/FileSaver.h"
#include "settings/wordreader.h"

#include <QBuffer>
#include <QFile>
#include <QList>

#include <cmath>

namespace {
QByteArray Number(double f)
{
    // %g with six significant digits, in the C locale whatever the desktop's.
    return QByteArray::number(f, 'g', 6);
}

bool ToCoordinate(QByteArrayView word, double& f)
{
    bool bOk = false;
    f = word.toDouble(&bOk); // C locale, fixed or exponent form
    return bOk && std::isfinite(f);
}

bool ToCount(QByteArrayView word, qint64& n)
{
    bool bOk = false;
    n = word.toLongLong(&bOk);
    return bOk;
}

// A point's word, "x,y,z".
bool ToPoint(QByteArrayView word, stFloatPoint& pt)
{
    const qsizetype iComma1 = word.indexOf(',');
    const qsizetype iComma2 = iComma1 < 0 ? -1 : word.indexOf(',', iComma1 + 1);
    if (iComma2 < 0 || word.indexOf(',', iComma2 + 1) >= 0)
        return false;
    return ToCoordinate(word.first(iComma1), pt.x) &&
           ToCoordinate(word.sliced(iComma1 + 1, iComma2 - iComma1 - 1), pt.y) &&
           ToCoordinate(word.sliced(iComma2 + 1), pt.z);
}

// The longest word read: three numbers and two commas, each number with far
// more digits than a coordinate needs.
constexpr int MAX_WORD = 3 * 64 + 2;
// The fewest bytes a point takes in the file: "0,0,0" and one white space.
constexpr qint64 MIN_POINT_BYTES = 6;
} // namespace

QByteArray CZProfileFile::ToText(const ZProfileGrid& grid)
{
    QByteArray text;
    text += QByteArray::number(grid.size()) + '\n';
    text += QByteArray::number(grid.isEmpty() ? 0 : grid.first().size()) + '\n';
    for (const auto& row : grid)
        for (const stFloatPoint& pt : row)
            text += Number(pt.x) + ',' + Number(pt.y) + ',' + Number(pt.z) + '\n';
    return text;
}

bool CZProfileFile::FromText(const QByteArray& text, ZProfileGrid& grid)
{
    QBuffer buffer;
    buffer.setData(text);
    return buffer.open(QIODevice::ReadOnly) && FromDevice(buffer, grid);
}

bool CZProfileFile::FromDevice(QIODevice& device, ZProfileGrid& grid)
{
    CWordReader words(device, MAX_WORD);
    QByteArrayView word;
    qint64 nRows = 0;
    qint64 nPoints = 0;
    // The header first: anything else (a program, a picture, a text) ends
    // here, after its first word or two.
    if (!words.Next(word) || !ToCount(word, nRows) || nRows < 2 || !words.Next(word) || !ToCount(word, nPoints) ||
        nPoints < 2 || nRows > MAX_POINTS / nPoints)
        return false;
    // The points must fit in what is left of the file: a header claiming more
    // than the file can hold is refused before anything is made for them.
    const qint64 iLeft = device.isSequential() ? -1 : device.size() - words.Offset();
    if (iLeft >= 0 && iLeft < nRows * nPoints * MIN_POINT_BYTES - 1)
        return false;

    ZProfileGrid newGrid;
    newGrid.reserve(nRows);
    for (qint64 r = 0; r < nRows; ++r) {
        QList<stFloatPoint> row;
        row.reserve(nPoints);
        for (qint64 p = 0; p < nPoints; ++p) {
            stFloatPoint pt;
            if (!words.Next(word) || !ToPoint(word, pt))
                return false;
            row.append(pt);
        }
        newGrid.append(std::move(row));
    }
    grid.swap(newGrid);
    return true;
}

bool CZProfileFile::Write(const QString& path, const ZProfileGrid& grid, QString& strError)
{
    return CFileSaver::Save(path, ToText(grid), &strError);
}

bool CZProfileFile::Read(const QString& path, ZProfileGrid& grid)
{
    QFile file(path);
    // Read through the word reader's own buffer, a piece at a time; lines
    // after the last point are never read.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    return FromDevice(file, grid);
}

QString CZProfileFile::WithTxtExtension(const QString& path)
{
    return path.endsWith(QStringLiteral(".txt")) ? path : path + QStringLiteral(".txt");
}
