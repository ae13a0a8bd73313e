#include "plan/PlanDataFile.h"

#include "base/HostError.h"
#include "plan/ReportColumns.h"
#include "wire/JsonValue.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// The columns a work report dataset always has and a comparison reads.
const QStringList requiredColumns = {u"INDPERIODO"_s, u"DSPERIODO"_s, u"CDCIA"_s,   u"SGCIA"_s,
                                     u"NRVOO"_s,      u"CDTRECHO"_s,  u"SGTRECHO"_s};

[[noreturn]] void foreign(const QString& file, const QString& why)
{
    throw HostError(u"O arquivo '%1' não é um arquivo de dados do plano (--dados): %2."_s.arg(
        QDir::toNativeSeparators(file), why));
}

// A number as an int where it is a whole one within range, else 0, as these files have
// always had their integers read.
int wholeOf(const JsonValue* json)
{
    if (!json || !json->isNumber())
        return 0;
    const double d = json->toDouble();
    if (json->kind() == JsonValue::Kind::Integer)
        return json->toInteger() >= std::numeric_limits<int>::min() &&
                       json->toInteger() <= std::numeric_limits<int>::max()
                   ? int(json->toInteger())
                   : 0;
    return d == std::floor(d) && d >= std::numeric_limits<int>::min() &&
                   d <= std::numeric_limits<int>::max()
               ? int(d)
               : 0;
}

QString textOf(const JsonValue* json)
{
    return json && json->isString() ? json->toString() : QString();
}

bool valueOf(const FieldDef& field, const JsonValue* json, QVariant* out)
{
    if (!json || json->isNull()) {
        *out = QVariant();
        return true;
    }
    switch (field.type) {
    case FieldType::String:
        *out = textOf(json);
        return json->isString();
    case FieldType::Integer:
        *out = wholeOf(json);
        return json->isNumber();
    case FieldType::Float:
        *out = json->isNumber() ? json->toDouble() : 0.0;
        return json->isNumber();
    case FieldType::Date:
    case FieldType::DateTime: {
        const QDate day = QDate::fromString(textOf(json), Qt::ISODate);
        *out = day;
        return json->isString() && day.isValid();
    }
    case FieldType::Boolean:
        *out = json->kind() == JsonValue::Kind::Bool && json->toBool();
        return json->kind() == JsonValue::Kind::Bool;
    }
    return false;
}

// The member "plan": {"branch": text, "referenceDate": "yyyy-MM-dd", "criteria": text}; the
// criteria may be absent.
PlanFileHeader headerOf(const JsonValue& plan, const QString& file)
{
    PlanFileHeader header;
    const JsonValue* branch = plan.member(u"branch"_s);
    header.branch = textOf(branch);
    header.referenceDate = QDate::fromString(textOf(plan.member(u"referenceDate"_s)), Qt::ISODate);
    const JsonValue* criteria = plan.member(u"criteria"_s);
    if (!plan.isObject() || !branch || !branch->isString() || header.branch.isEmpty() ||
        !header.referenceDate.isValid() || (criteria && !criteria->isString()))
        foreign(file, u"o cabeçalho \"plan\" não diz filial, data de referência e critérios"_s);
    if (criteria)
        header.criteria = criteria->toString();
    return header;
}

// The members of a row, by column: the rows of a kept plan list their values in the order
// of its columns, so a row whose names are the columns' is read by position; any other
// (values missing, moved or repeated) by name, the last of a repeated name counting.
class RowReader
{
public:
    explicit RowReader(const QList<FieldDef>& fields) : m_fields(fields)
    {
        QStringList names;
        for (const FieldDef& f : fields)
            names << f.name;
        m_distinct = names.removeDuplicates() == 0;
    }

    const JsonValue* value(const JsonValue& row, qsizetype column) const
    {
        const QList<JsonValue::Member>& members = row.members();
        if (m_inOrder)
            return &members[column].second;
        return row.member(m_fields[column].name);
    }

    void start(const JsonValue& row)
    {
        const QList<JsonValue::Member>& members = row.members();
        m_inOrder = m_distinct && members.size() == m_fields.size();
        for (qsizetype i = 0; m_inOrder && i < members.size(); ++i)
            m_inOrder = members[i].first == m_fields[i].name;
    }

private:
    const QList<FieldDef>& m_fields;
    bool m_distinct = false;
    bool m_inOrder = false;
};

} // namespace

DataPacket PlanDataFile::read(const QString& file, std::optional<PlanFileHeader>* header)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw HostError(u"Não foi possível ler o arquivo de dados '%1': %2."_s.arg(
            QDir::toNativeSeparators(file), in.errorString()));
    // Read within a bound: a device (/dev/zero) or a huge file would fill the memory.
    const QByteArray json = in.read(maxBytes + 1);
    if (json.size() > maxBytes)
        throw HostError(u"O arquivo de dados '%1' passa de %2 MiB: não é um plano gravado por "
                        u"--dados."_s.arg(QDir::toNativeSeparators(file))
                            .arg(maxBytes / (1024 * 1024)));
    return parse(json, file, header);
}

DataPacket PlanDataFile::parse(const QByteArray& json, const QString& file,
                               std::optional<PlanFileHeader>* header)
{
    const JsonReadResult read = readJsonFile(json);
    if (read.status != JsonReadResult::Status::Ok)
        throw HostError(u"O arquivo de dados '%1' está corrompido: %2 (posição %3)."_s.arg(
            QDir::toNativeSeparators(file), read.error, QString::number(read.errorOffset)));
    const JsonValue& root = read.value;
    const JsonValue* columns = root.member(u"columns"_s);
    const JsonValue* rows = root.member(u"rows"_s);
    if (!root.isObject() || !columns || !columns->isArray() || !rows || !rows->isArray())
        foreign(file, u"faltam as listas \"columns\" e \"rows\""_s);
    std::optional<PlanFileHeader> plan;
    if (const JsonValue* member = root.member(u"plan"_s))
        plan = headerOf(*member, file);

    DataPacket packet;
    for (const JsonValue& column : columns->items()) {
        FieldDef def;
        def.name = textOf(column.member(u"name"_s));
        if (def.name.isEmpty() || !fieldTypeFromName(textOf(column.member(u"type"_s)), &def.type))
            foreign(file, u"coluna sem nome ou de tipo desconhecido"_s);
        def.size = wholeOf(column.member(u"size"_s));
        packet.fields << def;
    }
    for (const QString& name : requiredColumns)
        if (packet.fieldIndex(name) < 0)
            foreign(file, u"falta a coluna %1"_s.arg(name));
    // Each class group's heading column is followed by its service columns.
    const QString heading = ReportColumns::namesOf(QString()).heading;
    for (const FieldDef& def : std::as_const(packet.fields)) {
        if (!def.name.startsWith(heading, Qt::CaseInsensitive))
            continue;
        const ReportColumns::GroupNames n = ReportColumns::namesOf(def.name.mid(heading.size()));
        for (const QString& name : {n.serviceCode, n.description, n.quantity, n.cycle})
            if (packet.fieldIndex(name) < 0)
                foreign(file, u"falta a coluna %1"_s.arg(name));
    }

    RowReader reader(packet.fields);
    packet.rows.reserve(rows->items().size());
    for (qsizetype r = 0; r < rows->items().size(); ++r) {
        const JsonValue& row = rows->items()[r];
        if (!row.isObject())
            foreign(file, u"a linha %1 não é um objeto"_s.arg(r + 1));
        reader.start(row);
        QVariantList values;
        values.reserve(packet.fields.size());
        for (qsizetype c = 0; c < packet.fields.size(); ++c) {
            QVariant value;
            if (!valueOf(packet.fields[c], reader.value(row, c), &value))
                foreign(file, u"linha %1, coluna %2: valor de tipo errado"_s.arg(r + 1).arg(
                                  packet.fields[c].name));
            values << value;
        }
        packet.rows << values;
    }
    if (header)
        *header = std::move(plan);
    return packet;
}
