// A million forecasts imported while planners plan on a remote kiv33000-server over the same
// database (either engine): no plan fails, and every plan's --dados is the plan before the
// import or the plan after it. The rows of the plan's day that change belong to one leg, so
// that one call of the server reads them; a plan is many calls, each seeing the database as it
// was before the import's commit or after it.
#include "BatchProcess.h"
#include "FixtureDatabase.h"
#include "ImporterRun.h"
#include "ServerProcess.h"
#include "appserver/DemoDatabase.h"
#include "appserver/ServerDatabase.h"

#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

const QDate planDay(2024, 3, 6);
constexpr int forecastRows = 1000000;

QByteArray readAll(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Forecasts far from the plan's day for every leg, and new ones on the plan's day for one
// leg of branch 0001 flown that day.
bool writeForecasts(const QString& database, const QString& file)
{
    QStringList legs;
    QString planned;
    QStringList plannedClasses;
    {
        QSqlDatabase db = ServerDatabase::connection(database);
        QSqlQuery q(db);
        q.exec(u"SELECT CDFILIAL, CDCIA, NRVOO, CDTRECHO, PERIODICIDADE FROM TRECHO ORDER BY 1, 2, "
               u"3, 4"_s);
        while (q.next()) {
            const QString leg = u"%1;%2;%3;%4"_s.arg(q.value(0).toString(), q.value(1).toString(),
                                                     q.value(2).toString(), q.value(3).toString());
            legs.append(leg);
            if (planned.isEmpty() && q.value(0).toString() == u"0001"_s &&
                q.value(4).toString().trimmed()[planDay.dayOfWeek() % 7] == u'1')
                planned = leg;
        }
        QSqlQuery c(db);
        c.exec(u"SELECT CDCLASSE FROM TRECHOCLASSE WHERE CDFILIAL || ';' || CDCIA || ';' || NRVOO "
               u"|| ';' || CDTRECHO = '%1'"_s.arg(planned));
        while (c.next())
            plannedClasses.append(c.value(0).toString());
    }
    ServerDatabase::closeConnection(database);
    QFile out(file);
    if (planned.isEmpty() || plannedClasses.isEmpty() || !out.open(QIODevice::WriteOnly))
        return false;
    out.write("CDFILIAL;CDCIA;NRVOO;CDTRECHO;DTPREV;CDCLASSE;QTPAX\n");
    for (const QString& c : std::as_const(plannedClasses))
        out.write(u"%1;%2;%3;777\n"_s.arg(planned, planDay.toString(Qt::ISODate), c).toUtf8());
    int n = int(plannedClasses.size());
    const QStringList classes{u"0000"_s, u"0002"_s, u"0003"_s};
    for (QDate day = planDay.addDays(30); n < forecastRows; day = day.addDays(1))
        for (const QString& leg : std::as_const(legs))
            for (const QString& c : classes)
                if (n++ < forecastRows)
                    out.write(u"%1;%2;%3;%4\n"_s.arg(leg, day.toString(Qt::ISODate), c)
                                  .arg(50 + n % 90)
                                  .toUtf8());
    return true;
}

} // namespace

class TestImportBeside : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { REQUIRE_TEST_ENGINE(); }

    void plansDuringAMillionForecasts()
    {
        QTemporaryDir dir;
        const QString name = newDatabase(dir, u"beside"_s);
        QVERIFY(!name.isEmpty());
        generateDemoDatabase(name, 150, planDay);
        ServerDatabase::closeConnection(name);
        const QString forecasts = dir.filePath(u"previsoes.csv"_s);
        QVERIFY(writeForecasts(name, forecasts));

        ServerProcess server;
        QString why;
        QVERIFY2(server.start(name, &why), qPrintable(why));
        int plans = 0;
        const auto plan = [&](const QString& data) {
            ++plans;
            return runBatch({u"--servidor"_s, server.address(), u"--filial"_s, u"0001"_s,
                             u"--data"_s, planDay.toString(u"dd/MM/yyyy"_s), u"--saida"_s,
                             dir.filePath(u"plano.csv"_s), u"--dados"_s, data});
        };
        const QString beforeFile = dir.filePath(u"antes.json"_s);
        QCOMPARE(plan(beforeFile).exitCode, 0);
        const QByteArray before = readAll(beforeFile);

        QProcess import;
        import.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        import.start(ImporterRun::binary(), {u"--banco"_s, name, forecasts});
        QVERIFY(import.waitForStarted());
        QList<QByteArray> during;
        while (import.state() != QProcess::NotRunning) {
            const QString data = dir.filePath(u"durante-%1.json"_s.arg(during.size()));
            const BatchResult run = plan(data);
            QVERIFY2(run.exitCode == 0, qPrintable(run.stderrLines.join(u'\n')));
            during.append(readAll(data));
            import.waitForFinished(1); // notices the end: no event loop runs here
        }
        import.waitForFinished();
        QCOMPARE(import.exitCode(), 0);
        const QString afterFile = dir.filePath(u"depois.json"_s);
        QCOMPARE(plan(afterFile).exitCode, 0);
        const QByteArray after = readAll(afterFile);
        QVERIFY2(before != after, "the import changed none of the plan's rows");
        QVERIFY(!during.isEmpty());
        for (const QByteArray& data : std::as_const(during))
            QVERIFY(data == before || data == after);
        qInfo("%d plans, %lld during the import", plans, qlonglong(during.size()));
    }
};

QTEST_GUILESS_MAIN(TestImportBeside)
#include "tst_importbeside.moc"
