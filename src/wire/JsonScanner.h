#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The lexical layer shared by the JSON readers: blanks, literals, strings and numbers over
// UTF-8 bytes, with the first failure's text kept for the reply. Both the document reader
// (JsonValue) and the direct wire reader (WireReader) read through it, so that a text reads
// the same whichever of them takes it.
class JsonScanner
{
public:
    // A number as read: integral (no fraction or exponent, within 64 bits) or a double.
    struct Number
    {
        bool integral = false;
        qint64 integer = 0;
        double real = 0.0;
    };

    JsonScanner(const char* begin, const char* end, qsizetype maxStringBytes)
        : m_p(begin), m_end(end), m_maxStringBytes(maxStringBytes)
    {
    }

    bool atEnd() const { return m_p == m_end; }
    char peek() const { return *m_p; } // not at the end
    void advance() { ++m_p; }
    // Consumes `c` after blanks; false (nothing consumed but the blanks) when another byte
    // or the end comes first.
    bool take(char c)
    {
        skipBlanks();
        if (m_p != m_end && *m_p == c) {
            ++m_p;
            return true;
        }
        return false;
    }
    void skipBlanks()
    {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            ++m_p;
    }

    bool literal(const char* word); // "true", "false", "null"
    // A string from its opening quote.
    bool string(QString& out);
    // A string without escapes, as its raw bytes (object keys); false, with nothing
    // recorded as the failure, for a string that has escapes or is malformed: the caller
    // then reads the text through string() instead. Never consumes on false.
    bool plainString(QByteArrayView& out);
    bool number(Number& out);

    bool fail(const QString& what)
    {
        if (m_error.isEmpty())
            m_error = what;
        return false;
    }
    bool failLimit(const QString& what)
    {
        m_limit = true;
        return fail(what);
    }
    const QString& error() const { return m_error; }
    bool overLimit() const { return m_limit; }

private:
    bool hex4(char16_t& unit);

    const char* m_p;
    const char* m_end;
    qsizetype m_maxStringBytes;
    QString m_error;
    bool m_limit = false;
};
