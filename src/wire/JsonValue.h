#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

// A parsed JSON document node. Unlike QJsonValue it keeps integers and doubles apart, which
// the wire protocol relies on (an integer is written without fraction or exponent), keeps an
// object's members in their order, and knows the line it was read from, so that a message
// about a value of a file can name where to look.
class JsonValue
{
public:
    enum class Kind : quint8 { Null, Bool, Integer, Double, String, Array, Object };
    using Member = std::pair<QString, JsonValue>;

    JsonValue() = default;
    static JsonValue fromBool(bool b);
    static JsonValue fromInteger(qint64 i);
    static JsonValue fromDouble(double d);
    static JsonValue fromString(QString s);
    static JsonValue array();
    static JsonValue object();

    Kind kind() const { return m_kind; }
    bool isString() const { return m_kind == Kind::String; }
    bool isArray() const { return m_kind == Kind::Array; }
    bool isObject() const { return m_kind == Kind::Object; }
    // The 1-based line where the value starts in the text it was read from (for an object's
    // member, the line of its name); 0 for a value that was not read.
    int line() const { return m_line; }
    void setLine(int line) { m_line = line; }
    bool isNull() const { return m_kind == Kind::Null; }
    bool isNumber() const { return m_kind == Kind::Integer || m_kind == Kind::Double; }

    bool toBool() const { return m_bool; }
    qint64 toInteger() const { return m_integer; }
    double toDouble() const; // integers too
    const QString& toString() const { return m_string; }
    const QList<JsonValue>& items() const { return m_items; }
    const QList<Member>& members() const { return m_members; }

    // The member `key` of an object, or nullptr (the last one when a key repeats).
    const JsonValue* member(const QString& key) const;

    void append(JsonValue item) { m_items.append(std::move(item)); }
    void insert(QString key, JsonValue value)
    {
        m_members.append({std::move(key), std::move(value)});
    }

private:
    Kind m_kind = Kind::Null;
    bool m_bool = false;
    int m_line = 0;
    qint64 m_integer = 0;
    double m_double = 0.0;
    QString m_string;
    QList<JsonValue> m_items;
    QList<Member> m_members;
};

// Limits applied while reading, so that no request can exhaust the reader.
struct JsonLimits
{
    int maxDepth = 64;
    qsizetype maxStringBytes = 1024 * 1024;
    // Every value read costs far more memory than its text: without a count, an 8 MiB body
    // of one long array would take hundreds of megabytes of a server worker. 0: no limit.
    qsizetype maxValues = 100000;
};

// Outcome of reading a document.
struct JsonReadResult
{
    enum class Status { Ok, Syntax, Limit };
    Status status = Status::Ok;
    QString error;             // what went wrong, for the reply's message
    int errorLine = 0;         // the 1-based line of the failure
    qsizetype errorOffset = 0; // the bytes before it
    JsonValue value;
};

// Reads one JSON document (RFC 8259) from UTF-8 text.
JsonReadResult readJson(const QByteArray& text, const JsonLimits& limits = JsonLimits());

// Reads a document kept in a file that a person may have edited or that a program wrote in
// full (report definitions, kept plans): the text must be UTF-8, a byte-order mark before it
// is passed over, and only nesting beyond any such file is refused; the file's own size
// bounds the rest.
JsonReadResult readJsonFile(const QByteArray& text);
