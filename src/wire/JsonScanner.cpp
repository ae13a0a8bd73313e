#include "wire/JsonScanner.h"

#include <charconv>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isPlain(char c)
{
    return c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

bool JsonScanner::literal(const char* word)
{
    const size_t n = std::strlen(word);
    if (size_t(m_end - m_p) < n || std::memcmp(m_p, word, n) != 0)
        return fail(u"valor inválido"_s);
    m_p += n;
    return true;
}

bool JsonScanner::hex4(char16_t& unit)
{
    if (m_end - m_p < 4)
        return fail(u"escape \\u incompleto"_s);
    int v = 0;
    for (int i = 0; i < 4; ++i) {
        const int d = hexDigit(m_p[i]);
        if (d < 0)
            return fail(u"escape \\u inválido"_s);
        v = v * 16 + d;
    }
    m_p += 4;
    unit = char16_t(v);
    return true;
}

bool JsonScanner::plainString(QByteArrayView& out)
{
    const char* p = m_p + 1;
    while (p != m_end && isPlain(*p))
        ++p;
    if (p == m_end || *p != '"' || p - (m_p + 1) > m_maxStringBytes)
        return false;
    out = QByteArrayView(m_p + 1, p - (m_p + 1));
    m_p = p + 1;
    return true;
}

bool JsonScanner::string(QString& out)
{
    ++m_p; // opening quote
    // Most strings have no escapes: their text is the run up to the closing quote.
    const char* start = m_p;
    while (m_p != m_end && isPlain(*m_p))
        ++m_p;
    if (m_p - start > m_maxStringBytes)
        return failLimit(u"texto acima de %1 bytes"_s.arg(m_maxStringBytes));
    if (m_p != m_end && *m_p == '"') {
        out = QString::fromUtf8(start, m_p - start);
        ++m_p;
        return true;
    }
    QByteArray bytes(start, m_p - start);
    for (;;) {
        if (m_p == m_end)
            return fail(u"texto sem aspas de fechamento"_s);
        const char c = *m_p++;
        if (c == '"')
            break;
        if (c != '\\')
            return fail(u"caractere de controle dentro de texto"_s);
        if (m_p == m_end)
            return fail(u"escape incompleto"_s);
        const char e = *m_p++;
        switch (e) {
        case '"':
        case '\\':
        case '/':
            bytes.append(e);
            break;
        case 'b':
            bytes.append('\b');
            break;
        case 'f':
            bytes.append('\f');
            break;
        case 'n':
            bytes.append('\n');
            break;
        case 'r':
            bytes.append('\r');
            break;
        case 't':
            bytes.append('\t');
            break;
        case 'u': {
            char16_t units[2];
            int count = 1;
            if (!hex4(units[0]))
                return false;
            // A surrogate escape must come as a pair: alone it is no character, and stored it
            // would become a replacement character.
            if (QChar::isLowSurrogate(units[0]))
                return fail(u"surrogate UTF-16 sem par"_s);
            if (QChar::isHighSurrogate(units[0])) {
                if (m_end - m_p < 6 || m_p[0] != '\\' || m_p[1] != 'u')
                    return fail(u"surrogate UTF-16 sem par"_s);
                m_p += 2;
                if (!hex4(units[1]))
                    return false;
                if (!QChar::isLowSurrogate(units[1]))
                    return fail(u"surrogate UTF-16 sem par"_s);
                count = 2;
            }
            bytes.append(QString(reinterpret_cast<const QChar*>(units), count).toUtf8());
            break;
        }
        default:
            return fail(u"escape inválido"_s);
        }
        // The plain run after the escape.
        start = m_p;
        while (m_p != m_end && isPlain(*m_p))
            ++m_p;
        bytes.append(start, m_p - start);
        if (bytes.size() > m_maxStringBytes)
            return failLimit(u"texto acima de %1 bytes"_s.arg(m_maxStringBytes));
    }
    out = QString::fromUtf8(bytes);
    return true;
}

bool JsonScanner::number(Number& out)
{
    const char* start = m_p;
    bool integral = true;
    if (m_p != m_end && *m_p == '-')
        ++m_p;
    if (m_p == m_end || !isDigit(*m_p))
        return fail(u"valor inválido"_s);
    if (*m_p == '0')
        ++m_p;
    else
        while (m_p != m_end && isDigit(*m_p))
            ++m_p;
    if (m_p != m_end && *m_p == '.') {
        integral = false;
        ++m_p;
        if (m_p == m_end || !isDigit(*m_p))
            return fail(u"número inválido"_s);
        while (m_p != m_end && isDigit(*m_p))
            ++m_p;
    }
    if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
        integral = false;
        ++m_p;
        if (m_p != m_end && (*m_p == '+' || *m_p == '-'))
            ++m_p;
        if (m_p == m_end || !isDigit(*m_p))
            return fail(u"número inválido"_s);
        while (m_p != m_end && isDigit(*m_p))
            ++m_p;
    }
    // from_chars ignores the process locale (strtod would read "1.5" as 1 under a comma
    // locale).
    if (integral) {
        long long v = 0;
        const auto [ptr, ec] = std::from_chars(start, m_p, v);
        if (ec == std::errc() && ptr == m_p) {
            out.integral = true;
            out.integer = v;
            return true;
        }
        // An integer beyond 64 bits is kept as a double rather than refused.
    }
    double d = 0.0;
    const auto [ptr, ec] = std::from_chars(start, m_p, d);
    if (ec != std::errc())
        return fail(u"número inválido"_s);
    out.integral = false;
    out.real = d;
    return true;
}
