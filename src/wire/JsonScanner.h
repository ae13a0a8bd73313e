#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The lexical layer shared by the JSON readers: blanks, literals, strings and numbers over
// UTF-8 bytes, with the first failure's text kept for the reply. Both the document reader
// (JsonValue) and the direct wire reader (WireReader) read through it, so that a text reads
// the same whichever of them takes it. It counts the lines it passes, so that a message about
// a value of a file can name the value's line.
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
        : m_begin(begin), m_p(begin), m_end(end), m_maxStringBytes(maxStringBytes)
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
        // Only blanks hold line breaks: a text cannot, and the rest are single tokens.
        for (; m_p != m_end; ++m_p) {
            if (*m_p == '\n')
                ++m_line;
            else if (*m_p != ' ' && *m_p != '\t' && *m_p != '\r')
                break;
        }
    }
    // The 1-based line of the next byte.
    int line() const { return m_line; }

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
        if (m_error.isEmpty()) {
            m_error = what;
            m_errorLine = m_line;
            m_errorOffset = m_p - m_begin;
        }
        return false;
    }
    bool failLimit(const QString& what)
    {
        m_limit = true;
        return fail(what);
    }
    const QString& error() const { return m_error; }
    int errorLine() const { return m_errorLine; }
    qsizetype errorOffset() const { return m_errorOffset; } // bytes before the failure
    bool overLimit() const { return m_limit; }

private:
    bool hex4(char16_t& unit);

    const char* m_begin;
    const char* m_p;
    const char* m_end;
    qsizetype m_maxStringBytes;
    int m_line = 1;
    QString m_error;
    int m_errorLine = 0;
    qsizetype m_errorOffset = 0;
    bool m_limit = false;
};
