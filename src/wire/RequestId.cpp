/*
 * Takes a request's id out of its JSON member and writes it back, for the reply or for a log line.
 * The kind decides which one field holds the id; the others keep their defaults, so the defaulted
 * comparison compares only what matters.
 */
#include "wire/RequestId.h"

#include "wire/JsonValue.h"
#include "wire/JsonWriter.h"

using namespace Qt::Literals::StringLiterals;

std::optional<RequestId> RequestId::fromJson(const JsonValue* member)
{
    RequestId id;
    // An id of kind None, not an empty optional: the empty one is kept for a member that cannot be
    // an id.
    if (!member)
        return id;
    switch (member->kind()) {
    case JsonValue::Kind::Null:
        id.m_kind = Kind::Null;
        return id;
    case JsonValue::Kind::Integer:
        return RequestId(member->toInteger());
    case JsonValue::Kind::Double:
        id.m_kind = Kind::Double;
        id.m_double = member->toDouble();
        return id;
    case JsonValue::Kind::String:
        id.m_kind = Kind::String;
        id.m_string = member->toString();
        return id;
    default:
        return std::nullopt;
    }
}

void RequestId::write(JsonWriter& out) const
{
    switch (m_kind) {
    case Kind::Integer:
        out.integer(m_integer);
        break;
    case Kind::Double:
        // A Double id of 1 goes out as 1.0, so it stays apart from the integer 1.
        out.number(m_double);
        break;
    case Kind::String:
        out.string(m_string);
        break;
    case Kind::None:
    case Kind::Null:
        out.null();
        break;
    }
}

QString RequestId::text() const
{
    switch (m_kind) {
    case Kind::Integer:
        return QString::number(m_integer);
    case Kind::Double:
        // 17 significant digits tell any two doubles apart, so 0.1 is shown as
        // 0.10000000000000001.
        return QString::number(m_double, 'g', 17);
    case Kind::String:
        return u'"' + m_string + u'"';
    case Kind::Null:
        return u"null"_s;
    case Kind::None:
        break;
    }
    return u"(notificação)"_s;
}
