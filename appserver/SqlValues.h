#pragma once

#include "base/DataPacket.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// Small helpers shared by the methods of the data module.
namespace SqlValues {

// A date or date-time column as read back: drivers give QDate/QDateTime or text. Date-times
// carry no zone in the database: the wall-clock time stored comes back as local time.
QDate toDate(const QVariant& value);
QDateTime toDateTime(const QVariant& value);

// The one form in which dates and date-times are bound, on every engine: "yyyy-MM-dd" and
// "yyyy-MM-dd HH:mm:ss" (the server's local time). Text of one form compares and sorts alike
// on SQLite, where the column keeps the text, and reads unchanged into PostgreSQL's types,
// whereas a bound QDateTime would reach QPSQL as a UTC timestamp.
QString dateText(const QDate& date);
QString dateTimeText(const QDateTime& dateTime);

// A CHAR(n) column's text without the blanks PostgreSQL pads it with.
QString chars(const QVariant& value);

// " COLLATE \"C\"" on PostgreSQL, where ORDER BY otherwise follows the database's collation;
// nothing on SQLite, whose default order is already by bytes.
QString byteOrder(const QSqlDatabase& db);

// An SQL expression for the date-time at which a day (one bound "yyyy-MM-dd" value, the
// expression's only placeholder) reaches the time `hhmmColumn` holds as "HHMM".
QString dayAtTime(const QSqlDatabase& db, const QString& hhmmColumn);

// An SQL expression for the engine's clock in UTC, `offsetSeconds` away, as a date-time
// without zone (SQLite: text of the form of dateTimeText). Stale scratch rows are told by
// this clock alone, so servers whose clocks or zones differ agree on them.
QString utcClock(const QSqlDatabase& db, int offsetSeconds = 0);

// "?, ?, ?" for an IN list of n bound values.
QString placeholders(qsizetype n);

// The reply of every method but PrxCodigo: [status, message, payload].
QVariant reply(int status, const QString& message, const QVariant& payload = QVariant());
inline QVariant success(const DataPacket& packet)
{
    return reply(0, QString(), packetToVariant(packet));
}

FieldDef text(const char* name, int size);

} // namespace SqlValues
