// The database stopped in the middle of a server-side run (CiclosPlano) on PostgreSQL: its
// scratch rows are committed without waiting for the disk, so the run must never go on as if
// nothing happened. The planner gets one line and status 1, never a short plan with status 0,
// and the previous plan file stays as it was. The suite's cluster is stopped and started again,
// so this runs alone.
#include "BatchProcess.h"
#include "FixtureDatabase.h"
#include "TestPostgres.h"

#include "appserver/DemoDatabase.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestServerRunStop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { REQUIRE_TEST_ENGINE(); }

    void databaseStoppedMidRun()
    {
        if (!onPostgres())
            QSKIP("the stopped engine is the PostgreSQL cluster");
        QTemporaryDir dir;
        const QString database = newDatabase(dir, u"parado"_s);
        QVERIFY(!database.isEmpty());
        generateDemoDatabase(database, 1500, QDate(2024, 3, 6));
        const QString log = dir.filePath(u"acessos.log"_s);
        ServerProcess server;
        server.setErrorFile(log);
        QString error;
        QVERIFY2(server.start(database, &error, 0, {u"--log-acessos"_s}), qPrintable(error));
        const QString out = dir.filePath(u"plano.csv"_s);
        {
            QFile previous(out);
            QVERIFY(previous.open(QIODevice::WriteOnly));
            previous.write("plano de ontem");
        }
        QTemporaryDir home;
        QProcess batch;
        batch.setProcessEnvironment(batchEnvironment(home.path(), QString()));
        batch.start(kivhostProgram(), {u"batch"_s, u"--servidor"_s, server.address(), u"--filial"_s,
                                       u"0001"_s, u"--data"_s, u"06/03/2024"_s, u"--saida"_s, out});
        QVERIFY(batch.waitForStarted(10000));
        const auto made = [&log] {
            QFile f(log);
            return f.open(QIODevice::ReadOnly) ? f.readAll().count(" SetaSTP ") : 0;
        };
        QElapsedTimer waited;
        waited.start();
        while (made() < 20 && waited.elapsed() < 60000)
            QTest::qWait(2);
        const auto restart = qScopeGuard([] { TestPostgres::start(); });
        QVERIFY(TestPostgres::stop());
        QVERIFY(batch.waitForFinished(120000));
        QCOMPARE(batch.exitStatus(), QProcess::NormalExit);
        const QStringList lines = errorLines(batch.readAllStandardError());
        QCOMPARE(batch.exitCode(), 1);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith(u"erro: "_s), qPrintable(lines[0]));
        QFile written(out);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("plano de ontem"));
        // The run ended on the failure, not whole.
        QFile logFile(log);
        QVERIFY(logFile.open(QIODevice::ReadOnly));
        QVERIFY(!logFile.readAll().contains(" CiclosPlano 0 ms ok"));
    }
};

QTEST_GUILESS_MAIN(TestServerRunStop)
#include "tst_serverrunstop.moc"
