// Workbooks read as tables: the cells of each kind (texts shared and inline, numbers, dates,
// times, booleans, empty and missing cells) from workbooks written by hand, by the library our
// own exports use and by LibreOffice; a sheet chosen by name; damaged archives and parts as
// one problem each.
#include "base/CNumericLocale.h"
#include "import/XlsxReader.h"

#include <QDateTime>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <xlsxwriter.h>
#include <zip.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QString shown(const QVariant& cell)
{
    switch (cell.typeId()) {
    case QMetaType::UnknownType:
        return u"-"_s;
    case QMetaType::Double:
        return u"n:"_s + QString::number(cell.toDouble(), 'g', 17);
    case QMetaType::QDate:
        return u"d:"_s + cell.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return u"t:"_s + cell.toDateTime().toString(Qt::ISODate);
    case QMetaType::QTime:
        return u"h:"_s + cell.toTime().toString(u"HH:mm:ss.zzz");
    case QMetaType::Bool:
        return u"b:"_s + (cell.toBool() ? u"1"_s : u"0"_s);
    default:
        return cell.toString();
    }
}

// "h:" and the header, then "LINE:cell|cell" per row; the first problem in `problem`.
QString readAll(XlsxReader& reader, QString* problem)
{
    QStringList out;
    if (reader.open()) {
        out << u"h:"_s + reader.header().join(u'|');
        TableRow row;
        while (reader.next(row)) {
            QStringList cells;
            for (const QVariant& cell : row.cells)
                cells << shown(cell);
            out << QString::number(row.line) + u':' + cells.join(u'|');
        }
    }
    *problem = reader.problems().isEmpty() ? QString() : reader.problems().first().text();
    if (reader.problems().isEmpty() && reader.bytesRead() != reader.bytesTotal())
        *problem = u"read %1 of %2 bytes"_s.arg(reader.bytesRead()).arg(reader.bytesTotal());
    return out.join(u'\n');
}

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
    void writtenByTheExportsLibrary_data();
    void writtenByTheExportsLibrary();
    void writtenByLibreOffice();
    void streamsALargeSheet();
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

void TestXlsxReader::writtenByTheExportsLibrary_data()
{
    QTest::addColumn<bool>("constantMemory");
    QTest::newRow("shared strings") << false;
    QTest::newRow("constant memory, inline strings") << true;
}

// What our own .xlsx exports write (libxlsxwriter, as src/report does): texts, numbers, dates
// in a custom and a builtin format, a time, a boolean, blank cells, two sheets.
void TestXlsxReader::writtenByTheExportsLibrary()
{
    QFETCH(bool, constantMemory);
    const CNumericLocale numbers; // as the exports write: the library formats with printf
    QTemporaryDir dir;
    const QString path = dir.filePath(u"previsao.xlsx"_s);
    lxw_workbook_options options{};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    options.tmpdir = nullptr;
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet* first = workbook_add_worksheet(book, "Filiais");
    lxw_worksheet* second = workbook_add_worksheet(book, "Previsão");
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "dd/mm/yyyy");
    lxw_format* builtinDate = workbook_add_format(book);
    format_set_num_format_index(builtinDate, 14);
    lxw_format* time = workbook_add_format(book);
    format_set_num_format(time, "hh:mm");
    worksheet_write_string(first, 0, 0, "CDFILIAL", nullptr);
    worksheet_write_string(first, 1, 0, "GRU", nullptr);
    const char* columns[] = {"CDCIA", "NRVOO", "DTVOO", "DTFIM", "HRDECOLVOO", "QTPAX", "ATIVO"};
    for (int c = 0; c < 7; ++c)
        worksheet_write_string(second, 0, lxw_col_t(c), columns[c], nullptr);
    lxw_datetime day{2027, 1, 4, 0, 0, 0};
    lxw_datetime end{2027, 3, 28, 0, 0, 0};
    lxw_datetime departure{0, 0, 0, 6, 30, 0};
    worksheet_write_string(second, 1, 0, "G3", nullptr);
    worksheet_write_string(second, 1, 1, "1234", nullptr);
    worksheet_write_datetime(second, 1, 2, &day, date);
    worksheet_write_datetime(second, 1, 3, &end, builtinDate);
    worksheet_write_datetime(second, 1, 4, &departure, time);
    worksheet_write_number(second, 1, 5, 162.5, nullptr);
    worksheet_write_boolean(second, 1, 6, 1, nullptr);
    worksheet_write_string(second, 2, 0, "AD", nullptr);
    worksheet_write_blank(second, 2, 1, date);
    worksheet_write_number(second, 2, 5, 0, nullptr);
    worksheet_write_string(second, 3, 0, "Ação \"1\"; <2> & 3", nullptr);
    QCOMPARE(workbook_close(book), LXW_NO_ERROR);

    QString problem;
    XlsxReader byDefault(path);
    QCOMPARE(readAll(byDefault, &problem), u"h:CDFILIAL\n2:GRU"_s);
    QCOMPARE(problem, QString());
    XlsxReader named(path, u"Previsão"_s);
    QCOMPARE(readAll(named, &problem),
             u"h:CDCIA|NRVOO|DTVOO|DTFIM|HRDECOLVOO|QTPAX|ATIVO\n"
             u"2:G3|1234|d:2027-01-04|d:2027-03-28|h:06:30:00.000|n:162.5|b:1\n"
             u"3:AD|-|-|-|-|n:0|-\n"
             u"4:Ação \"1\"; <2> & 3|-|-|-|-|-|-"_s);
    QCOMPARE(problem, QString());
    QCOMPARE(named.sheetNames(), QStringList({u"Filiais"_s, u"Previsão"_s}));
}

// A CSV turned into a workbook by LibreOffice, as a caterer's office would.
void TestXlsxReader::writtenByLibreOffice()
{
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
    if (soffice.isEmpty())
        QSKIP("LibreOffice (package libreoffice-calc) is not installed");
    QTemporaryDir dir;
    QFile csv(dir.filePath(u"classes.csv"_s));
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write("CDCLASSE,DSCLASSE,QTLUGAR,DTINICIO\nY,Econômica,150,2027-01-04\n"
              "C,\"Executiva, \"\"plus\"\"\",12.5,\n,,,\nF,Primeira,,\n");
    csv.close();
    QProcess office;
    office.setWorkingDirectory(dir.path());
    // A profile of its own: runs at once (the suite's locales) must not share one. The CSV is
    // read as English (1033), decimal point, whatever the locale of the run.
    office.start(soffice,
                 {u"-env:UserInstallation=file://"_s + dir.filePath(u"perfil"_s), u"--headless"_s,
                  u"--convert-to"_s, u"xlsx"_s, u"--infilter=CSV:44,34,76,1,,1033"_s, u"--outdir"_s,
                  dir.path(), csv.fileName()});
    QVERIFY(office.waitForFinished(180000));
    const QString path = dir.filePath(u"classes.xlsx"_s);
    QVERIFY2(QFile::exists(path), office.readAllStandardError().constData());
    XlsxReader reader(path);
    QString problem;
    QCOMPARE(readAll(reader, &problem), u"h:CDCLASSE|DSCLASSE|QTLUGAR|DTINICIO\n"
                                        u"2:Y|Econômica|n:150|d:2027-01-04\n"
                                        u"3:C|Executiva, \"plus\"|n:12.5|-\n"
                                        u"5:F|Primeira|-|-"_s);
    QCOMPARE(problem, QString());
}

// A sheet many blocks long: every row arrives whole, cells split across the blocks read.
void TestXlsxReader::streamsALargeSheet()
{
    const CNumericLocale numbers;
    QTemporaryDir dir;
    const QString path = dir.filePath(u"grande.xlsx"_s);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "dd/mm/yyyy");
    worksheet_write_string(sheet, 0, 0, "NRVOO", nullptr);
    worksheet_write_string(sheet, 0, 1, "QTPAX", nullptr);
    worksheet_write_string(sheet, 0, 2, "DTVOO", nullptr);
    constexpr int rows = 60000;
    for (int r = 1; r <= rows; ++r) {
        worksheet_write_string(sheet, lxw_row_t(r), 0,
                               QByteArray::number(r).rightJustified(5, '0').constData(), nullptr);
        worksheet_write_number(sheet, lxw_row_t(r), 1, r + 0.25, nullptr);
        lxw_datetime day{2027, 1 + r % 12, 1 + r % 28, 0, 0, 0};
        worksheet_write_datetime(sheet, lxw_row_t(r), 2, &day, date);
    }
    QCOMPARE(workbook_close(book), LXW_NO_ERROR);

    XlsxReader reader(path);
    QVERIFY(reader.open());
    TableRow row;
    int read = 0;
    qint64 progress = reader.bytesRead();
    while (reader.next(row)) {
        ++read;
        QCOMPARE(row.line, read + 1);
        QCOMPARE(row.cells.value(0).toString(), QString::number(read).rightJustified(5, u'0'));
        QCOMPARE(row.cells.value(1).toDouble(), read + 0.25);
        QCOMPARE(row.cells.value(2).toDate(), QDate(2027, 1 + read % 12, 1 + read % 28));
        QVERIFY(reader.bytesRead() >= progress);
        progress = reader.bytesRead();
    }
    QCOMPARE(reader.problems().size(), 0);
    QCOMPARE(read, rows);
    QCOMPARE(reader.bytesRead(), reader.bytesTotal());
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
