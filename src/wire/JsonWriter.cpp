/*
 * Spells JSON values as text at the end of one growing byte buffer. Numbers are formed in a small
 * stack array and then appended; a string is first tried as plain ASCII and started over through
 * UTF-8 when a character does not fit. indented() walks a JsonValue tree recursively and hands its
 * leaves to the same methods, adding the line breaks and spaces, while m_documentEscapes tells the
 * string code that it runs inside a document. Outside indented(), the order of calls and the
 * commas are the caller's business.
 */
#include "wire/JsonWriter.h"

#include "wire/JsonValue.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <cstring>

void JsonWriter::integer(qint64 i)
{
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room and its error code can be ignored.
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, i);
    Q_UNUSED(ec);
    m_out.append(digits, end - digits);
}

qsizetype JsonWriter::finiteDigits(double d, char (&digits)[32])
{
    // A finite number gives at least one character, so 0 tells the callers that null is already in
    // the buffer and nothing may follow it.
    if (!std::isfinite(d)) {
        null();
        return 0;
    }
    // Without a format or precision, to_chars gives the shortest text that reads back exactly, at
    // most 24 characters, and no terminating zero.
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, d);
    Q_UNUSED(ec);
    return end - digits;
}

void JsonWriter::number(double d)
{
    char digits[32];
    const qsizetype size = finiteDigits(d, digits);
    m_out.append(digits, size);
    // 120 arrives as "120" and becomes 120.0; "6.5" and "1e+21" stay as they are. The size test
    // keeps ".0" from being added to a null.
    if (size && !std::memchr(digits, '.', size) && !std::memchr(digits, 'e', size))
        m_out.append(".0");
}

void JsonWriter::shortest(double d)
{
    char digits[32];
    // For NaN and infinities size is 0: the Qt branch is not taken and the last append adds no
    // bytes after the null.
    const qsizetype size = finiteDigits(d, digits);
    // Where the two differ Qt's form is kept, the one these files have always had: zero
    // without a sign, and a whole number of more than 15 digits rounded to its significant
    // ones (20000000000000000000, not 20000000000000002048).
    if (size && (d == 0 ||
                 (size > 15 && !std::memchr(digits, '.', size) && !std::memchr(digits, 'e', size))))
        m_out.append(QByteArray::number(d, 'g', QLocale::FloatingPointShortest));
    else
        m_out.append(digits, size);
}

void JsonWriter::indented(const JsonValue& value, int level)
{
    // Saved and put back rather than cleared, since nested values run this same code: after an
    // inner call returns, the outer one still needs the flag for its remaining keys and strings.
    const bool escapes = m_documentEscapes;
    m_documentEscapes = true;
    switch (value.kind()) {
    case JsonValue::Kind::Null:
    case JsonValue::Kind::Bool:
        if (value.isNull())
            null();
        else
            boolean(value.toBool());
        break;
    case JsonValue::Kind::Integer:
    case JsonValue::Kind::Double:
        if (value.kind() == JsonValue::Kind::Integer)
            integer(value.toInteger());
        else
            shortest(value.toDouble());
        break;
    case JsonValue::Kind::String:
        string(value.toString());
        break;
    case JsonValue::Kind::Array:
    case JsonValue::Kind::Object: {
        const bool object = value.kind() == JsonValue::Kind::Object;
        // With a count of 0 the loop is passed over, so an empty array becomes "[", a line break
        // and "]".
        const qsizetype count = object ? value.members().size() : value.items().size();
        raw(object ? "{\n" : "[\n");
        for (qsizetype i = 0; i < count; ++i) {
            m_out.append(QByteArray(4 * (level + 1), ' '));
            if (object) {
                string(value.members()[i].first);
                raw(": ");
            }
            indented(object ? value.members()[i].second : value.items()[i], level + 1);
            raw(i + 1 < count ? ",\n" : "\n");
        }
        m_out.append(QByteArray(4 * level, ' '));
        raw(object ? '}' : ']');
        break;
    }
    }
    if (level == 0)
        raw('\n');
    m_documentEscapes = escapes;
}

void JsonWriter::string(const QString& s)
{
    // Most texts are printable ASCII with nothing to escape: their bytes are their UTF-16
    // units, written in place without a UTF-8 copy.
    const qsizetype at = m_out.size();
    // Room for the text and both quotes. If the loop reaches the end, each reserved byte has been
    // filled and no trimming is needed.
    m_out.resize(at + s.size() + 2);
    char* out = m_out.data() + at;
    *out++ = '"';
    const char16_t* p = reinterpret_cast<const char16_t*>(s.constData());
    const char16_t* end = p + s.size();
    for (; p != end; ++p) {
        const char16_t c = *p;
        if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\')
            break;
        *out++ = char(c);
    }
    if (p == end) {
        *out = '"';
        return;
    }
    // Drops the half-written attempt: for "aé" the quote and the "a" are already in place when the
    // loop stops.
    m_out.truncate(at);
    escaped(s);
}

void JsonWriter::escaped(const QString& s)
{
    static const char hex[] = "0123456789abcdef";
    const QByteArray utf8 = s.toUtf8();
    m_out.reserve(m_out.size() + utf8.size() + 2);
    m_out.append('"');
    const char* p = utf8.constData();
    const char* end = p + utf8.size();
    // `run` marks the first byte not yet copied. For a"b the quote makes the loop append "a", then
    // the escape, and `run` moves on to "b", which the append after the loop writes.
    const char* run = p;
    for (; p != end; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // The bytes of non-ASCII characters are 0x80 and above and pass unchanged; as signed chars
        // they would be negative and be taken for control characters.
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        m_out.append(run, p - run);
        run = p + 1;
        switch (c) {
        case '"':
            m_out.append("\\\"");
            break;
        case '\\':
            m_out.append("\\\\");
            break;
        case '\n':
            m_out.append("\\n");
            break;
        case '\r':
            m_out.append("\\r");
            break;
        case '\t':
            m_out.append("\\t");
            break;
        case '\b':
        case '\f':
            // Documents spell these as such, as these files have always had them.
            if (m_documentEscapes) {
                m_out.append(c == '\b' ? "\\b" : "\\f");
                break;
            }
            [[fallthrough]];
        default: {
            const char esc[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
            m_out.append(esc, sizeof esc);
        }
        }
    }
    m_out.append(run, end - run);
    m_out.append('"');
}

// Nothing is escaped, so the text must hold no quote, backslash or control character.
void JsonWriter::string(const char* latin1)
{
    m_out.append('"');
    m_out.append(latin1);
    m_out.append('"');
}
