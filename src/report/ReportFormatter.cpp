#include "report/ReportFormatter.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

using namespace Qt::Literals::StringLiterals;

ReportFormat ReportFormatter::resolve(ReportFormat format, const QString& field, FieldType type)
{
    if (format != ReportFormat::Auto)
        return format;
    switch (type) {
    case FieldType::Date:
    case FieldType::DateTime:
        return ReportFormat::Date;
    case FieldType::Integer:
    case FieldType::Float:
        return ReportFormat::Number;
    default:
        return field.startsWith(u"HR"_s, Qt::CaseInsensitive) ? ReportFormat::Time
                                                              : ReportFormat::Text;
    }
}

QString ReportFormatter::formatDate(const QDate& date)
{
    return date.isValid() ? date.toString(u"dd/MM/yyyy"_s) : QString();
}

QString ReportFormatter::formatTime(const QString& text)
{
    const QString t = text.trimmed();
    if (t.size() < 3 || t.size() > 4)
        return text;
    for (const QChar c : t)
        if (!c.isDigit())
            return text;
    const QString padded = t.rightJustified(4, u'0');
    return padded.left(2) + u':' + padded.mid(2);
}

QString ReportFormatter::formatNumber(double value, int decimals)
{
    return decimals < 0 ? QLocale().toString(value, 'f', QLocale::FloatingPointShortest)
                        : QLocale().toString(value, 'f', decimals);
}

QString ReportFormatter::format(const QVariant& value, const ReportColumn& column, FieldType type)
{
    if (value.isNull())
        return QString();
    switch (resolve(column.format, column.field, type)) {
    case ReportFormat::Date:
        return formatDate(value.metaType().id() == QMetaType::QDateTime ? value.toDateTime().date()
                                                                        : value.toDate());
    case ReportFormat::Time:
        return formatTime(value.toString());
    case ReportFormat::Number: {
        bool ok = false;
        const double v = value.metaType().id() == QMetaType::QString
                             ? QLocale().toDouble(value.toString(), &ok)
                             : value.toDouble(&ok);
        return ok ? formatNumber(v, column.decimals) : value.toString();
    }
    default:
        return value.toString();
    }
}
