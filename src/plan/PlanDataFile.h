#pragma once

#include "host/DataPacket.h"

#include <QByteArray>
#include <QString>

// Reads back a plan written by `kivhost batch --dados` (columns with name, type and size,
// rows as objects), so that a plan can be compared with one kept as a file. A file that is
// no JSON, or JSON that is not a work report dataset (its key and leg columns missing, a
// value of the wrong type), is a HostError naming the file and what is wrong.
class PlanDataFile
{
public:
    // The largest file read: a --dados of the 20,000-leg demo is some tens of MiB.
    static constexpr qint64 maxBytes = qint64(512) * 1024 * 1024;

    static DataPacket read(const QString& file);
    static DataPacket parse(const QByteArray& json, const QString& file);
};
