// The database restarted under a running kiv33000-server: the call made while it is down
// fails with a clear database failure, and once it is back the very next calls succeed on
// the same server, whose workers drop their dead connections and open new ones.
#include "FixtureDatabase.h"
#include "ServedFixture.h"
#include "TestPostgres.h"

#include "host/DataPacket.h"
#include "rpc/JsonRpc.h"
#include "rpc/TNetConnection.h"

#include <QTemporaryDir>
#include <QTest>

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
        ServerProcess server(name);
        QVERIFY(server.port() > 0);
        const auto companies = [&](TNetConnection& net) {
            return net.AppServer()
                .call(u"GetCompanhia"_s, {u"N"_s, u"N"_s, u"0001"_s})
                .toList()
                .value(2)
                .value<DataPacket>()
                .rows.size();
        };
        // Several connections, so that several workers hold a database connection.
        std::vector<std::unique_ptr<TNetConnection>> nets;
        for (int i = 0; i < 4; ++i) {
            nets.push_back(std::make_unique<TNetConnection>());
            ServedFixture::aim(*nets.back(), server.port());
            nets.back()->Open();
            QCOMPARE(companies(*nets.back()), 4);
        }

        QVERIFY(TestPostgres::stop());
        try {
            companies(*nets.front());
            QVERIFY(TestPostgres::start());
            QFAIL("answered without its database");
        } catch (const DBEngineError& e) {
            QVERIFY2(e.message().contains(u"banco"_s), qPrintable(e.message()));
        }
        QVERIFY(TestPostgres::start());

        for (const auto& net : nets)
            QCOMPARE(companies(*net), 4);
        QVERIFY(server.running());
        QCOMPARE(server.stop(), 0);
    }
};

QTEST_GUILESS_MAIN(TestRestart)
#include "tst_restart.moc"
