// Three kiv33000-server processes on one PostgreSQL database behind haproxy, configured as the
// deployment guide's docs/deploy/haproxy.cfg: a whole plan through the balancer is the plan of
// one SQLite server on the same demo; many planners at once get only their own legs and leave
// no scratch row; a server stopped mid-load loses no call.
#include "BatchProcess.h"
#include "HaproxyBalancer.h"
#include "LegDayCycles.h"
#include "ServerProcess.h"
#include "TestPostgres.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <array>
#include <atomic>
#include <future>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int demoLegs = 40;

// `kiv33000-server --gerar-demo NAME --trechos N`; empty when it succeeded, else its words.
QString generateDemo(const QString& name)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(ServerProcess::binary(),
            {u"--gerar-demo"_s, name, u"--trechos"_s, QString::number(demoLegs)});
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return u"--gerar-demo %1: %2"_s.arg(name, QString::fromUtf8(p.readAll()));
    return {};
}

QJsonObject readJson(const QString& path)
{
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(in.readAll()).object()
                                        : QJsonObject();
}

} // namespace

class TestBalancer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void wholePlanIsTheSqliteServersPlan();
    void thirtyTwoPlannersAtOnce();
    void serverStoppedMidLoadLosesNoCall();

private:
    QString file(const QString& name) const { return m_dir.filePath(name); }
    int scratchRows() const;

    QTemporaryDir m_dir;
    QString m_database;
    std::array<ServerProcess, 3> m_servers;
    ServerProcess m_sqliteServer;
    HaproxyBalancer m_balancer;
    QList<LegDayCycles::Leg> m_legs;
};

void TestBalancer::initTestCase()
{
    QString reason;
    if (!TestPostgres::available(&reason) || !HaproxyBalancer::available(&reason))
        QSKIP(qPrintable(reason));
    m_database = TestPostgres::createDatabase(u"balancer"_s);
    QVERIFY(!m_database.isEmpty());
    const QString sqlite = file(u"demo.sqlite"_s);
    for (const QString& name : {m_database, sqlite}) {
        const QString error = generateDemo(name);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    QList<int> ports;
    QString error;
    for (ServerProcess& server : m_servers) {
        QVERIFY2(server.start(m_database, &error), qPrintable(error));
        ports << server.port();
    }
    QVERIFY2(m_sqliteServer.start(sqlite, &error), qPrintable(error));
    QVERIFY2(m_balancer.start(ports, &error), qPrintable(error));
    try {
        m_legs = LegDayCycles::dailyLegs(m_balancer.port());
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
    QVERIFY(m_legs.size() >= 4);
}

int TestBalancer::scratchRows() const
{
    QString error;
    const QVariant n =
        TestPostgres::value(m_database, u"SELECT COUNT(*) FROM RELPLANOVOO"_s, &error);
    if (!n.isValid())
        qWarning().noquote() << error;
    return n.isValid() ? n.toInt() : -1;
}

void TestBalancer::wholePlanIsTheSqliteServersPlan()
{
    const QString today = QDate::currentDate().toString(u"dd/MM/yyyy"_s);
    QJsonObject datasets[2];
    const QString servers[2] = {m_balancer.address(), m_sqliteServer.address()};
    for (int i = 0; i < 2; ++i) {
        const QString data = file(u"plano-%1.json"_s.arg(i));
        const BatchResult run =
            runBatch({u"--servidor"_s, servers[i], u"--filial"_s, u"0001"_s, u"--data"_s, today,
                      u"--relatorio"_s, u"Plano de Abastecimento Global"_s, u"--saida"_s,
                      file(u"plano-%1.csv"_s.arg(i)), u"--dados"_s, data});
        QVERIFY(!run.crashed);
        QVERIFY2(run.stderrLines.isEmpty(), qPrintable(run.stderrLines.join(u'\n')));
        QCOMPARE(run.exitCode, 0);
        datasets[i] = readJson(data);
    }
    const QJsonArray balanced = datasets[0].value(u"rows"_s).toArray();
    const QJsonArray alone = datasets[1].value(u"rows"_s).toArray();
    QVERIFY(!alone.isEmpty());
    QCOMPARE(datasets[0].value(u"columns"_s), datasets[1].value(u"columns"_s));
    QCOMPARE(balanced.size(), alone.size());
    for (qsizetype i = 0; i < alone.size(); ++i)
        QVERIFY2(balanced.at(i) == alone.at(i),
                 qPrintable(u"row %1 through the balancer: %2\non SQLite: %3"_s.arg(i).arg(
                     QString::fromUtf8(QJsonDocument(balanced.at(i).toObject()).toJson()),
                     QString::fromUtf8(QJsonDocument(alone.at(i).toObject()).toJson()))));
    QCOMPARE(datasets[0], datasets[1]);
    QCOMPARE(scratchRows(), 0);
}

void TestBalancer::thirtyTwoPlannersAtOnce()
{
    const LegDayCycles::Outcome outcome = LegDayCycles::run(m_balancer.port(), m_legs, 32, 8);
    QVERIFY2(outcome.problems.isEmpty(), qPrintable(outcome.problems.join(u'\n')));
    QCOMPARE(outcome.cycles, 32 * 8);
    QCOMPARE(scratchRows(), 0);
}

void TestBalancer::serverStoppedMidLoadLosesNoCall()
{
    constexpr int clients = 16, cycles = 30;
    std::atomic<int> done = 0;
    auto load = std::async(std::launch::async, [&] {
        return LegDayCycles::run(m_balancer.port(), m_legs, clients, cycles, &done);
    });
    // A third of the way, the second server gets SIGTERM: it finishes its calls and exits;
    // the balancer sends the rest elsewhere.
    while (done < clients * cycles / 3 &&
           load.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QThread::msleep(5);
    const int exitCode = m_servers[1].stop();
    const LegDayCycles::Outcome outcome = load.get();
    QVERIFY2(outcome.problems.isEmpty(), qPrintable(outcome.problems.join(u'\n')));
    QCOMPARE(outcome.cycles, clients * cycles);
    QCOMPARE(exitCode, 0);
    QVERIFY(m_balancer.waitForServersUp(2, 10000));
    QCOMPARE(scratchRows(), 0);
}

QTEST_GUILESS_MAIN(TestBalancer)
#include "tst_balancer.moc"
