#pragma once

#include "SsimLeg.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The fields of a flight leg record (type 3) of SSIM Chapter 7, from their fixed columns:
//   3-5 airline designator, 6-9 flight number, 10-11 itinerary variation, 12-13 leg sequence,
//   14 service type, 15-21 / 22-28 period of operation, 29-35 days of operation,
//   37-39 departure station, 40-43 passenger STD, 44-47 aircraft STD, 48-52 UTC offset,
//   55-57 arrival station, 58-61 aircraft STA, 62-65 passenger STA, 66-70 UTC offset,
//   73-75 aircraft type.
// Reading checks each field's form; writing lays a leg out the same way (the other columns
// blank), so that what the writer puts the reader takes back.
class SsimLegRecord
{
public:
    struct Fault
    {
        int column;
        QString reason;
    };

    // Reads `record` (200 characters, type 3) into `leg`; what is wrong, field by field.
    static QList<Fault> read(const QByteArray& record, SsimLeg& leg);
    // The 200 characters of a leg with the serial number `serial`.
    static QByteArray write(const SsimLeg& leg, qint64 serial);
};
