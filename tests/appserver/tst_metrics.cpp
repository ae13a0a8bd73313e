// kiv33000-server --metricas on the real program: the counts at /metrics are the calls and
// refusals a client made, in a text Prometheus' own checker takes (in the planners' locale
// too: no decimal comma), and the port beyond loopback is the token's holders' only.
#include "HttpGet.h"
#include "RawHttp.h"
#include "ServedFixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray secret = "metricas-do-servidor-0123456789abcdef";
const QByteArray bearer = "Authorization: Bearer " + secret + "\r\n";

QByteArray call(const char* method)
{
    return "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"" + QByteArray(method) +
           "\",\"params\":[\"Trip.\"]}";
}

// The value of the one sample `series` (name and labels, as written) in `page`; -1: absent.
double sampleOf(const QByteArray& page, const QByteArray& series)
{
    for (const QByteArray& line : page.split('\n')) {
        if (line.startsWith(series + ' '))
            return line.mid(series.size() + 1).toDouble();
    }
    return -1;
}

// The metrics port a server took for --metricas ADDRESS:0, from its line after the first.
int metricsPortOf(ServerProcess& server)
{
    static const QRegularExpression said(u"métricas em http://\\S+:(\\d+)/metrics"_s);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000) {
        const QRegularExpressionMatch m = said.match(QString::fromUtf8(server.output()));
        if (m.hasMatch())
            return m.captured(1).toInt();
        QTest::qWait(20);
    }
    return -1;
}

} // namespace

class TestMetrics : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        const QString token = ServerProcess::writeTokenFile(m_dir.filePath(u"token"_s), secret);
        QVERIFY(!token.isEmpty());
        QString error;
        QVERIFY2(m_fx.start(&error, {u"--token-arquivo"_s, token, u"--conexoes-por-endereco"_s,
                                     u"3"_s, u"--metricas"_s, u"127.0.0.1:0"_s}),
                 qPrintable(error));
        m_metricsPort = metricsPortOf(m_fx.server());
        QVERIFY(m_metricsPort > 0);
    }

    void countsAreTheCallsMade()
    {
        RawHttp http(m_fx.port());
        for (int i = 0; i < 7; ++i)
            QCOMPARE(http.post("/Kiv33000.rdmPlanoAbast", call("GetCountClasse"), bearer).status,
                     200);
        // Names the data module does not have share one series, whatever a client sends.
        for (const char* name : {"Nada", "Outra\\nCoisa"})
            QCOMPARE(http.post("/Kiv33000.rdmPlanoAbast", call(name), bearer).status, 200);
        const QByteArray page = scrape();
        const QByteArray ok = "{method=\"GetCountClasse\",outcome=\"ok\"}";
        QCOMPARE(sampleOf(page, "kiv_calls_total" + ok), 7.0);
        QCOMPARE(sampleOf(page, "kiv_calls_total{method=\"GetCountClasse\",outcome=\"erro\"}"),
                 0.0);
        QCOMPARE(sampleOf(page, "kiv_calls_total{method=\"desconhecido\",outcome=\"erro\"}"), 2.0);
        QVERIFY(!page.contains("Nada"));
        QCOMPARE(sampleOf(page, "kiv_call_duration_seconds_count{method=\"GetCountClasse\"}"), 7.0);
        QCOMPARE(
            sampleOf(page,
                     "kiv_call_duration_seconds_bucket{method=\"GetCountClasse\",le=\"+Inf\"}"),
            7.0);
        // Seconds with a point in any locale.
        static const QRegularExpression sum(
            u"^kiv_call_duration_seconds_sum\\{method=\"GetCountClasse\"\\} [0-9.e-]+$"_s,
            QRegularExpression::MultilineOption);
        QVERIFY2(sum.match(QString::fromUtf8(page)).hasMatch(), page.constData());
        QCOMPARE(sampleOf(page, "kiv_build_info{version=\"" KIV_VERSION "\"}"), 1.0);
        QCOMPARE(sampleOf(page, "kiv_database_connections_in_use"), 0.0);
        QCOMPARE(sampleOf(page, "kiv_database_connections_waiting"), 0.0);
        QCOMPARE(sampleOf(page, "kiv_scratch_rows_swept_total"), 0.0);
    }

    void refusalsByReason()
    {
        const QByteArray before = scrape();
        for (const QByteArray& headers : {QByteArray(), QByteArray("Authorization: Bearer x\r\n")})
            QCOMPARE(RawHttp(m_fx.port())
                         .post("/Kiv33000.rdmPlanoAbast", call("GetCountClasse"), headers)
                         .status,
                     401);
        QByteArray fields;
        for (int i = 0; i < 120; ++i)
            fields += "X-Campo-" + QByteArray::number(i) + ": 1\r\n";
        QCOMPARE(RawHttp(m_fx.port())
                     .post("/Kiv33000.rdmPlanoAbast", call("GetCountClasse"), bearer + fields)
                     .status,
                 431);
        // Three connections kept open: the fourth from the same address is closed at once.
        // The refused ones above count until the server has seen their clients close them.
        QTRY_COMPARE(sampleOf(scrape(), "kiv_connections_open"), 0.0);
        std::vector<std::unique_ptr<RawHttp>> held;
        for (int i = 0; i < 3; ++i) {
            held.push_back(std::make_unique<RawHttp>(m_fx.port()));
            QCOMPARE(
                held.back()->post("/Kiv33000.rdmPlanoAbast", call("GetCountClasse"), bearer).status,
                200);
        }
        QTRY_COMPARE(sampleOf(scrape(), "kiv_connections_open"), 3.0);
        QCOMPARE(RawHttp(m_fx.port())
                     .post("/Kiv33000.rdmPlanoAbast", call("GetCountClasse"), bearer)
                     .status,
                 0);
        const QByteArray after = scrape();
        const auto added = [&](const char* reason) {
            const QByteArray series =
                "kiv_connections_refused_total{reason=\"" + QByteArray(reason) + "\"}";
            return sampleOf(after, series) - sampleOf(before, series);
        };
        QCOMPARE(added("401"), 2.0);
        QCOMPARE(added("431"), 1.0);
        QCOMPARE(added("endereco"), 1.0);
        QCOMPARE(added("parado"), 0.0);
        held.clear();
        QTRY_COMPARE(sampleOf(scrape(), "kiv_connections_open"), 0.0);
    }

    // Prometheus' own check of the text: its syntax, the families' types and names.
    void promtoolTakesTheText()
    {
        const QString promtool = QStandardPaths::findExecutable(u"promtool"_s);
        if (promtool.isEmpty())
            QSKIP("promtool not installed (Debian package prometheus; scripts/setup installs it)");
        QProcess check;
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(promtool, {u"check"_s, u"metrics"_s});
        check.write(scrape());
        check.closeWriteChannel();
        QVERIFY(check.waitForFinished(30000));
        QVERIFY2(check.exitCode() == 0, check.readAll().constData());
    }

    void beyondLoopbackOnlyWithTheToken()
    {
        // Without a token the server does not start: the metrics would be anyone's.
        QProcess refused;
        refused.setProcessChannelMode(QProcess::MergedChannels);
        refused.start(ServerProcess::binary(), {u"--porta"_s, u"0"_s, u"--banco"_s, m_fx.file(),
                                                u"--metricas"_s, u"0.0.0.0:0"_s});
        QVERIFY(refused.waitForFinished(20000));
        QCOMPARE(refused.exitCode(), 2);
        QVERIFY2(refused.readAll().contains("0.0.0.0 não é um endereço local"),
                 "the refusal names the metrics' address");

        ServerProcess server;
        QString error;
        QVERIFY2(server.start(m_fx.file(), &error, 0,
                              {u"--token-arquivo"_s, m_dir.filePath(u"token"_s), u"--metricas"_s,
                               u"0.0.0.0:0"_s}),
                 qPrintable(error));
        const int port = metricsPortOf(server);
        QVERIFY(port > 0);
        QCOMPARE(HttpGet::fetch(port, "/metrics").status, 401);
        QCOMPARE(HttpGet::fetch(port, "/metrics", "Authorization: Bearer outro\r\n").status, 401);
        const HttpGet good = HttpGet::fetch(port, "/metrics", bearer);
        QCOMPARE(good.status, 200);
        QVERIFY(good.body.contains("kiv_build_info"));
    }

private:
    QByteArray scrape()
    {
        const HttpGet page = HttpGet::fetch(m_metricsPort, "/metrics");
        if (page.status != 200)
            qWarning("scrape: status %d", page.status);
        return page.body;
    }

    QTemporaryDir m_dir;
    ServedFixture m_fx;
    int m_metricsPort = -1;
};

QTEST_GUILESS_MAIN(TestMetrics)
#include "tst_metrics.moc"
