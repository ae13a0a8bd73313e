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
//
// Records are lines (LF or CR LF after each) or, as on tape, 200 bytes after one another with
// no line ends. Records of 200 zeros, which fill a block of five records, are skipped and
// carry no serial; the serial numbers count every other record from 000001 (the header) and
// run on across carriers, each carrier's trailer checking the serial of the record before it.
// A leg with a fault in any of its fields is not handed on; a problem's line is the record's
// line in the file (filler records counted), its column the first of the field at fault.
class SsimReader
{
public:
    SsimReader(QIODevice* device, QString fileName);

    std::function<void(const SsimCarrier&)> onCarrier;
    std::function<void(const SsimLeg&)> onLeg;

    // Reads the whole file; false when any problem was found.
    bool read();
    QList<ImportProblem> problems() const { return m_problems; }
    qint64 bytesRead() const { return m_bytesRead; }

    // Whether the first bytes of a file are an SSIM header record (type 1 and its title
    // "AIRLINE STANDARD SCHEDULE DATA SET"), for recognising a file's kind by its content.
    static bool looksLikeSsim(const QByteArray& start);

    static constexpr int recordLength = 200;
    static constexpr qint64 lastSerial = 999999; // after which the serials start again at 1

private:
    enum class State { BeforeHeader, BeforeCarrier, InCarrier, AfterTrailer };

    bool nextRecord(QByteArray& record);
    void readRecord(const QByteArray& record);
    bool checkSerial(const QByteArray& record);
    void readHeader(const QByteArray& record);
    void readCarrier(const QByteArray& record);
    void readLeg(const QByteArray& record);
    void readSegment(const QByteArray& record);
    void readTrailer(const QByteArray& record);
    void problem(int column, const QString& reason);

    QIODevice* m_device;
    QString m_fileName;
    QList<ImportProblem> m_problems;
    qint64 m_bytesRead = 0;
    qint64 m_line = 0;
    qint64 m_length = 0;   // the last record's length without its line end
    bool m_blocks = false; // records without line ends
    State m_state = State::BeforeHeader;
    qint64 m_serial = 0; // the last record's serial, 0 before the first
    qint64 m_recordSerial = 0;
    qint64 m_otherSerial = 0; // the serial expected where the last one was out of its place
    QString m_carrier;        // the current carrier's airline
    bool m_legSeen = false;
};
