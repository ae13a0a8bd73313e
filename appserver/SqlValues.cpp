#include "appserver/SqlValues.h"

#include "appserver/ServerDatabase.h"

using namespace Qt::Literals::StringLiterals;

namespace SqlValues {

QDate toDate(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    return QDate::fromString(value.toString().left(10), Qt::ISODate);
}

QDateTime toDateTime(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        return QDateTime(dt.date(), dt.time());
    }
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().startOfDay();
    const QString text = value.toString();
    QDateTime dt = QDateTime::fromString(text, u"yyyy-MM-dd HH:mm:ss"_s);
    if (!dt.isValid())
        dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(text, Qt::ISODate);
    return dt;
}

QString dateText(const QDate& date)
{
    return date.toString(u"yyyy-MM-dd"_s);
}

QString dateTimeText(const QDateTime& dateTime)
{
    return dateTime.toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

QString chars(const QVariant& value)
{
    QString text = value.toString();
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == u' ')
        --end;
    text.truncate(end);
    return text;
}

QString byteOrder(const QSqlDatabase& db)
{
    return ServerDatabase::isPostgres(db) ? u" COLLATE \"C\""_s : QString();
}

QString dayAtTime(const QSqlDatabase& db, const QString& hhmmColumn)
{
    if (ServerDatabase::isPostgres(db))
        return u"(CAST(? AS DATE) + CAST(%1 AS TIME))"_s.arg(hhmmColumn);
    return u"(? || ' ' || substr(%1, 1, 2) || ':' || substr(%1, 3, 2) || ':00')"_s.arg(hhmmColumn);
}

QString utcClock(const QSqlDatabase& db, int offsetSeconds)
{
    if (ServerDatabase::isPostgres(db))
        return u"(date_trunc('second', CURRENT_TIMESTAMP AT TIME ZONE 'UTC') + INTERVAL '%1 "
               u"seconds')"_s.arg(offsetSeconds);
    return u"datetime('now', '%1 seconds')"_s.arg(offsetSeconds);
}

QString placeholders(qsizetype n)
{
    QString s;
    s.reserve(n * 3);
    for (qsizetype i = 0; i < n; ++i)
        s += i ? u", ?"_s : u"?"_s;
    return s;
}

QVariant reply(int status, const QString& message, const QVariant& payload)
{
    return QVariantList{status, message, payload};
}

FieldDef text(const char* name, int size)
{
    return FieldDef{QString::fromLatin1(name), FieldType::String, size};
}

} // namespace SqlValues
