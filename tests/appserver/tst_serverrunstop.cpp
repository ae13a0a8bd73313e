// The database stopped in the middle of a server-side run (CiclosPlano) on PostgreSQL: its
// scratch rows are committed without waiting for the disk, so the run must never go on as if
// nothing happened. The planner gets one line and status 1, never a short plan with status 0,
// and the previous plan file stays as it was. The suite's cluster is stopped and started again,
// so this runs alone.
#include "BatchProcess.h"
#include "FixtureDatabase.h"
#include "StreamingRun.h"
#include "TestPostgres.h"

#include <QProcess>
#include <QScopeGuard>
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
        StreamingRun run;
        QString error;
        QVERIFY2(run.start(u"parado"_s, &error), qPrintable(error));
        QProcess& batch = run.batch();
        const auto restart = qScopeGuard([] { TestPostgres::start(); });
        QVERIFY(TestPostgres::stop());
        QVERIFY(batch.waitForFinished(120000));
        QCOMPARE(batch.exitStatus(), QProcess::NormalExit);
        const QStringList lines = errorLines(batch.readAllStandardError());
        QCOMPARE(batch.exitCode(), 1);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith(u"erro: "_s), qPrintable(lines[0]));
        QCOMPARE(run.plan(), QByteArray("plano de ontem"));
        // The run ended on the failure, not whole.
        const QByteArray logged = run.log();
        QVERIFY(!logged.isEmpty());
        QVERIFY(!logged.contains(" CiclosPlano 0 ms ok"));
    }
};

QTEST_GUILESS_MAIN(TestServerRunStop)
#include "tst_serverrunstop.moc"
