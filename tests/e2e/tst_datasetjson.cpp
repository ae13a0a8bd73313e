#include "batch/DatasetJsonWriter.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The --dados JSON: column list, row objects in column order, value forms.
class TestDatasetJson : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void columnsAndRows();
    void valueForms_data();
    void valueForms();
    void emptyDataset();
    void planHeader();
    void fileWrittenWholeOrNotAtAll();
};

namespace {
DataPacket planLikePacket()
{
    DataPacket p;
    p.fields = {{u"SGCLASERV0001"_s, FieldType::String, 20},
                {u"CDSERV0001"_s, FieldType::String, 0},
                {u"DTREF"_s, FieldType::Date, 0},
                {u"NRSEQSERV"_s, FieldType::Integer, 0},
                {u"QTTOTPAX"_s, FieldType::Float, 0}};
    p.rows = {{u"Y"_s, u"A1\r\nB2"_s, QDate(2024, 3, 6), QVariant(), 180.0},
              {QVariant(), u"C3"_s, QDate(2024, 3, 10), QVariant(), 12.5}};
    return p;
}

QJsonObject parsed(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("invalid JSON: %s\n%s", qPrintable(error.errorString()), json.constData());
    return doc.object();
}
} // namespace

void TestDatasetJson::columnsAndRows()
{
    const QByteArray json = DatasetJsonWriter::toJson(planLikePacket());
    const QJsonObject doc = parsed(json);

    const QJsonArray columns = doc.value(u"columns"_s).toArray();
    QCOMPARE(columns.size(), 5);
    QCOMPARE(
        columns.at(0).toObject(),
        QJsonObject({{u"name"_s, u"SGCLASERV0001"_s}, {u"type"_s, u"string"_s}, {u"size"_s, 20}}));
    // An unsized string carries no size; the other types are named as the format says.
    QCOMPARE(columns.at(1).toObject(),
             QJsonObject({{u"name"_s, u"CDSERV0001"_s}, {u"type"_s, u"string"_s}}));
    QCOMPARE(columns.at(2).toObject().value(u"type"_s).toString(), u"date"_s);
    QCOMPARE(columns.at(3).toObject().value(u"type"_s).toString(), u"integer"_s);
    QCOMPARE(columns.at(4).toObject().value(u"type"_s).toString(), u"float"_s);

    const QJsonArray rows = doc.value(u"rows"_s).toArray();
    QCOMPARE(rows.size(), 2);
    const QJsonObject first = rows.at(0).toObject();
    QCOMPARE(first.size(), 5); // every column, with or without a value
    QCOMPARE(first.value(u"CDSERV0001"_s).toString(), u"A1\r\nB2"_s);
    QCOMPARE(first.value(u"DTREF"_s).toString(), u"2024-03-06"_s);
    QVERIFY(first.value(u"NRSEQSERV"_s).isNull());
    QCOMPARE(first.value(u"QTTOTPAX"_s).toDouble(), 180.0);
    QVERIFY(rows.at(1).toObject().value(u"SGCLASERV0001"_s).isNull());
    QCOMPARE(rows.at(1).toObject().value(u"QTTOTPAX"_s).toDouble(), 12.5);

    // Row objects list their keys in column order (one row per line, for readable diffs).
    const QList<QByteArray> lines = json.split('\n');
    const QByteArray row = lines.at(lines.indexOf("  \"rows\": [") + 1);
    QVERIFY(row.indexOf("SGCLASERV0001") < row.indexOf("CDSERV0001"));
    QVERIFY(row.indexOf("DTREF") < row.indexOf("QTTOTPAX"));
}

void TestDatasetJson::valueForms_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("text with quotes, accents, control")
        << int(FieldType::String) << QVariant(u"Refeição \"A\"\\\t\x01"_s)
        << QByteArray("\"Refeição \\\"A\\\"\\\\\\t\\u0001\"");
    QTest::newRow("text outside the BMP")
        << int(FieldType::String) << QVariant(QString::fromUtf8("\xF0\x9F\x8D\xB1"))
        << QByteArray("\"\xF0\x9F\x8D\xB1\"");
    QTest::newRow("text of digits stays text")
        << int(FieldType::String) << QVariant(u"0930"_s) << QByteArray("\"0930\"");
    QTest::newRow("integral float")
        << int(FieldType::Float) << QVariant(120.0) << QByteArray("120");
    QTest::newRow("fraction, shortest form")
        << int(FieldType::Float) << QVariant(0.1 + 0.2) << QByteArray("0.30000000000000004");
    QTest::newRow("float is never locale-formatted")
        << int(FieldType::Float) << QVariant(7.25) << QByteArray("7.25");
    QTest::newRow("negative integer")
        << int(FieldType::Integer) << QVariant(-17) << QByteArray("-17");
    QTest::newRow("date") << int(FieldType::Date) << QVariant(QDate(2024, 3, 5))
                          << QByteArray("\"2024-03-05\"");
    QTest::newRow("date-time keeps the day")
        << int(FieldType::DateTime) << QVariant(QDateTime(QDate(2024, 3, 5), QTime(23, 30)))
        << QByteArray("\"2024-03-05\"");
    QTest::newRow("null") << int(FieldType::Float) << QVariant() << QByteArray("null");
    QTest::newRow("not a number") << int(FieldType::Float) << QVariant(qQNaN())
                                  << QByteArray("null");
}

void TestDatasetJson::valueForms()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(QByteArray, written);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    DataPacket p;
    p.fields = {{u"V"_s, FieldType(type), 0}};
    p.rows = {{value}};
    const QByteArray json = DatasetJsonWriter::toJson(p);
    parsed(json); // valid JSON whatever the value
    QVERIFY2(json.contains("{\"V\": " + written + "}"), json.constData());
    QLocale::setDefault(QLocale::c());
}

void TestDatasetJson::emptyDataset()
{
    DataPacket p = planLikePacket();
    p.rows.clear();
    const QJsonObject doc = parsed(DatasetJsonWriter::toJson(p));
    QCOMPARE(doc.value(u"columns"_s).toArray().size(), 5);
    QVERIFY(doc.value(u"rows"_s).isArray());
    QCOMPARE(doc.value(u"rows"_s).toArray().size(), 0);
    // A dataset not laid out yet (no columns) is still a valid document.
    const QJsonObject none = parsed(DatasetJsonWriter::toJson(DataPacket()));
    QVERIFY(none.value(u"columns"_s).isArray() && none.value(u"rows"_s).isArray());
}

// What the plan was generated for, on a line of its own before the columns; no generation,
// no header.
void TestDatasetJson::planHeader()
{
    const DatasetJsonWriter::PlanHeader header{u"0001"_s, QDate(2024, 3, 6),
                                               u"companhias=0101;tipos=nacional;\"x\""_s};
    const QByteArray json = DatasetJsonWriter::toJson(planLikePacket(), header);
    QVERIFY2(json.startsWith("{\n  \"plan\": {\"branch\": \"0001\", \"referenceDate\": "
                             "\"2024-03-06\", \"criteria\": "
                             "\"companhias=0101;tipos=nacional;\\\"x\\\"\"},\n  \"columns\": [\n"),
             json.constData());
    const QJsonObject doc = parsed(json);
    QCOMPARE(doc.value(u"plan"_s).toObject().value(u"criteria"_s).toString(), header.criteria);
    QCOMPARE(doc.value(u"rows"_s).toArray().size(), 2);
    QVERIFY(!parsed(DatasetJsonWriter::toJson(planLikePacket())).contains(u"plan"_s));
}

void TestDatasetJson::fileWrittenWholeOrNotAtAll()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"dados.json"_s);
    QString error;
    // Enough rows that the file is written in several pieces.
    DataPacket big = planLikePacket();
    while (big.rows.size() < 3000)
        big.rows.append(big.rows.first());
    QVERIFY(DatasetJsonWriter::writeFile(file, big, &error));
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray written = in.readAll();
    QVERIFY(written.size() > 3 * 64 * 1024);
    QCOMPARE(written, DatasetJsonWriter::toJson(big));
    QCOMPARE(parsed(written).value(u"rows"_s).toArray().size(), 3000);

    const QString unwritable = dir.filePath(u"no/such/dir/dados.json"_s);
    QVERIFY(!DatasetJsonWriter::writeFile(unwritable, big, &error));
    QVERIFY2(error.contains(unwritable), qPrintable(error));
    QVERIFY(!QFile::exists(unwritable));
}

QTEST_APPLESS_MAIN(TestDatasetJson)
#include "tst_datasetjson.moc"
