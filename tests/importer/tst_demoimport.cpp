// The demo through the import: its flights and legs written as an airline schedule (SSIM),
// every other table exported as CSV, all of it imported into a new database, which then holds
// exactly the generator's rows, on either engine. The demo's aircraft are given IATA types
// first, since a schedule names aircraft by them.
#include "FixtureDatabase.h"
#include "ImporterRun.h"
#include "appserver/DemoDatabase.h"
#include "appserver/ServerDatabase.h"
#include "appserver/SqlValues.h"
#include "import/SsimWriter.h"
#include "importer/ImportCatalog.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Sunday-first "0"/"1" as SSIM's Monday-first days of operation.
QString daysOfOperation(const QString& periodicity)
{
    QString days(7, u' ');
    for (int day = 1; day <= 7; ++day)
        if (periodicity[day % 7] == u'1')
            days[day - 1] = QChar(u'0' + day);
    return days;
}

QTime hhmm(const QString& text)
{
    return QTime::fromString(text.trimmed(), u"HHmm"_s);
}

// The demo's flights and legs as SSIM, one carrier per airline.
bool writeSchedule(const QString& database, const QString& file)
{
    QMap<QString, QList<SsimLeg>> byAirline;
    {
        QSqlDatabase db = ServerDatabase::connection(database);
        QSqlQuery q(db);
        if (!q.exec(u"SELECT C.SGCIA, V.NRVOO, V.IDTIPVOO, V.HRDECOLVOO, V.HRPOUSOVOO, E.SGEQUIP, "
                    u"T.CDTRECHO, T.SGBASE, T.PERIODICIDADE, T.DTINIVALID, T.DTFIMVALID, "
                    u"(SELECT MAX(U.CDTRECHO) FROM TRECHO U WHERE U.CDCIA = T.CDCIA AND U.NRVOO = "
                    u"T.NRVOO) FROM TRECHO T JOIN VOO V ON V.CDCIA = T.CDCIA AND V.NRVOO = T.NRVOO "
                    u"JOIN COMPANHIA C ON C.CDCIA = V.CDCIA JOIN EQUIPAMENTO E ON E.CDEQUIP = "
                    u"V.CDEQUIP"_s))
            return false;
        while (q.next()) {
            SsimLeg l;
            l.flightNumber = q.value(1).toString();
            l.itineraryVariation = 1;
            l.legSequence = q.value(6).toString().toInt();
            l.serviceType = SqlValues::chars(q.value(2)) == u"2"_s ? u"G"_s : u"J"_s;
            l.periodFrom = SqlValues::toDate(q.value(9));
            l.periodTo = SqlValues::toDate(q.value(10));
            l.daysOfOperation = daysOfOperation(SqlValues::chars(q.value(8)));
            l.departureStation = q.value(7).toString();
            // The flight's departure on its first leg, its arrival on its last.
            const bool first = l.legSequence == 1;
            const bool last = q.value(6).toString() == q.value(11).toString();
            l.departureTime = first ? hhmm(q.value(3).toString()) : QTime(12, 0);
            l.arrivalTime = last ? hhmm(q.value(4).toString()) : QTime(11, 0);
            l.departureUtcOffset = l.arrivalUtcOffset = u"-0300"_s;
            l.arrivalStation = u"MIA"_s;
            l.aircraftType = q.value(5).toString();
            byAirline[q.value(0).toString()].append(l);
        }
    }
    ServerDatabase::closeConnection(database);
    QFile f(file);
    if (byAirline.isEmpty() || !f.open(QIODevice::WriteOnly))
        return false;
    SsimWriter writer(&f);
    for (auto it = byAirline.cbegin(); it != byAirline.cend(); ++it) {
        writer.writeCarrier({0, 0, it.key(), u'L', it.value().first().periodFrom,
                             it.value().first().periodTo, QDate(2024, 1, 1)});
        for (const SsimLeg& l : it.value())
            writer.writeLeg(l);
    }
    writer.finish();
    return writer.ok();
}

} // namespace

class TestDemoImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { REQUIRE_TEST_ENGINE(); }

    void demoThroughScheduleAndCsv()
    {
        QTemporaryDir dir;
        const QString demo = newDatabase(dir, u"demo"_s);
        QVERIFY(!demo.isEmpty());
        generateDemoDatabase(demo, 60, QDate(2024, 3, 6));
        const QStringList iata{u"E95"_s, u"320"_s, u"738"_s, u"333"_s, u"77W"_s};
        for (int i = 0; i < iata.size(); ++i)
            execOnFixture(demo, u"UPDATE EQUIPAMENTO SET SGEQUIP = '%1' WHERE CDEQUIP = '%2'"_s.arg(
                                    iata[i], u"%1"_s.arg(i + 1, 4, 10, QLatin1Char('0'))));
        ServerDatabase::closeConnection(demo);

        QStringList files{dir.filePath(u"horarios.ssim"_s)};
        QVERIFY(writeSchedule(demo, files.first()));
        for (const ImportCatalog::Table& t : ImportCatalog::tables()) {
            if (t.name == u"VOO"_s || t.name == u"TRECHO"_s)
                continue;
            files.append(dir.filePath(t.name + u".csv"_s));
            QCOMPARE(
                ImporterRun::importer({u"--banco"_s, demo, u"--exportar"_s, t.name, files.last()})
                    .status,
                0);
        }
        const QString copy = newDatabase(dir, u"copia"_s);
        QCOMPARE(ImporterRun::server({u"--criar-banco"_s, copy}).status, 0);
        const ImporterRun run = ImporterRun::importer(QStringList{u"--banco"_s, copy} + files);
        QVERIFY2(run.status == 0, qPrintable(run.err));
        const QMap<QString, QStringList> expected = tableRows(demo);
        QVERIFY(!expected[u"TRECHO"_s].isEmpty());
        QCOMPARE(tableRows(copy), expected);
    }
};

QTEST_GUILESS_MAIN(TestDemoImport)
#include "tst_demoimport.moc"
