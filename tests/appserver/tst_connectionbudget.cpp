// Several servers with their default workers on a PostgreSQL that allows far fewer connections
// than they have workers (a cluster of the test's own, with max_connections=40, as small as a
// default site's share): each says at start how many connections it uses, and every call of
// many planners is answered, none refused for want of a connection.
#include "FixtureDatabase.h"
#include "RawHttp.h"
#include "ServerProcess.h"
#include "TestPostgres.h"
#include "WorkCodes.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

bool cluster(const QString& command, const QString& stateDir, QString* why)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"KIV_TEST_PG_MAX_CONNECTIONS"_s, u"40"_s);
    p.setProcessEnvironment(env);
    p.start(u"" KIV_TEST_POSTGRES_SCRIPT ""_s, {command, stateDir});
    const bool ok = p.waitForFinished(120000) && p.exitCode() == 0;
    *why = QString::fromUtf8(p.readAllStandardError());
    return ok;
}

} // namespace

class TestConnectionBudget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void threeServersOnFortyConnections()
    {
        QTemporaryDir state;
        QString why;
        QVERIFY2(cluster(u"start"_s, state.path(), &why), qPrintable(why));
        const auto stopCluster = qScopeGuard([&] { cluster(u"stop"_s, state.path(), &why); });
        qputenv("KIV_TEST_PG_INFO", QFile::encodeName(state.filePath(u"info"_s)));
        if (!TestPostgres::available(&why))
            QSKIP(qPrintable(why));
        const QString url = TestPostgres::createDatabase(u"orcamento"_s);
        QVERIFY(!url.isEmpty());
        createFixtureDatabase(url);

        static const QRegularExpression said(
            u"o banco permite 40 conexões \\(3 reservadas, \\d+ já abertas\\): este servidor "
            u"usa até (\\d+) ao mesmo tempo"_s);
        std::vector<std::unique_ptr<ServerProcess>> servers;
        QList<QByteArray> logs(3);
        for (int i = 0; i < 3; ++i) {
            servers.push_back(std::make_unique<ServerProcess>());
            QString error;
            QVERIFY2(servers.back()->start(url, &error, 0, {u"--log-acessos"_s}),
                     qPrintable(error));
            QTRY_VERIFY(said.match(QString::fromUtf8(servers.back()->output())).hasMatch());
            const int uses =
                said.match(QString::fromUtf8(servers.back()->output())).captured(1).toInt();
            QVERIFY2(uses >= 1 && uses <= 37, servers.back()->output().constData());
        }

        // Each planner a few connections in turn, as programs that reconnect after an idle
        // second do, so that many workers of each server serve calls.
        constexpr int planners = 32;
        constexpr int connections = 5;
        constexpr int calls = 10; // per connection
        std::atomic<int> running = planners;
        WorkCodes tally;
        std::vector<std::thread> threads;
        for (int p = 0; p < planners; ++p)
            threads.emplace_back([&, p] {
                for (int c = 0; c < connections; ++c) {
                    RawHttp http(servers[size_t((p + c) % 3)]->port());
                    for (int i = 0; i < calls; ++i)
                        tally.call(http);
                }
                --running;
            });
        // The servers' logs read meanwhile, so that no server blocks on a full pipe.
        while (running > 0) {
            QTest::qWait(20);
            for (int i = 0; i < 3; ++i)
                logs[i] += servers[size_t(i)]->errorOutput();
        }
        for (std::thread& t : threads)
            t.join();
        const QStringList failures = tally.failures();
        QVERIFY2(failures.isEmpty(),
                 qPrintable(u"%1 of %2 calls failed, first: %3"_s.arg(failures.size())
                                .arg(planners * connections * calls)
                                .arg(failures.value(0))));
        const QList<qint64> codes = tally.sortedCodes();
        QList<qint64> expected;
        for (int i = 1; i <= planners * connections * calls; ++i)
            expected.append(i);
        QCOMPARE(codes, expected);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(servers[size_t(i)]->stop(), 0);
            logs[i] += servers[size_t(i)]->errorOutput();
            // One access line per call, and nothing else: no warning of the lending.
            static const QRegularExpression line(
                u"^\\S+ 127\\.0\\.0\\.1:\\d+ PrxCodigo \\d+ ms( espera \\d+ ms)? ok$"_s);
            for (const QByteArray& l : logs[i].trimmed().split('\n'))
                QVERIFY2(line.match(QString::fromUtf8(l)).hasMatch(), l.constData());
            qInfo("server %d: %lld calls waited for a connection", i + 1,
                  qlonglong(logs[i].count(" espera ")));
        }
    }
};

QTEST_GUILESS_MAIN(TestConnectionBudget)
#include "tst_connectionbudget.moc"
