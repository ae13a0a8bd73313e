// Debian's Prometheus against a running kiv33000-server, configured as the deployment guide's
// docs/deploy/prometheus.yml (its target and a scrape every second in place of the guide's):
// what Prometheus' HTTP API reports is the calls a client made, and the guide's alert rules
// load. Skips, saying so, without the package prometheus.
#include "FreePort.h"
#include "HttpGet.h"
#include "RawHttp.h"
#include "ServerProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

QString guide(const QString& name)
{
    return QStringLiteral(KIV_SOURCE_DIR) + u"/docs/deploy/"_s + name;
}

QString program(const QString& name)
{
    return QStandardPaths::findExecutable(name);
}

// The guide's configuration with one target and a scrape every second.
QByteArray configuration(int metricsPort)
{
    QFile file(guide(u"prometheus.yml"_s));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QRegularExpression(u"(scrape|evaluation)_interval: \\S+"_s),
                 u"\\1_interval: 1s"_s);
    text.replace(QRegularExpression(u"(\\n\\s+- targets:)(\\n\\s+- \\S+)+"_s),
                 u"\\1\n          - 127.0.0.1:%1"_s.arg(metricsPort));
    text.replace(u"- kiv33000-alertas.yml"_s, u"- "_s + guide(u"kiv33000-alertas.yml"_s));
    return text.toUtf8();
}

QByteArray call(const char* method)
{
    return "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"" + QByteArray(method) +
           "\",\"params\":[\"Trip.\"]}";
}

} // namespace

class TestPrometheus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (program(u"prometheus"_s).isEmpty() || program(u"promtool"_s).isEmpty())
            QSKIP("prometheus not installed (Debian package prometheus; scripts/setup installs "
                  "it)");
    }

    void guideRulesLoad()
    {
        QProcess check;
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(program(u"promtool"_s),
                    {u"check"_s, u"rules"_s, guide(u"kiv33000-alertas.yml"_s)});
        QVERIFY(check.waitForFinished(30000));
        const QByteArray said = check.readAll();
        QVERIFY2(check.exitCode() == 0, said.constData());
        QVERIFY2(said.contains("2 rules found"), said.constData());
    }

    void scrapedCountsAreTheCallsMade()
    {
        QTemporaryDir dir;
        const QString database = dir.filePath(u"demo.sqlite"_s);
        QProcess demo;
        demo.start(ServerProcess::binary(), {u"--gerar-demo"_s, database, u"--trechos"_s, u"5"_s});
        QVERIFY(demo.waitForFinished(60000) && demo.exitCode() == 0);
        ServerProcess server;
        QString error;
        QVERIFY2(server.start(database, &error, 0, {u"--metricas"_s, u"127.0.0.1:0"_s}),
                 qPrintable(error));
        // The port it took, from its line after the first.
        static const QRegularExpression said(u"métricas em http://\\S+:(\\d+)/metrics"_s);
        QTRY_VERIFY(said.match(QString::fromUtf8(server.output())).hasMatch());
        const int metricsPort = said.match(QString::fromUtf8(server.output())).captured(1).toInt();

        QFile config(dir.filePath(u"prometheus.yml"_s));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(configuration(metricsPort));
        config.close();
        const int port = freePort();
        QProcess prometheus;
        prometheus.setProcessChannelMode(QProcess::MergedChannels);
        prometheus.setWorkingDirectory(dir.path());
        prometheus.start(program(u"prometheus"_s),
                         {u"--config.file="_s + config.fileName(),
                          u"--storage.tsdb.path="_s + dir.filePath(u"dados"_s),
                          u"--web.listen-address=127.0.0.1:%1"_s.arg(port), u"--log.level=warn"_s});
        QVERIFY(prometheus.waitForStarted(10000));
        const auto stop = qScopeGuard([&] {
            prometheus.terminate();
            if (!prometheus.waitForFinished(15000))
                prometheus.kill();
        });
        QTRY_COMPARE_WITH_TIMEOUT(HttpGet::fetch(port, "/-/ready").status, 200, 60000);

        RawHttp http(server.port());
        constexpr int calls = 12, unknown = 3;
        for (int i = 0; i < calls; ++i)
            QCOMPARE(http.post("/Kiv33000.rdmPlanoAbast", call("GetCountClasse")).status, 200);
        for (int i = 0; i < unknown; ++i)
            QCOMPARE(http.post("/Kiv33000.rdmPlanoAbast", call("Nada")).status, 200);

        const auto query = [port](const QString& expression) {
            const HttpGet reply =
                HttpGet::fetch(port, "/api/v1/query?query=" + QUrl::toPercentEncoding(expression));
            const QJsonArray result = QJsonDocument::fromJson(reply.body)
                                          .object()
                                          .value(u"data"_s)
                                          .toObject()
                                          .value(u"result"_s)
                                          .toArray();
            return result.isEmpty() ? -1.0
                                    : result.first()
                                          .toObject()
                                          .value(u"value"_s)
                                          .toArray()
                                          .at(1)
                                          .toString()
                                          .toDouble();
        };
        QTRY_COMPARE_WITH_TIMEOUT(
            query(u"sum(kiv_calls_total{method=\"GetCountClasse\",outcome=\"ok\"})"_s),
            double(calls), 60000);
        QCOMPARE(query(u"sum(kiv_call_duration_seconds_count{method=\"GetCountClasse\"})"_s),
                 double(calls));
        QCOMPARE(query(u"sum(kiv_calls_total{method=\"desconhecido\",outcome=\"erro\"})"_s),
                 double(unknown));
        QCOMPARE(query(u"count(kiv_build_info{version=\"" KIV_VERSION "\"})"_s), 1.0);
        QCOMPARE(query(u"up{job=\"kiv33000\"}"_s), 1.0);

        // The guide's rules, loaded and evaluated without error against these series.
        QByteArray rules;
        QTRY_VERIFY_WITH_TIMEOUT((rules = HttpGet::fetch(port, "/api/v1/rules").body)
                                     .contains("\"lastEvaluation\":\"20"),
                                 30000);
        for (const char* name : {"KivChamadasComErro", "KivChamadasLentas"})
            QVERIFY2(rules.contains("\"name\":\"" + QByteArray(name) + '"'), rules.constData());
        QVERIFY2(!rules.contains("\"health\":\"err"), rules.constData());
        QCOMPARE(server.stop(), 0);
    }
};

QTEST_GUILESS_MAIN(TestPrometheus)
#include "tst_prometheus.moc"
