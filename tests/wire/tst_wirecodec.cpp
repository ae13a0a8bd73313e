// The wire values and JSON-RPC messages: exact text, round trips and the reader's limits.
#include "base/DataPacket.h"
#include "wire/JsonRpc.h"
#include "wire/JsonValue.h"
#include "wire/RpcError.h"
#include "wire/WireCodec.h"

#include <QDateTime>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The writer's exact bytes for one value. A WireFormatError from the codec passes through to the
// caller.
QByteArray encoded(const QVariant& v)
{
    JsonWriter out;
    WireCodec::encode(out, v);
    return out.take();
}

// Reads under the default limits. Unreadable JSON throws the same WireFormatError as a value the
// codec refuses, so a test of the codec's refusals needs text that is valid JSON.
QVariant decoded(const QByteArray& text)
{
    const JsonReadResult r = readJson(text);
    if (r.status != JsonReadResult::Status::Ok)
        throw WireFormatError(r.error);
    return WireCodec::decode(r.value);
}

DataPacket samplePacket()
{
    DataPacket p;
    p.fields = {{u"CDCIA"_s, FieldType::String, 4}, {u"NR"_s, FieldType::Integer},
                {u"QT"_s, FieldType::Float},        {u"DT"_s, FieldType::Date},
                {u"DTHR"_s, FieldType::DateTime},   {u"ID"_s, FieldType::Boolean}};
    p.rows.append({u"Ação"_s, 7, 120.0, QDate(2024, 3, 5),
                   QDateTime(QDate(2024, 3, 5), QTime(10, 30)), true});
    p.rows.append({QVariant(), QVariant(), 12.5, QVariant(), QVariant(), false});
    return p;
}

} // namespace

// Most tests here are pairs: a _data method fills a table, and the method of the same name runs
// once for each row.
class TestWireCodec : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // These texts are the wire format itself, so a change in one of them is a change for whoever
    // reads the other end.
    void encodesExactText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("null") << QVariant() << QByteArray("null");
        QTest::newRow("true") << QVariant(true) << QByteArray("true");
        QTest::newRow("int") << QVariant(120) << QByteArray("120");
        // Too large for 32 bits, so it must not pass through an int.
        QTest::newRow("negative longlong")
            << QVariant(qlonglong(-5000000000)) << QByteArray("-5000000000");
        // The ".0" is what tells a double from an integer: 120.0 without it would read back as the
        // integer 120.
        QTest::newRow("whole double") << QVariant(120.0) << QByteArray("120.0");
        QTest::newRow("negative zero") << QVariant(-0.0) << QByteArray("-0.0");
        QTest::newRow("fraction") << QVariant(12.5) << QByteArray("12.5");
        // The exponent has at least two digits: 1e-07, not 1e-7.
        QTest::newRow("tiny") << QVariant(1e-7) << QByteArray("1e-07");
        QTest::newRow("huge") << QVariant(1e300) << QByteArray("1e+300");
        // JSON has no spelling for NaN, so it is written as null and its being a number is lost.
        QTest::newRow("nan") << QVariant(qQNaN()) << QByteArray("null");
        QTest::newRow("accents") << QVariant(u"Econômica"_s) << QByteArray("\"Econ\xc3\xb4mica\"");
        QTest::newRow("escapes") << QVariant(u"a\"b\\c\nd\te\x01"_s)
                                 << QByteArray("\"a\\\"b\\\\c\\nd\\te\\u0001\"");
        // Days counted from 1899-12-30, which makes 2024-03-05 day 45356; the time is the fraction
        // of the day, so noon adds 0.5.
        QTest::newRow("date") << QVariant(QDate(2024, 3, 5)) << QByteArray("{\"date\":45356}");
        QTest::newRow("datetime noon") << QVariant(QDateTime(QDate(2024, 3, 5), QTime(12, 0)))
                                       << QByteArray("{\"date\":45356.5}");
        // Midnight keeps its ".0", which sets a date-time apart from a plain date in the text,
        // though both decode to a date-time.
        QTest::newRow("datetime midnight") << QVariant(QDateTime(QDate(2024, 3, 5), QTime(0, 0)))
                                           << QByteArray("{\"date\":45356.0}");
        QTest::newRow("array") << QVariant(QVariantList{1, u"x"_s, QVariantList{}, 2.0})
                               << QByteArray("[1,\"x\",[],2.0]");
    }
    void encodesExactText()
    {
        QFETCH(QVariant, value);
        QFETCH(QByteArray, text);
        QCOMPARE(encoded(value), text);
    }

    // Most values come back as they went. The expected column is there for those that do not, such
    // as a date, which returns as a date-time at midnight.
    void roundTrips_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("null") << QVariant() << QVariant();
        QTest::newRow("false") << QVariant(false) << QVariant(false);
        QTest::newRow("int stays int") << QVariant(42) << QVariant(42);
        QTest::newRow("double stays double") << QVariant(42.0) << QVariant(42.0);
        // 2 to the power 40 does not fit an int, so it must come back as a 64-bit integer.
        QTest::newRow("big int") << QVariant(qlonglong(1) << 40) << QVariant(qlonglong(1) << 40);
        // The sum is 0.30000000000000004, not 0.3, and needs all 17 digits to return as the same
        // double.
        QTest::newRow("shortest double") << QVariant(0.1 + 0.2) << QVariant(0.1 + 0.2);
        QTest::newRow("string") << QVariant(u"Refeição sem glúten — ☕ 𝄞"_s)
                                << QVariant(u"Refeição sem glúten — ☕ 𝄞"_s);
        // A null QString returns as an empty string, not as a null value.
        QTest::newRow("empty string") << QVariant(QString()) << QVariant(u""_s);
        QTest::newRow("date becomes date-time")
            << QVariant(QDate(2024, 3, 5)) << QVariant(QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
        // 23:59:59.123 has no exact binary fraction of a day, so decoding has to land on the same
        // millisecond in spite of the rounding.
        QTest::newRow("date-time with ms")
            << QVariant(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 123)))
            << QVariant(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 123)));
        // Before day 0 the number is negative. Encoding and decoding must agree on which way the
        // fraction counts there, or 06:00 would come back as another hour.
        QTest::newRow("before epoch") << QVariant(QDateTime(QDate(1899, 12, 29), QTime(6, 0)))
                                      << QVariant(QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
        QTest::newRow("nested") << QVariant(QVariantList{0, u"ok"_s, QVariantList{1.5, QVariant()}})
                                << QVariant(
                                       QVariantList{0, u"ok"_s, QVariantList{1.5, QVariant()}});
        QTest::newRow("packet") << packetToVariant(samplePacket())
                                << packetToVariant(samplePacket());
    }
    void roundTrips()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        const QVariant back = decoded(encoded(value));
        // QVariant holds the integer 42 and the double 42.0 to be equal, so the types are compared
        // first; the values alone would hide a changed type.
        QCOMPARE(back.typeId(), expected.typeId());
        if (variantIsPacket(expected))
            QCOMPARE(back.value<DataPacket>(), expected.value<DataPacket>());
        else
            QCOMPARE(back, expected);
    }

    void readsDatesAndCellsWithOrWithoutFraction()
    {
        QCOMPARE(decoded("{\"date\":45356}"), QVariant(QDateTime(QDate(2024, 3, 5), QTime(0, 0))));
        // In a packet the field decides the cell's type: 45356.75 in a date field loses its time
        // and gives a QDate, and 3 in a float field gives a double. The missing size reads as 0.
        const DataPacket p =
            decoded(
                R"({"packet":{"fields":[{"name":"D","type":"date"},{"name":"Q","type":"float"}],)"
                R"("rows":[[45356.75,3]]}})")
                .value<DataPacket>();
        QCOMPARE(p.rows[0][0], QVariant(QDate(2024, 3, 5)));
        QCOMPARE(p.rows[0][1].typeId(), int(QMetaType::Double));
        QCOMPARE(p.fields[0].size, 0);
    }

    // Every text here is well-formed JSON, so the refusal comes from the codec and not from the
    // reader.
    void refusesWhatTheWireCannotSpell_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("plain object") << QByteArray(R"({"x":1})");
        QTest::newRow("date as text") << QByteArray(R"({"date":"2024-03-05"})");
        QTest::newRow("date beyond the calendar") << QByteArray(R"({"date":1e300})");
        // -9e18 still fits a 64-bit integer, so converting it succeeds; it is the calendar's range
        // that has to refuse it.
        QTest::newRow("date cell beyond the calendar")
            << QByteArray(R"({"packet":{"fields":[{"name":"D","type":"date"}],"rows":[[-9e18]]}})");
        QTest::newRow("unknown field type")
            << QByteArray(R"({"packet":{"fields":[{"name":"A","type":"blob"}],"rows":[]}})");
        QTest::newRow("short row") << QByteArray(
            R"({"packet":{"fields":[{"name":"A","type":"string","size":1}],"rows":[[]]}})");
        // Cells are not converted to fit their field: the text "1" does not become 1, nor is 1.5
        // rounded in the next row.
        QTest::newRow("text in integer field") << QByteArray(
            R"({"packet":{"fields":[{"name":"A","type":"integer"}],"rows":[["1"]]}})");
        QTest::newRow("double in integer field") << QByteArray(
            R"({"packet":{"fields":[{"name":"A","type":"integer"}],"rows":[[1.5]]}})");
    }
    void refusesWhatTheWireCannotSpell()
    {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(WireFormatError, decoded(text));
    }

    // A type without a spelling throws instead of going out as null, which would lose the value
    // unnoticed.
    void refusesUnknownVariantTypes()
    {
        QVERIFY_THROWS_EXCEPTION(WireFormatError, encoded(QVariant(QTime(10, 0))));
    }

    void readerStatus_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("status");
        const int ok = int(JsonReadResult::Status::Ok),
                  syntax = int(JsonReadResult::Status::Syntax),
                  limit = int(JsonReadResult::Status::Limit);
        QTest::newRow("depth 64") << QByteArray(64, '[') + QByteArray(64, ']') << ok;
        QTest::newRow("depth 65") << QByteArray(65, '[') + QByteArray(65, ']') << limit;
        // The brackets are never closed, yet the answer is Limit and not Syntax: reading stops at
        // the depth limit, long before the end of the text.
        QTest::newRow("very deep") << QByteArray(100000, '[') << limit;
        // The limit of 1048576 bytes is inclusive and does not count the quotes; one more byte, in
        // the next row, goes over it.
        QTest::newRow("string of 1 MiB") << '"' + QByteArray(1024 * 1024, 'a') + '"' << ok;
        QTest::newRow("string over 1 MiB") << '"' + QByteArray(1024 * 1024 + 1, 'a') + '"' << limit;
        QTest::newRow("trailing text") << QByteArray("{} x") << syntax;
        QTest::newRow("unclosed") << QByteArray("[1,2") << syntax;
        QTest::newRow("leading zero") << QByteArray("012") << syntax;
        QTest::newRow("bare word") << QByteArray("nul") << syntax;
        QTest::newRow("raw control char") << QByteArray("\"a\x01\"") << syntax;
        QTest::newRow("empty") << QByteArray() << syntax;
        QTest::newRow("surrogate pair") << QByteArray(R"("\ud834\udd1e")") << ok;
    }
    void readerStatus()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, status);
        QCOMPARE(int(readJson(text).status), status);
    }

    void readerKeepsIntegersApartFromDoubles()
    {
        const JsonReadResult r = readJson("[120, 120.0, 1e2, -0, 99999999999999999999]");
        // The spelling decides the kind, not the value: a point or an exponent makes a double, so
        // 1e2 is one although it is a whole hundred, while -0 is an integer.
        QCOMPARE(r.value.items()[0].kind(), JsonValue::Kind::Integer);
        QCOMPARE(r.value.items()[1].kind(), JsonValue::Kind::Double);
        QCOMPARE(r.value.items()[2].kind(), JsonValue::Kind::Double);
        QCOMPARE(r.value.items()[3].kind(), JsonValue::Kind::Integer);
        QCOMPARE(r.value.items()[4].kind(), JsonValue::Kind::Double); // beyond 64 bits
    }

    void readerIgnoresTheProcessLocale()
    {
        // Copied into a QByteArray because a later setlocale call may overwrite the text the
        // pointer refers to.
        const QByteArray old = setlocale(LC_NUMERIC, nullptr);
        // The decimal comma of the planners' locale (installed by scripts/setup).
        QVERIFY2(setlocale(LC_NUMERIC, "pt_BR.UTF-8"), "the locale pt_BR.UTF-8 is missing");
        // A conversion that followed the locale would expect a comma here and stop at the point,
        // reading 1.
        QCOMPARE(readJson("1.5").value.toDouble(), 1.5);
        QCOMPARE(encoded(2.25), QByteArray("2.25"));
        // The locale belongs to the whole process, so it is put back for the tests that follow.
        setlocale(LC_NUMERIC, old.constData());
    }

    void requestAndReplyMessages()
    {
        // The date is wrapped as {"date":45356}, while the double with the same number stays a
        // bare 45356.0, so the receiver can tell them apart.
        const QByteArray request = JsonRpc::encodeRequest(
            7, u"SetaSTP"_s, {u"0001"_s, QDate(2024, 3, 5), 45356.0}, {2, 3});
        QCOMPARE(
            request,
            QByteArray(
                R"({"jsonrpc":"2.0","id":7,"method":"SetaSTP","params":["0001",{"date":45356},45356.0],"byref":[2,3]})"));
        const JsonRpc::Request parsed = JsonRpc::parseRequest(request);
        QCOMPARE(parsed.id, 7);
        QCOMPARE(parsed.method, u"SetaSTP"_s);
        QCOMPARE(parsed.byRef, (QList<int>{2, 3}));

        QVariantList params{u"0001"_s, QDate(2024, 3, 5), 45356.0};
        // Gets all the parameters as the call left them, but writes just positions 2 and 3, with
        // the position as the member's name.
        const QByteArray reply = JsonRpc::encodeResult(
            7, QVariantList{0, u""_s, QVariant()}, {u"0001"_s, QDate(2024, 3, 6), 45357.0}, {2, 3});
        QCOMPARE(
            reply,
            QByteArray(
                R"({"jsonrpc":"2.0","id":7,"result":{"value":[0,"",null],"byref":{"2":{"date":45357},"3":45357.0}}})"));
        // Returns the value and stores the byref entries in params: positions 2 and 3 change, and
        // position 1, which is not in the reply, keeps what was sent.
        const QVariant value = JsonRpc::parseReply(reply, 7, params, {2, 3});
        QCOMPARE(value, QVariant(QVariantList{0, u""_s, QVariant()}));
        QCOMPARE(params[0], QVariant(u"0001"_s));
        // Sent as a QDate, but a date from the wire decodes to a date-time, hence the way through
        // toDateTime().
        QCOMPARE(params[1].toDateTime().date(), QDate(2024, 3, 6));
        QCOMPARE(params[2], QVariant(45357.0));
    }

    void failureRepliesBecomeExceptions()
    {
        QVariantList params;
        const QList<DBErrorEntry> entries{{19, u"Falha ao gravar."_s},
                                          {19, u"UNIQUE constraint failed"_s}};
        // The entries make the difference: with them the reply is thrown as a DBEngineError that
        // carries them in order, and without them, as below, as a RemoteError with its code.
        const QByteArray db =
            JsonRpc::encodeError(3, JsonRpc::ServerFailure, u"Falha ao gravar."_s, &entries);
        try {
            JsonRpc::parseReply(db, 3, params, {});
            QFAIL("no exception");
        } catch (const DBEngineError& e) {
            QCOMPARE(e.message(), u"Falha ao gravar."_s);
            QCOMPARE(e.entries().size(), 2);
            QCOMPARE(e.entries()[1].code, 19);
            QCOMPARE(e.entries()[1].message, u"UNIQUE constraint failed"_s);
        }
        try {
            // An error written without an id still counts as the failure of request 3, and its
            // code and message reach the caller.
            JsonRpc::parseReply(JsonRpc::encodeError(std::nullopt, JsonRpc::MethodNotFound,
                                                     u"Método desconhecido."_s),
                                3, params, {});
            QFAIL("no exception");
        } catch (const RemoteError& e) {
            QCOMPARE(e.code(), int(JsonRpc::MethodNotFound));
            QCOMPARE(e.message(), u"Método desconhecido."_s);
        }
        // A good result under another id must not be taken for the answer to request 3.
        QVERIFY_THROWS_EXCEPTION(
            RemoteError,
            JsonRpc::parseReply(R"({"jsonrpc":"2.0","id":4,"result":{"value":1}})", 3, params, {}));
        // A body that is not JSON at all also ends as a RemoteError, so the caller does not have
        // to handle a separate parsing error.
        QVERIFY_THROWS_EXCEPTION(RemoteError, JsonRpc::parseReply("<html>", 3, params, {}));
    }
};

QTEST_GUILESS_MAIN(TestWireCodec)
#include "tst_wirecodec.moc"
