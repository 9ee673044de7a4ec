#pragma once
// Reads a text one word at a time, a word being a run of characters other
// than white space (space, tab, CR, LF, VT, FF). The text comes from a device
// through a buffer of fixed size, so reading a file of any length holds no
// more than that buffer: a file that turns out to be something else is
// given up after its first words, without having been read whole.
#include <QByteArray>
#include <QByteArrayView>

class QIODevice;

class CWordReader
{
public:
    // iMaxWord: the longest word accepted; a longer one ends the reading
    // (Failed()), so a file without white space never fills the memory.
    CWordReader(QIODevice& device, int iMaxWord);

    // The next word, valid until the next call; false at the end of the text,
    // on a read error or on a word longer than iMaxWord (then Failed()).
    bool Next(QByteArrayView& word);

    // Where in the device the next word is looked for (bytes read from the
    // device but not yet handed out count as not read).
    qint64 Offset() const;

    // The device failed to read, or a word was too long.
    bool Failed() const { return m_bFailed; }

private:
    // Moves what is left from iKeep on to the front of the buffer and reads
    // more behind it; false when nothing more came.
    bool Refill(qsizetype& iKeep);

    static constexpr qsizetype BUFFER_BYTES = 64 * 1024;

    QIODevice& m_Device;
    qsizetype m_iMaxWord;
    QByteArray m_Buffer;
    qsizetype m_iPos = 0; // next byte to look at
    qsizetype m_iEnd = 0; // end of the bytes read
    bool m_bAtEnd = false;
    bool m_bFailed = false;
};
