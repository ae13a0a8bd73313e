// The direct reply reader against the document path: the same values for every reply it
// takes, and the document path's exact outcome for every reply it leaves.
#include "base/DataPacket.h"
#include "wire/JsonRpc.h"
#include "wire/JsonValue.h"
#include "wire/ReplyReader.h"
#include "wire/RpcError.h"

#include <QDateTime>
#include <QTest>
#include <typeinfo>

using namespace Qt::Literals::StringLiterals;

namespace {

// What reading a reply gives: the value and the parameters, or the failure's text.
struct Outcome
{
    // Stays null when the read throws, so a failed outcome is told by its text and its parameters.
    QVariant value;
    // The read writes into this list in place. What it stored before throwing stays here and is
    // compared too.
    QVariantList params;
    // Empty when the read returned a value.
    QString failure;
};

// The bodies below spell this number as "id":7, so changing it here alone would turn the readable
// ones into replies to another request.
constexpr qint64 replyId = 7;
// Positions count from 1: 2 is the text "antes" and 3 the number 1.5 of sentParams().
const QList<int> refs{2, 3};

// A fresh list for every read, since reading a reply overwrites the by-reference positions.
QVariantList sentParams()
{
    return {u"0001"_s, u"antes"_s, 1.5};
}

// Runs one read on its own copy of the parameters and turns a HostError into text. The type's name
// goes before the message, so comparing two failures compares both. Other exceptions pass through
// and fail the test.
template <typename Read> Outcome outcomeOf(Read read)
{
    Outcome o;
    o.params = sentParams();
    try {
        o.value = read(o.params);
    } catch (const HostError& e) {
        o.failure = QString::fromLatin1(typeid(e).name()) + u": "_s + e.message();
    }
    return o;
}

// The document path alone: the whole text as a tree, then the reply read from it.
Outcome documentPath(const QByteArray& body)
{
    // The string and value limits are lifted because a reply may be larger than a request. The
    // nesting limit keeps its default, which the two nesting rows below depend on.
    return outcomeOf([&](QVariantList& params) {
        JsonLimits limits;
        limits.maxStringBytes = std::numeric_limits<qsizetype>::max();
        limits.maxValues = 0;
        const JsonReadResult read = readJson(body, limits);
        // parseReply must fail with this same type and this same text, letter for letter, because
        // the test compares the failure strings.
        if (read.status != JsonReadResult::Status::Ok)
            throw RemoteError(JsonRpc::InvalidRequest,
                              u"Resposta inválida do servidor de aplicação: JSON ilegível"_s);
        return JsonRpc::replyValue(read.value, replyId, params, refs);
    });
}

// Pastes both texts in as they are, so a row can also pass broken JSON. The default byref changes
// position 2 from "antes" to "depois", which makes a lost parameter visible.
QByteArray success(const QByteArray& value, const QByteArray& byref = "{\"2\":\"depois\"}")
{
    return R"({"jsonrpc":"2.0","id":7,"result":{"value":)" + value + R"(,"byref":)" + byref + "}}";
}

// One field of each type; the cells in the rows below follow this order: S, I, F, D, T, B.
const QByteArray fields =
    R"("fields":[{"name":"S","type":"string","size":4},{"name":"I","type":"integer"},)"
    R"({"name":"F","type":"float"},{"name":"D","type":"date"},)"
    R"({"name":"T","type":"datetime"},{"name":"B","type":"boolean"}])";

// The fields come before the rows, the order the direct reader needs; the row "rows before fields"
// covers the reverse.
QByteArray packet(const QByteArray& rows)
{
    return R"({"packet":{)" + fields + R"(,"rows":)" + rows + "}}";
}

} // namespace

class TestReplyReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The second column says whether ReplyReader::success takes the body itself. False does not
    // mean the reply is bad, just that the document path has to decide its outcome.
    void agreesWithTheDocumentPath_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("direct"); // taken by the direct reader
        QTest::newRow("plain") << success(R"([0,"",null])") << true;
        // The result comes before the id here, so the id cannot be required before the value is
        // read.
        QTest::newRow("members in another order")
            << QByteArray(R"({"result":{"byref":{"3":2.5},"value":1},"id":7,"jsonrpc":"2.0"})")
            << true;
        QTest::newRow("no value, no byref") << QByteArray(R"({"id":7,"result":{}})") << true;
        QTest::newRow("blanks everywhere")
            << QByteArray(" {\n\"id\" : 7 ,\t\"result\" : { \"value\" : [ 1 , 2 ] } } \r\n")
            << true;
        QTest::newRow("escapes and surrogates")
            << success("[\"a\\\"b\\\\c\\/d\\n\\t\\u00e7\\ud834\\udd1e\",\"\\u0000\"]") << true;
        // Half a surrogate pair is no character: unreadable on both paths.
        QTest::newRow("lone surrogate") << success("[\"\\ud800x\"]") << false;
        QTest::newRow("UTF-8 text") << success("\"Econ\xc3\xb4mica\"") << true;
        // Covers the edges of the number types: one past the 32-bit maximum, the lowest 64-bit
        // integer, a whole number too large for 64 bits, and an exponent with a capital E and a
        // plus sign.
        QTest::newRow("integers and doubles")
            << success("[120,120.0,1e2,-0,2147483648,-9223372036854775808,"
                       "99999999999999999999,1E+300]")
            << true;
        // A whole day, the same day at 18:00 (0.75 of a day), and a moment before day 0.
        QTest::newRow("dates") << success(R"([{"date":45357},{"date":45357.75},{"date":-1.5}])")
                               << true;
        // Cells may be spelled more loosely than their field: 161 without a point in the float
        // column, 45357.9 with a fraction in the date column, and 45357 without one in the
        // date-time column.
        QTest::newRow("packet of every type")
            << success(packet(R"([["0101",7,161,45357,45357.333333333336,true],)"
                              R"([null,null,null,null,null,null],)"
                              R"(["a\u00e7",-3,99999999999999999999,45357.9,45357,false]])"))
            << true;
        QTest::newRow("packet without rows' cells")
            << success(R"({"packet":{"fields":[],"rows":[[],[]]}})") << true;
        // Unknown members are skipped at every level. Position 9 was not asked for, so its object,
        // which spells no wire value, must not be decoded or refused.
        QTest::newRow("members nobody reads")
            << QByteArray(R"({"x":{"a":[1,{"b":null}],"c":"\u0041"},"id":7,"result":{"y":[],)"
                          R"("value":{"packet":{"z":1,)" +
                          fields + R"(,"rows":[]}},"byref":{"9":{"odd":1},"02":true}}})")
            << true;
        QTest::newRow("byref not requested")
            << success("1", R"({"1":{"no":"value"},"3":{"date":45357}})") << true;

        QTest::newRow("failure") << QByteArray(R"({"id":7,"error":{"code":-32000,"message":"x"}})")
                                 << false;
        // With "result":{} and the right id this would be taken, as in "no value, no byref"; the
        // error member is what sends it to the document path.
        QTest::newRow("failure with entries")
            << QByteArray(R"({"id":7,"error":{"code":-32000,"message":"x","data":)"
                          R"({"entries":[{"code":19,"message":"y"}]}},"result":{}})")
            << false;
        QTest::newRow("other id") << QByteArray(R"({"id":8,"result":{"value":1}})") << false;
        QTest::newRow("id as double") << QByteArray(R"({"id":7.0,"result":{"value":1}})") << false;
        QTest::newRow("no id") << QByteArray(R"({"result":{"value":1}})") << false;
        // Which of two equal names counts is left to the document path, so the two readers cannot
        // disagree on it.
        QTest::newRow("repeated value")
            << QByteArray(R"({"id":7,"result":{"value":1,"value":[2]}})") << false;
        QTest::newRow("repeated byref position") << success("1", R"({"2":"a","2":"b"})") << false;
        QTest::newRow("byref not an object") << success("1", "[1]") << false;
        QTest::newRow("result not an object") << QByteArray(R"({"id":7,"result":1})") << false;
        QTest::newRow("escaped member name")
            << QByteArray(R"({"id":7,"result":{"val\u0075e":1}})") << false;
        QTest::newRow("rows before fields")
            << success(R"({"packet":{"rows":[],"fields":[]}})") << false;
        QTest::newRow("packet without rows") << success(R"({"packet":{"fields":[]}})") << false;
        QTest::newRow("row too short") << success(packet(R"([["a",1,2,3,4]])")) << false;
        QTest::newRow("fraction in an integer cell")
            << success(packet(R"([["a",1.5,2,3,4,true]])")) << false;
        QTest::newRow("text in a float cell")
            << success(packet(R"([["a",1,"2",3,4,true]])")) << false;
        QTest::newRow("unknown field type")
            << success(R"({"packet":{"fields":[{"name":"X","type":"blob"}],"rows":[]}})") << false;
        // Four million days after 1899-12-30 is past the year 12000.
        QTest::newRow("date beyond the calendar") << success(R"({"date":4e6})") << false;
        QTest::newRow("date of text") << success(R"({"date":"1"})") << false;
        QTest::newRow("object of two members") << success(R"({"date":1,"x":2})") << false;
        QTest::newRow("empty object value") << success("{}") << false;
        // success() puts the value inside two objects, so 62 arrays reach depth 64, the deepest
        // allowed, and 63 reach 65.
        QTest::newRow("nesting at the limit")
            << success(QByteArray(62, '[') + QByteArray(62, ']')) << true;
        QTest::newRow("nesting over the limit")
            << success(QByteArray(63, '[') + QByteArray(63, ']')) << false;
        // Cuts the three closing braces. The value and byref are already complete by then, so a
        // reader that stored "depois" as it went would show in the compared parameters.
        QTest::newRow("truncated") << success(R"([0,"",null])").chopped(3) << false;
        QTest::newRow("unclosed text")
            << QByteArray("{\"id\":7,\"result\":{\"value\":\"abc") << false;
        QTest::newRow("trailing text") << success("1") + " x" << false;
        QTest::newRow("raw control character") << success("\"a\x01\"") << false;
        QTest::newRow("bad escape") << success(R"("\q")") << false;
        QTest::newRow("not an object") << QByteArray("[1]") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void agreesWithTheDocumentPath()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, direct);
        QVariantList params = sentParams();
        // Works on its own list, so whatever it stores cannot reach the two reads compared below.
        QCOMPARE(ReplyReader::success(body, replyId, params, refs).has_value(), direct);
        const Outcome expected = documentPath(body);
        // parseReply has to match the document path whether or not the direct reader took the
        // body.
        const Outcome read = outcomeOf(
            [&](QVariantList& params) { return JsonRpc::parseReply(body, replyId, params, refs); });
        QCOMPARE(read.failure, expected.failure);
        QCOMPARE(read.value, expected.value);
        QCOMPARE(read.params, expected.params);
    }

    // Results follow the order of the ids asked for, not of the replies. Id 1 is asked twice and
    // gets "a" both times; id 2 is answered twice and its first reply, "b", counts.
    void batchRepliesMatchedByTheirFirstId()
    {
        const QByteArray body = R"([{"id":2,"result":{"value":"b"}},)"
                                R"({"jsonrpc":"2.0","result":{"value":"a"},"id":1},)"
                                R"({"id":2,"result":{"value":"again"}}])";
        const auto direct = ReplyReader::batchSuccess(body, {1, 2, 1});
        QVERIFY(direct);
        QCOMPARE(direct->size(), 3);
        QCOMPARE((*direct)[0].value, QVariant(u"a"_s));
        QCOMPARE((*direct)[1].value, QVariant(u"b"_s));
        QCOMPARE((*direct)[2].value, QVariant(u"a"_s));
    }

    void batchWithAFailureTakesTheDocumentPath()
    {
        const QByteArray body = R"([{"id":1,"result":{"value":1}},)"
                                R"({"id":2,"error":{"code":-32601,"message":"nenhum"}}])";
        // One failure makes the direct reader give up the whole batch, though the reply to id 1 is
        // good.
        QVERIFY(!ReplyReader::batchSuccess(body, {1, 2}));
        // Here a failure is stored in its own entry instead of thrown, so the good replies next to
        // it stay usable.
        const auto replies = JsonRpc::parseBatchReply(body, {1, 2, 3});
        QVERIFY(replies);
        QCOMPARE((*replies)[0].value, QVariant(1));
        QVERIFY((*replies)[1].failure);
        QVERIFY_THROWS_EXCEPTION(RemoteError, std::rethrow_exception((*replies)[1].failure));
        QVERIFY((*replies)[2].failure); // unanswered
        QVERIFY(!ReplyReader::batchSuccess("[]", {}));
        // A lone error object in place of an array answers no request in particular, so there is
        // no list to return.
        QVERIFY(!JsonRpc::parseBatchReply(R"({"id":null,"error":{"code":-32600}})", {1}));
    }
};

QTEST_GUILESS_MAIN(TestReplyReader)
#include "tst_replyreader.moc"
