/*
 * Writes each move given to the sink as one G-code text line on the stream. Straight moves are
 * formatted into a stack buffer through FastLine and NumChars. Arcs, and any line where NumChars
 * returns 0, are built as QStrings by Line. Every number has four decimals. After each move the
 * sink's position is the move's target, and the return value reports whether the stream is still
 * Ok.
 */
#include "control/gcodewritersink.h"

#include "core/UnitConverter.h"

#include <QStringList>

#include <cmath>
#include <cstdint>
#include <cstring>

CGCodeWriterSink::CGCodeWriterSink(QTextStream& out)
    : m_Out(out)
{
}

QString CGCodeWriterSink::Num(double value)
{
    return QString::number(value, 'f', 4);
}

QString CGCodeWriterSink::Line(const stSinkMove& move)
{
    QStringList words;
    switch (move.m_eKind) {
    case eSinkMove::ArcCCW:
    case eSinkMove::ArcCW:
        return QStringLiteral("%1 X%2 Y%3 I%4 J%5")
            .arg(move.m_eKind == eSinkMove::ArcCCW ? QStringLiteral("G03") : QStringLiteral("G02"),
                 Num(move.m_Target.x), Num(move.m_Target.y), Num(move.m_Center.x - move.m_From.x),
                 Num(move.m_Center.y - move.m_From.y));
    case eSinkMove::Rapid:
        // Without m_bWord the line carries only axis words.
        if (move.m_bWord)
            words << QStringLiteral("G00");
        break;
    default:
        if (move.m_bWord)
            words << QStringLiteral("G01");
        break;
    }
    if (move.m_nAxes & SINK_AXIS_X)
        words << QStringLiteral("X") + Num(move.m_Target.x);
    if (move.m_nAxes & SINK_AXIS_Y)
        words << QStringLiteral("Y") + Num(move.m_Target.y);
    if (move.m_nAxes & SINK_AXIS_Z)
        words << QStringLiteral("Z") + Num(move.m_Target.z);
    return words.join(QLatin1Char(' '));
}

int CGCodeWriterSink::NumChars(double value, char* buf)
{
    uint64_t units = 0; // |value| in 1/10000, rounded half up
    // 0 tells FastLine to fall back to Line.
    if (!CUnitConverter::RoundedUnits(value, units))
        return 0;
    char* p = buf;
    if (value < 0.0)
        *p++ = '-';
    // For example, 12.34567 becomes 123457 units, so whole is 12 and frac is 3457, giving
    // "12.3457".
    uint64_t whole = units / 10000u;
    unsigned frac = unsigned(units % 10000u);
    char digits[12];
    int n = 0;
    // do-while, so a zero whole part still writes "0".
    do {
        digits[n++] = char('0' + whole % 10u);
        whole /= 10u;
    } while (whole != 0);
    while (n > 0)
        *p++ = digits[--n];
    *p++ = '.';
    // Filled from the right, which keeps leading zeros: a frac of 5 gives "0005".
    for (int i = 3; i >= 0; --i) {
        p[i] = char('0' + frac % 10u);
        frac /= 10u;
    }
    p += 4;
    return int(p - buf);
}

namespace {

// One straight move's line into buf (with its line feed); 0 when a number
// needs Num's own text.
int FastLine(const stSinkMove& move, char* buf)
{
    char* p = buf;
    if (move.m_bWord) {
        std::memcpy(p, move.m_eKind == eSinkMove::Rapid ? "G00 " : "G01 ", 4);
        p += 4;
    }
    const struct
    {
        unsigned axis;
        char letter;
        double value;
    } words[] = {{SINK_AXIS_X, 'X', move.m_Target.x},
                 {SINK_AXIS_Y, 'Y', move.m_Target.y},
                 {SINK_AXIS_Z, 'Z', move.m_Target.z}};
    for (const auto& word : words) {
        if (!(move.m_nAxes & word.axis))
            continue;
        *p++ = word.letter;
        const int n = CGCodeWriterSink::NumChars(word.value, p);
        if (n == 0)
            return 0;
        p += n;
        *p++ = ' ';
    }
    if (p == buf) // a move that names nothing is an empty line
        *p++ = ' ';
    // The last trailing space becomes the line feed.
    p[-1] = '\n';
    return int(p - buf);
}

} // namespace

bool CGCodeWriterSink::Move(const stSinkMove& move)
{
    // Straight moves are by far the most lines of a file: written without
    // building strings. Both ways write the same text.
    char buf[4 + 3 * (2 + NUM_CHARS) + 1];
    const int n = move.m_eKind == eSinkMove::ArcCCW || move.m_eKind == eSinkMove::ArcCW ? 0 : FastLine(move, buf);
    if (n > 0)
        m_Out << QLatin1StringView(buf, n);
    else
        m_Out << Line(move) << '\n';
    // Updated even when the stream has failed.
    m_Pos = move.m_Target;
    return m_Out.status() == QTextStream::Ok;
}
