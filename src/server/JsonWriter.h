#pragma once

#include <QByteArray>
#include <QString>

// Appends compact JSON text to a buffer. The caller places the commas through the
// `first` flags it keeps; the writer only spells values. Doubles are always written with a
// fraction or an exponent (120.0, never 120), so that readers can tell them from integers.
class JsonWriter
{
public:
    QByteArray& buffer() { return m_out; }
    QByteArray take() { return std::move(m_out); }

    void raw(const char* text) { m_out.append(text); }
    void raw(char c) { m_out.append(c); }
    void null() { m_out.append("null"); }
    void boolean(bool b) { m_out.append(b ? "true" : "false"); }
    void integer(qint64 i);
    void number(double d); // NaN and infinities, which JSON cannot spell, become null
    void string(const QString& s);
    void string(const char* latin1); // plain ASCII keys and constants
    void key(const char* latin1)     // "name":
    {
        string(latin1);
        m_out.append(':');
    }

private:
    QByteArray m_out;
};
