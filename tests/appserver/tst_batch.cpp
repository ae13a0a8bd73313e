// Batches of requests against kiv33000-server: series of calls through the connection give
// the replies of single calls, and a table of raw batches, each answered in order, after
// which the same connection still answers.
#include "FixtureDatabase.h"
#include "RawHttp.h"
#include "ServedFixture.h"

#include "base/DataPacket.h"
#include "rpc/TNetConnection.h"
#include "wire/JsonRpc.h"
#include "wire/JsonValue.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray path = "/Kiv33000.rdmPlanoAbast";

QByteArray request(const QByteArray& id, const QByteArray& method, const QByteArray& params)
{
    return "{\"jsonrpc\":\"2.0\",\"id\":" + id + ",\"method\":\"" + method +
           "\",\"params\":" + params + '}';
}
const QByteArray classes = request("1", "GetCountClasse", "[\"Trip.\"]");

// "id:code" of one reply object, code 0 for a success ("null" for a missing id).
QString outline(const JsonValue& reply)
{
    const JsonValue* id = reply.member(u"id"_s);
    const QString idText =
        id && id->kind() == JsonValue::Kind::Integer ? QString::number(id->toInteger()) : u"null"_s;
    const JsonValue* error = reply.member(u"error"_s);
    const JsonValue* code = error ? error->member(u"code"_s) : nullptr;
    if (!error && !reply.member(u"result"_s))
        return idText + u":?"_s;
    return idText + u':' + QString::number(code ? code->toInteger() : 0);
}

} // namespace

class TestBatch : public QObject
{
    Q_OBJECT

    ServedFixture m_fx;

private Q_SLOTS:
    void initTestCase()
    {
        REQUIRE_TEST_ENGINE();
        QString error;
        QVERIFY2(m_fx.start(&error), qPrintable(error));
    }
    void cleanupTestCase() { QCOMPARE(m_fx.server().stop(), 0); }

    void seriesRepliesEqualSingleCalls()
    {
        TNetConnection net;
        m_fx.open(net);
        const QList<QList<CallArg>> calls{
            {u"Trip."_s}, {QVariant(7)}, {u"Tripulação"_s}, {u"Trip."_s}};
        ReplySeries series = net.AppServer().callSeries(u"GetCountClasse"_s, calls);
        for (const QList<CallArg>& args : calls) {
            QVariant single;
            int singleCode = 0;
            try {
                single = net.AppServer().call(u"GetCountClasse"_s, args);
            } catch (const RemoteError& e) {
                singleCode = e.code();
            }
            try {
                const QVariantList r = series.next().toList();
                QCOMPARE(singleCode, 0);
                const QVariantList s = single.toList();
                QCOMPARE(r.size(), 3);
                QCOMPARE(r.mid(0, 2), s.mid(0, 2));
                QCOMPARE(r[2].value<DataPacket>(), s[2].value<DataPacket>());
            } catch (const RemoteError& e) {
                QCOMPARE(e.code(), singleCode);
                QCOMPARE(e.code(), int(JsonRpc::InvalidParams)); // the number for a text
            }
        }
        QVERIFY(series.atEnd());
    }

    void rawBatches_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("array"); // answered by an array, else by one object
        QTest::addColumn<QStringList>("replies");
        QTest::newRow("replies in order")
            << "[" + request("7", "GetCountClasse", "[\"Trip.\"]") + ',' +
                   request("3", "Apagar", "[]") + ',' +
                   request("5", "GetVooTrecho", "[\"_0101\",\"%\",\"_______\",\"0001\"]") + ']'
            << true << QStringList{u"7:0"_s, u"3:-32601"_s, u"5:0"_s};
        QTest::newRow("mixed ids")
            << "[" + request("9", "GetCountClasse", "[\"T\"]") + ',' +
                   request("-2", "GetCountClasse", "[\"T\"]") + ',' +
                   request("9", "GetCountClasse", "[\"T\"]") + ',' +
                   request("123456789012", "GetCountClasse", "[\"T\"]") + ']'
            << true << QStringList{u"9:0"_s, u"-2:0"_s, u"9:0"_s, u"123456789012:0"_s};
        QTest::newRow("invalid elements among valid ones")
            << "[" + request("1", "GetCountClasse", "[\"T\"]") +
                   ",{\"jsonrpc\":\"1.0\",\"id\":2,\"method\":\"GetCountClasse\",\"params\":[]},"
                   "5," +
                   request("4", "GetCountClasse", "[1]") + ',' +
                   request("6", "GetCountClasse", "[\"T\"]") + ']'
            << true
            << QStringList{u"1:0"_s, u"2:-32600"_s, u"null:-32600"_s, u"4:-32602"_s, u"6:0"_s};
        QTest::newRow("one element that is no request")
            << QByteArray("[1]") << true << QStringList{u"null:-32600"_s};
        QTest::newRow("empty array") << QByteArray("[]") << false << QStringList{u"null:-32600"_s};
        QTest::newRow("unreadable")
            << "[" + classes + ",{" << false << QStringList{u"null:-32700"_s};
        // The limit on values counts the whole body: 4 requests of 30,000 values each.
        QByteArray many;
        for (int i = 0; i < 30000; ++i)
            many += i ? ",0" : "0";
        QByteArray heavy = "[";
        for (int i = 0; i < 4; ++i)
            heavy += (i ? "," : "") +
                     request(QByteArray::number(i), "GetCountClasse", "[[" + many + "]]");
        QTest::newRow("over 100,000 values in all")
            << heavy + ']' << false << QStringList{u"null:-32600"_s};
    }
    void rawBatches()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, array);
        QFETCH(QStringList, replies);
        RawHttp http(m_fx.port());
        QVERIFY(http.isOpen());
        const RawHttp::Reply reply = http.post(path, body);
        QCOMPARE(reply.status, 200);
        JsonLimits unlimited;
        unlimited.maxValues = 0;
        const JsonReadResult read = readJson(reply.body, unlimited);
        QCOMPARE(read.status, JsonReadResult::Status::Ok);
        QStringList got;
        if (read.value.kind() == JsonValue::Kind::Array) {
            for (const JsonValue& r : read.value.items())
                got.append(outline(r));
        } else {
            got.append(outline(read.value));
        }
        QCOMPARE(read.value.kind() == JsonValue::Kind::Array, array);
        QCOMPARE(got, replies);
        // The same TCP connection goes on answering.
        const RawHttp::Reply next = http.post(path, classes);
        QCOMPARE(next.status, 200);
        QVERIFY2(next.body.contains("\"id\":1,\"result\""), next.body.constData());
    }
};

QTEST_GUILESS_MAIN(TestBatch)
#include "tst_batch.moc"
