#include "base/DayCount.h"

#include <cmath>

namespace DayCount {

namespace {
constexpr qint64 msPerDay = 24LL * 60 * 60 * 1000;
}

QDate epoch()
{
    return QDate(1899, 12, 30);
}

double fromDate(const QDate& date)
{
    return date.isValid() ? double(epoch().daysTo(date)) : 0.0;
}

double fromDateTime(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return 0.0;
    const double days = fromDate(dateTime.date());
    const double fraction = double(dateTime.time().msecsSinceStartOfDay()) / double(msPerDay);
    // Before the epoch the fraction still counts forward from midnight, as the convention says.
    return days < 0 ? days - fraction : days + fraction;
}

QDate toDate(double days)
{
    return epoch().addDays(qint64(std::trunc(days)));
}

QDateTime toDateTime(double days)
{
    const double whole = std::trunc(days);
    double fraction = std::fabs(days - whole);
    qint64 ms = qint64(std::llround(fraction * double(msPerDay)));
    qint64 dayOffset = qint64(whole);
    if (ms >= msPerDay) {
        ms -= msPerDay;
        dayOffset += days < 0 ? -1 : 1;
    }
    return QDateTime(epoch().addDays(dayOffset), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

double fromVariant(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return fromDate(value.toDate());
    case QMetaType::QDateTime:
        return fromDateTime(value.toDateTime());
    default:
        return value.toDouble();
    }
}

} // namespace DayCount
