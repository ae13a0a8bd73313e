#include "appserver/SqlValues.h"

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
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().startOfDay();
    const QString text = value.toString();
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(text, Qt::ISODate);
    return dt;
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
