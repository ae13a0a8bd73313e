/*
 * Writes workbooks with ReportOutput and compares what openpyxl reads back with expected cells,
 * frozen panes and filter ranges. A small Python script turns the workbook into JSON,
 * readWorkbook() turns that into one Sheet per title, and the tests compare typed cell texts such
 * as "n:12.5". Tests that read a workbook back first ask python3Missing() and are skipped without
 * openpyxl; the failure test needs no Python. Both the Qt default locale and the C numeric locale
 * are process-wide state, so init() and cleanup() reset them around each test.
 */
#include "base/HostError.h"
#include "report/ReportCatalog.h"
#include "report/ReportOutput.h"
#include "tests/report/support/ReportFixture.h"
#include "tests/report/support/ShippedPlan.h"
#include "tests/support/ErrorText.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <clocale>

using namespace Qt::Literals::StringLiterals;

namespace {

// Reads a workbook with openpyxl: per sheet its rows (each cell as "type:value", n number,
// d date, t time, s text, "" empty; trailing empties dropped), the frozen cell and the
// auto-filter's range.
const char* const readBack = R"(
import datetime, json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
def cell(v):
    if v is None: return ''
    if isinstance(v, datetime.datetime):
        if v.date() == datetime.date(1899, 12, 30): return 't:' + v.strftime('%H:%M')
        return 'd:' + v.date().isoformat() if v.time() == datetime.time(0) else 'd:' + v.isoformat()
    if isinstance(v, datetime.time): return 't:' + v.strftime('%H:%M')
    if isinstance(v, (int, float)) and not isinstance(v, bool):
        return 'n:' + (str(int(v)) if float(v).is_integer() else repr(float(v)))
    return 's:' + str(v)
out = {}
for sheet in book.worksheets:
    rows = []
    for row in sheet.iter_rows():
        cells = [cell(c.value) for c in row]
        while cells and cells[-1] == '': cells.pop()
        rows.append(cells)
    out[sheet.title] = {'rows': rows, 'freeze': sheet.freeze_panes, 'filter': sheet.auto_filter.ref}
print(json.dumps(out))
)";

// One worksheet as the script reports it. The cell texts carry their type, so a number stored as
// text ("s:12") doesn't pass for a number ("n:12").
struct Sheet
{
    // Rows may differ in length, since trailing empty cells are dropped; leading and inner ones
    // stay as empty strings, and a blank row is an empty list.
    QList<QStringList> rows;
    // The first cell that still scrolls: "A2" means that row 1 is frozen. Empty when nothing is
    // frozen.
    QString freeze;
    QString filter;
};

// The first Python that has openpyxl: Debian's python3-openpyxl is there for the system's
// /usr/bin/python3, which another python3 on the PATH may hide.
QString python()
{
    // The static initializer runs the search once per process. Later calls reuse its result,
    // including an empty one when no candidate works.
    static const QString found = [] {
        for (const QString& candidate : {u"python3"_s, u"/usr/bin/python3"_s}) {
            QProcess p;
            p.start(candidate, {u"-c"_s, u"import openpyxl"_s});
            // waitForFinished() also returns false when the program can't be started, so a missing
            // interpreter just moves the search on to the next candidate.
            if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit &&
                p.exitCode() == 0)
                return candidate;
        }
        return QString();
    }();
    return found;
}

// Returns the reason to skip, or a null string when a usable Python was found. Callers must check
// it before readWorkbook(), which starts python() without a test of its own.
QString python3Missing()
{
    return python().isEmpty() ? u"python3-openpyxl is not installed"_s : QString();
}

// Runs the script on the workbook and returns its sheets by title. If the script fails before
// printing, there is no JSON to parse and the map comes back empty, so the caller's comparison
// fails and the logged error output tells why.
QMap<QString, Sheet> readWorkbook(const QString& path)
{
    QProcess p;
    // With -c the script text is sys.argv[0]'s "-c" entry's program, and the path after it arrives
    // as sys.argv[1].
    p.start(python(), {u"-c"_s, QString::fromUtf8(readBack), path});
    p.waitForFinished(60000);
    const QByteArray err = p.readAllStandardError();
    if (!err.isEmpty())
        qWarning().noquote() << QString::fromUtf8(err);
    // QMap sorts by title, so keys() gives alphabetical order and says nothing about the order of
    // the sheets in the workbook.
    QMap<QString, Sheet> out;
    const QJsonObject book = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    for (auto it = book.begin(); it != book.end(); ++it) {
        const QJsonObject o = it.value().toObject();
        Sheet s;
        for (const QJsonValue& row : o.value(u"rows"_s).toArray()) {
            QStringList cells;
            for (const QJsonValue& c : row.toArray())
                cells << c.toString();
            s.rows << cells;
        }
        // Python's None arrives as JSON null, which toString() turns into an empty string; the
        // same holds for the filter.
        s.freeze = o.value(u"freeze"_s).toString();
        s.filter = o.value(u"filter"_s).toString();
        out.insert(it.key(), s);
    }
    return out;
}

// Two legs: the daily one with two EXEC services and one ECON service, a Saturday one with
// one ECON service. `fraction` is the quantity 12.5 as the plan wrote it in its locale.
std::unique_ptr<ClientDataset> twoLegs(const QString& fraction)
{
    fixture::Row saturday;
    saturday.day = u"8"_s;
    saturday.dayName = u"Sábado"_s;
    saturday.date = QDate(2024, 3, 9);
    saturday.flight = u"95"_s;
    // Class entries go by position: the empty first one leaves EXEC without services, the second
    // is ECON.
    saturday.classes = {{}, {{u"LAN01"_s, u"Lanche"_s, u"90"_s, u"I"_s}}};
    fixture::Row daily;
    daily.classes = {{{u"REF01"_s, u"Refeição; quente"_s, u"12"_s, u"I"_s},
                      {u"BEB02"_s, u"Bebida \"fria\""_s, fraction, u"V"_s}},
                     {{u"LAN01"_s, u"Lanche"_s, u"150"_s, u"I"_s}}};
    // The Saturday leg goes in first, yet both sheets are expected to show the daily leg first, so
    // the tests also cover sorting by day.
    return fixture::dataset(fixture::standardClasses(), {saturday, daily});
}

// Supplies the header lines of the "Plano" sheet: branch "0001 - CENTRAL", reference date
// 06/03/2024 and print time 08:00. The print time is fixed so that the expected text doesn't
// depend on the clock.
const ReportContext context{u"0001"_s, u"CENTRAL"_s, QDate(2024, 3, 6),
                            QDateTime(QDate(2024, 3, 6), QTime(8, 0))};

} // namespace

// The workbook of "Salvar como": read back with openpyxl and held against the dataset.
class TestXlsx : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test and every data row, so the English locale of the "point" row can't
    // reach the ones after it.
    void init() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    // Runs even after a failed row. Without it a comma locale would stay in force for everything
    // in the process that formats numbers through the C library.
    void cleanup() { setlocale(LC_NUMERIC, "C"); }

    // One row per leg, day, class and service, with numbers, dates and times as such,
    // whichever decimal separator the plan was written with and whatever the C library's
    // numeric locale is (the workbook library formats with it).
    void servicesSheetHoldsEveryService_data()
    {
        // The first two columns set the Qt and the C locale, "fraction" goes into the dataset, and
        // "cell" is the typed text expected back.
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QByteArray>("numeric");
        QTest::addColumn<QString>("fraction");
        QTest::addColumn<QString>("cell");
        // The same number is written as "12,5" here and as "12.5" in the next row, and both must
        // give the numeric cell 12.5. The third row has a quantity that is no number and must
        // survive as text.
        QTest::newRow("comma") << QLocale(QLocale::Portuguese, QLocale::Brazil)
                               << QByteArray("pt_BR.UTF-8") << u"12,5"_s << u"n:12.5"_s;
        QTest::newRow("point") << QLocale(QLocale::English, QLocale::UnitedStates)
                               << QByteArray("C.UTF-8") << u"12.5"_s << u"n:12.5"_s;
        QTest::newRow("no number")
            << QLocale(QLocale::Portuguese, QLocale::Brazil) << QByteArray("pt_BR.UTF-8")
            << u"a definir"_s << u"s:a definir"_s;
    }
    void servicesSheetHoldsEveryService()
    {
        if (const QString missing = python3Missing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        QFETCH(QLocale, locale);
        QFETCH(QByteArray, numeric);
        QFETCH(QString, fraction);
        QFETCH(QString, cell);
        // Both locales must be in place before the workbook is written, because the quantity text
        // is read and the numbers are formatted during the write.
        QLocale::setDefault(locale);
        // setlocale() returns null when the system doesn't have the locale, and the row then fails
        // with the locale's name as its message.
        QVERIFY2(setlocale(LC_NUMERIC, numeric.constData()), numeric.constData());
        const auto ds = twoLegs(fraction);
        QTemporaryDir tmp;
        const QString path = tmp.filePath(u"plano.xlsx"_s);
        ReportOutput(fixture::shippedPlan(), *ds, context).writeFile(path);
        const QMap<QString, Sheet> book = readWorkbook(path);
        // Compared in the map's alphabetical order.
        QCOMPARE(book.keys(), (QStringList{u"Plano"_s, u"Serviços"_s}));
        const Sheet& s = book[u"Serviços"_s];
        // The eleven cells that all three services of the daily leg repeat. The flight "1234"
        // stays text although it consists of digits, whereas the passenger count is a number.
        const QStringList leg{u"s:KV"_s,        u"s:KIV LINHAS AÉREAS"_s,
                              u"s:1234"_s,      u"s:01"_s,
                              u"s:GRU"_s,       u"t:09:30"_s,
                              u"t:11:45"_s,     u"s:B738"_s,
                              u"n:180"_s,       u"s:Diário"_s,
                              u"d:2024-03-06"_s};
        // A heading and four service rows: three for the daily leg, one for Saturday. Each leg row
        // is the eleven leg cells plus class, code, description, quantity and cycle, which makes
        // 16 columns.
        const QList<QStringList> want{
            {u"s:Cia"_s, u"s:Companhia"_s, u"s:Vôo"_s, u"s:Trecho"_s, u"s:Base"_s, u"s:Decolagem"_s,
             u"s:Pouso"_s, u"s:Equipamento"_s, u"s:Pax"_s, u"s:Período"_s, u"s:Data"_s,
             u"s:Classe"_s, u"s:Serviço"_s, u"s:Descrição"_s, u"s:Quantidade"_s, u"s:Ciclo"_s},
            leg + QStringList{u"s:EXEC"_s, u"s:REF01"_s, u"s:Refeição; quente"_s, u"n:12"_s,
                              u"s:I"_s},
            leg + QStringList{u"s:EXEC"_s, u"s:BEB02"_s, u"s:Bebida \"fria\""_s, cell, u"s:V"_s},
            leg + QStringList{u"s:ECON"_s, u"s:LAN01"_s, u"s:Lanche"_s, u"n:150"_s, u"s:I"_s},
            QStringList{u"s:KV"_s, u"s:KIV LINHAS AÉREAS"_s, u"s:95"_s, u"s:01"_s, u"s:GRU"_s,
                        u"t:09:30"_s, u"t:11:45"_s, u"s:B738"_s, u"n:180"_s, u"s:Sábado"_s,
                        u"d:2024-03-09"_s, u"s:ECON"_s, u"s:LAN01"_s, u"s:Lanche"_s, u"n:90"_s,
                        u"s:I"_s}};
        QCOMPARE(s.rows, want);
        QCOMPARE(s.freeze, u"A2"_s);
        // Sixteen columns end at P, and the heading plus four services end at row 5.
        QCOMPARE(s.filter, u"A1:P5"_s);
    }

    // "Plano": header lines, class abbreviations over their columns, captions (frozen),
    // a caption row per day and each leg's service lines below its leg.
    void planSheetIsLaidOutAsThePrintout()
    {
        if (const QString missing = python3Missing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        const auto ds = twoLegs(u"12,5"_s);
        QTemporaryDir tmp;
        const QString path = tmp.filePath(u"plano.xlsx"_s);
        ReportOutput(fixture::shippedPlan(), *ds, context).writeFile(path);
        const Sheet s = readWorkbook(path).value(u"Plano"_s);
        // Stands for the seven leg columns from company to passengers. They are empty above the
        // class heads and on a leg's second and later service lines.
        const QStringList noLeg(7, QString());
        // Each class takes four columns after the seven leg columns, so EXEC starts at the eighth
        // and ECON at the twelfth. Saturday therefore needs four empty EXEC cells to keep its ECON
        // service in place, while the line with BEB02 simply ends after EXEC because trailing
        // empties are dropped.
        const QList<QStringList> want{
            {u"s:Plano de Abastecimento Global"_s},
            {u"s:Filial: 0001 - CENTRAL"_s},
            {u"s:Data de referência: 06/03/2024"_s},
            {u"s:Impresso em 06/03/2024 08:00"_s},
            {},
            noLeg + QStringList{u"s:EXEC"_s, {}, {}, {}, u"s:ECON"_s},
            {u"s:Companhia"_s, u"s:Vôo"_s, u"s:Base"_s, u"s:Decol."_s, u"s:Pouso"_s, u"s:Equip."_s,
             u"s:Pax"_s, u"s:Cód."_s, u"s:Serviço"_s, u"s:Qtde."_s, u"s:Ciclo"_s, u"s:Cód."_s,
             u"s:Serviço"_s, u"s:Qtde."_s, u"s:Ciclo"_s},
            {u"s:Diário - 06/03/2024"_s},
            {u"s:KIV LINHAS AÉREAS"_s, u"s:1234"_s, u"s:GRU"_s, u"t:09:30"_s, u"t:11:45"_s,
             u"s:B738"_s, u"n:180"_s, u"s:REF01"_s, u"s:Refeição; quente"_s, u"n:12"_s, u"s:I"_s,
             u"s:LAN01"_s, u"s:Lanche"_s, u"n:150"_s, u"s:I"_s},
            noLeg + QStringList{u"s:BEB02"_s, u"s:Bebida \"fria\""_s, u"n:12.5"_s, u"s:V"_s},
            {u"s:Sábado - 09/03/2024"_s},
            {u"s:KIV LINHAS AÉREAS"_s,
             u"s:95"_s,
             u"s:GRU"_s,
             u"t:09:30"_s,
             u"t:11:45"_s,
             u"s:B738"_s,
             u"n:180"_s,
             {},
             {},
             {},
             {},
             u"s:LAN01"_s,
             u"s:Lanche"_s,
             u"n:90"_s,
             u"s:I"_s}};
        QCOMPARE(s.rows, want);
        // Rows 1 to 7 are frozen: four header lines, a blank one, the class heads and the
        // captions. Row 8 holds the first day caption.
        QCOMPARE(s.freeze, u"A8"_s);
    }

    // Row counts at a size where the constant-memory mode flushes many rows: the services
    // sheet has one row per service over all classes, the plan one per printed line.
    void rowCountsFollowTheDataset()
    {
        if (const QString missing = python3Missing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        QList<fixture::Row> rows;
        int services = 0;
        for (int leg = 0; leg < 30; ++leg) {
            fixture::Row r;
            r.flight = QString::number(1000 + leg);
            // The first class gets 1 to 7 services and the second 0 to 2, so the legs vary in
            // height and some have no service in the second class. Leg 9, for example, gets three
            // and none.
            r.classes = {fixture::services(u"REF"_s, 1 + leg % 7),
                         fixture::services(u"LAN"_s, leg % 3)};
            // Adds up both classes, since the services sheet has a row for each service. The 30
            // legs give 115 + 30 = 145, hence 146 rows with the heading.
            services += 1 + leg % 7 + leg % 3;
            rows << r;
        }
        const auto ds = fixture::dataset(fixture::standardClasses(), rows);
        QTemporaryDir tmp;
        const QString path = tmp.filePath(u"plano.xlsx"_s);
        ReportOutput(fixture::shippedPlan(), *ds, context).writeFile(path);
        const QMap<QString, Sheet> book = readWorkbook(path);
        QCOMPARE(book[u"Serviços"_s].rows.size(), 1 + services);
        QCOMPARE(book[u"Serviços"_s].filter, u"A1:P%1"_s.arg(1 + services));
        // In the plan the classes stand side by side, so a leg is as high as its longer class. Leg
        // 14 has one service in the first class and two in the second and takes two lines; over
        // all legs this makes 116 lines and 124 rows in all.
        int printed = 0;
        for (int leg = 0; leg < 30; ++leg)
            printed += std::max(1 + leg % 7, leg % 3);
        // Four header lines, a blank one, class heads, captions, one day caption.
        QCOMPARE(book[u"Plano"_s].rows.size(), 8 + printed);
    }

    // A dataset without the plan's class groups (a derived report) gets the "Plano" sheet only.
    void otherDatasetsGetThePlanSheetOnly()
    {
        if (const QString missing = python3Missing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        // Built by hand rather than by the fixture, so that the dataset has just two plain fields
        // and no class groups.
        DataPacket p;
        p.fields = {{u"CDSERV"_s, FieldType::String, 20}, {u"QTTOTAL"_s, FieldType::Float}};
        p.rows = {{u"REF01"_s, 14.75}};
        ClientDataset data;
        data.loadPacket(p);
        ReportDefinition d;
        d.title = u"Resumo"_s;
        // Only the first header line, the title, is switched on.
        d.header = {true, false, false, false, false};
        d.columns = {{u"CDSERV"_s, u"Serviço"_s}, {u"QTTOTAL"_s, u"Total"_s}};
        QTemporaryDir tmp;
        const QString path = tmp.filePath(u"resumo.xlsx"_s);
        ReportOutput(d, data, {}).writeFile(path);
        const QMap<QString, Sheet> book = readWorkbook(path);
        QCOMPARE(book.keys(), QStringList{u"Plano"_s});
        // Title, blank line, captions and one data row: with no classes and no days there is
        // neither a row of class heads nor a day caption. The float arrives as the number 14.75.
        QCOMPARE(book[u"Plano"_s].rows, (QList<QStringList>{{u"s:Resumo"_s},
                                                            {},
                                                            {u"s:Serviço"_s, u"s:Total"_s},
                                                            {u"s:REF01"_s, u"n:14.75"_s}}));
    }

    // A failure on the way leaves the file that was there, and nothing beside it.
    void failureLeavesNoFile()
    {
        // This test looks only at the error and at the directory, so it runs without Python too.
        const auto ds = twoLegs(u"12,5"_s);
        ReportDefinition broken = fixture::shippedPlan();
        // Names a field that the dataset doesn't have, which makes the write fail; the rest of the
        // definition is the valid shipped plan.
        broken.columns << ReportColumn{u"NAOEXISTE"_s, u"?"_s};
        QTemporaryDir tmp;
        const QString path = tmp.filePath(u"plano.xlsx"_s);
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("anterior");
        // Closing flushes the old content to disk before the write starts.
        old.close();
        // Collects the error's text instead of letting the exception end the test; the text must
        // name the unknown column.
        const QString error = errorOf([&] { ReportOutput(broken, *ds, context).writeFile(path); });
        QVERIFY2(error.contains(u"NAOEXISTE"_s), qPrintable(error));
        // Opens the path anew, so it reads whatever file stands there after the failed write.
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("anterior"));
        // The hidden filter is included so that a leftover temporary file with a dot name would
        // show up as well.
        QCOMPARE(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{u"plano.xlsx"_s});
    }
};

QTEST_MAIN(TestXlsx)
#include "tst_xlsx.moc"
