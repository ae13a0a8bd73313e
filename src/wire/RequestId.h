#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

class JsonValue;
class JsonWriter;

// The id of a JSON-RPC request as its caller sent it: a number or a text, echoed in the reply
// as sent; none at all for a notification, which gets no reply. Our own client sends integers.
class RequestId
{
public:
    enum class Kind { None, Null, Integer, Double, String };

    RequestId() = default; // none: a notification
    RequestId(qint64 id) : m_kind(Kind::Integer), m_integer(id) {}

    // The id a request's "id" member spells; nothing when the member is no id (a Boolean,
    // an array, an object). No member at all: a notification's id.
    static std::optional<RequestId> fromJson(const JsonValue* member);

    Kind kind() const { return m_kind; }
    bool isNotification() const { return m_kind == Kind::None; }
    qint64 integer() const { return m_integer; } // 0 unless an integer id

    // The id as the reply writes it; a notification's (never answered) as null.
    void write(JsonWriter& out) const;
    // The id as a log line shows it.
    QString text() const;

    bool operator==(const RequestId&) const = default;

private:
    Kind m_kind = Kind::None;
    qint64 m_integer = 0;
    double m_double = 0;
    QString m_string;
};
