#pragma once

#include "ImportProblem.h"
#include "SsimLeg.h"

#include <QIODevice>
#include <QList>
#include <functional>

// Reads an SSIM Chapter 7 file (200-character records, types 1 to 5) from a device, streaming:
// each carrier and leg is handed to the callbacks as it is read, so a file of any size is
// never held. Checks what the format itself defines: record length, record types in their
// order, the serial numbers counting up by one, the type 5 trailer's serial check; a fault is
// reported with the record's number and the column, and reading goes on where it can so that
// every fault of the file is listed.
class SsimReader
{
public:
    SsimReader(QIODevice* device, QString fileName);

    std::function<void(const SsimCarrier&)> onCarrier;
    std::function<void(const SsimLeg&)> onLeg;

    // Reads the whole file; false when any problem was found.
    bool read();
    QList<ImportProblem> problems() const;
    qint64 bytesRead() const;

    // Whether the first bytes of a file are an SSIM header record (type 1 and its title
    // "AIRLINE STANDARD SCHEDULE DATA SET"), for recognising a file's kind by its content.
    static bool looksLikeSsim(const QByteArray& start);
};
