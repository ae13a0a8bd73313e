#pragma once

#include <QByteArray>
#include <QString>

class JsonValue;

// Appends compact JSON text to a buffer. The caller places the commas through the
// `first` flags it keeps; the writer only spells values. Doubles are always written with a
// fraction or an exponent (120.0, never 120), so that readers can tell them from integers.
// For files people read, doubles can be written in their shortest form (120, 6.5) and a
// whole document indented.
class JsonWriter
{
public:
    QByteArray& buffer() { return m_out; }
    QByteArray take() { return std::move(m_out); }

    // A constant's length is known where it is written, so the common case pays no strlen.
    template <qsizetype N> void raw(const char (&text)[N]) { m_out.append(text, N - 1); }
    void raw(const char* text) { m_out.append(text); }
    void raw(char c) { m_out.append(c); }
    void null() { m_out.append("null"); }
    void boolean(bool b) { m_out.append(b ? "true" : "false"); }
    void integer(qint64 i);
    void number(double d); // NaN and infinities, which JSON cannot spell, become null
    // The shortest text of `d` (a whole number without a fraction: 120, 1e+21, 6.5), as
    // QByteArray::number(d, 'g', QLocale::FloatingPointShortest) spells it; NaN and
    // infinities become null.
    void shortest(double d);
    void string(const QString& s);
    void string(const char* latin1);                         // plain ASCII keys and constants
    template <qsizetype N> void key(const char (&latin1)[N]) // "name":
    {
        m_out.append('"');
        m_out.append(latin1, N - 1);
        m_out.append("\":", 2);
    }

    // `value` as an indented document at `level`: four spaces a level, "name": value, members
    // in their order, doubles in their shortest form; at level 0 a line break follows.
    void indented(const JsonValue& value, int level = 0);

private:
    // The shortest digits that read back as `d`, independent of the process locale; for NaN
    // and infinities, which JSON cannot spell, null is written and 0 returned.
    qsizetype finiteDigits(double d, char (&digits)[32]);
    void escaped(const QString& s); // any text, through its UTF-8 bytes

    QByteArray m_out;
    bool m_documentEscapes = false; // inside indented(): \b and \f rather than \u0008, \u000c
};
