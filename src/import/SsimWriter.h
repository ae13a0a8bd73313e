#pragma once

#include "SsimLeg.h"

#include <QByteArray>
#include <QIODevice>

// Writes airline schedules as an SSIM Chapter 7 file that SsimReader (and any reader of the
// standard) takes: the header record, then per carrier its type 2 record, its legs (type 3)
// and its trailer (type 5, checking the serial of the record before it), each group filled
// up to a block of five records with zero-filled records; serial numbers from 000001 on;
// one record per line, LF after each. Used by the demo and by the tests' fixtures.
class SsimWriter
{
public:
    explicit SsimWriter(QIODevice* device);

    // Starts a carrier (ending the one before with its trailer); writes the header first.
    void writeCarrier(const SsimCarrier& carrier);
    // A leg of the current carrier; its airline is the carrier's when left empty.
    void writeLeg(const SsimLeg& leg);
    // Ends the last carrier with its trailer (and writes the header of an empty file).
    void finish();
    // False once a write to the device failed.
    bool ok() const { return m_ok; }

private:
    void writeHeader();
    void writeTrailer();
    void writeRecord(QByteArray record, bool serial = true);
    void fillBlock();

    QIODevice* m_device;
    bool m_headerWritten = false;
    bool m_inCarrier = false;
    QString m_carrier;
    qint64 m_serial = 0;  // of the last record written
    qint64 m_records = 0; // records written, filler included
    bool m_ok = true;
};
