#include "wire/JsonValue.h"

#include "wire/JsonScanner.h"

#include <QByteArrayView>
#include <limits>

using namespace Qt::Literals::StringLiterals;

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

double JsonValue::toDouble() const
{
    return m_kind == Kind::Integer ? double(m_integer) : m_double;
}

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
    Reader(const char* begin, const char* end, const JsonLimits& limits)
        : m_in(begin, end, limits.maxStringBytes), m_limits(limits)
    {
    }

    JsonReadResult run()
    {
        JsonReadResult result;
        m_in.skipBlanks();
        bool ok = value(result.value, 1);
        if (ok) {
            m_in.skipBlanks();
            if (!m_in.atEnd())
                ok = m_in.fail(u"texto após o documento"_s);
        }
        if (!ok) {
            result.status =
                m_in.overLimit() ? JsonReadResult::Status::Limit : JsonReadResult::Status::Syntax;
            result.error = m_in.error();
            result.errorLine = m_in.errorLine();
            result.errorOffset = m_in.errorOffset();
            result.value = JsonValue();
        }
        return result;
    }

private:
    bool value(JsonValue& out, int depth)
    {
        const int line = m_in.line();
        if (!scalarOrContainer(out, depth))
            return false;
        out.setLine(line);
        return true;
    }

    bool scalarOrContainer(JsonValue& out, int depth)
    {
        if (m_in.atEnd())
            return m_in.fail(u"fim inesperado do texto"_s);
        if (m_limits.maxValues > 0 && ++m_values > m_limits.maxValues)
            return m_in.failLimit(u"mais de %1 valores"_s.arg(m_limits.maxValues));
        switch (m_in.peek()) {
        case '{':
            return object(out, depth);
        case '[':
            return array(out, depth);
        case '"': {
            QString s;
            if (!m_in.string(s))
                return false;
            out = JsonValue::fromString(std::move(s));
            return true;
        }
        case 't':
            out = JsonValue::fromBool(true);
            return m_in.literal("true");
        case 'f':
            out = JsonValue::fromBool(false);
            return m_in.literal("false");
        case 'n':
            out = JsonValue();
            return m_in.literal("null");
        default: {
            JsonScanner::Number n;
            if (!m_in.number(n))
                return false;
            out = n.integral ? JsonValue::fromInteger(n.integer) : JsonValue::fromDouble(n.real);
            return true;
        }
        }
    }

    bool tooDeep(int depth)
    {
        return depth > m_limits.maxDepth &&
               !m_in.failLimit(u"aninhamento acima de %1 níveis"_s.arg(m_limits.maxDepth));
    }

    bool object(JsonValue& out, int depth)
    {
        if (tooDeep(depth))
            return false;
        m_in.advance();
        out = JsonValue::object();
        if (m_in.take('}'))
            return true;
        for (;;) {
            m_in.skipBlanks();
            if (m_in.atEnd() || m_in.peek() != '"')
                return m_in.fail(u"nome de membro esperado"_s);
            const int keyLine = m_in.line();
            QString key;
            QByteArrayView plain;
            if (m_in.plainString(plain))
                key = knownKey(out.members().size(), plain);
            else if (!m_in.string(key))
                return false;
            if (!m_in.take(':'))
                return m_in.fail(u"':' esperado"_s);
            m_in.skipBlanks();
            JsonValue member;
            if (!value(member, depth + 1))
                return false;
            member.setLine(keyLine);
            out.insert(std::move(key), std::move(member));
            if (m_in.take(','))
                continue;
            if (m_in.take('}'))
                return true;
            return m_in.fail(u"',' ou '}' esperado"_s);
        }
    }

    bool array(JsonValue& out, int depth)
    {
        if (tooDeep(depth))
            return false;
        m_in.advance();
        out = JsonValue::array();
        if (m_in.take(']'))
            return true;
        for (;;) {
            m_in.skipBlanks();
            JsonValue item;
            if (!value(item, depth + 1))
                return false;
            out.append(std::move(item));
            if (m_in.take(','))
                continue;
            if (m_in.take(']'))
                return true;
            return m_in.fail(u"',' ou ']' esperado"_s);
        }
    }

    // The name of member `index` of an object: the objects of a document mostly repeat the
    // names of the one before (the rows of a plan), whose texts are then shared rather than
    // made again for each.
    QString knownKey(qsizetype index, QByteArrayView bytes)
    {
        if (index < m_keys.size() && m_keys[index].first == bytes)
            return m_keys[index].second;
        QString key = QString::fromUtf8(bytes);
        if (index < 256) { // the names of far members are not worth keeping
            if (index >= m_keys.size())
                m_keys.resize(index + 1);
            m_keys[index] = {bytes.toByteArray(), key};
        }
        return key;
    }

    JsonScanner m_in;
    JsonLimits m_limits;
    qsizetype m_values = 0;
    QList<std::pair<QByteArray, QString>> m_keys;
};

} // namespace

JsonReadResult readJson(const QByteArray& text, const JsonLimits& limits)
{
    return Reader(text.constData(), text.constData() + text.size(), limits).run();
}

JsonReadResult readJsonFile(const QByteArray& text)
{
    QByteArrayView rest(text);
    if (rest.startsWith("\xef\xbb\xbf"))
        rest = rest.sliced(3);
    // UTF-8 is checked line by line: a line break is never part of a character, so the first
    // line that fails is where the fault is.
    if (!rest.isValidUtf8()) {
        qsizetype start = 0;
        for (int line = 1; start <= rest.size(); ++line) {
            qsizetype end = rest.indexOf('\n', start);
            if (end < 0)
                end = rest.size();
            if (!rest.sliced(start, end - start).isValidUtf8()) {
                JsonReadResult result;
                result.status = JsonReadResult::Status::Syntax;
                result.error = u"texto que não está em UTF-8"_s;
                result.errorLine = line;
                result.errorOffset = start + (text.size() - rest.size());
                return result;
            }
            start = end + 1;
        }
    }
    JsonLimits limits;
    limits.maxDepth = 1024;
    limits.maxStringBytes = std::numeric_limits<qsizetype>::max();
    limits.maxValues = 0;
    JsonReadResult result = Reader(rest.data(), rest.data() + rest.size(), limits).run();
    result.errorOffset += text.size() - rest.size();
    return result;
}
