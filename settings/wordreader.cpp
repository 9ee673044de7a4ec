#include "settings/wordreader.h"

#include <QIODevice>

#include <cstring>

namespace {
bool IsSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f';
}
} // namespace

CWordReader::CWordReader(QIODevice& device, int iMaxWord)
    : m_Device(device), m_iMaxWord(iMaxWord), m_Buffer(qMax<qsizetype>(BUFFER_BYTES, 2 * iMaxWord), Qt::Uninitialized)
{
}

qint64 CWordReader::Offset() const
{
    return m_Device.pos() - (m_iEnd - m_iPos);
}

bool CWordReader::Refill(qsizetype& iKeep)
{
    if (m_bAtEnd || m_bFailed)
        return false;
    const qsizetype iLeft = m_iEnd - iKeep;
    if (iLeft > 0 && iKeep > 0)
        std::memmove(m_Buffer.data(), m_Buffer.constData() + iKeep, size_t(iLeft));
    m_iPos -= iKeep;
    iKeep = 0;
    m_iEnd = iLeft;
    const qint64 iRead = m_Device.read(m_Buffer.data() + m_iEnd, m_Buffer.size() - m_iEnd);
    if (iRead < 0)
        m_bFailed = true;
    if (iRead <= 0) {
        m_bAtEnd = true;
        return false;
    }
    m_iEnd += iRead;
    return true;
}

bool CWordReader::Next(QByteArrayView& word)
{
    // Past the white space.
    for (;;) {
        while (m_iPos < m_iEnd && IsSpace(m_Buffer.at(m_iPos)))
            ++m_iPos;
        if (m_iPos < m_iEnd)
            break;
        qsizetype iKeep = m_iEnd;
        if (!Refill(iKeep))
            return false;
    }
    // To the end of the word, reading on while it runs to the buffer's end.
    qsizetype iStart = m_iPos;
    for (;;) {
        while (m_iPos < m_iEnd && !IsSpace(m_Buffer.at(m_iPos)))
            ++m_iPos;
        if (m_iPos - iStart > m_iMaxWord) {
            m_bFailed = true;
            return false;
        }
        if (m_iPos < m_iEnd || !Refill(iStart))
            break;
    }
    if (m_bFailed)
        return false;
    word = QByteArrayView(m_Buffer.constData() + iStart, m_iPos - iStart);
    return true;
}
