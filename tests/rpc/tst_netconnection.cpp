// TNetConnection: opening, the choice of transport, by-reference write-back through both
// transports, and how remote failures reach the caller.
#include "FreePort.h"
#include "StubServer.h"

#include "rpc/PlannedCalls.h"
#include "rpc/TNetConnection.h"
#include "wire/JsonRpc.h"

#include <QDateTime>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// An embedded stand-in that changes every argument it gets, by value or by reference,
// so that the test sees which changes reach the caller.
class ChangingTransport : public Transport
{
public:
    static inline int created = 0;
    static inline QList<int> lastByRef;

    QVariant invoke(const QString&, const QString& method, QVariantList& params,
                    const QList<int>& byRef) override
    {
        lastByRef = byRef;
        for (QVariant& p : params) {
            if (p.typeId() == QMetaType::QString)
                p = p.toString() + u"!"_s;
            else if (p.typeId() == QMetaType::QDateTime)
                p = p.toDateTime().addDays(1);
            else if (p.typeId() == QMetaType::Double)
                p = p.toDouble() + 0.5;
        }
        return method;
    }
};

} // namespace

class TestNetConnection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { registerEmbeddedTransport(nullptr); }

    void beforeConnectRunsFirstAndDecidesTheTransport()
    {
        TNetConnection net;
        net.Host = u"servidor.invalido"_s;
        QList<int> createdAtRaise; // transports made before each BeforeConnect
        connect(&net, &TNetConnection::BeforeConnect, this, [&](TNetConnection* sender) {
            createdAtRaise.append(ChangingTransport::created);
            QCOMPARE(sender, &net);
            sender->Port = 8089;
            sender->Host = QString(); // the embedded server, then
        });
        ChangingTransport::created = 0;
        registerEmbeddedTransport([] {
            ++ChangingTransport::created;
            return std::make_unique<ChangingTransport>();
        });
        net.Open();
        QCOMPARE(createdAtRaise, QList<int>{0});
        QCOMPARE(ChangingTransport::created, 1);
        QVERIFY(net.Connected());
        net.Close();
        QVERIFY(!net.Connected());
        // A call on a closed connection opens it again, BeforeConnect included.
        QCOMPARE(net.AppServer().call(u"X"_s, {}), QVariant(u"X"_s));
        QCOMPARE(createdAtRaise, (QList<int>{0, 1}));
        QCOMPARE(ChangingTransport::created, 2);
    }

    void embeddedServerNotStarted()
    {
        TNetConnection net;
        QVERIFY_THROWS_EXCEPTION(ConnectionError, net.Open());
        QVERIFY(!net.Connected());
    }

    void writesBackOnlyReferencesThroughTheEmbeddedTransport()
    {
        registerEmbeddedTransport([] { return std::make_unique<ChangingTransport>(); });
        TNetConnection net;
        net.Open();
        QString branch = u"0001"_s;
        QDateTime dtTrab(QDate(2024, 3, 5), QTime(0, 0));
        double day = 45356.0;
        QString code = u"7"_s;
        QVariant loose = u"v"_s;
        net.AppServer().call(u"SetaSTP"_s,
                             {branch, byRef(dtTrab), byRef(day), byRef(code), byRef(loose)});
        QCOMPARE(ChangingTransport::lastByRef, (QList<int>{2, 3, 4, 5}));
        QCOMPARE(branch, u"0001"_s); // by value: the server's change stays on its side
        QCOMPARE(dtTrab, QDateTime(QDate(2024, 3, 6), QTime(0, 0)));
        QCOMPARE(day, 45356.5);
        QCOMPARE(code, u"7!"_s);
        QCOMPARE(loose, QVariant(u"v!"_s));
    }

    void refusedConnectionNamesHostAndPort()
    {
        const int port = freePort();
        TNetConnection net;
        net.ServerName = u"Kiv33000.rdmPlanoAbast"_s;
        net.Host = u"127.0.0.1"_s;
        net.Port = port;
        try {
            net.Open();
            QFAIL("opened a connection to a closed port");
        } catch (const ConnectionError& e) {
            QCOMPARE(
                e.message(),
                u"Não foi possível conectar ao servidor de aplicação em 127.0.0.1:%1: conexão recusada"_s
                    .arg(port));
        }
        QVERIFY(!net.Connected());
    }

    void remoteWriteBackAndFailures()
    {
        StubServer stub;
        TNetConnection net;
        net.ServerName = u"Stub"_s;
        net.Host = u"127.0.0.1"_s;
        net.Port = stub.port();
        net.Open();

        QString first = u"a"_s, second = u"b"_s, third = u"c"_s;
        const QVariant value = net.AppServer().call(u"Eco"_s, {byRef(first), second, byRef(third)});
        QCOMPARE(value, QVariant(5));
        QVERIFY(stub.lastBody().contains(R"("params":["a","b","c"],"byref":[1,3])"));
        QCOMPARE(first, u"servidor 1"_s);
        QCOMPARE(second, u"b"_s);
        QCOMPARE(third, u"servidor 3"_s);

        try {
            net.AppServer().call(u"Falha"_s, {});
            QFAIL("no failure");
        } catch (const DBEngineError& e) {
            QCOMPARE(e.entries().size(), 3);
            QCOMPARE(e.entries()[2].message, u"gama\ndelta"_s);
            QCOMPARE(e.entries()[1].code, 2);
        }
        try {
            net.AppServer().call(u"Outro"_s, {});
            QFAIL("no failure");
        } catch (const RemoteError& e) {
            QCOMPARE(e.code(), int(JsonRpc::MethodNotFound));
            QCOMPARE(e.message(), u"Método desconhecido."_s);
        }
        // The connection still serves after failures.
        QCOMPARE(net.AppServer().call(u"Eco"_s, {}), QVariant(5));
    }

    // Each connection costs a station a round trip before its first byte: the opening check's
    // connection carries the calls, and the server-side run of the leg-day cycles follows them
    // on it too, its request compressed (the server starts once the whole of it is in).
    void callsAndTheRunShareTheCheckedConnection()
    {
        StubServer stub;
        TNetConnection net;
        net.ServerName = u"Stub"_s;
        net.Host = u"127.0.0.1"_s;
        net.Port = stub.port();
        net.Open();
        QCOMPARE(net.AppServer().call(u"Eco"_s, {}), QVariant(5));
        QCOMPARE(net.AppServer().call(u"Dobro"_s, {QVariant(21)}), QVariant(42));
        LegDayCalls legDay;
        legDay.seta = {u"SetaSTP"_s, {1, 2, 3, 4, 5, 6, 7}, {2, 6, 7}};
        legDay.rel = {u"GetRelPlanoVoo"_s, {1, 2, 3, 4, 5, 6, 7}, {1, 2}};
        legDay.del = {u"DelReg"_s, {1, 2, 3}, {1, 2}};
        net.beginCycles({legDay});
        QTRY_COMPARE(stub.bodies().size(), 3);
        QVERIFY(stub.lastBody().contains(R"("method":"CiclosPlano")"));
        const QList<int> ports = stub.bodyPorts();
        QCOMPARE(ports.at(1), ports.at(0));
        QCOMPARE(ports.at(2), ports.at(0));
        QCOMPARE(stub.connections(), 1);
        QCOMPARE(stub.bodyEncodings(), (QList<QByteArray>{"", "", "gzip"}));
        net.endCycles();
    }

    // Announced calls go as one batch and are answered from it, by reference too, while the
    // calls made are the ones announced; a call with other arguments is made on its own.
    void announcedCallsTravelTogether()
    {
        StubServer stub;
        TNetConnection net;
        net.ServerName = u"Stub"_s;
        net.Host = u"127.0.0.1"_s;
        net.Port = stub.port();
        net.Open();
        net.announceCalls({{u"Eco"_s, {u"a"_s, u"b"_s}, {1}},
                           {u"Dobro"_s, {21}, {}},
                           {u"Falha"_s, {}, {}},
                           {u"Dobro"_s, {2}, {}}});
        QCOMPARE(stub.bodies().size(), 1);
        QVERIFY(stub.lastBody().startsWith('['));

        QString first = u"a"_s;
        QCOMPARE(net.AppServer().call(u"Eco"_s, {byRef(first), u"b"_s}), QVariant(5));
        QCOMPARE(first, u"servidor 1"_s);
        QCOMPARE(net.AppServer().call(u"Dobro"_s, {QVariant(21)}), QVariant(42));
        QVERIFY_THROWS_EXCEPTION(DBEngineError, net.AppServer().call(u"Falha"_s, {}));
        QCOMPARE(stub.bodies().size(), 1);
        // Not the call announced: made alone, and the announcement is over.
        QCOMPARE(net.AppServer().call(u"Dobro"_s, {QVariant(5)}), QVariant(10));
        QCOMPARE(net.AppServer().call(u"Dobro"_s, {QVariant(2)}), QVariant(4));
        QCOMPARE(stub.bodies().size(), 3);
        QVERIFY(stub.lastBody().contains(R"("params":[2])"));
    }
};

QTEST_GUILESS_MAIN(TestNetConnection)
#include "tst_netconnection.moc"
