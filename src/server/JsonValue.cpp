/*
 * Turns JSON text into a tree of JsonValue nodes and builds and looks up such nodes by hand.
 * readJson hands the bytes to a Reader, whose run() reads one value and then insists that only
 * blanks follow. value() looks at the first character and passes control to the method for that
 * kind; object() and array() call value() again one level deeper. These methods share the cursor
 * m_p, which moves forward only, and return false on failure, which unwinds straight back to
 * run(). There the failure becomes a status, a message and an empty value.
 */
#include "server/JsonValue.h"

#include <charconv>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

// The factories set the kind together with the one field that belongs to it, so the kind says
// which field is meaningful.
JsonValue JsonValue::fromBool(bool b)
{
    JsonValue v;
    v.m_kind = Kind::Bool;
    v.m_bool = b;
    return v;
}

JsonValue JsonValue::fromInteger(qint64 i)
{
    JsonValue v;
    v.m_kind = Kind::Integer;
    v.m_integer = i;
    return v;
}

JsonValue JsonValue::fromDouble(double d)
{
    JsonValue v;
    v.m_kind = Kind::Double;
    v.m_double = d;
    return v;
}

JsonValue JsonValue::fromString(QString s)
{
    JsonValue v;
    v.m_kind = Kind::String;
    v.m_string = std::move(s);
    return v;
}

JsonValue JsonValue::array()
{
    JsonValue v;
    v.m_kind = Kind::Array;
    return v;
}

JsonValue JsonValue::object()
{
    JsonValue v;
    v.m_kind = Kind::Object;
    return v;
}

// An integer node is converted, so a caller wanting a double need not care whether the text said
// 120 or 120.0. Integers beyond 2^53 may be rounded.
double JsonValue::toDouble() const
{
    return m_kind == Kind::Integer ? double(m_integer) : m_double;
}

// Searches from the end, so when a name is stored twice the later one is found: with a=1 then a=2
// the result is 2. Returns null when no member has the name. The pointer refers into this object's
// own list, so it is good only while that list stays unchanged.
const JsonValue* JsonValue::member(const QString& key) const
{
    for (qsizetype i = m_members.size() - 1; i >= 0; --i) {
        if (m_members[i].first == key)
            return &m_members[i].second;
    }
    return nullptr;
}

namespace {

// Recursive-descent reader over the raw bytes; the depth limit bounds the recursion.
class Reader
{
public:
    // Keeps pointers into the text, not a copy, so the byte array must outlive the reader and stay
    // unmodified.
    Reader(const QByteArray& text, const JsonLimits& limits)
        : m_p(text.constData()), m_end(text.constData() + text.size()), m_limits(limits)
    {
    }

    JsonReadResult run()
    {
        JsonReadResult result;
        skipBlanks();
        // The outermost value is at depth 1, so a maxDepth of 2 accepts [[1]] and refuses [[[1]]].
        // Scalars are not checked against the depth.
        bool ok = value(result.value, 1);
        if (ok) {
            skipBlanks();
            if (m_p != m_end)
                ok = fail(u"texto após o documento"_s);
        }
        if (!ok) {
            result.status =
                m_limit ? JsonReadResult::Status::Limit : JsonReadResult::Status::Syntax;
            result.error = m_error;
            // Drops whatever was built before the failure, so a caller never receives half a
            // document.
            result.value = JsonValue();
        }
        return result;
    }

private:
    // Keeps the first message and returns false, so that a caller can report and leave in one
    // statement.
    bool fail(const QString& what)
    {
        if (m_error.isEmpty())
            m_error = what;
        return false;
    }
    // Marks the failure as a limit exceeded, which run() reports apart from malformed text.
    bool failLimit(const QString& what)
    {
        m_limit = true;
        return fail(what);
    }

    void skipBlanks()
    {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            ++m_p;
    }

    // The length is compared first so that memcmp cannot read past the end. Only the word itself
    // is consumed: in "truex" the x is left for the caller, which refuses it.
    bool literal(const char* word)
    {
        const size_t n = std::strlen(word);
        if (size_t(m_end - m_p) < n || std::memcmp(m_p, word, n) != 0)
            return fail(u"valor inválido"_s);
        m_p += n;
        return true;
    }

    bool value(JsonValue& out, int depth)
    {
        if (m_p == m_end)
            return fail(u"fim inesperado do texto"_s);
        // Containers count as well as scalars, member names do not: [1,2] makes three values. A
        // maxValues of zero or less turns the check off.
        if (m_limits.maxValues > 0 && ++m_values > m_limits.maxValues)
            return failLimit(u"mais de %1 valores"_s.arg(m_limits.maxValues));
        switch (*m_p) {
        case '{':
            return object(out, depth);
        case '[':
            return array(out, depth);
        case '"': {
            QString s;
            if (!string(s))
                return false;
            out = JsonValue::fromString(std::move(s));
            return true;
        }
        case 't':
            // The value is set before the word is verified; this is harmless because a failed read
            // discards the whole result in run().
            out = JsonValue::fromBool(true);
            return literal("true");
        case 'f':
            out = JsonValue::fromBool(false);
            return literal("false");
        case 'n':
            out = JsonValue();
            return literal("null");
        default:
            return number(out);
        }
    }

    bool object(JsonValue& out, int depth)
    {
        if (depth > m_limits.maxDepth)
            return failLimit(u"aninhamento acima de %1 níveis"_s.arg(m_limits.maxDepth));
        // Steps over the opening brace, which value() has already seen.
        ++m_p;
        out = JsonValue::object();
        skipBlanks();
        // The empty object is settled here, because the loop below demands a name on each pass.
        // That is also why a comma before the closing brace is refused.
        if (m_p != m_end && *m_p == '}') {
            ++m_p;
            return true;
        }
        for (;;) {
            skipBlanks();
            if (m_p == m_end || *m_p != '"')
                return fail(u"nome de membro esperado"_s);
            QString key;
            if (!string(key))
                return false;
            skipBlanks();
            if (m_p == m_end || *m_p != ':')
                return fail(u"':' esperado"_s);
            ++m_p;
            skipBlanks();
            JsonValue member;
            if (!value(member, depth + 1))
                return false;
            out.insert(std::move(key), std::move(member));
            skipBlanks();
            if (m_p != m_end && *m_p == ',') {
                ++m_p;
                continue;
            }
            if (m_p != m_end && *m_p == '}') {
                ++m_p;
                return true;
            }
            return fail(u"',' ou '}' esperado"_s);
        }
    }

    bool array(JsonValue& out, int depth)
    {
        if (depth > m_limits.maxDepth)
            return failLimit(u"aninhamento acima de %1 níveis"_s.arg(m_limits.maxDepth));
        ++m_p;
        out = JsonValue::array();
        skipBlanks();
        if (m_p != m_end && *m_p == ']') {
            ++m_p;
            return true;
        }
        // Each pass needs a value, so in [1,] the closing bracket reaches number() and is refused
        // there.
        for (;;) {
            skipBlanks();
            JsonValue item;
            if (!value(item, depth + 1))
                return false;
            out.append(std::move(item));
            skipBlanks();
            if (m_p != m_end && *m_p == ',') {
                ++m_p;
                continue;
            }
            if (m_p != m_end && *m_p == ']') {
                ++m_p;
                return true;
            }
            return fail(u"',' ou ']' esperado"_s);
        }
    }

    // Returns -1 for a character that is not a hexadecimal digit; both letter cases are accepted.
    static int hexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Reads four hexadecimal digits into one UTF-16 unit: "00e9" gives 14 * 16 + 9 = 233, which is
    // é. The cursor moves only once all four have proved valid.
    bool hex4(char16_t& unit)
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

    // Gathers the decoded content as UTF-8 and converts it once at the end, so a character of
    // several bytes is never split between two conversions. Also used for member names.
    bool string(QString& out)
    {
        ++m_p; // opening quote
        QByteArray bytes;
        for (;;) {
            // Copy the plain run in one go; most strings have no escapes.
            const char* start = m_p;
            // The cast matters where char is signed: the bytes of accented letters would be
            // negative there and be taken for control characters.
            while (m_p != m_end && *m_p != '"' && *m_p != '\\' &&
                   static_cast<unsigned char>(*m_p) >= 0x20)
                ++m_p;
            bytes.append(start, m_p - start);
            // Counts decoded UTF-8 bytes, not characters, so é counts as two. Bytes added by an
            // escape are counted on the next pass, which comes before the closing quote is
            // accepted.
            if (bytes.size() > m_limits.maxStringBytes)
                return failLimit(u"texto acima de %1 bytes"_s.arg(m_limits.maxStringBytes));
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
                if (QChar::isHighSurrogate(units[0]) && m_end - m_p >= 6 && m_p[0] == '\\' &&
                    m_p[1] == 'u') {
                    m_p += 2;
                    if (!hex4(units[1]))
                        return false;
                    count = 2;
                }
                bytes.append(QString(reinterpret_cast<const QChar*>(units), count).toUtf8());
                break;
            }
            default:
                return fail(u"escape inválido"_s);
            }
        }
        out = QString::fromUtf8(bytes);
        return true;
    }

    // First walks the text by the JSON grammar, then converts exactly the span from start to m_p.
    // A fraction or an exponent makes the value a double even when it is whole: 42 is an integer,
    // 42.0 and 1e3 are doubles.
    bool number(JsonValue& out)
    {
        const char* start = m_p;
        bool integral = true;
        if (m_p != m_end && *m_p == '-')
            ++m_p;
        if (m_p == m_end || !(*m_p >= '0' && *m_p <= '9'))
            return fail(u"valor inválido"_s);
        // A leading zero stands alone: for 012 only the 0 is taken, and the caller then refuses
        // the remaining 12.
        if (*m_p == '0')
            ++m_p;
        else
            while (m_p != m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
        if (m_p != m_end && *m_p == '.') {
            integral = false;
            ++m_p;
            if (m_p == m_end || !(*m_p >= '0' && *m_p <= '9'))
                return fail(u"número inválido"_s);
            while (m_p != m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
        }
        if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
            integral = false;
            ++m_p;
            if (m_p != m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (m_p == m_end || !(*m_p >= '0' && *m_p <= '9'))
                return fail(u"número inválido"_s);
            while (m_p != m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
        }
        // from_chars ignores the process locale (strtod would read "1.5" as 1 under a comma
        // locale).
        if (integral) {
            long long v = 0;
            const auto [ptr, ec] = std::from_chars(start, m_p, v);
            if (ec == std::errc() && ptr == m_p) {
                out = JsonValue::fromInteger(v);
                return true;
            }
            // An integer beyond 64 bits is kept as a double rather than refused.
        }
        double d = 0.0;
        const auto [ptr, ec] = std::from_chars(start, m_p, d);
        // A magnitude that a double cannot hold, such as 1e999, is reported as out of range and
        // refused, not turned into infinity.
        if (ec != std::errc())
            return fail(u"número inválido"_s);
        out = JsonValue::fromDouble(d);
        return true;
    }

    const char* m_p;
    const char* m_end;
    JsonLimits m_limits;
    // Running total for the whole document, not per container.
    qsizetype m_values = 0;
    QString m_error;
    bool m_limit = false;
};

} // namespace

JsonReadResult readJson(const QByteArray& text, const JsonLimits& limits)
{
    return Reader(text, limits).run();
}
