// The CSV reader and writer: the dialects a caterer's spreadsheets and airline systems export
// (either delimiter, quoting, line ends, byte-order mark, Latin-1), the faults that stop a file
// where they are, and the writer's rows read back as written.
#include "import/CsvReader.h"
#include "import/CsvWriter.h"
#include "support/TableRows.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

using TableRows::readAll;

class TestCsvReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reads_data();
    void reads();
    void readsAcrossBlocks();
    void streamsAFileOfAnySize();
    void writerRoundTrip_data();
    void writerRoundTrip();
};

void TestCsvReader::reads_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("latin1");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("problem");

    QTest::newRow("semicolon, LF") << "CDCIA;NMCIA\nG3;Gol\nAD;Azul\n"_ba << false
                                   << u"h:CDCIA|NMCIA\n2:G3|Gol\n3:AD|Azul"_s << QString();
    QTest::newRow("comma, CRLF, no last line end")
        << "CDCIA,NMCIA\r\nG3,Gol\r\nAD,Azul"_ba << false << u"h:CDCIA|NMCIA\n2:G3|Gol\n3:AD|Azul"_s
        << QString();
    QTest::newRow("header decides: commas in a semicolon file's cells")
        << "CDCLASSE;DSCLASSE\nY;Econômica, promo\n"_ba << false
        << u"h:CDCLASSE|DSCLASSE\n2:Y|Econômica, promo"_s << QString();
    QTest::newRow("byte-order mark") << "\xEF\xBB\xBF"
                                        "CDCIA;NMCIA\nG3;Gol\n"_ba
                                     << false << u"h:CDCIA|NMCIA\n2:G3|Gol"_s << QString();
    QTest::newRow("quotes: delimiter, doubled quote, line break; line of the row's start")
        << "A;B;C\n\"x;y\";\"diz \"\"oi\"\"\";\"um\r\ndois\"\n1;2;3\n"_ba << false
        << u"h:A|B|C\n2:x;y|diz \"oi\"|um\r\ndois\n4:1|2|3"_s << QString();
    QTest::newRow("empty cells and blank lines")
        << "A;B;C\n;;\n\n1;;\n\r\n"_ba << false << u"h:A|B|C\n2:||\n4:1||"_s << QString();
    QTest::newRow("header names trimmed, cells kept")
        << " A ; B\n x ;y \n"_ba << false << u"h:A|B\n2: x |y "_s << QString();
    QTest::newRow("UTF-8 accents") << "NMFILIAL\nSão Paulo – Guarulhos\n"_ba << false
                                   << u"h:NMFILIAL\n2:São Paulo – Guarulhos"_s << QString();
    QTest::newRow("Latin-1 refused, first bad line named")
        << "NMFILIAL;X\nRecife;1\nS\xE3o Paulo;2\nBel\xE9m;3\n"_ba << false
        << u"h:NMFILIAL|X\n2:Recife|1"_s
        << u"f.csv:3:1: o arquivo não está em UTF-8 (byte 0xE3); se foi gravado em Latin-1, "
           u"diga-o com --codificacao latin1"_s;
    QTest::newRow("bad byte on the second line of a quoted cell")
        << "A;B\n1;\"um\ndo\xE9s\"\n"_ba << false << u"h:A|B"_s
        << u"f.csv:3:2: o arquivo não está em UTF-8 (byte 0xE9); se foi gravado em Latin-1, "
           u"diga-o com --codificacao latin1"_s;
    QTest::newRow("overlong UTF-8 refused") << "A\n\xC0\xAF\n"_ba << false << u"h:A"_s
                                            << u"f.csv:2:1: o arquivo não está em UTF-8 (byte "
                                               u"0xC0); se foi gravado em Latin-1, diga-o com "
                                               u"--codificacao latin1"_s;
    QTest::newRow("Latin-1 when declared")
        << "NMFILIAL\nS\xE3o Paulo\n"_ba << true << u"h:NMFILIAL\n2:São Paulo"_s << QString();
    QTest::newRow("unclosed quote")
        << "A;B\n1;2\n3;\"quatro\n5;6\n"_ba << false << u"h:A|B\n2:1|2"_s
        << u"f.csv:3:2: as aspas abertas nesta linha não se fecham "
           u"até o fim do arquivo"_s;
    QTest::newRow("text after a closing quote")
        << "A;B\n\"um\"x;2\n"_ba << false << u"h:A|B"_s
        << u"f.csv:2:1: depois das aspas que fecham o campo vem \"x\"; aspas dentro de um campo "
           u"entre aspas se escrevem dobradas"_s;
    QTest::newRow("empty file") << QByteArray() << false << QString()
                                << u"f.csv:1: o arquivo está vazio: falta a linha de cabeçalho "
                                   u"com os nomes das colunas"_s;
}

void TestCsvReader::reads()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, latin1);
    QBuffer device(&bytes);
    QVERIFY(device.open(QIODevice::ReadOnly));
    CsvReader reader(&device, u"f.csv"_s,
                     latin1 ? CsvReader::Encoding::Latin1 : CsvReader::Encoding::Utf8);
    QFETCH(QString, rows);
    QFETCH(QString, problem);
    QString found;
    QCOMPARE(readAll(reader, &found), rows);
    QCOMPARE(found, problem);
}

// A quoted cell, a CR LF and a UTF-8 sequence each split by the reader's block boundary.
void TestCsvReader::readsAcrossBlocks()
{
    for (int shift = 0; shift < 8; ++shift) {
        QByteArray bytes = "A;B\n";
        QStringList expected{u"h:A|B"_s};
        int line = 2;
        while (bytes.size() < 3 * 64 * 1024) {
            const QByteArray pad(shift + (line % 13), 'p');
            bytes += "\"" + pad + ";\"\"ç\"\"\r\nx\";é" + pad + "\r\n";
            expected << u"%1:%2;\"ç\"\r\nx|é%2"_s.arg(line).arg(QString::fromLatin1(pad));
            line += 2;
        }
        QBuffer device(&bytes);
        QVERIFY(device.open(QIODevice::ReadOnly));
        CsvReader reader(&device, u"f.csv"_s);
        QString problem;
        QCOMPARE(readAll(reader, &problem), expected.join(u'\n'));
        QCOMPARE(problem, QString());
        QCOMPARE(reader.bytesRead(), bytes.size());
    }
}

// An unclosed quote at the top of a large file is refused when the record passes its limit,
// not held until the end.
void TestCsvReader::streamsAFileOfAnySize()
{
    QTemporaryDir dir;
    // An unclosed quote; a line of nothing but delimiters; one of nothing but doubled quotes.
    const std::pair<QByteArray, QByteArray> lines[] = {
        {"A;B\n1;\"", "x"}, {"A;B\n1", ";"}, {"A;B\n1;\"x", "\"\""}};
    for (const auto& [start, run] : lines) {
        QFile file(dir.filePath(u"grande.csv"_s));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(start);
        const QByteArray block = run.repeated(1024 * 1024 / run.size());
        for (int i = 0; i < 8; ++i)
            file.write(block);
        file.close();
        CsvReader reader(file.fileName());
        QVERIFY(reader.open());
        TableRow row;
        QVERIFY(!reader.next(row));
        QCOMPARE(reader.problems().size(), 1);
        QCOMPARE(reader.problems().first().line, 2);
        QVERIFY2(reader.bytesRead() < 2 * CsvReader::maxRecordBytes,
                 qPrintable(QString::number(reader.bytesRead())));
    }
}

void TestCsvReader::writerRoundTrip_data()
{
    QTest::addColumn<int>("dialect");
    QTest::addColumn<bool>("bom");
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray body =
        "CDCIA;NMCIA;QT\r\nG3;\"Gol; \"\"Linhas\"\"\";1,5\r\nAD;\"a\nb\";-0,25\r\n"_ba;
    QTest::newRow("semicolon") << int(CsvWriter::Dialect::SemicolonDecimalComma) << false << body;
    QTest::newRow("semicolon with BOM")
        << int(CsvWriter::Dialect::SemicolonDecimalComma) << true << "\xEF\xBB\xBF"_ba + body;
    QTest::newRow("comma")
        << int(CsvWriter::Dialect::CommaDecimalPoint) << false
        << "CDCIA,NMCIA,QT\r\nG3,\"Gol; \"\"Linhas\"\"\",1.5\r\nAD,\"a\nb\",-0.25\r\n"_ba;
}

void TestCsvReader::writerRoundTrip()
{
    QFETCH(int, dialect);
    QFETCH(bool, bom);
    QByteArray written;
    QBuffer out(&written);
    QVERIFY(out.open(QIODevice::WriteOnly));
    CsvWriter writer(&out, CsvWriter::Dialect(dialect), bom);
    const QList<QStringList> rows{{u"CDCIA"_s, u"NMCIA"_s, u"QT"_s},
                                  {u"G3"_s, u"Gol; \"Linhas\""_s, writer.number(1.5)},
                                  {u"AD"_s, u"a\nb"_s, writer.number(-0.25)}};
    for (const QStringList& row : rows)
        writer.writeRow(row);
    QVERIFY(writer.ok());
    QFETCH(QByteArray, bytes);
    QCOMPARE(written, bytes);

    out.close();
    QVERIFY(out.open(QIODevice::ReadOnly));
    CsvReader reader(&out, u"f.csv"_s);
    QVERIFY(reader.open());
    QCOMPARE(reader.header(), rows.first());
    TableRow row;
    for (qsizetype i = 1; i < rows.size(); ++i) {
        QVERIFY(reader.next(row));
        QStringList cells;
        for (const QVariant& cell : row.cells)
            cells << cell.toString();
        QCOMPARE(cells, rows.at(i));
    }
    QVERIFY(!reader.next(row));
    QVERIFY(reader.problems().isEmpty());
}

QTEST_GUILESS_MAIN(TestCsvReader)
#include "tst_csvreader.moc"
