#include "import/SsimLegRecord.h"

#include "import/SsimFields.h"
#include "import/SsimReader.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray col(const QByteArray& record, int from, int to)
{
    return SsimFields::columns(record, from, to);
}

bool inRange(char c, char low, char high)
{
    return c >= low && c <= high;
}

bool digits(const QByteArray& bytes)
{
    for (const char c : bytes) {
        if (!inRange(c, '0', '9'))
            return false;
    }
    return !bytes.isEmpty();
}

bool letters(const QByteArray& bytes)
{
    for (const char c : bytes) {
        if (!inRange(c, 'A', 'Z'))
            return false;
    }
    return !bytes.isEmpty();
}

bool code(const QByteArray& bytes)
{
    for (const char c : bytes) {
        if (!inRange(c, 'A', 'Z') && !inRange(c, '0', '9'))
            return false;
    }
    return !bytes.isEmpty();
}

QString shown(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes);
}

// Writes `value` into `record` from column `from`, as many characters as it has.
void put(QByteArray& record, int from, const QByteArray& value)
{
    record.replace(from - 1, value.size(), value);
}

} // namespace

QList<SsimLegRecord::Fault> SsimLegRecord::read(const QByteArray& record, SsimLeg& leg)
{
    QList<Fault> faults;
    const QByteArray airline = col(record, 3, 5).trimmed();
    leg.airline = shown(airline);
    if (!code(airline))
        faults.append({3, u"a designação da companhia \"%1\" não é um código IATA"_s.arg(
                              shown(col(record, 3, 5)))});
    const QByteArray number = col(record, 6, 9);
    const QByteArray numberDigits = number.trimmed();
    if (!digits(numberDigits) || numberDigits.toInt() == 0)
        faults.append(
            {6, u"o número do voo \"%1\" não é um número de 1 a 9999"_s.arg(shown(number))});
    else
        leg.flightNumber = QString::number(numberDigits.toInt());
    const struct
    {
        int column;
        int* value;
        const char* name;
    } counts[] = {{10, &leg.itineraryVariation, "a variação de itinerário"},
                  {12, &leg.legSequence, "a sequência do trecho"}};
    for (const auto& c : counts) {
        const QByteArray t = col(record, c.column, c.column + 1);
        if (digits(t))
            *c.value = t.toInt();
        else
            faults.append({c.column, u"%1 \"%2\" não é um número de dois algarismos"_s.arg(
                                         QString::fromLatin1(c.name), shown(t))});
    }
    const char service = record.at(13);
    leg.serviceType = QString(QChar::fromLatin1(service));
    if (!inRange(service, 'A', 'Z'))
        faults.append({14, u"o tipo de serviço \"%1\" não é uma letra"_s.arg(leg.serviceType)});

    QString fault;
    if (const auto from = SsimFields::date(col(record, 15, 21), false, &fault))
        leg.periodFrom = *from;
    else
        faults.append({15, fault});
    if (const auto to = SsimFields::date(col(record, 22, 28), true, &fault))
        leg.periodTo = *to;
    else
        faults.append({22, fault});
    if (leg.periodFrom.isValid() && leg.periodTo.isValid() && leg.periodFrom > leg.periodTo)
        faults.append({15, u"o período de operação começa (%1) depois de terminar (%2)"_s.arg(
                               shown(col(record, 15, 21)), shown(col(record, 22, 28)))});

    const QByteArray days = col(record, 29, 35);
    leg.daysOfOperation = shown(days);
    for (int i = 0; i < 7; ++i) {
        if (days.at(i) != ' ' && days.at(i) != char('1' + i)) {
            faults.append({29 + i, u"na posição %1 dos dias de operação vai \"%1\" ou branco, não "
                                   u"\"%2\""_s.arg(i + 1)
                                       .arg(QChar::fromLatin1(days.at(i)))});
            break;
        }
    }

    const struct
    {
        int station, passengerTime, aircraftTime, offset;
        QString* stationOut;
        QTime* timeOut;
        QString* offsetOut;
    } ends[] = {
        {37, 40, 44, 48, &leg.departureStation, &leg.departureTime, &leg.departureUtcOffset},
        {55, 62, 58, 66, &leg.arrivalStation, &leg.arrivalTime, &leg.arrivalUtcOffset}};
    for (const auto& e : ends) {
        const QByteArray station = col(record, e.station, e.station + 2);
        *e.stationOut = shown(station);
        if (!letters(station))
            faults.append(
                {e.station,
                 u"o aeroporto \"%1\" não é um código IATA de três letras"_s.arg(shown(station))});
        if (const auto t =
                SsimFields::time(col(record, e.passengerTime, e.passengerTime + 3), &fault))
            *e.timeOut = *t;
        else
            faults.append({e.passengerTime, fault});
        if (!SsimFields::time(col(record, e.aircraftTime, e.aircraftTime + 3), &fault))
            faults.append({e.aircraftTime, fault});
        const QByteArray offset = col(record, e.offset, e.offset + 4);
        *e.offsetOut = shown(offset);
        if (!SsimFields::utcOffset(offset, &fault))
            faults.append({e.offset, fault});
    }

    const QByteArray aircraft = col(record, 73, 75).trimmed();
    leg.aircraftType = shown(aircraft);
    if (!code(aircraft))
        faults.append({73, u"o tipo de aeronave \"%1\" não é um código IATA"_s.arg(
                               shown(col(record, 73, 75)))});
    return faults;
}

QByteArray SsimLegRecord::write(const SsimLeg& leg, qint64 serial)
{
    QByteArray record(SsimReader::recordLength, ' ');
    put(record, 1, "3");
    put(record, 3, leg.airline.toLatin1().leftJustified(3, ' ', true));
    put(record, 6, leg.flightNumber.toLatin1().rightJustified(4, '0', true));
    put(record, 10, QByteArray::number(leg.itineraryVariation).rightJustified(2, '0', true));
    put(record, 12, QByteArray::number(leg.legSequence).rightJustified(2, '0', true));
    put(record, 14, leg.serviceType.isEmpty() ? "J" : leg.serviceType.left(1).toLatin1());
    put(record, 15, SsimFields::dateText(leg.periodFrom));
    put(record, 22, SsimFields::dateText(leg.periodTo));
    put(record, 29, leg.daysOfOperation.toLatin1().leftJustified(7, ' ', true));
    const QByteArray departure = SsimFields::timeText(leg.departureTime);
    const QByteArray arrival = SsimFields::timeText(leg.arrivalTime);
    const auto offset = [](const QString& o) {
        return o.isEmpty() ? QByteArray("+0000") : o.toLatin1().leftJustified(5, ' ', true);
    };
    put(record, 37, leg.departureStation.toLatin1().leftJustified(3, ' ', true));
    put(record, 40, departure);
    put(record, 44, departure);
    put(record, 48, offset(leg.departureUtcOffset));
    put(record, 55, leg.arrivalStation.toLatin1().leftJustified(3, ' ', true));
    put(record, 58, arrival);
    put(record, 62, arrival);
    put(record, 66, offset(leg.arrivalUtcOffset));
    put(record, 73, leg.aircraftType.toLatin1().leftJustified(3, ' ', true));
    put(record, 195, QByteArray::number(serial).rightJustified(6, '0'));
    return record;
}
