// Two kiv33000-server processes on one PostgreSQL database behind haproxy, configured as the
// deployment guide's docs/deploy/haproxy.cfg (its health check GET /saude): when the database
// stops, each server says 503 and haproxy takes both out of service (its own 503, no server);
// when the database is back, haproxy puts them back in and the planners' calls go through
// again, with no restart of the servers. The cluster is the test's own (the suite's script),
// since every test on the shared one would see it stop.
#include "HaproxyBalancer.h"
#include "HttpGet.h"
#include "RawHttp.h"
#include "ServerProcess.h"
#include "TestPostgres.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

bool cluster(const QString& command, const QString& stateDir, QString* why)
{
    QProcess p;
    p.start(u"" KIV_TEST_POSTGRES_SCRIPT ""_s, {command, stateDir});
    const bool ok = p.waitForFinished(120000) && p.exitCode() == 0;
    *why = QString::fromUtf8(p.readAllStandardError());
    return ok;
}

const QByteArray secret = "saude-atras-do-balanceador-0123456789";

// A planner's call through the balancer, with the servers' token (which the health check
// does without): answered with the class list.
bool callsGoThrough(int port)
{
    const RawHttp::Reply reply =
        RawHttp(port).post("/Kiv33000.rdmPlanoAbast",
                           "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"GetCountClasse\","
                           "\"params\":[\"Trip.\"]}",
                           "Authorization: Bearer " + secret + "\r\n");
    return reply.status == 200 && reply.body.contains("\"result\"");
}

} // namespace

class TestHealthCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void databaseStoppedTakesTheServersOutAndBack()
    {
        QString why;
        if (!HaproxyBalancer::available(&why))
            QSKIP(qPrintable(why));
        QTemporaryDir state;
        QVERIFY2(cluster(u"start"_s, state.path(), &why), qPrintable(why));
        const auto stopCluster = qScopeGuard([&] { cluster(u"stop"_s, state.path(), &why); });
        qputenv("KIV_TEST_PG_INFO", QFile::encodeName(state.filePath(u"info"_s)));
        if (!TestPostgres::available(&why))
            QSKIP(qPrintable(why));
        const QString url = TestPostgres::createDatabase(u"saude"_s);
        QVERIFY(!url.isEmpty());
        QProcess demo;
        demo.setProcessChannelMode(QProcess::MergedChannels);
        demo.start(ServerProcess::binary(), {u"--gerar-demo"_s, url, u"--trechos"_s, u"20"_s});
        QVERIFY(demo.waitForFinished(120000));
        QVERIFY2(demo.exitCode() == 0, demo.readAll().constData());

        // Servers with a token, as the guide has them: the check needs none.
        const QString token = ServerProcess::writeTokenFile(state.filePath(u"token"_s), secret);
        QVERIFY(!token.isEmpty());
        std::array<ServerProcess, 2> servers;
        QList<int> ports;
        for (ServerProcess& server : servers) {
            QVERIFY2(server.start(url, &why, 0, {u"--token-arquivo"_s, token}), qPrintable(why));
            ports << server.port();
        }
        HaproxyBalancer balancer;
        QVERIFY2(balancer.start(ports, &why), qPrintable(why));
        QVERIFY(callsGoThrough(balancer.port()));

        QVERIFY2(cluster(u"halt"_s, state.path(), &why), qPrintable(why));
        for (const int port : ports)
            QTRY_COMPARE_WITH_TIMEOUT(HttpGet::fetch(port, "/saude").status, 503, 10000);
        QVERIFY(balancer.waitForServersUp(0, 20000));
        // No server in service: haproxy answers for them.
        QCOMPARE(HttpGet::fetch(balancer.port(), "/saude").status, 503);
        QVERIFY(!callsGoThrough(balancer.port()));

        QVERIFY2(cluster(u"resume"_s, state.path(), &why), qPrintable(why));
        QVERIFY(balancer.waitForServersUp(2, 30000));
        for (const int port : ports)
            QCOMPARE(HttpGet::fetch(port, "/saude").status, 200);
        QVERIFY(callsGoThrough(balancer.port()));
        for (ServerProcess& server : servers)
            QCOMPARE(server.stop(), 0);
    }
};

QTEST_GUILESS_MAIN(TestHealthCheck)
#include "tst_healthcheck.moc"
