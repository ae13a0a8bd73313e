#include "plan/PlanDataFile.h"

#include "base/HostError.h"
#include "plan/ReportColumns.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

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

bool valueOf(const FieldDef& field, const QJsonValue& json, QVariant* out)
{
    if (json.isNull() || json.isUndefined()) {
        *out = QVariant();
        return true;
    }
    switch (field.type) {
    case FieldType::String:
        *out = json.toString();
        return json.isString();
    case FieldType::Integer:
        *out = json.toInt();
        return json.isDouble();
    case FieldType::Float:
        *out = json.toDouble();
        return json.isDouble();
    case FieldType::Date:
    case FieldType::DateTime: {
        const QDate day = QDate::fromString(json.toString(), Qt::ISODate);
        *out = day;
        return json.isString() && day.isValid();
    }
    case FieldType::Boolean:
        *out = json.toBool();
        return json.isBool();
    }
    return false;
}

// The member "plan": {"branch": text, "referenceDate": "yyyy-MM-dd", "criteria": text}; the
// criteria may be absent.
PlanFileHeader headerOf(const QJsonValue& value, const QString& file)
{
    const QJsonObject plan = value.toObject();
    PlanFileHeader header;
    header.branch = plan.value(u"branch"_s).toString();
    header.referenceDate =
        QDate::fromString(plan.value(u"referenceDate"_s).toString(), Qt::ISODate);
    const QJsonValue criteria = plan.value(u"criteria"_s);
    if (!value.isObject() || !plan.value(u"branch"_s).isString() || header.branch.isEmpty() ||
        !header.referenceDate.isValid() || !(criteria.isString() || criteria.isUndefined()))
        foreign(file, u"o cabeçalho \"plan\" não diz filial, data de referência e critérios"_s);
    if (criteria.isString())
        header.criteria = criteria.toString();
    return header;
}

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
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw HostError(u"O arquivo de dados '%1' está corrompido: %2 (posição %3)."_s.arg(
            QDir::toNativeSeparators(file), error.errorString(), QString::number(error.offset)));
    const QJsonObject root = doc.object();
    if (!doc.isObject() || !root.value(u"columns"_s).isArray() || !root.value(u"rows"_s).isArray())
        foreign(file, u"faltam as listas \"columns\" e \"rows\""_s);
    std::optional<PlanFileHeader> plan;
    if (root.contains(u"plan"_s))
        plan = headerOf(root.value(u"plan"_s), file);

    DataPacket packet;
    for (const QJsonValue& c : root.value(u"columns"_s).toArray()) {
        const QJsonObject column = c.toObject();
        FieldDef def;
        def.name = column.value(u"name"_s).toString();
        if (def.name.isEmpty() || !fieldTypeFromName(column.value(u"type"_s).toString(), &def.type))
            foreign(file, u"coluna sem nome ou de tipo desconhecido"_s);
        def.size = column.value(u"size"_s).toInt();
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

    const QJsonArray rows = root.value(u"rows"_s).toArray();
    packet.rows.reserve(rows.size());
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (!rows.at(r).isObject())
            foreign(file, u"a linha %1 não é um objeto"_s.arg(r + 1));
        const QJsonObject row = rows.at(r).toObject();
        QVariantList values;
        values.reserve(packet.fields.size());
        for (const FieldDef& def : std::as_const(packet.fields)) {
            QVariant value;
            if (!valueOf(def, row.value(def.name), &value))
                foreign(file,
                        u"linha %1, coluna %2: valor de tipo errado"_s.arg(r + 1).arg(def.name));
            values << value;
        }
        packet.rows << values;
    }
    if (header)
        *header = std::move(plan);
    return packet;
}
