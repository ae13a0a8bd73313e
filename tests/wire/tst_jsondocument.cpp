#include "wire/JsonValue.h"
#include "wire/JsonWriter.h"

#include <QJsonDocument>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

// JSON kept in files: the line of every value, the reading of a file a person edited, and the
// indented text written for people, byte for byte the text these files have always had.
class TestJsonDocument : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A member's line is its name's; an element's, where it starts.
    void valuesKnowTheirLines()
    {
        const JsonReadResult r = readJsonFile("{\"a\": 1,\n \"b\": [\n  2,\n  {\"c\":\n 3}],\n"
                                              " \"d\"\n :\n \"x\"}");
        QCOMPARE(int(r.status), int(JsonReadResult::Status::Ok));
        const JsonValue& b = *r.value.member(u"b"_s);
        QCOMPARE(r.value.line(), 1);
        QCOMPARE(r.value.member(u"a"_s)->line(), 1);
        QCOMPARE(b.line(), 2);
        QCOMPARE(b.items().at(0).line(), 3);
        QCOMPARE(b.items().at(1).line(), 4);
        QCOMPARE(b.items().at(1).member(u"c"_s)->line(), 4);
        QCOMPARE(r.value.member(u"d"_s)->line(), 6);
    }

    void readsFiles_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("errorLine");
        QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf{\"a\": 1}") << true << 0;
        QTest::newRow("Latin-1 text") << QByteArray("{\n\"a\":\n\"Relat\xf3rio\"}") << false << 3;
        QTest::newRow("syntax error") << QByteArray("{\n\"a\": [1,,2]}") << false << 2;
        QTest::newRow("unterminated") << QByteArray("{\n\"a\": 1\n") << false << 3;
        QTest::newRow("deeper than a request may be")
            << QByteArray(500, '[') + QByteArray(500, ']') << true << 0;
        QTest::newRow("more values than a request may have")
            << "[" + QByteArray("0,").repeated(200000) + "0]" << true << 0;
    }
    void readsFiles()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QFETCH(int, errorLine);
        const JsonReadResult r = readJsonFile(text);
        QCOMPARE(r.status == JsonReadResult::Status::Ok, ok);
        QCOMPARE(r.errorLine, errorLine);
    }

    // Texts with their members already in order of name, as QJsonDocument keeps them.
    void writesIndentedAsQtDoes_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("nested") << QByteArray("{\"a\": {\"b\": [1, {\"c\": true}], \"d\": null}}");
        QTest::newRow("empty containers") << QByteArray("{\"a\": [], \"b\": {}, \"c\": [[]]}");
        QTest::newRow("doubles") << QByteArray(
            "[20.0, 6.5, 0.1, 1e21, 1e-7, -0.0, 1e300, 123456789012345678.0, "
            "1.7976931348623157e308, 5e-324]");
        QTest::newRow("texts") << QByteArray(
            "[\"é ação\", \"a\\\"b\\\\c/d\", \"\\b\\f\\n\\r\\t\\u0001\\u001f\",\n                  "
            "                             \"\\u007f\", \"😀\"]");
        QTest::newRow("top-level array") << QByteArray("[1, \"x\"]");
    }
    void writesIndentedAsQtDoes()
    {
        QFETCH(QByteArray, text);
        const JsonReadResult r = readJsonFile(text);
        QCOMPARE(int(r.status), int(JsonReadResult::Status::Ok));
        JsonWriter out;
        out.indented(r.value);
        QCOMPARE(out.take(), QJsonDocument::fromJson(text).toJson(QJsonDocument::Indented));
    }

    // Outside a document the wire's escapes stay: \u0008, not \b.
    void indentedEscapesStayInTheDocument()
    {
        JsonWriter out;
        out.indented(JsonValue::fromString(u"\b"_s));
        out.string(u"\b\f"_s);
        QCOMPARE(out.take(), QByteArray("\"\\b\"\n\"\\u0008\\u000c\""));
    }
};

QTEST_GUILESS_MAIN(TestJsonDocument)
#include "tst_jsondocument.moc"
