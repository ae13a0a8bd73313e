#include "import/SsimWriter.h"

#include "import/SsimFields.h"
#include "import/SsimLegRecord.h"
#include "import/SsimReader.h"

namespace {

void put(QByteArray& record, int from, const QByteArray& value)
{
    record.replace(from - 1, value.size(), value);
}

QByteArray serialText(qint64 serial)
{
    return QByteArray::number(serial).rightJustified(6, '0');
}

} // namespace

SsimWriter::SsimWriter(QIODevice* device) : m_device(device) {}

void SsimWriter::writeRecord(QByteArray record, bool serial)
{
    if (serial) {
        m_serial = m_serial % SsimReader::lastSerial + 1;
        put(record, 195, serialText(m_serial));
    }
    record += '\n';
    if (m_device->write(record) != record.size())
        m_ok = false;
    ++m_records;
}

void SsimWriter::fillBlock()
{
    while (m_records % 5 != 0)
        writeRecord(QByteArray(SsimReader::recordLength, '0'), false);
}

void SsimWriter::writeHeader()
{
    QByteArray record(SsimReader::recordLength, ' ');
    put(record, 1, "1AIRLINE STANDARD SCHEDULE DATA SET");
    put(record, 41, "1");    // number of seasons
    put(record, 192, "001"); // data set serial number
    writeRecord(record);
    fillBlock();
    m_headerWritten = true;
}

void SsimWriter::writeCarrier(const SsimCarrier& carrier)
{
    if (!m_headerWritten)
        writeHeader();
    if (m_inCarrier)
        writeTrailer();
    QByteArray record(SsimReader::recordLength, ' ');
    put(record, 1, "2");
    put(record, 2,
        carrier.timeMode.isNull() ? QByteArray("L") : QByteArray(1, carrier.timeMode.toLatin1()));
    put(record, 3, carrier.airline.toLatin1().leftJustified(3, ' ', true));
    put(record, 15, SsimFields::dateText(carrier.periodFrom));
    put(record, 22, SsimFields::dateText(carrier.periodTo));
    put(record, 29, SsimFields::dateText(carrier.creationDate));
    put(record, 72, "C"); // schedule status: confirmed
    writeRecord(record);
    fillBlock();
    m_inCarrier = true;
    m_carrier = carrier.airline;
}

void SsimWriter::writeLeg(const SsimLeg& leg)
{
    SsimLeg copy = leg;
    if (copy.airline.isEmpty())
        copy.airline = m_carrier;
    writeRecord(SsimLegRecord::write(copy, 0));
}

void SsimWriter::writeTrailer()
{
    fillBlock();
    QByteArray record(SsimReader::recordLength, ' ');
    put(record, 1, "5");
    put(record, 3, m_carrier.toLatin1().leftJustified(3, ' ', true));
    put(record, 188, serialText(m_serial));
    put(record, 194, "E");
    writeRecord(record);
    fillBlock();
    m_inCarrier = false;
}

void SsimWriter::finish()
{
    if (!m_headerWritten)
        writeHeader();
    if (m_inCarrier)
        writeTrailer();
}
