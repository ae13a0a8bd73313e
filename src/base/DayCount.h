#pragma once

#include <QDate>
#include <QDateTime>
#include <QVariant>

// Date-time values cross the program's edges as a day count since 30 December 1899,
// the fraction being the time of day (the automation-date convention).
namespace DayCount {

QDate epoch();
double fromDate(const QDate& date);
double fromDateTime(const QDateTime& dateTime);
QDate toDate(double days);
QDateTime toDateTime(double days);

// A date or date-time variant as a day count; a number is taken as it stands.
double fromVariant(const QVariant& value);

} // namespace DayCount
