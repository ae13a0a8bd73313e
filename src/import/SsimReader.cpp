#include "import/SsimReader.h"

#include "import/SsimFields.h"
#include "import/SsimLegRecord.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray title = "AIRLINE STANDARD SCHEDULE DATA SET";

QByteArray col(const QByteArray& record, int from, int to)
{
    return SsimFields::columns(record, from, to);
}

QString text(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes).trimmed();
}

bool allDigits(const QByteArray& bytes)
{
    for (const char c : bytes) {
        if (c < '0' || c > '9')
            return false;
    }
    return !bytes.isEmpty();
}

bool alphanumeric(const QByteArray& bytes)
{
    for (const char c : bytes) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return !bytes.isEmpty();
}

} // namespace

SsimReader::SsimReader(QIODevice* device, QString fileName)
    : m_device(device), m_fileName(std::move(fileName))
{
}

bool SsimReader::looksLikeSsim(const QByteArray& start)
{
    return start.size() > title.size() && start.at(0) == '1' && start.mid(1, title.size()) == title;
}

void SsimReader::problem(int column, const QString& reason)
{
    m_problems.append({m_fileName, m_line, column, reason});
}

// The next record's bytes without its line end; false at the end of the file.
bool SsimReader::nextRecord(QByteArray& record)
{
    if (m_blocks) {
        record = m_device->read(recordLength);
        m_bytesRead += record.size();
        m_length = record.size();
        // A last line end (or a DOS end-of-file mark) after the last record is no record.
        return !record.isEmpty() && record != "\n" && record != "\r\n" && record != "\x1A";
    }
    // Read a line, but never more of it than a record and its line end: the rest of a longer
    // one is skipped, counted for the length reported.
    record = m_device->readLine(recordLength + 3);
    if (record.isEmpty())
        return false;
    m_bytesRead += record.size();
    QByteArray end = record.right(2);
    m_length = record.size();
    char rest[4096];
    while (!end.endsWith('\n') && !m_device->atEnd()) {
        const qint64 got = m_device->readLine(rest, sizeof rest);
        if (got <= 0)
            break;
        m_bytesRead += got;
        m_length += got;
        end = (end + QByteArray(rest, got)).right(2);
    }
    const qsizetype lineEnd = end == "\r\n" ? 2 : end.endsWith('\n') ? 1 : 0;
    m_length -= lineEnd;
    record.truncate(qMin<qint64>(record.size(), m_length));
    return true;
}

bool SsimReader::read()
{
    // Records on lines, or one after another as on tape: the header shows which.
    const QByteArray start = m_device->peek(recordLength + 1);
    m_blocks = start.size() > recordLength && start.at(recordLength) != '\n' &&
               start.at(recordLength) != '\r' && looksLikeSsim(start);
    QByteArray record;
    while (nextRecord(record)) {
        ++m_line;
        readRecord(record);
    }
    if (m_state == State::BeforeHeader) {
        m_line = qMax<qint64>(m_line, 1);
        problem(0, u"não é um arquivo SSIM: falta o registro de cabeçalho (tipo 1, \"%1\")"_s.arg(
                       QString::fromLatin1(title)));
    } else if (m_state == State::InCarrier) {
        problem(0, u"o arquivo termina sem o registro 5 (fim) da companhia %1"_s.arg(m_carrier));
    }
    return m_problems.isEmpty();
}

void SsimReader::readRecord(const QByteArray& record)
{
    if (m_length != recordLength) {
        problem(0, u"o registro tem %1 caracteres; um registro SSIM tem %2"_s.arg(m_length).arg(
                       recordLength));
        m_serial = m_serial % lastSerial + 1; // it took its place in the count
        return;
    }
    if (record.count('0') == recordLength)
        return; // a zero-filled record completing a block
    const char type = record.at(0);
    if (type < '1' || type > '5') {
        problem(1,
                u"o tipo de registro \"%1\" não existe (1 a 5, ou um registro só de zeros)"_s.arg(
                    QChar::fromLatin1(type)));
        m_serial = m_serial % lastSerial + 1;
        return;
    }
    checkSerial(record);
    switch (type) {
    case '1':
        readHeader(record);
        break;
    case '2':
        readCarrier(record);
        break;
    case '3':
        readLeg(record);
        break;
    case '4':
        readSegment(record);
        break;
    default:
        readTrailer(record);
        break;
    }
    m_serial = m_recordSerial;
}

bool SsimReader::checkSerial(const QByteArray& record)
{
    const qint64 expected = m_serial % lastSerial + 1;
    // After a serial out of its place, the next record may count on from either: a typing
    // slip in one serial is one problem, and so is a record missing.
    const qint64 alternative = m_otherSerial > 0 ? m_otherSerial % lastSerial + 1 : 0;
    m_otherSerial = 0;
    const QByteArray serial = col(record, 195, 200);
    if (!allDigits(serial)) {
        problem(195, u"o número de série do registro \"%1\" não é um número"_s.arg(
                         QString::fromLatin1(serial)));
        m_recordSerial = expected;
        return false;
    }
    m_recordSerial = serial.toLongLong();
    if (m_recordSerial == alternative)
        return true;
    if (m_recordSerial != expected) {
        m_otherSerial = expected;
        problem(195,
                u"o número de série do registro é %1; depois de %2 vem %3"_s.arg(
                    QString::fromLatin1(serial), QString::number(m_serial).rightJustified(6, u'0'),
                    QString::number(expected).rightJustified(6, u'0')));
        return false;
    }
    return true;
}

void SsimReader::readHeader(const QByteArray& record)
{
    if (m_state != State::BeforeHeader) {
        problem(1, u"um segundo registro de cabeçalho (tipo 1)"_s);
        return;
    }
    m_state = State::BeforeCarrier;
    if (col(record, 2, 35) != title)
        problem(2, u"o título do cabeçalho é \"%1\" e deveria ser \"%2\""_s.arg(
                       text(col(record, 2, 35)), QString::fromLatin1(title)));
}

void SsimReader::readCarrier(const QByteArray& record)
{
    if (m_state == State::BeforeHeader) {
        problem(1, u"um registro de companhia (tipo 2) antes do cabeçalho (tipo 1)"_s);
        m_state = State::BeforeCarrier;
    } else if (m_state == State::InCarrier) {
        problem(
            1, u"falta o registro 5 (fim) da companhia %1 antes deste registro 2"_s.arg(m_carrier));
    }
    m_state = State::InCarrier;
    m_legSeen = false;
    const qsizetype before = m_problems.size();
    SsimCarrier carrier;
    carrier.recordNumber = m_recordSerial;
    carrier.line = m_line;
    const QByteArray airline = col(record, 3, 5);
    carrier.airline = text(airline);
    m_carrier = carrier.airline;
    if (!alphanumeric(airline.trimmed()))
        problem(3, u"a designação da companhia \"%1\" não é um código IATA"_s.arg(text(airline)));
    const char mode = record.at(1);
    carrier.timeMode = QChar::fromLatin1(mode);
    if (mode != 'L' && mode != 'U')
        problem(2, u"o modo das horas \"%1\" deveria ser L (locais) ou U (UTC)"_s.arg(
                       carrier.timeMode));
    QString fault;
    const struct
    {
        int column;
        bool open;
        QDate* date;
    } dates[] = {{15, false, &carrier.periodFrom},
                 {22, true, &carrier.periodTo},
                 {29, false, &carrier.creationDate}};
    for (const auto& d : dates) {
        if (const auto date = SsimFields::date(col(record, d.column, d.column + 6), d.open, &fault))
            *d.date = *date;
        else
            problem(d.column, fault);
    }
    if (carrier.periodTo.isValid() && carrier.periodFrom > carrier.periodTo)
        problem(15, u"a validade começa (%1) depois de terminar (%2)"_s.arg(
                        text(col(record, 15, 21)), text(col(record, 22, 28))));
    if (m_problems.size() == before && onCarrier)
        onCarrier(carrier);
}

void SsimReader::readLeg(const QByteArray& record)
{
    if (m_state != State::InCarrier) {
        problem(1, u"um registro de trecho (tipo 3) fora de uma companhia: falta o registro 2"_s);
        return;
    }
    m_legSeen = true;
    SsimLeg leg;
    leg.recordNumber = m_recordSerial;
    leg.line = m_line;
    const QList<SsimLegRecord::Fault> faults = SsimLegRecord::read(record, leg);
    for (const SsimLegRecord::Fault& fault : faults)
        problem(fault.column, fault.reason);
    if (faults.isEmpty() && leg.airline != m_carrier) {
        problem(
            3, u"um trecho da companhia %1 entre os da companhia %2"_s.arg(leg.airline, m_carrier));
        return;
    }
    if (faults.isEmpty() && onLeg)
        onLeg(leg);
}

// Segment data (type 4) qualifies the leg before it; nothing of it is imported.
void SsimReader::readSegment(const QByteArray&)
{
    if (m_state != State::InCarrier || !m_legSeen)
        problem(1, u"um registro de segmento (tipo 4) que não segue um trecho (tipo 3)"_s);
}

void SsimReader::readTrailer(const QByteArray& record)
{
    if (m_state != State::InCarrier) {
        problem(1, u"um registro de fim (tipo 5) fora de uma companhia: falta o registro 2"_s);
        return;
    }
    m_state = State::AfterTrailer;
    const QByteArray airline = col(record, 3, 5).trimmed();
    if (!airline.isEmpty() && QString::fromLatin1(airline) != m_carrier)
        problem(3, u"o registro de fim é da companhia %1, e os trechos antes dele da %2"_s.arg(
                       QString::fromLatin1(airline), m_carrier));
    const QByteArray check = col(record, 188, 193);
    const QString last = QString::number(m_serial).rightJustified(6, u'0');
    if (!allDigits(check) || check.toLongLong() != m_serial)
        problem(188, u"a conferência de série do registro de fim é \"%1\"; o registro anterior "
                     u"tem o número %2"_s.arg(QString::fromLatin1(check), last));
    const char end = record.at(193);
    if (end != 'E' && end != 'C')
        problem(194, u"o código de continuação \"%1\" deveria ser E (fim) ou C (continua)"_s.arg(
                         QChar::fromLatin1(end)));
}
