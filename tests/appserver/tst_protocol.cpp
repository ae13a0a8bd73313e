// The wire protocol against kiv33000-server: replies equal to the embedded path, value
// types and by-reference values on the wire, and a table of malformed requests after
// each of which the same connection still answers.
#include "FixtureDatabase.h"
#include "RawHttp.h"
#include "ServedFixture.h"

#include "appserver/EmbeddedAppServer.h"
#include "base/DataPacket.h"
#include "base/DayCount.h"
#include "rpc/TNetConnection.h"
#include "wire/JsonRpc.h"
#include "wire/JsonValue.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray path = "/Kiv33000.rdmPlanoAbast";
const QByteArray good =
    "{\"jsonrpc\":\"2.0\",\"id\":99,\"method\":\"GetCountClasse\",\"params\":[\"Trip.\"]}";

int errorCode(const QByteArray& body)
{
    const JsonReadResult r = readJson(body);
    const JsonValue* error = r.value.member(u"error"_s);
    const JsonValue* code = error ? error->member(u"code"_s) : nullptr;
    return code ? int(code->toInteger()) : 0;
}

} // namespace

class TestProtocol : public QObject
{
    Q_OBJECT

    ServedFixture m_fx;

private Q_SLOTS:
    void initTestCase()
    {
        REQUIRE_TEST_ENGINE();
        QString error;
        QVERIFY2(m_fx.start(&error), qPrintable(error));
        startEmbeddedAppServer(m_fx.file());
    }
    void cleanupTestCase()
    {
        stopEmbeddedAppServer();
        QCOMPARE(m_fx.server().stop(), 0);
    }

    void remoteRepliesEqualEmbeddedOnes_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("params");
        QTest::newRow("companies") << u"GetCompanhia"_s << QVariantList{u"S"_s, u""_s, u"0001"_s};
        QTest::newRow("legs") << u"GetVooTrecho"_s
                              << QVariantList{u"_0101_0201_0102"_s, u"%"_s, u"_______"_s,
                                              u"0001"_s};
        QTest::newRow("classes") << u"GetCountClasse"_s << QVariantList{u"Trip."_s};
        QTest::newRow("refusal") << u"GetVooTrecho"_s
                                 << QVariantList{u"_0101"_s, u"9"_s, u"_______"_s, u"0001"_s};
    }
    void remoteRepliesEqualEmbeddedOnes()
    {
        QFETCH(QString, method);
        QFETCH(QVariantList, params);
        TNetConnection remote, embedded;
        m_fx.open(remote);
        embedded.ServerName = remote.ServerName;
        QList<CallArg> args;
        for (const QVariant& p : params)
            args.append(CallArg(p));
        const QVariantList r = remote.AppServer().call(method, args).toList();
        const QVariantList e = embedded.AppServer().call(method, args).toList();
        QCOMPARE(r.size(), 3);
        QCOMPARE(r[0].typeId(), int(QMetaType::Int));
        QCOMPARE(r.mid(0, 2), e.mid(0, 2));
        QCOMPARE(r[2].isValid(), e[2].isValid());
        if (e[2].isValid())
            QCOMPARE(r[2].value<DataPacket>(), e[2].value<DataPacket>());
    }

    void planRowsAndReferencesCrossTheWire()
    {
        TNetConnection net;
        m_fx.open(net);
        // A work date with a time of day, a row date as a plain double and an accented code:
        // the server sends each back by reference with its type.
        QDateTime dtTrab(QDate(2024, 3, 6), QTime(10, 30, 15, 250));
        double day = DayCount::fromDate(QDate(2024, 3, 6));
        QString code = u"código-ç"_s;
        const QVariantList prepared =
            net.AppServer()
                .call(u"SetaSTP"_s, {u"0001"_s, byRef(dtTrab), u"0101"_s, u"100"_s, u"0001"_s,
                                     byRef(day), byRef(code)})
                .toList();
        QCOMPARE(prepared, (QVariantList{0, u""_s, QVariant()}));
        QCOMPARE(prepared[2].typeId(), int(QMetaType::UnknownType)); // null stays null
        QCOMPARE(dtTrab, QDateTime(QDate(2024, 3, 6), QTime(10, 30, 15, 250)));
        QCOMPARE(day, 45357.0);
        QCOMPARE(code, u"código-ç"_s);

        const QVariantList rows =
            net.AppServer()
                .call(u"GetRelPlanoVoo"_s,
                      {byRef(dtTrab), byRef(code), u"1"_s, u"3"_s, u"2"_s, u"5"_s, u"0001"_s})
                .toList();
        const DataPacket p = rows.value(2).value<DataPacket>();
        QCOMPARE(p.rows.size(), 6);
        const QVariantList& last = p.rows.last(); // 0003 REF001: 151 x 1.0 + 2
        QCOMPARE(last[p.fieldIndex(u"QTATUAPROREL"_s)].typeId(),
                 int(QMetaType::Double)); // 153.0, not 153
        QCOMPARE(last[p.fieldIndex(u"QTATUAPROREL"_s)], QVariant(153.0));
        QCOMPARE(last[p.fieldIndex(u"DTHRPLAREL"_s)],
                 QVariant(QDateTime(QDate(2024, 3, 6), QTime(8, 0))));
        QCOMPARE(p.rows[1][p.fieldIndex(u"DSSERVICO"_s)],
                 QVariant(u"Refeição vegetariana com sobremesa e suco"_s));

        QCOMPARE(net.AppServer()
                     .call(u"DelReg"_s, {byRef(dtTrab), byRef(code), u"0001"_s})
                     .toList()
                     .value(0),
                 QVariant(0));
        QCOMPARE(countRows(m_fx.file(), u"RELPLANOVOO"_s), 0);
        QString key = u"K"_s;
        QCOMPARE(net.AppServer().call(u"PrxCodigo"_s, {byRef(key)}).typeId(), int(QMetaType::Int));
    }

    void replyTextOnTheWire()
    {
        RawHttp http(m_fx.port());
        const RawHttp::Reply r =
            http.post(path, "{\"jsonrpc\":\"2.0\",\"id\":5,\"method\":\"DelReg\",\"params\":[{"
                            "\"date\":45357.25},\"X\",\"0001\"],\"byref\":[1,2]}");
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body, QByteArray("{\"jsonrpc\":\"2.0\",\"id\":5,\"result\":{\"value\":[0,\"\","
                                    "null],\"byref\":{\"1\":{\"date\":45357.25},\"2\":\"X\"}}}"));
    }

    void malformedRequests_data()
    {
        QTest::addColumn<QByteArray>("where");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("code");
        const auto req = [](const QByteArray& tail) {
            return QByteArray("{\"jsonrpc\":\"2.0\",\"id\":1,") + tail + '}';
        };
        QTest::newRow("unreadable JSON") << path << QByteArray("{\"jsonrpc\":") << 200 << -32700;
        QTest::newRow("not JSON at all") << path << QByteArray("hello") << 200 << -32700;
        // An array is a batch (tst_batch); a lone number is no request at all.
        QTest::newRow("number, not object") << path << QByteArray("1") << 200 << -32600;
        QTest::newRow("wrong version") << path
                                       << QByteArray("{\"jsonrpc\":\"1.0\",\"id\":1,\"method\":"
                                                     "\"GetCountClasse\",\"params\":[\"T\"]}")
                                       << 200 << -32600;
        QTest::newRow("array id") << path
                                  << QByteArray("{\"jsonrpc\":\"2.0\",\"id\":[1],\"method\":"
                                                "\"GetCountClasse\",\"params\":[\"T\"]}")
                                  << 200 << -32600;
        QTest::newRow("method not text")
            << path << req("\"method\":5,\"params\":[]") << 200 << -32600;
        QTest::newRow("params not array")
            << path << req("\"method\":\"GetCountClasse\",\"params\":{\"a\":1}") << 200 << -32600;
        QTest::newRow("byref not array")
            << path << req("\"method\":\"GetCountClasse\",\"params\":[\"T\"],\"byref\":1") << 200
            << -32600;
        QTest::newRow("nested 65 deep")
            << path
            << req("\"method\":\"GetCountClasse\",\"params\":[" + QByteArray(63, '\x5b') +
                   QByteArray(63, '\x5d') + "]")
            << 200 << -32600;
        QTest::newRow("string over 1 MiB") << path
                                           << req("\"method\":\"GetCountClasse\",\"params\":[\"" +
                                                  QByteArray(1024 * 1024 + 1, 'x') + "\"]")
                                           << 200 << -32600;
        QByteArray manyValues;
        for (int i = 0; i < 100001; ++i)
            manyValues += i ? ",0" : "0";
        QTest::newRow("over 100,000 values")
            << path << req("\"method\":\"GetCountClasse\",\"params\":[[" + manyValues + "]]") << 200
            << -32600;
        QTest::newRow("body over 8 MiB") << path
                                         << req("\"method\":\"GetCountClasse\",\"params\":[" +
                                                QByteArray(9 * 1024 * 1024, ' ') + "]")
                                         << 200 << -32600;
        QTest::newRow("unknown method")
            << path << req("\"method\":\"Apagar\",\"params\":[]") << 200 << -32601;
        QTest::newRow("unknown server")
            << QByteArray("/Kiv99999.rdmOutro") << good << 404 << -32601;
        QTest::newRow("too few arguments")
            << path << req("\"method\":\"GetCompanhia\",\"params\":[\"N\"]") << 200 << -32602;
        QTest::newRow("number for text")
            << path << req("\"method\":\"GetCountClasse\",\"params\":[1]") << 200 << -32602;
        QTest::newRow("object for a value")
            << path << req("\"method\":\"GetCountClasse\",\"params\":[{\"x\":1}]") << 200 << -32602;
        QTest::newRow("date beyond the calendar")
            << path << req("\"method\":\"DelReg\",\"params\":[{\"date\":1e300},\"1\",\"0001\"]")
            << 200 << -32602;
        QTest::newRow("byref out of range")
            << path << req("\"method\":\"GetCountClasse\",\"params\":[\"T\"],\"byref\":[2]") << 200
            << -32602;
    }
    void malformedRequests()
    {
        QFETCH(QByteArray, where);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(int, code);
        RawHttp http(m_fx.port());
        QVERIFY(http.isOpen());
        const RawHttp::Reply bad = http.post(where, body);
        QCOMPARE(bad.status, status);
        QCOMPARE(errorCode(bad.body), code);
        // The same TCP connection goes on answering.
        const RawHttp::Reply next = http.post(path, good);
        QCOMPARE(next.status, 200);
        QVERIFY2(next.body.contains("\"id\":99,\"result\""), next.body.constData());
    }
};

QTEST_GUILESS_MAIN(TestProtocol)
#include "tst_protocol.moc"
