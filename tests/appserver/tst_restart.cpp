// The database restarted under a running kiv33000-server: the call made while it is down
// fails with a clear database failure, and once it is back the very next calls succeed on
// the same server, whose workers drop their dead connections and open new ones.
#include "FixtureDatabase.h"
#include "ServedFixture.h"
#include "TestPostgres.h"

#include "base/DataPacket.h"
#include "rpc/TNetConnection.h"
#include "wire/JsonRpc.h"

#include <QMutex>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace Qt::Literals::StringLiterals;

class TestRestart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { REQUIRE_TEST_ENGINE(); }

    void databaseRestartedDuringARun()
    {
        QTemporaryDir dir;
        const QString name = newDatabase(dir, u"restart"_s);
        QVERIFY(!name.isEmpty());
        createFixtureDatabase(name);
        // Fewer workers than clients at once, so that every worker holds a database connection
        // before the restart and every one is called after it.
        ServerProcess server;
        QString error;
        QVERIFY2(server.start(name, &error, 0, {u"--trabalhadores"_s, u"4"_s}), qPrintable(error));
        std::vector<std::unique_ptr<TNetConnection>> nets;
        for (int i = 0; i < 12; ++i) {
            nets.push_back(std::make_unique<TNetConnection>());
            ServedFixture::aim(*nets.back(), server.port());
            nets.back()->Open();
        }
        // Each client's companies of branch 0001, all clients at once; what went wrong.
        const auto allAtOnce = [&] {
            QMutex mutex;
            QStringList problems;
            std::vector<std::thread> threads;
            for (const auto& net : nets) {
                threads.emplace_back([&, n = net.get()] {
                    for (int call = 0; call < 5; ++call) {
                        try {
                            const qsizetype rows =
                                n->AppServer()
                                    .call(u"GetCompanhia"_s, {u"N"_s, u"N"_s, u"0001"_s})
                                    .toList()
                                    .value(2)
                                    .value<DataPacket>()
                                    .rows.size();
                            if (rows != 4)
                                throw HostError(u"%1 companhias"_s.arg(rows));
                        } catch (const std::exception& e) {
                            QMutexLocker lock(&mutex);
                            problems.append(QString::fromUtf8(e.what()));
                        }
                    }
                });
            }
            for (std::thread& t : threads)
                t.join();
            return problems;
        };
        QStringList problems = allAtOnce();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));

        QVERIFY(TestPostgres::stop());
        try {
            nets.front()->AppServer().call(u"GetCompanhia"_s, {u"N"_s, u"N"_s, u"0001"_s});
            QVERIFY(TestPostgres::start());
            QFAIL("answered without its database");
        } catch (const DBEngineError& e) {
            QVERIFY2(e.message().contains(u"banco"_s), qPrintable(e.message()));
        }
        QVERIFY(TestPostgres::start());

        // No call fails on a worker's dead connection: each is dropped and the call run again.
        problems = allAtOnce();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        QVERIFY(server.running());
        QCOMPARE(server.stop(), 0);
    }
};

QTEST_GUILESS_MAIN(TestRestart)
#include "tst_restart.moc"
