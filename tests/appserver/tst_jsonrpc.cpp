// JSON-RPC 2.0 as any client library speaks it, against kiv33000-server: ids of every kind
// echoed as sent, notifications run and never answered, batches answered in order, and
// text that is not Unicode refused before anything is stored. The requests are written by
// hand from the JSON-RPC 2.0 text, not through our own client.
#include "FixtureDatabase.h"
#include "RawHttp.h"
#include "ServedFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray path = "/Kiv33000.rdmPlanoAbast";

// JSON written with single quotes, for tables that read as the text they stand for.
QByteArray j(const char* text)
{
    return QByteArray(text).replace('\'', '"');
}

QByteArray call(const QByteArray& id, const QByteArray& method = "GetCountClasse",
                const QByteArray& params = "[\"Trip.\"]")
{
    QByteArray r = "{\"jsonrpc\":\"2.0\",";
    if (!id.isNull())
        r += "\"id\":" + id + ",";
    return r + "\"method\":\"" + method + "\",\"params\":" + params + "}";
}

// A reply reduced to what the table states: its id and its error code (0 for a result).
QJsonValue outline(const QJsonValue& reply)
{
    const QJsonObject o = reply.toObject();
    if (!o.contains(u"id"_s) || o.value(u"jsonrpc"_s) != u"2.0"_s ||
        o.contains(u"result"_s) == o.contains(u"error"_s))
        return u"resposta malformada"_s;
    return QJsonObject{{u"id"_s, o.value(u"id"_s)},
                       {u"code"_s, o.value(u"error"_s).toObject().value(u"code"_s).toInt()}};
}

QByteArray outline(const QByteArray& body)
{
    if (body.isEmpty())
        return QByteArray();
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (doc.isObject())
        return QJsonDocument(outline(doc.object()).toObject()).toJson(QJsonDocument::Compact);
    QJsonArray items;
    for (const QJsonValue& v : doc.array())
        items.append(outline(v));
    return QJsonDocument(items).toJson(QJsonDocument::Compact);
}

} // namespace

class TestJsonRpc : public QObject
{
    Q_OBJECT

    ServedFixture m_fx;

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_fx.start(&error), qPrintable(error));
    }
    void cleanupTestCase() { QCOMPARE(m_fx.server().stop(), 0); }

    void requests_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // The reply's outline: {"id","code"} per reply (code 0: a result), empty for none.
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("integer id") << call("7") << 200 << j("{'code':0,'id':7}");
        QTest::newRow("text id") << call("\"abc\"") << 200 << j("{'code':0,'id':'abc'}");
        QTest::newRow("text id with escapes")
            << call("\"a\\\"b\\u00e7\"") << 200 << QByteArray("{\"code\":0,\"id\":\"a\\\"bç\"}");
        QTest::newRow("fractional id") << call("1.5") << 200 << j("{'code':0,'id':1.5}");
        QTest::newRow("null id") << call("null") << 200 << j("{'code':0,'id':null}");
        QTest::newRow("notification") << call(QByteArray()) << 204 << QByteArray();
        QTest::newRow("notification of an unknown method")
            << call(QByteArray(), "Apagar", "[]") << 204 << QByteArray();
        QTest::newRow("notification with wrong arguments")
            << call(QByteArray(), "GetCountClasse", "[1]") << 204 << QByteArray();
        QTest::newRow("error keeps a text id")
            << call("\"x1\"", "Apagar", "[]") << 200 << j("{'code':-32601,'id':'x1'}");
        QTest::newRow("Boolean id") << call("true") << 200 << j("{'code':-32600,'id':null}");
        QTest::newRow("object id") << call("{}") << 200 << j("{'code':-32600,'id':null}");
        QTest::newRow("method not a text") << j("{'jsonrpc':'2.0','method':1,'params':'bar'}")
                                           << 200 << j("{'code':-32600,'id':null}");
        QTest::newRow("invalid JSON") << j("{'jsonrpc':'2.0','method':'foobar,'params':'bar','baz]")
                                      << 200 << j("{'code':-32700,'id':null}");
        QTest::newRow("batch in order, notification skipped")
            << "[" + call("1") + "," + call(QByteArray()) + "," + call("\"b\"") + "," +
                   call("3", "Apagar", "[]") + "]"
            << 200 << j("[{'code':0,'id':1},{'code':0,'id':'b'},{'code':-32601,'id':3}]");
        QTest::newRow("batch of notifications only")
            << "[" + call(QByteArray()) + "," + call(QByteArray()) + "]" << 204 << QByteArray();
        QTest::newRow("empty batch") << QByteArray("[]") << 200 << j("{'code':-32600,'id':null}");
        QTest::newRow("batch of no requests")
            << QByteArray("[1,2]") << 200
            << j("[{'code':-32600,'id':null},{'code':-32600,'id':null}]");
        QTest::newRow("batch of invalid JSON") << "[" + call("1") + j(",{'jsonrpc':'2.0','method']")
                                               << 200 << j("{'code':-32700,'id':null}");
        QTest::newRow("bytes that are no UTF-8") << call("1", "GetCountClasse", "[\"Trip\xff\"]")
                                                 << 200 << j("{'code':-32700,'id':null}");
        QTest::newRow("overlong UTF-8") << call("1", "GetCountClasse", "[\"\xc0\xaf\"]") << 200
                                        << j("{'code':-32700,'id':null}");
        QTest::newRow("UTF-8 of a surrogate") << call("1", "GetCountClasse", "[\"\xed\xa0\x80\"]")
                                              << 200 << j("{'code':-32700,'id':null}");
        QTest::newRow("lone surrogate escape") << call("1", "GetCountClasse", j("['\\ud800']"))
                                               << 200 << j("{'code':-32700,'id':null}");
        QTest::newRow("low surrogate first") << call("1", "GetCountClasse", j("['\\udc00\\ud800']"))
                                             << 200 << j("{'code':-32700,'id':null}");
        QTest::newRow("surrogate pair") << call("1", "GetCountClasse", j("['\\ud83d\\ude00']"))
                                        << 200 << j("{'code':0,'id':1}");
    }
    void requests()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QByteArray, expected);
        RawHttp http(m_fx.port());
        QVERIFY(http.isOpen());
        const RawHttp::Reply reply = http.post(path, body);
        QCOMPARE(reply.status, status);
        QCOMPARE(outline(reply.body), expected);
        // The connection goes on answering after whatever came before.
        QCOMPARE(http.post(path, call("99")).status, 200);
    }

    // A work key that is not text stores no counter: two different keys of bytes that are
    // no UTF-8 would otherwise both become the same replacement characters.
    void textThatIsNoUnicodeStoresNothing()
    {
        const int before = countRows(m_fx.file(), u"CONTADOR"_s);
        RawHttp http(m_fx.port());
        for (const QByteArray& key :
             {QByteArray("RELPLANOVOORPSR_\xff"), QByteArray("RELPLANOVOORPSR_\xfe")}) {
            const RawHttp::Reply reply =
                http.post(path, call("1", "PrxCodigo", "[\"" + key + "\"],\"byref\":[1]"));
            QCOMPARE(outline(reply.body), j("{'code':-32700,'id':null}"));
        }
        QCOMPARE(countRows(m_fx.file(), u"CONTADOR"_s), before);
    }
};

QTEST_GUILESS_MAIN(TestJsonRpc)
#include "tst_jsonrpc.moc"
