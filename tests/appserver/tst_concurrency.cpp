// Many clients and servers on one database at once: sixteen clients with their own work keys
// (codes never repeat, each reads back exactly its own rows, no scratch row is left); the first
// codes of a new key from 32 clients on two servers; four servers started together on a new
// database; two clients that share one work key.
#include "FixtureDatabase.h"
#include "ServedFixture.h"

#include "appserver/DemoDatabase.h"
#include "appserver/SchemaMigrator.h"
#include "base/DataPacket.h"
#include "base/DayCount.h"
#include "rpc/TNetConnection.h"

#include <QDateTime>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int clients = 16;
constexpr int codesPerClient = 5;
constexpr int cyclesPerClient = 6;
constexpr int sharers = 8; // clients on one work key

struct Leg
{
    QString cia, voo, trecho;
};

DataPacket packetOf(const QVariant& reply)
{
    const QVariantList items = reply.toList();
    if (items.value(0).toInt() != 0)
        throw HostError(u"recusado: "_s + items.value(1).toString());
    return items.value(2).value<DataPacket>();
}

// Runs `body(i)` on `n` threads at once and gives what each one threw.
template <typename Body> QStringList onThreads(int n, Body body)
{
    QMutex mutex;
    QStringList problems;
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i) {
        threads.emplace_back([&, i] {
            try {
                body(i);
            } catch (const std::exception& e) {
                QMutexLocker lock(&mutex);
                problems.append(u"cliente %1: %2"_s.arg(i).arg(QString::fromUtf8(e.what())));
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    return problems;
}

QList<int> oneTo(int n)
{
    QList<int> all;
    for (int i = 1; i <= n; ++i)
        all.append(i);
    return all;
}

} // namespace

class TestConcurrency : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { REQUIRE_TEST_ENGINE(); }

    void sixteenClientsAtOnce()
    {
        QTemporaryDir dir;
        const QString file = newDatabase(dir, u"demo"_s);
        QVERIFY(!file.isEmpty());
        const QDate today = QDate::currentDate();
        generateDemoDatabase(file, 60, today);
        ServerProcess server(file);
        QVERIFY(server.port() > 0);

        const auto connectTo = [&](TNetConnection& net) {
            ServedFixture::aim(net, server.port());
            net.Open();
        };
        const QDateTime dtTrab = today.startOfDay();
        const double day = DayCount::fromDate(today);
        const QString flags[] = {u"1"_s, u"3"_s, u"2"_s, u"5"_s};

        // The daily legs of branch 0001, and what one client alone reads for each.
        QList<Leg> legs;
        QList<int> expectedRows;
        {
            TNetConnection net;
            connectTo(net);
            QString cias;
            for (const QVariantList& row :
                 packetOf(net.AppServer().call(u"GetCompanhia"_s, {u""_s, u""_s, u"0001"_s})).rows)
                cias += u'_' + row[2].toString();
            const DataPacket p = packetOf(
                net.AppServer().call(u"GetVooTrecho"_s, {cias, u"%"_s, u"1111111"_s, u"0001"_s}));
            for (const QVariantList& row : p.rows)
                legs.append({row[0].toString(), row[2].toString(), row[3].toString()});
            QVERIFY(legs.size() >= 4);
            for (const Leg& leg : std::as_const(legs)) {
                QDateTime key = dtTrab;
                QString code = u"referencia"_s;
                double d = day;
                packetOf(
                    net.AppServer().call(u"SetaSTP"_s, {u"0001"_s, byRef(key), leg.cia, leg.voo,
                                                        leg.trecho, byRef(d), byRef(code)}));
                expectedRows.append(
                    int(packetOf(net.AppServer().call(u"GetRelPlanoVoo"_s,
                                                      {byRef(key), byRef(code), flags[0], flags[1],
                                                       flags[2], flags[3], u"0001"_s}))
                            .rows.size()));
                net.AppServer().call(u"DelReg"_s, {byRef(key), byRef(code), u"0001"_s});
            }
        }

        QMutex mutex;
        QList<int> codes;
        QStringList problems;
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                try {
                    TNetConnection net;
                    connectTo(net);
                    QString key = u"RELPLANOVOORPSR_"_s + today.toString(u"dd/MM/yyyy"_s);
                    QList<int> mine;
                    for (int i = 0; i < codesPerClient; ++i)
                        mine.append(net.AppServer().call(u"PrxCodigo"_s, {byRef(key)}).toInt());
                    QDateTime workDate = dtTrab;
                    QString code = QString::number(mine.first());
                    for (int cycle = 0; cycle < cyclesPerClient; ++cycle) {
                        const int at = (c + cycle) % int(legs.size());
                        const Leg& leg = legs[at];
                        double d = day;
                        packetOf(net.AppServer().call(u"SetaSTP"_s,
                                                      {u"0001"_s, byRef(workDate), leg.cia, leg.voo,
                                                       leg.trecho, byRef(d), byRef(code)}));
                        const DataPacket p = packetOf(net.AppServer().call(
                            u"GetRelPlanoVoo"_s, {byRef(workDate), byRef(code), flags[0], flags[1],
                                                  flags[2], flags[3], u"0001"_s}));
                        QString wrong;
                        if (p.rows.size() != expectedRows[at])
                            wrong = u"%1 linhas em vez de %2"_s.arg(p.rows.size())
                                        .arg(expectedRows[at]);
                        for (const QVariantList& row : p.rows) {
                            if (row[p.fieldIndex(u"CDCIARELP"_s)] != leg.cia ||
                                row[p.fieldIndex(u"NRVOOREL"_s)] != leg.voo ||
                                row[p.fieldIndex(u"CDTRECHOREL"_s)] != leg.trecho)
                                wrong = u"linha de outro trecho"_s;
                        }
                        net.AppServer().call(u"DelReg"_s,
                                             {byRef(workDate), byRef(code), u"0001"_s});
                        if (!wrong.isEmpty()) {
                            QMutexLocker lock(&mutex);
                            problems.append(
                                u"cliente %1, ciclo %2: %3"_s.arg(c).arg(cycle).arg(wrong));
                        }
                    }
                    QMutexLocker lock(&mutex);
                    codes.append(mine);
                } catch (const std::exception& e) {
                    QMutexLocker lock(&mutex);
                    problems.append(u"cliente %1: %2"_s.arg(c).arg(QString::fromUtf8(e.what())));
                }
            });
        }
        for (std::thread& t : threads)
            t.join();

        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        std::sort(codes.begin(), codes.end());
        QList<int> all;
        for (int i = 1; i <= clients * codesPerClient; ++i)
            all.append(i);
        QCOMPARE(codes, all); // distinct, none skipped
        QCOMPARE(countRows(file, u"RELPLANOVOO"_s), 0);
        QCOMPARE(server.stop(), 0);
    }

    // The first call of a new key creates its counter: 32 such first calls at once, spread
    // over two servers, get 1 to 32 (no duplicate key, no code given twice, none skipped).
    void firstCodesFromTwoServers()
    {
        QTemporaryDir dir;
        const QString name = newDatabase(dir, u"codes"_s);
        QVERIFY(!name.isEmpty());
        createFixtureDatabase(name);
        ServerProcess a(name), b(name);
        QVERIFY(a.port() > 0 && b.port() > 0);
        QMutex mutex;
        QList<int> codes;
        const QStringList problems = onThreads(32, [&](int c) {
            TNetConnection net;
            ServedFixture::aim(net, c % 2 ? a.port() : b.port());
            net.Open();
            QString key = u"RELPLANOVOORPSR_18/12/2026"_s;
            const int code = net.AppServer().call(u"PrxCodigo"_s, {byRef(key)}).toInt();
            QMutexLocker lock(&mutex);
            codes.append(code);
        });
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        std::sort(codes.begin(), codes.end());
        QCOMPARE(codes, oneTo(32));
    }

    // Servers started together on a new database all come up, and the schema (with the demo
    // data of a new file) is written once. A named database must exist, so the new one is the
    // user's demo (no --banco), made on first use, or a PostgreSQL database with its schema
    // only (--criar-banco) and one branch and company, whose migrations all start together.
    void serversStartTogetherOnANewDatabase()
    {
        QTemporaryDir dir;
        QString name = newDatabase(dir, u"together"_s);
        QVERIFY(!name.isEmpty());
        QStringList arguments{u"--porta"_s, u"0"_s};
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (onPostgres()) {
            QProcess create;
            create.start(ServerProcess::binary(), {u"--criar-banco"_s, name});
            QVERIFY(create.waitForFinished(30000));
            QCOMPARE(create.exitCode(), 0);
            execOnFixture(name, u"INSERT INTO FILIAL VALUES ('0001', 'Centro')"_s);
            execOnFixture(name, u"INSERT INTO COMPANHIA VALUES ('0101', 'KV', 'Kiv', '1')"_s);
            arguments << u"--banco"_s << name;
        } else {
            env.insert(u"XDG_DATA_HOME"_s, dir.path());
            name = dir.filePath(u"kiv33000/kiv33000-demo.sqlite"_s);
        }
        std::vector<std::unique_ptr<QProcess>> servers;
        for (int i = 0; i < 4; ++i) {
            servers.push_back(std::make_unique<QProcess>());
            servers.back()->setProcessEnvironment(env);
            servers.back()->start(ServerProcess::binary(), arguments);
        }
        static const QRegularExpression listening(u"escutando em 127\\.0\\.0\\.1:(\\d+)"_s);
        QList<int> ports;
        for (const auto& server : servers) {
            QVERIFY(server->waitForStarted(10000));
            QByteArray out;
            while (!listening.match(QString::fromUtf8(out)).hasMatch() &&
                   server->state() == QProcess::Running && server->waitForReadyRead(30000))
                out += server->readAllStandardOutput();
            const QRegularExpressionMatch match = listening.match(QString::fromUtf8(out));
            QVERIFY2(match.hasMatch(), server->readAllStandardError().constData());
            ports.append(match.captured(1).toInt());
        }
        for (int port : std::as_const(ports)) {
            TNetConnection net;
            ServedFixture::aim(net, port);
            net.Open();
            QCOMPARE(packetOf(net.AppServer().call(u"GetCountClasse"_s, {u"Trip."_s})).rows.size(),
                     onPostgres() ? 0 : 4);
        }
        for (const auto& server : servers) {
            server->terminate();
            QVERIFY(server->waitForFinished(15000));
            QCOMPARE(server->exitCode(), 0);
        }
        QCOMPARE(countRows(name, u"VERSAOESQUEMA"_s), SchemaMigrator::latestVersion());
        // A new file gets the demo data, once; a PostgreSQL database its schema only.
        QCOMPARE(countRows(name, u"COMPANHIA"_s), onPostgres() ? 1 : 12);
    }

    // Clients that came to share a work key (as two locales once did) prepare the same leg and
    // day at once: no duplicate key, and every read is the leg's rows, whole and once (or
    // none, when the other client's DelReg came between), never doubled or another leg's.
    void clientsSharingOneWorkKey()
    {
        QTemporaryDir dir;
        const QString name = newDatabase(dir, u"sharedkey"_s);
        QVERIFY(!name.isEmpty());
        createFixtureDatabase(name);
        ServerProcess server(name);
        QVERIFY(server.port() > 0);
        const double day = DayCount::fromDate(QDate(2024, 3, 6));
        QMutex mutex;
        QList<int> counts;
        const QStringList problems = onThreads(sharers, [&](int) {
            TNetConnection net;
            ServedFixture::aim(net, server.port());
            net.Open();
            for (int cycle = 0; cycle < 40; ++cycle) {
                QDateTime key = QDate(2024, 3, 6).startOfDay();
                QString code = u"1"_s;
                double d = day;
                packetOf(
                    net.AppServer().call(u"SetaSTP"_s, {u"0001"_s, byRef(key), u"0101"_s, u"100"_s,
                                                        u"0001"_s, byRef(d), byRef(code)}));
                const DataPacket p = packetOf(
                    net.AppServer().call(u"GetRelPlanoVoo"_s, {byRef(key), byRef(code), u"1"_s,
                                                               u"3"_s, u"2"_s, u"5"_s, u"0001"_s}));
                net.AppServer().call(u"DelReg"_s, {byRef(key), byRef(code), u"0001"_s});
                QMutexLocker lock(&mutex);
                counts.append(int(p.rows.size()));
            }
        });
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        for (int n : std::as_const(counts))
            QVERIFY2(n == 6 || n == 0, qPrintable(QString::number(n)));
        QVERIFY(counts.contains(6));
        QCOMPARE(countRows(name, u"RELPLANOVOO"_s), 0);
    }
};

QTEST_GUILESS_MAIN(TestConcurrency)
#include "tst_concurrency.moc"
