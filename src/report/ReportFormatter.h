#pragma once

#include "base/DataPacket.h"
#include "report/ReportDefinition.h"

#include <QString>
#include <QVariant>

// Turns dataset values into printed text: dates as DD/MM/AAAA, HR... times "0930" as 09:30,
// numbers through QLocale() (the default locale, read at each call).
class ReportFormatter
{
public:
    static QString format(const QVariant& value, const ReportColumn& column, FieldType type);
    static QString formatDate(const QDate& date);
    static QString formatTime(const QString& text);
    static QString formatNumber(double value, int decimals);
    // The format Auto stands for, for a field of this name and type.
    static ReportFormat resolve(ReportFormat format, const QString& field, FieldType type);
};
