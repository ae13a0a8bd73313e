// An airline schedule (SSIM) through kiv33000-importar on either engine: several airlines,
// periods joined, day patterns Sunday first, a multi-leg flight, a leg no branch supplies, and
// the schedules one VOO row cannot hold refused naming both records.
#include "FixtureDatabase.h"
#include "ImportWorkspace.h"
#include "ImporterRun.h"
#include "SsimFixture.h"
#include "TestLocale.h"
#include "import/SsimWriter.h"

#include <QFile>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

using SsimFixture::leg;

SsimCarrier carrier(const QString& airline, const QDate& to)
{
    return {0, 0, airline, u'L', QDate(2027, 1, 1), to, QDate(2026, 12, 20)};
}

bool writeSchedule(const QString& path, const QList<QPair<SsimCarrier, QList<SsimLeg>>>& carriers)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    SsimWriter writer(&f);
    for (const auto& [c, legs] : carriers) {
        writer.writeCarrier(c);
        for (const SsimLeg& l : legs)
            writer.writeLeg(l);
    }
    writer.finish();
    return writer.ok();
}

} // namespace

class TestSsimImport : public QObject
{
    Q_OBJECT

    ImportWorkspace m_work{u"ssim"_s};

    // The company without its flights: they come from the schedule only.
    QString loadedDatabase()
    {
        QMap<QString, QString> files = companyCsv();
        for (const QString& table :
             {u"VOO"_s, u"TRECHO"_s, u"TRECHOCLASSE"_s, u"CARGATRECHO"_s, u"PREVISAOPAX"_s})
            files.remove(table);
        return m_work.loadedDatabase(files);
    }

private Q_SLOTS:
    void initTestCase()
    {
        requireLocale(testLocale());
        REQUIRE_TEST_ENGINE();
        QVERIFY(m_work.isValid());
    }

    void schedulesOfSeveralAirlines()
    {
        const QString name = loadedDatabase();
        QVERIFY(!name.isEmpty());
        // G3 1234: GRU-GIG-REC on Mondays, Wednesdays and Fridays, its first leg given in two
        // periods that follow one another; G3 77 from Porto Alegre (no branch of ours) on to
        // Miami through Guarulhos; TM 8001 daily with an open end.
        SsimLeg later =
            leg(u"1234"_s, 1, u"GRU"_s, u"GIG"_s, u"1 3 5  "_s, QTime(8, 0), QTime(9, 5), u"320"_s);
        later.periodFrom = QDate(2027, 3, 29);
        later.periodTo = QDate(2027, 6, 30);
        SsimLeg open = leg(u"8001"_s, 1, u"GRU"_s, u"LIS"_s, u"1234567"_s, QTime(22, 0),
                           QTime(11, 0), u"77W"_s);
        open.periodTo = QDate();
        const QString file = m_work.filePath(u"horarios.ssim"_s);
        QVERIFY(writeSchedule(file, {{carrier(u"G3"_s, QDate(2027, 6, 30)),
                                      {leg(u"1234"_s, 1, u"GRU"_s, u"GIG"_s, u"1 3 5  "_s,
                                           QTime(8, 0), QTime(9, 5), u"320"_s),
                                       leg(u"1234"_s, 2, u"GIG"_s, u"REC"_s, u"1 3 5  "_s,
                                           QTime(9, 45), QTime(12, 30), u"320"_s),
                                       later,
                                       leg(u"77"_s, 1, u"POA"_s, u"GRU"_s, u"     67"_s,
                                           QTime(6, 0), QTime(7, 30), u"77W"_s),
                                       leg(u"77"_s, 2, u"GRU"_s, u"MIA"_s, u"     67"_s,
                                           QTime(9, 0), QTime(17, 0), u"77W"_s)}},
                                     {carrier(u"TM"_s, QDate(2027, 12, 31)), {open}}}));
        const ImporterRun run = ImporterRun::importer({u"--banco"_s, name, file});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QVERIFY2(run.out.contains(u"deixados de fora: 1"_s), qPrintable(run.out));
        const QMap<QString, QStringList> rows = tableRows(name);
        QCOMPARE(rows[u"VOO"_s],
                 (QStringList{u"0101|1234|1|0800|1230|0001"_s, u"0101|77|1|0600|1700|0002"_s,
                              u"0201|8001|1|2200|1100|0002"_s}));
        QCOMPARE(rows[u"TRECHO"_s],
                 (QStringList{u"0001|0101|1234|0001|GRU|0101010|2027-01-04|2027-06-30"_s,
                              u"0001|0101|77|0002|GRU|1000001|2027-01-04|2027-03-28"_s,
                              u"0001|0201|8001|0001|GRU|1111111|2027-01-04|2027-12-31"_s,
                              u"0002|0101|1234|0002|GIG|0101010|2027-01-04|2027-03-28"_s}));

        const ImporterRun again = ImporterRun::importer({u"--banco"_s, name, file});
        QCOMPARE(again.status, 0);
        QVERIFY2(again.out.contains(QRegularExpression(u"^TRECHO +0 +0 +0 +4$"_s,
                                                       QRegularExpression::MultilineOption)),
                 qPrintable(again.out));
    }

    void refusedSchedules_data()
    {
        QTest::addColumn<QList<SsimLeg>>("legs");
        QTest::addColumn<QString>("expected");
        SsimLeg moved = leg(u"1234"_s, 1, u"GRU"_s, u"GIG"_s, u"1 3 5  "_s, QTime(8, 30),
                            QTime(9, 35), u"320"_s);
        moved.periodFrom = QDate(2027, 3, 29);
        moved.periodTo = QDate(2027, 6, 30);
        const SsimLeg first =
            leg(u"1234"_s, 1, u"GRU"_s, u"GIG"_s, u"1 3 5  "_s, QTime(8, 0), QTime(9, 5), u"320"_s);
        // Lines: 1 header, 6 carrier (each filled to a block of five), 11 and on the legs; serials
        // 1, 2, 3 and on.
        QTest::newRow("horários em outro período")
            << QList<SsimLeg>{first, moved}
            << u"horarios.ssim:12: o voo G3 1234 tem horários diferentes nos registros 3 e 4"_s;
        SsimLeg gap = first;
        gap.periodFrom = QDate(2027, 5, 1);
        gap.periodTo = QDate(2027, 6, 30);
        QTest::newRow("períodos com intervalo")
            << QList<SsimLeg>{first, gap}
            << u"horarios.ssim:12: o trecho 1 do voo G3 1234 tem períodos que não se unem nos "
               u"registros 3 e 4"_s;
        QTest::newRow("aeronave desconhecida")
            << QList<SsimLeg>{leg(u"55"_s, 1, u"GRU"_s, u"GIG"_s, u"1234567"_s, QTime(8, 0),
                                  QTime(9, 5), u"738"_s)}
            << u"horarios.ssim:11: tipo de aeronave 738 não cadastrado (EQUIPAMENTO.SGEQUIP)"_s;
    }
    void refusedSchedules()
    {
        QFETCH(QList<SsimLeg>, legs);
        QFETCH(QString, expected);
        const QString name = loadedDatabase();
        QVERIFY(!name.isEmpty());
        const QString file = m_work.filePath(u"horarios.ssim"_s);
        QVERIFY(writeSchedule(file, {{carrier(u"G3"_s, QDate(2027, 6, 30)), legs}}));
        const ImporterRun run = ImporterRun::importer({u"--banco"_s, name, file});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(m_work.path() + u'/' + expected), qPrintable(run.err));
        QVERIFY(tableRows(name)[u"VOO"_s].isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSsimImport)
#include "tst_ssimimport.moc"
