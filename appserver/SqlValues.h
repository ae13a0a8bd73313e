#pragma once

#include "host/DataPacket.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

// Small helpers shared by the methods of the data module.
namespace SqlValues {

// A date or date-time column as read back: drivers give QDate/QDateTime or ISO text.
QDate toDate(const QVariant& value);
QDateTime toDateTime(const QVariant& value);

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
