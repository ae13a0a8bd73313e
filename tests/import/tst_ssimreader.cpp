// Airline schedules in SSIM Chapter 7: what the writer puts the reader takes back (on lines
// and as 200-byte blocks), and a table of damaged files, each fault named with its record's
// line and column while the reading goes on to list the others.
#include "import/SsimReader.h"
#include "import/SsimWriter.h"

#include "SsimFixture.h"

#include <QBuffer>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

using SsimFixture::leg;

// Two airlines: G3 with a two-leg flight and a weekend flight, AD with one leg open-ended.
// Lines: 1 header, 6 carrier G3, 11-13 legs, 16 trailer, 21 carrier AD, 26 leg, 31 trailer.
QByteArray schedule()
{
    QByteArray bytes;
    QBuffer device(&bytes);
    device.open(QIODevice::WriteOnly);
    SsimWriter writer(&device);
    writer.writeCarrier(
        {0, 0, u"G3"_s, u'L', QDate(2027, 1, 1), QDate(2027, 3, 31), QDate(2026, 12, 20)});
    writer.writeLeg(
        leg(u"1234"_s, 1, u"GRU"_s, u"REC"_s, u"1 3 5  "_s, QTime(6, 30), QTime(9, 45), u"73H"_s));
    writer.writeLeg(leg(u"1234"_s, 2, u"REC"_s, u"FOR"_s, u"1 3 5  "_s, QTime(10, 30),
                        QTime(11, 50), u"73H"_s));
    writer.writeLeg(
        leg(u"12"_s, 1, u"GIG"_s, u"GRU"_s, u"     67"_s, QTime(23, 15), QTime(0, 20), u"320"_s));
    writer.writeCarrier({0, 0, u"AD"_s, u'L', QDate(2027, 1, 1), QDate(), QDate(2026, 12, 21)});
    SsimLeg open =
        leg(u"4000"_s, 1, u"VCP"_s, u"CNF"_s, u"1234567"_s, QTime(7, 0), QTime(8, 5), u"E95"_s);
    open.periodTo = QDate();
    writer.writeLeg(open);
    writer.finish();
    return bytes;
}

struct Read
{
    QStringList carriers;
    QStringList legs;
    QStringList problems;
};

Read readAll(QByteArray bytes)
{
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    SsimReader reader(&device, u"f.ssim"_s);
    Read out;
    reader.onCarrier = [&](const SsimCarrier& c) {
        out.carriers << u"%1@%2 %3 %4-%5 %6"_s.arg(c.airline)
                            .arg(c.line)
                            .arg(c.timeMode)
                            .arg(c.periodFrom.toString(Qt::ISODate),
                                 c.periodTo.isValid() ? c.periodTo.toString(Qt::ISODate) : u"…"_s,
                                 c.creationDate.toString(Qt::ISODate));
    };
    reader.onLeg = [&](const SsimLeg& l) {
        out.legs << u"%1 %2/%3 #%4@%5 %6 %7-%8 [%9] %10 %11%12 %13 %14%15 %16"_s.arg(l.airline)
                        .arg(l.flightNumber)
                        .arg(l.legSequence)
                        .arg(l.recordNumber)
                        .arg(l.line)
                        .arg(l.serviceType, l.periodFrom.toString(Qt::ISODate),
                             l.periodTo.isValid() ? l.periodTo.toString(Qt::ISODate) : u"…"_s,
                             l.daysOfOperation, l.departureStation,
                             l.departureTime.toString(u"HHmm"), l.departureUtcOffset,
                             l.arrivalStation)
                        .arg(l.arrivalTime.toString(u"HHmm"), l.arrivalUtcOffset, l.aircraftType);
    };
    const bool ok = reader.read();
    for (const ImportProblem& p : reader.problems())
        out.problems << p.text();
    if (ok != out.problems.isEmpty())
        out.problems << u"read() disagrees with problems()"_s;
    if (reader.bytesRead() != bytes.size())
        out.problems << u"read %1 of %2 bytes"_s.arg(reader.bytesRead()).arg(bytes.size());
    return out;
}

const QStringList expectedLegs{
    u"G3 1234/1 #3@11 J 2027-01-04-2027-03-28 [1 3 5  ] GRU 0630-0300 REC 0945-0300 73H"_s,
    u"G3 1234/2 #4@12 J 2027-01-04-2027-03-28 [1 3 5  ] REC 1030-0300 FOR 1150-0300 73H"_s,
    u"G3 12/1 #5@13 J 2027-01-04-2027-03-28 [     67] GIG 2315-0300 GRU 0020-0300 320"_s,
    u"AD 4000/1 #8@26 J 2027-01-04-… [1234567] VCP 0700-0300 CNF 0805-0300 E95"_s};

// The file with record `line` (from 1) changed from `column` on, or removed when `text` is
// null; column -1 cuts the file after the line.
QByteArray changed(const QByteArray& bytes, int line, int column, const QByteArray& text)
{
    QList<QByteArray> lines = bytes.split('\n');
    if (column < 0)
        return lines.mid(0, line).join('\n') + '\n';
    if (text.isNull())
        lines.removeAt(line - 1);
    else if (column == 0)
        lines[line - 1] = text;
    else
        lines[line - 1].replace(column - 1, text.size(), text);
    return lines.join('\n');
}

} // namespace

class TestSsimReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip();
    void recordsWithoutLineEnds();
    void recognisesTheHeader();
    void faults_data();
    void faults();
};

void TestSsimReader::roundTrip()
{
    const QByteArray bytes = schedule();
    QCOMPARE(bytes.size(), 35 * 201);
    const Read read = readAll(bytes);
    QCOMPARE(read.problems, QStringList());
    QCOMPARE(read.carriers, QStringList({u"G3@6 L 2027-01-01-2027-03-31 2026-12-20"_s,
                                         u"AD@21 L 2027-01-01-… 2026-12-21"_s}));
    QCOMPARE(read.legs, expectedLegs);
}

void TestSsimReader::recordsWithoutLineEnds()
{
    for (const QByteArray& end : {"\r\n"_ba, ""_ba}) {
        QByteArray bytes = schedule();
        bytes.replace("\n", end);
        const Read read = readAll(bytes);
        QCOMPARE(read.problems, QStringList());
        QCOMPARE(read.legs, expectedLegs);
    }
}

void TestSsimReader::recognisesTheHeader()
{
    const QByteArray bytes = schedule();
    QVERIFY(SsimReader::looksLikeSsim(bytes.left(64)));
    QVERIFY(!SsimReader::looksLikeSsim("CDCIA;NMCIA\n"));
    QVERIFY(!SsimReader::looksLikeSsim(changed(bytes, 1, 10, "x").left(64)));
}

void TestSsimReader::faults_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("problems");
    QTest::addColumn<int>("legs");

    QTest::newRow("a record one character short")
        << 12 << 0 << QByteArray(199, ' ')
        << QStringList{u"f.ssim:12: o registro tem 199 caracteres; um registro SSIM tem 200"_s}
        << 3;
    QTest::newRow("a record far too long")
        << 13 << 200 << QByteArray(70000, ' ') + "\r"
        << QStringList{u"f.ssim:13: o registro tem 70199 caracteres; um registro SSIM tem 200"_s}
        << 3;
    QTest::newRow("a date that does not exist")
        << 11 << 15 << "31FEB27"_ba << QStringList{u"f.ssim:11:15: a data \"31FEB27\" não existe"_s}
        << 3;
    QTest::newRow("a date not in the form")
        << 12 << 22 << "28MRZ27"_ba
        << QStringList{u"f.ssim:12:22: \"28MRZ27\" não é uma data na forma DDMMMAA (como 05JAN27)"_s}
        << 3;
    QTest::newRow("a period that ends before it starts")
        << 13 << 22 << "03JAN27"_ba
        << QStringList{u"f.ssim:13:15: o período de operação começa (04JAN27) depois de terminar (03JAN27)"_s}
        << 3;
    QTest::newRow("one serial mistyped")
        << 12 << 195 << "000009"_ba
        << QStringList{u"f.ssim:12:195: o número de série do registro é 000009; depois de 000003 vem 000004"_s}
        << 4;
    QTest::newRow("a record missing")
        << 12 << 0 << QByteArray()
        << QStringList{u"f.ssim:12:195: o número de série do registro é 000005; depois de 000003 vem 000004"_s}
        << 3;
    QTest::newRow("the trailer's serial check")
        << 16 << 188 << "000004"_ba
        << QStringList{u"f.ssim:16:188: a conferência de série do registro de fim é \"000004\"; o registro anterior tem o número 000005"_s}
        << 4;
    QTest::newRow("the trailer missing")
        << 16 << 0 << QByteArray()
        << QStringList{u"f.ssim:20:195: o número de série do registro é 000007; depois de 000005 vem 000006"_s,
                       u"f.ssim:20:1: falta o registro 5 (fim) da companhia G3 antes deste registro 2"_s}
        << 4;
    QTest::newRow("the file cut after a leg")
        << 13 << -1 << QByteArray()
        << QStringList{u"f.ssim:13: o arquivo termina sem o registro 5 (fim) da companhia G3"_s}
        << 3;
    QTest::newRow("days of operation out of place")
        << 13 << 29 << "1x"_ba
        << QStringList{u"f.ssim:13:30: na posição 2 dos dias de operação vai \"2\" ou branco, não \"x\""_s}
        << 3;
    QTest::newRow("every fault of a leg listed")
        << 26 << 37 << "VC1252"_ba
        << QStringList{u"f.ssim:26:37: o aeroporto \"VC1\" não é um código IATA de três letras"_s,
                       u"f.ssim:26:40: a hora \"2520\" não existe"_s}
        << 3;
    QTest::newRow("a leg of another airline among a carrier's")
        << 13 << 3 << "AD "_ba
        << QStringList{u"f.ssim:13:3: um trecho da companhia AD entre os da companhia G3"_s} << 3;
    QTest::newRow("a record type that does not exist")
        << 12 << 1 << "7"_ba
        << QStringList{u"f.ssim:12:1: o tipo de registro \"7\" não existe (1 a 5, ou um registro só de zeros)"_s}
        << 3;
    QTest::newRow("a segment record before any leg")
        << 7 << 0 << QByteArray("4").leftJustified(194, ' ') + "000003"
        << QStringList{u"f.ssim:7:1: um registro de segmento (tipo 4) que não segue um trecho (tipo 3)"_s,
                       u"f.ssim:11:195: o número de série do registro é 000003; depois de 000003 vem 000004"_s}
        << 4;
    QTest::newRow("a header of another title")
        << 1 << 2 << "AIRLINE STANDARD SCHEDULE DATA SEX"_ba
        << QStringList{u"f.ssim:1:2: o título do cabeçalho é \"AIRLINE STANDARD SCHEDULE DATA SEX\" e deveria ser \"AIRLINE STANDARD SCHEDULE DATA SET\""_s}
        << 4;
    QTest::newRow("a UTC offset not in the form")
        << 26 << 66 << "-3:00"_ba
        << QStringList{u"f.ssim:26:66: \"-3:00\" não é uma diferença para o UTC na forma +HHMM ou -HHMM"_s}
        << 3;
}

void TestSsimReader::faults()
{
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QByteArray, text);
    QFETCH(QStringList, problems);
    QFETCH(int, legs);
    const Read read = readAll(changed(schedule(), line, column, text));
    QCOMPARE(read.problems, problems);
    QCOMPARE(read.legs.size(), legs);
}

QTEST_GUILESS_MAIN(TestSsimReader)
#include "tst_ssimreader.moc"
