#include "wire/WireReader.h"

#include "base/DataPacket.h"
#include "base/DayCount.h"
#include "wire/WireCodec.h"

using namespace Qt::Literals::StringLiterals;

namespace {

bool startsNumber(char c)
{
    return c == '-' || (c >= '0' && c <= '9');
}

} // namespace

bool WireReader::integer(qint64& out)
{
    m_in.skipBlanks();
    JsonScanner::Number n;
    if (m_in.atEnd() || !startsNumber(m_in.peek()) || !m_in.number(n) || !n.integral)
        return false;
    out = n.integer;
    return true;
}

bool WireReader::key(QByteArrayView& out)
{
    m_in.skipBlanks();
    return !m_in.atEnd() && m_in.peek() == '"' && m_in.plainString(out) && m_in.take(':');
}

bool WireReader::openObject(int depth, bool& empty)
{
    m_in.skipBlanks();
    if (depth > maxDepth || m_in.atEnd() || m_in.peek() != '{')
        return false;
    m_in.advance();
    empty = m_in.take('}');
    return true;
}

bool WireReader::nextMember(bool& more)
{
    if (m_in.take(',')) {
        more = true;
        return true;
    }
    more = false;
    return m_in.take('}');
}

bool WireReader::value(QVariant& out, int depth)
{
    m_in.skipBlanks();
    if (m_in.atEnd())
        return false;
    switch (m_in.peek()) {
    case '{':
        return object(out, depth);
    case '[':
        return array(out, depth);
    case '"': {
        QString s;
        if (!m_in.string(s))
            return false;
        out = std::move(s);
        return true;
    }
    case 't':
        out = true;
        return m_in.literal("true");
    case 'f':
        out = false;
        return m_in.literal("false");
    case 'n':
        out = QVariant();
        return m_in.literal("null");
    default: {
        JsonScanner::Number n;
        if (!m_in.number(n))
            return false;
        out = n.integral ? WireCodec::integerValue(n.integer) : QVariant(n.real);
        return true;
    }
    }
}

bool WireReader::skip(int depth)
{
    m_in.skipBlanks();
    if (m_in.atEnd())
        return false;
    switch (m_in.peek()) {
    case '{': {
        bool empty = false;
        if (!openObject(depth, empty))
            return false;
        for (bool more = !empty; more;) {
            m_in.skipBlanks();
            QString name;
            if (m_in.atEnd() || m_in.peek() != '"' || !m_in.string(name) || !m_in.take(':') ||
                !skip(depth + 1) || !nextMember(more))
                return false;
        }
        return true;
    }
    case '[': {
        if (depth > maxDepth)
            return false;
        m_in.advance();
        if (m_in.take(']'))
            return true;
        do {
            if (!skip(depth + 1))
                return false;
        } while (m_in.take(','));
        return m_in.take(']');
    }
    default: {
        QVariant scalar;
        return value(scalar, depth);
    }
    }
}

bool WireReader::array(QVariant& out, int depth)
{
    if (depth > maxDepth)
        return false;
    m_in.advance();
    QVariantList items;
    if (!m_in.take(']')) {
        do {
            items.append(QVariant());
            if (!value(items.last(), depth + 1))
                return false;
        } while (m_in.take(','));
        if (!m_in.take(']'))
            return false;
    }
    out = std::move(items);
    return true;
}

bool WireReader::object(QVariant& out, int depth)
{
    // A date or a packet: an object of exactly one member.
    bool empty = false;
    QByteArrayView name;
    if (!openObject(depth, empty) || empty || !key(name))
        return false;
    if (name == "date") {
        m_in.skipBlanks();
        JsonScanner::Number n;
        if (m_in.atEnd() || !startsNumber(m_in.peek()) || !m_in.number(n))
            return false;
        const double days = n.integral ? double(n.integer) : n.real;
        if (!WireCodec::dayCountInRange(days))
            return false;
        out = DayCount::toDateTime(days);
    } else if (name == "packet") {
        if (!packet(out, depth + 1))
            return false;
    } else {
        return false;
    }
    return m_in.take('}');
}

namespace {

// One cell of a packet row, as WireCodec reads it for the field's type.
bool cell(JsonScanner& in, FieldType type, QVariant& out)
{
    in.skipBlanks();
    if (in.atEnd())
        return false;
    const char c = in.peek();
    if (c == 'n') {
        out = QVariant();
        return in.literal("null");
    }
    JsonScanner::Number n;
    switch (type) {
    case FieldType::String: {
        if (c != '"')
            return false;
        QString s;
        if (!in.string(s))
            return false;
        out = std::move(s);
        return true;
    }
    case FieldType::Boolean:
        if (c == 't') {
            out = true;
            return in.literal("true");
        }
        if (c == 'f') {
            out = false;
            return in.literal("false");
        }
        return false;
    case FieldType::Integer:
        if (!startsNumber(c) || !in.number(n) || !n.integral)
            return false;
        out = WireCodec::integerValue(n.integer);
        return true;
    case FieldType::Float:
    case FieldType::Date:
    case FieldType::DateTime:
        break;
    }
    if (!startsNumber(c) || !in.number(n))
        return false;
    const double number = n.integral ? double(n.integer) : n.real;
    if (type == FieldType::Float) {
        out = number;
        return true;
    }
    if (!WireCodec::dayCountInRange(number))
        return false;
    if (type == FieldType::Date)
        out = DayCount::toDate(number);
    else
        out = DayCount::toDateTime(number);
    return true;
}

} // namespace

bool WireReader::field(FieldDef& def, int depth)
{
    bool empty = false;
    if (!openObject(depth, empty) || empty)
        return false;
    bool hasName = false, hasType = false, hasSize = false;
    for (bool more = true; more;) {
        QByteArrayView name;
        if (!key(name))
            return false;
        m_in.skipBlanks();
        if (name == "name") {
            if (hasName || m_in.atEnd() || m_in.peek() != '"' || !m_in.string(def.name))
                return false;
            hasName = true;
        } else if (name == "type") {
            QString type;
            if (hasType || m_in.atEnd() || m_in.peek() != '"' || !m_in.string(type) ||
                !fieldTypeFromName(type, &def.type))
                return false;
            hasType = true;
        } else if (name == "size") {
            qint64 size = 0;
            if (hasSize || !integer(size))
                return false;
            hasSize = true;
            def.size = int(size);
        } else if (!skip(depth + 1)) {
            return false;
        }
        if (!nextMember(more))
            return false;
    }
    return hasName && hasType;
}

bool WireReader::packet(QVariant& out, int depth)
{
    bool empty = false;
    if (!openObject(depth, empty) || empty)
        return false;
    DataPacket packet;
    bool hasFields = false, hasRows = false;
    for (bool more = true; more;) {
        QByteArrayView name;
        if (!key(name))
            return false;
        if (name == "fields") {
            // Rows are read by their fields' types, so the fields must come first.
            if (hasFields || hasRows || !take('[', depth + 1))
                return false;
            hasFields = true;
            if (!m_in.take(']')) {
                do {
                    packet.fields.append(FieldDef());
                    if (!field(packet.fields.last(), depth + 2))
                        return false;
                } while (m_in.take(','));
                if (!m_in.take(']'))
                    return false;
            }
        } else if (name == "rows") {
            if (!hasFields || hasRows || !take('[', depth + 1))
                return false;
            hasRows = true;
            if (!rows(packet, depth + 2))
                return false;
        } else if (!skip(depth + 1)) {
            return false;
        }
        if (!nextMember(more))
            return false;
    }
    if (!hasRows)
        return false;
    out = packetToVariant(packet);
    return true;
}

bool WireReader::rows(DataPacket& packet, int depth)
{
    const qsizetype width = packet.fields.size();
    if (m_in.take(']'))
        return true;
    do {
        if (!take('[', depth))
            return false;
        QVariantList cells;
        cells.resize(width);
        for (qsizetype c = 0; c < width; ++c) {
            if ((c && !m_in.take(',')) || !cell(m_in, packet.fields[c].type, cells[c]))
                return false;
        }
        if (!m_in.take(']'))
            return false;
        packet.rows.append(std::move(cells));
    } while (m_in.take(','));
    return m_in.take(']');
}

bool WireReader::take(char open, int depth)
{
    return depth <= maxDepth && m_in.take(open);
}
