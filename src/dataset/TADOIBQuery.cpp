/*
 * Runs a statement on the database of dtmDBGeral and copies the whole result into a client
 * dataset, so reading it later needs no open cursor. The SQL must be set before ParamByName, which
 * accepts only names found in the current text. Open looks the values up by upper-case name, binds
 * them and builds a DataPacket of fields and rows. The values stay in m_params after Open and
 * Close, so a query can be reopened with the same ones.
 */
#include "dataset/TADOIBQuery.h"

#include "base/HostError.h"
#include "dataset/dtmDBGeral.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::Literals::StringLiterals;

namespace {

FieldType fieldTypeOf(const QSqlField& field)
{
    switch (field.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
        return FieldType::Integer;
    // 64-bit integers become Float because FieldValue::convert narrows an Integer field to int.
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldType::Float;
    case QMetaType::QDate:
        return FieldType::Date;
    case QMetaType::QDateTime:
        return FieldType::DateTime;
    case QMetaType::Bool:
        return FieldType::Boolean;
    default:
        return FieldType::String;
    }
}

// The ":NAME" placeholders of a statement, outside quoted literals, in order of appearance.
QStringList placeholders(const QString& sql)
{
    QStringList names;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        // Inside a literal only the same quote character ends it. A doubled quote closes and
        // reopens the literal at once, so its text stays skipped.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            continue;
        }
        if (c != QLatin1Char(':') || i + 1 >= sql.size())
            continue;
        // A colon after another colon or after a letter or digit starts no name, as in "A::B" or
        // 10:MI.
        if (i > 0 && (sql.at(i - 1) == QLatin1Char(':') || sql.at(i - 1).isLetterOrNumber()))
            continue;
        qsizetype end = i + 1;
        while (end < sql.size() &&
               (sql.at(end).isLetterOrNumber() || sql.at(end) == QLatin1Char('_')))
            ++end;
        // A lone colon or a name that begins with a digit is not a placeholder.
        if (end == i + 1 || sql.at(i + 1).isDigit())
            continue;
        const QString name = sql.mid(i + 1, end - i - 1);
        // A name used twice is listed once, in its first spelling: ":ID" and ":id" give just "ID".
        if (!names.contains(name, Qt::CaseInsensitive))
            names.append(name);
        i = end - 1;
    }
    return names;
}

} // namespace

TADOIBQuery::TADOIBQuery(QObject* parent)
    : QObject(parent), m_result(std::make_unique<ClientDataset>(u"qryResult"_s))
{
}

TADOIBQuery::~TADOIBQuery() = default;

TADOIBParam& TADOIBQuery::ParamByName(const QString& name)
{
    if (!placeholders(m_sql.join(QLatin1Char('\n'))).contains(name, Qt::CaseInsensitive))
        throw HostError(u"Parâmetro '%1' não encontrado."_s.arg(name));
    // The entry is created on first use. Use the reference at once, since a call for another name
    // can insert into the hash and move its entries.
    return m_params[name.toUpper()];
}

void TADOIBQuery::Open()
{
    // Dropping the old result first means that a failure below leaves the query inactive and not
    // showing stale rows.
    Close();
    const QString sql = m_sql.join(QLatin1Char('\n'));
    QSqlDatabase db = dtmDBGeral::database();
    QSqlQuery query(db);
    // Enough here, as the rows are read once from first to last; it has to be set before the
    // statement runs.
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw HostError(query.lastError().text());
    for (const QString& name : placeholders(sql)) {
        // A placeholder that was never given a value yields an invalid variant too, so it binds
        // NULL just like a cleared one.
        QVariant v = m_params.value(name.toUpper()).value();
        if (!v.isValid())
            v = QVariant(QMetaType::fromType<QString>()); // a cleared parameter is a null string
        query.bindValue(QLatin1Char(':') + name, v);
    }
    if (!query.exec())
        throw HostError(query.lastError().text());

    DataPacket packet;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        const FieldType type = fieldTypeOf(field);
        // Only a text column with a known length gets a size; 0 leaves the field unlimited.
        packet.fields.append(
            FieldDef{field.name(), type,
                     type == FieldType::String && field.length() > 0 ? field.length() : 0, false});
    }
    while (query.next()) {
        QVariantList row;
        row.reserve(record.count());
        for (int i = 0; i < record.count(); ++i)
            row.append(query.value(i));
        packet.rows.append(row);
    }
    m_result->close();
    m_result->loadPacket(packet);
    // Set last, so an exception on the way leaves Active() false.
    m_active = true;
}

void TADOIBQuery::Close()
{
    m_result->close();
    m_active = false;
}

bool TADOIBQuery::Active() const
{
    return m_active;
}

bool TADOIBQuery::IsEmpty() const
{
    // A query that is not open counts as empty.
    return !m_active || m_result->isEmpty();
}

QString TADOIBQuery::fieldAsString(const QString& name) const
{
    return m_result->asString(name);
}
