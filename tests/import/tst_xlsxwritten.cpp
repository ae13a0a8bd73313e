// Workbooks written by other programs read back as tables: by the library our own .xlsx
// exports use (libxlsxwriter, both of its modes), by LibreOffice from a CSV as a caterer's
// office would make one, and a sheet many blocks long.
#include "base/CNumericLocale.h"
#include "import/XlsxReader.h"
#include "support/TableRows.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <xlsxwriter.h>

using namespace Qt::Literals::StringLiterals;
using TableRows::readAll;

class TestXlsxWritten : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void byTheExportsLibrary_data();
    void byTheExportsLibrary();
    void byLibreOffice();
    void aLargeSheetStreamed();
};

void TestXlsxWritten::byTheExportsLibrary_data()
{
    QTest::addColumn<bool>("constantMemory");
    QTest::newRow("shared strings") << false;
    QTest::newRow("constant memory, inline strings") << true;
}

// What our own .xlsx exports write (libxlsxwriter, as src/report does): texts, numbers, dates
// in a custom and a builtin format, a time, a boolean, blank cells, two sheets.
void TestXlsxWritten::byTheExportsLibrary()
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
void TestXlsxWritten::byLibreOffice()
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
void TestXlsxWritten::aLargeSheetStreamed()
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

QTEST_GUILESS_MAIN(TestXlsxWritten)
#include "tst_xlsxwritten.moc"
