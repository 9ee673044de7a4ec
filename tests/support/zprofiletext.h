#pragma once
// Z-profile files as the program writes them, made a piece at a time so that
// a grid of millions of points never sits in memory (for the tests and the
// benchmark that measure what a read takes).
//
// Point i of row r lies at column c (the odd rows run back, as probed), at
// x = c / 2, y = r / 2, with the height ZProfileTextHeight(r, c).
#include <QByteArray>
#include <QFile>
#include <QString>

inline double ZProfileTextHeight(int r, int c)
{
    return QByteArray::number(-0.000123457 * ((r * 7 + c * 13) % 1000), 'g', 6).toDouble();
}

// Writes a grid of nRows x nPoints to path; false when it cannot.
inline bool WriteZProfileText(const QString& path, int nRows, int nPoints)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray text = QByteArray::number(nRows) + '\n' + QByteArray::number(nPoints) + '\n';
    for (int r = 0; r < nRows; ++r) {
        for (int i = 0; i < nPoints; ++i) {
            const int c = (r % 2) ? nPoints - 1 - i : i;
            text += QByteArray::number(c * 0.5, 'g', 6) + ',' + QByteArray::number(r * 0.5, 'g', 6) + ',' +
                    QByteArray::number(ZProfileTextHeight(r, c), 'g', 6) + '\n';
        }
        if (text.size() > (1 << 20) || r == nRows - 1) {
            if (file.write(text) != text.size())
                return false;
            text.clear();
        }
    }
    return true;
}

// Writes line again and again to path, to iBytes or a little more.
inline bool WriteRepeatedText(const QString& path, const QByteArray& line, qint64 iBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk;
    while (chunk.size() < (1 << 20))
        chunk += line;
    for (qint64 i = 0; i < iBytes; i += chunk.size())
        if (file.write(chunk) != chunk.size())
            return false;
    return true;
}
