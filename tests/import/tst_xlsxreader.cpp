// Workbooks read as tables, from workbooks written by hand part by part: the cells of each
// kind (texts shared, rich and inline, numbers, dates, times, booleans, empty and missing
// cells), the date formats and systems, a sheet chosen by name, damaged archives and parts
// as one problem each.
#include "import/XlsxReader.h"
#include "support/TableRows.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>
#include <zip.h>

using namespace Qt::Literals::StringLiterals;

using TableRows::readAll;

namespace {

// A zip of `parts`, written with libzip.
QByteArray zipOf(const QList<std::pair<QString, QByteArray>>& parts)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(u"w.xlsx"_s));
    int code = 0;
    zip_t* archive = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    for (const auto& [name, bytes] : parts) {
        zip_source_t* source = zip_source_buffer(archive, bytes.constData(), bytes.size(), 0);
        zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    }
    zip_close(archive);
    QFile file(QString::fromUtf8(path));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
const QByteArray relNs =
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// A workbook by hand: two sheets, the second one first in the archive, so that the order
// comes from the workbook.
QByteArray handmade(const QByteArray& sheetData, const QByteArray& workbookPr = {},
                    const QByteArray& prolog = {})
{
    const QByteArray workbook = "<?xml version=\"1.0\"?>" + prolog + "<workbook " + ns + " " +
                                relNs + ">" + workbookPr +
                                "<sheets><sheet name=\"Dados\" sheetId=\"1\" r:id=\"rId7\"/>"
                                "<sheet name=\"Outra\" sheetId=\"2\" r:id=\"rId2\"/></sheets>"
                                "</workbook>";
    const QByteArray rels =
        "<?xml version=\"1.0\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/worksheet\" Target=\"/xl/worksheets/dados.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/styles\" Target=\"estilos.xml\"/>"
        "<Relationship Id=\"rId4\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/sharedStrings\" Target=\"textos.xml\"/></Relationships>";
    // Styles: 0 general, 1 builtin date, 2 custom date, 3 time, 4 date and time, 5 a custom
    // number format whose text and colour hold date letters.
    const QByteArray styles =
        "<styleSheet " + ns +
        "><numFmts count=\"3\"><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"[h]:mm\"/>"
        "<numFmt numFmtId=\"166\" formatCode=\"[Red]0.00&quot; dias&quot;\"/></numFmts>"
        "<cellXfs count=\"6\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/>"
        "<xf numFmtId=\"165\"/><xf numFmtId=\"22\"/><xf numFmtId=\"166\"/></cellXfs></styleSheet>";
    const QByteArray strings = "<sst " + ns +
                               "><si><t>CDFILIAL</t></si><si><t>São Paulo</t></si>"
                               "<si><r><t>Rio de </t></r><r><t>Janeiro</t></r>"
                               "<rPh><t>リオ</t></rPh></si></sst>";
    const QByteArray other = "<worksheet " + ns +
                             "><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>X</t>"
                             "</is></c></row><row r=\"2\"><c r=\"A2\"><v>7</v></c></row>"
                             "</sheetData></worksheet>";
    return zipOf({{u"xl/worksheets/sheet1.xml"_s, other},
                  {u"xl/worksheets/dados.xml"_s,
                   "<worksheet " + ns + "><sheetData>" + sheetData + "</sheetData></worksheet>"},
                  {u"xl/workbook.xml"_s, workbook},
                  {u"xl/_rels/workbook.xml.rels"_s, rels},
                  {u"xl/estilos.xml"_s, styles},
                  {u"xl/textos.xml"_s, strings}});
}

const QByteArray header = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
                          "<c r=\"B1\" t=\"inlineStr\"><is><t>NMFILIAL</t></is></c>"
                          "<c r=\"C1\" t=\"str\"><v>QT</v></c></row>";

} // namespace

class TestXlsxReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void handmade_data();
    void handmade();
    void sheetByName_data();
    void sheetByName();
    void damaged_data();
    void damaged();
    void formatKinds_data();
    void formatKinds();
};

void TestXlsxReader::handmade_data()
{
    QTest::addColumn<QByteArray>("rows");
    QTest::addColumn<QByteArray>("workbookPr");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("problem");

    QTest::newRow("texts shared, rich and inline; formula text")
        << header +
               "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c><c r=\"B2\" t=\"s\"><v>2</v></c>"
               "<c r=\"C2\" t=\"inlineStr\"><is><r><t>um </t></r><r><t>dois</t></r></is></c></row>"
               "<row r=\"3\"><c r=\"A3\" t=\"str\"><f>A2&amp;\"!\"</f><v>São Paulo!</v></c></row>"_ba
        << QByteArray()
        << u"h:CDFILIAL|NMFILIAL|QT\n2:São Paulo|Rio de Janeiro|um dois\n3:São Paulo!|-|-"_s
        << QString();
    QTest::newRow("numbers, booleans, errors")
        << header +
               "<row r=\"2\"><c r=\"A2\"><v>1.5</v></c><c r=\"B2\" t=\"b\"><v>1</v></c>"
               "<c r=\"C2\" t=\"n\"><v>-2E-3</v></c></row>"
               "<row r=\"3\"><c r=\"A3\" s=\"5\"><v>12</v></c><c r=\"B3\" t=\"e\"><v>#N/A</v></c></row>"_ba
        << QByteArray() << u"h:CDFILIAL|NMFILIAL|QT\n2:n:1.5|b:1|n:-0.002\n3:n:12|#N/A|-"_s
        << QString();
    QTest::newRow("dates, date and time, time, by style")
        << header +
               "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>46391</v></c><c r=\"B2\" s=\"2\"><v>61</v></c>"
               "<c r=\"C2\" s=\"3\"><v>0.27083333333333331</v></c></row>"
               "<row r=\"3\"><c r=\"A3\" s=\"4\"><v>46391.75</v></c><c r=\"B3\" "
               "s=\"2\"><v>59</v></c>"
               "<c r=\"C3\" t=\"d\"><v>2027-01-04T06:30:00Z</v></c></row>"_ba
        << QByteArray()
        << u"h:CDFILIAL|NMFILIAL|QT\n2:d:2027-01-04|d:1900-03-01|h:06:30:00.000\n"
           u"3:t:2027-01-04T18:00:00Z|d:1900-02-28|t:2027-01-04T06:30:00Z"_s
        << QString();
    QTest::newRow("the 1904 date system")
        << header + "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>44929</v></c></row>"_ba
        << "<workbookPr date1904=\"1\"/>"_ba << u"h:CDFILIAL|NMFILIAL|QT\n2:d:2027-01-04|-|-"_s
        << QString();
    QTest::newRow("empty and missing cells, rows without cells, gaps in rows")
        << header + "<row r=\"2\"><c r=\"C2\"><v>3</v></c></row><row r=\"3\"/>"
                    "<row r=\"4\"><c r=\"A4\" s=\"1\"/><c r=\"B4\" "
                    "t=\"inlineStr\"><is><t></t></is></c></row>"
                    "<row r=\"9\"><c r=\"B9\" t=\"s\"><v>1</v></c><c r=\"E9\"><v>5</v></c></row>"_ba
        << QByteArray() << u"h:CDFILIAL|NMFILIAL|QT\n2:-|-|n:3\n9:-|São Paulo|-|-|n:5"_s
        << QString();
    QTest::newRow("cells and rows without references")
        << "<row><c t=\"inlineStr\"><is><t>A</t></is></c><c "
           "t=\"inlineStr\"><is><t>B</t></is></c></row>"
           "<row><c><v>1</v></c><c><v>2</v></c></row>"_ba
        << QByteArray() << u"h:A|B\n2:n:1|n:2"_s << QString();
    QTest::newRow("header further down")
        << "<row r=\"3\"><c r=\"B3\" t=\"s\"><v>0</v></c></row><row r=\"4\"><c r=\"B4\"><v>1</v></c></row>"_ba
        << QByteArray() << u"h:|CDFILIAL\n4:-|n:1"_s << QString();
    QTest::newRow("an empty sheet")
        << QByteArray() << QByteArray() << QString()
        << u"f.xlsx:1: a planilha está vazia: falta a linha de cabeçalho com os nomes das colunas"_s;
    QTest::newRow("a shared text that does not exist")
        << header + "<row r=\"2\"><c r=\"B2\" t=\"s\"><v>9</v></c></row>"_ba << QByteArray()
        << u"h:CDFILIAL|NMFILIAL|QT"_s
        << u"f.xlsx:2:2: a célula aponta um texto compartilhado que não existe (9)"_s;
    QTest::newRow("a number that is not one")
        << header + "<row r=\"2\"><c r=\"A2\"><v>1,5</v></c></row>"_ba << QByteArray()
        << u"h:CDFILIAL|NMFILIAL|QT"_s
        << u"f.xlsx:2:1: a célula deveria ter um número e tem \"1,5\""_s;
    QTest::newRow("a column past XFD")
        << header + "<row r=\"2\"><c r=\"XFE2\"><v>1</v></c></row>"_ba << QByteArray()
        << u"h:CDFILIAL|NMFILIAL|QT"_s
        << u"f.xlsx:2: a célula \"XFE2\" não tem uma coluna que exista"_s;
    QTest::newRow("a text too long for a cell")
        << header + "<row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t>"_ba +
               QByteArray(XlsxReader::maxCellChars + 1, 'x') + "</t></is></c></row>"
        << QByteArray() << u"h:CDFILIAL|NMFILIAL|QT"_s
        << u"f.xlsx:2:2: a célula passa de 1048576 caracteres"_s;
    QTest::newRow("damaged XML in the sheet")
        << header + "<row r=\"2\"><c r=\"A2\"><v>1</c></row>"_ba << QByteArray()
        << u"h:CDFILIAL|NMFILIAL|QT"_s
        << u"f.xlsx:2: a planilha está danificada (XML, linha 1: Opening and ending tag mismatch.)"_s;
}

void TestXlsxReader::handmade()
{
    QFETCH(QByteArray, rows);
    QFETCH(QByteArray, workbookPr);
    QFETCH(QString, expected);
    QFETCH(QString, problem);
    XlsxReader reader(::handmade(rows, workbookPr), u"f.xlsx"_s);
    QString found;
    QCOMPARE(readAll(reader, &found), expected);
    QCOMPARE(found, problem);
}

void TestXlsxReader::sheetByName_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("problem");
    QTest::newRow("first in the workbook's order")
        << QString() << u"h:CDFILIAL|NMFILIAL|QT"_s << QString();
    QTest::newRow("named") << u"Outra"_s << u"h:X\n2:n:7"_s << QString();
    QTest::newRow("a name that is not there")
        << u"outra"_s << QString()
        << u"f.xlsx: a planilha \"outra\" não existe; as planilhas são: Dados, Outra"_s;
}

void TestXlsxReader::sheetByName()
{
    QFETCH(QString, sheet);
    QFETCH(QString, expected);
    QFETCH(QString, problem);
    XlsxReader reader(::handmade(header), u"f.xlsx"_s, sheet);
    QString found;
    QCOMPARE(readAll(reader, &found), expected);
    QCOMPARE(found, problem);
}

void TestXlsxReader::damaged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("problem");
    const QByteArray good = ::handmade(header);
    QByteArray renamed = good;
    renamed.replace("xl/workbook.xml", "xl/workbooX.xml");
    QByteArray badCrc = good;
    // The last byte of the first part's data: the sheet's text, stored uncompressed or not,
    // no longer matches its checksum.
    const qsizetype name = badCrc.indexOf("xl/worksheets/sheet1.xml");
    badCrc[name + 40] = char(badCrc.at(name + 40) ^ 0x55);

    QTest::newRow("not a zip at all")
        << "CDFILIAL;NMFILIAL\n"_ba
        << u"f.xlsx: não é uma planilha .xlsx legível (o arquivo zip não abre: Not a zip archive)"_s;
    QTest::newRow("cut short") << good.left(good.size() / 2)
                               << u"f.xlsx: não é uma planilha .xlsx legível (o arquivo zip não "
                                  u"abre: Not a zip archive)"_s;
    QTest::newRow("a part missing")
        << renamed << u"f.xlsx: falta a parte xl/workbook.xml da planilha"_s;
    QTest::newRow("a document type in a part")
        << ::handmade(header, {}, "<!DOCTYPE workbook [<!ENTITY a \"aaaa\">]>")
        << u"f.xlsx: a parte xl/workbook.xml da planilha está danificada (linha 1: tipo de "
           u"documento inesperado)"_s;
    QTest::newRow("a damaged part") << badCrc << QString();
}

void TestXlsxReader::damaged()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);
    XlsxReader reader(bytes, u"f.xlsx"_s, u"Outra"_s);
    QString found;
    readAll(reader, &found);
    if (problem.isEmpty())
        QVERIFY2(found.startsWith(u"f.xlsx:"_s), qPrintable(found));
    else
        QCOMPARE(found, problem);
    QCOMPARE(reader.problems().size(), found.isEmpty() ? 0 : 1);
}

void TestXlsxReader::formatKinds_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("kind");
    const auto number = int(XlsxWorkbook::Kind::Number), date = int(XlsxWorkbook::Kind::Date),
               dateTime = int(XlsxWorkbook::Kind::DateTime), time = int(XlsxWorkbook::Kind::Time);
    QTest::newRow("builtin general") << 0 << QString() << number;
    QTest::newRow("builtin 14") << 14 << QString() << date;
    QTest::newRow("builtin 17") << 17 << QString() << date;
    QTest::newRow("builtin 18") << 18 << QString() << time;
    QTest::newRow("builtin 22") << 22 << QString() << dateTime;
    QTest::newRow("builtin 45") << 45 << QString() << time;
    QTest::newRow("builtin 47") << 47 << QString() << time;
    QTest::newRow("builtin 48") << 48 << QString() << number;
    QTest::newRow("months first") << 164 << u"mm/dd/yy"_s << date;
    QTest::newRow("month name") << 164 << u"mmm"_s << date;
    QTest::newRow("hours and minutes") << 164 << u"hh:mm"_s << time;
    QTest::newRow("minutes and seconds") << 164 << u"mm:ss"_s << time;
    QTest::newRow("elapsed hours") << 164 << u"[h]:mm"_s << time;
    QTest::newRow("date and time") << 164 << u"yyyy-mm-dd hh:mm:ss"_s << dateTime;
    QTest::newRow("locale and colour") << 164 << u"[$-416][Blue]dd/mm/yyyy"_s << date;
    QTest::newRow("decimals") << 164 << u"#,##0.00"_s << number;
    QTest::newRow("letters quoted or escaped") << 164 << u"0\\d \"dias\" _m"_s << number;
}

void TestXlsxReader::formatKinds()
{
    QFETCH(int, id);
    QFETCH(QString, code);
    QFETCH(int, kind);
    QCOMPARE(int(XlsxWorkbook::formatKind(id, code)), kind);
}

QTEST_GUILESS_MAIN(TestXlsxReader)
#include "tst_xlsxreader.moc"
