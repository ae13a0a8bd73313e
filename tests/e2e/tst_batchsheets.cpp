#include "BatchProcess.h"

#include "appserver/DemoDatabase.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// What the test needs of a workbook's "Serviços" sheet, read with openpyxl: its rows below
// the captions, how many quantities are numbers and their sum, how many dates and times
// are real ones, and the frozen cell and filter.
const char* const readServices = R"(
import datetime, json, sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1])['Serviços']
rows = list(sheet.iter_rows(min_row=2, values_only=True))
numbers = [r[14] for r in rows if isinstance(r[14], (int, float))]
print(json.dumps({'rows': len(rows), 'numbers': len(numbers), 'sum': sum(numbers),
    'dates': sum(1 for r in rows if isinstance(r[10], datetime.datetime)),
    'times': sum(1 for r in rows if isinstance(r[5], (datetime.time, datetime.datetime))),
    'freeze': sheet.freeze_panes, 'filter': sheet.auto_filter.ref}))
)";

// The cells of the "Serviços" sheet that carry the dataset's values, one JSON list of texts
// per service, as a reader shows them: company, flight, leg, take-off, landing, passengers,
// date, class, service and quantity; times as HH:MM, dates as DD/MM/YYYY, numbers in '%.15g'.
// argv[2] names the reader: "openpyxl" reads the workbook, "csv" the sheet LibreOffice
// exported as shown on its screen (its decimal separator is the one of its locale).
const char* const readCells = R"(
import csv, datetime, json, sys
columns = [0, 2, 3, 5, 6, 8, 10, 11, 12, 14]
def number(v):
    if isinstance(v, str): v = float(v.replace(',', '.'))
    return '%.15g' % v
def text(i, v):
    if v is None: return ''
    if isinstance(v, datetime.datetime):
        return v.strftime('%H:%M') if v.date() == datetime.date(1899, 12, 30) else v.strftime('%d/%m/%Y')
    if isinstance(v, datetime.time): return v.strftime('%H:%M')
    if i in (8, 14) or isinstance(v, (int, float)): return number(v)
    return str(v)
if sys.argv[2] == 'openpyxl':
    import openpyxl
    rows = list(openpyxl.load_workbook(sys.argv[1])['Serviços'].iter_rows(min_row=2, values_only=True))
else:
    with open(sys.argv[1], encoding='utf-8', newline='') as f:
        rows = list(csv.reader(f))[1:]
print(json.dumps([[text(i, r[i]) for i in columns] for r in rows]))
)";

// The same cells as readCells gives them, from the run's --dados: one list per service line
// of a class's QTPAXSERV column, its quantity read with the run's decimal separator.
QList<QStringList> datasetCells(const QJsonObject& dataset, const QString& decimalPoint)
{
    QStringList classes;
    for (const QJsonValue& c : dataset.value(u"columns"_s).toArray())
        if (const QString name = c.toObject().value(u"name"_s).toString();
            name.startsWith(u"QTPAXSERV"_s))
            classes << name.mid(9);
    const auto time = [](const QString& hhmm) { return hhmm.left(2) + u':' + hhmm.mid(2); };
    QList<QStringList> cells;
    for (const QJsonValue& value : dataset.value(u"rows"_s).toArray()) {
        const QJsonObject row = value.toObject();
        const auto text = [&row](const QString& name) {
            return row.value(name).toVariant().toString();
        };
        const QStringList leg{
            text(u"SGCIA"_s),
            text(u"NRVOO"_s),
            text(u"CDTRECHO"_s),
            time(text(u"HRDECOLVOO"_s)),
            time(text(u"HRPOUSOVOO"_s)),
            QString::number(row.value(u"QTTOTPAX"_s).toDouble(), 'g', 15),
            QDate::fromString(text(u"DTPREV"_s), Qt::ISODate).toString(u"dd/MM/yyyy"_s)};
        for (const QString& cls : std::as_const(classes)) {
            const QString quantities = text(u"QTPAXSERV"_s + cls);
            if (quantities.isEmpty())
                continue;
            const QStringList services = text(u"CDSERV"_s + cls).split(u"\r\n"_s);
            const QStringList lines = quantities.split(u"\r\n"_s);
            for (qsizetype k = 0; k < lines.size(); ++k) {
                QString line = lines[k];
                const double quantity = line.replace(decimalPoint, u"."_s).toDouble();
                cells << leg + QStringList{text(u"SGCLASERV"_s + cls), services.value(k),
                                           QString::number(quantity, 'g', 15)};
            }
        }
    }
    std::sort(cells.begin(), cells.end());
    return cells;
}

} // namespace

// kivhost batch --saida plano.xlsx on the embedded server over a five-leg fixture: the
// workbook read back against the run's own --dados.
class TestBatchSheets : public QObject
{
    Q_OBJECT

    // The fixture's plan saved as the workbook `book`, its dataset as `data`, in `locale`.
    BatchResult writeWorkbook(const QString& book, const QString& data, const QString& locale)
    {
        return runBatch({u"--banco-servidor"_s, m_dir.filePath(u"servidor.sqlite"_s), u"--filial"_s,
                         u"0001"_s, u"--data"_s, u"06/03/2024"_s, u"--relatorio"_s,
                         u"Plano de Abastecimento Global"_s, u"--saida"_s, book, u"--dados"_s,
                         data},
                        locale);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        generateDemoDatabase(m_dir.filePath(u"servidor.sqlite"_s), 5, QDate(2024, 3, 6));
    }

    // One row per service of the dataset, every quantity a number adding up to the
    // dataset's, whichever decimal separator the run wrote its quantities with.
    void workbookMatchesTheDataset_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("decimalPoint");
        QTest::newRow("comma") << u"pt_BR.UTF-8"_s << u","_s;
        QTest::newRow("point") << u"C.UTF-8"_s << u"."_s;
    }
    void workbookMatchesTheDataset()
    {
        const QString py = openpyxlPython();
        if (py.isEmpty())
            QSKIP("python3-openpyxl is not installed");
        QFETCH(QString, locale);
        QFETCH(QString, decimalPoint);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const QString book = m_dir.filePath(tag + u".xlsx"_s);
        const QString data = m_dir.filePath(tag + u".json"_s);
        const BatchResult run = writeWorkbook(book, data, locale);
        QVERIFY(!run.crashed);
        QCOMPARE(run.stderrLines, QStringList());
        QCOMPARE(run.exitCode, 0);

        // The dataset's services: one line of a class's QTPAXSERV column each.
        QFile in(data);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QJsonObject dataset = QJsonDocument::fromJson(in.readAll()).object();
        QStringList quantityColumns;
        for (const QJsonValue& c : dataset.value(u"columns"_s).toArray())
            if (const QString name = c.toObject().value(u"name"_s).toString();
                name.startsWith(u"QTPAXSERV"_s))
                quantityColumns << name;
        int services = 0;
        double total = 0;
        for (const QJsonValue& row : dataset.value(u"rows"_s).toArray())
            for (const QString& column : std::as_const(quantityColumns)) {
                const QString text = row.toObject().value(column).toString();
                if (text.isEmpty())
                    continue;
                for (QString line : text.split(u"\r\n"_s)) {
                    bool ok = false;
                    total += line.replace(decimalPoint, u"."_s).toDouble(&ok);
                    QVERIFY2(ok, qPrintable(line));
                    ++services;
                }
            }
        QVERIFY(services > 0);

        QProcess reader;
        reader.start(py, {u"-c"_s, QString::fromUtf8(readServices), book});
        QVERIFY(reader.waitForFinished(60000));
        const QJsonObject sheet = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
        QVERIFY2(!sheet.isEmpty(), reader.readAllStandardError().constData());
        QCOMPARE(sheet.value(u"rows"_s).toInt(), services);
        QCOMPARE(sheet.value(u"numbers"_s).toInt(), services);
        QVERIFY(qAbs(sheet.value(u"sum"_s).toDouble() - total) < 1e-6);
        QCOMPARE(sheet.value(u"dates"_s).toInt(), services);
        QCOMPARE(sheet.value(u"times"_s).toInt(), services);
        QCOMPARE(sheet.value(u"freeze"_s).toString(), u"A2"_s);
        QCOMPARE(sheet.value(u"filter"_s).toString(), u"A1:P%1"_s.arg(services + 1));
    }

    // Each cell of the "Serviços" sheet that holds a value of the dataset is that value, read
    // by openpyxl and shown by LibreOffice, whatever locale the run and the reader have:
    // times, dates, passengers and fractions of quantities.
    void cellsAsInTheDataset_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("decimalPoint");
        QTest::addColumn<QString>("reader");
        for (const char* reader : {"openpyxl", "libreoffice"}) {
            QTest::addRow("comma, %s", reader)
                << u"pt_BR.UTF-8"_s << u","_s << QString::fromLatin1(reader);
            QTest::addRow("point, %s", reader)
                << u"C.UTF-8"_s << u"."_s << QString::fromLatin1(reader);
        }
    }
    void cellsAsInTheDataset()
    {
        QFETCH(QString, locale);
        QFETCH(QString, decimalPoint);
        QFETCH(QString, reader);
        const QString py = reader == u"openpyxl"_s ? openpyxlPython() : u"python3"_s;
        if (py.isEmpty())
            QSKIP("python3-openpyxl is not installed");
        const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
        if (reader == u"libreoffice"_s && soffice.isEmpty())
            QSKIP("libreoffice-calc-nogui is not installed");
        QTemporaryDir dir;
        const QString book = dir.filePath(u"plano.xlsx"_s);
        const QString data = dir.filePath(u"plano.json"_s);
        const BatchResult run = writeWorkbook(book, data, locale);
        QVERIFY(!run.crashed);
        QCOMPARE(run.stderrLines, QStringList());
        QCOMPARE(run.exitCode, 0);
        QFile in(data);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QList<QStringList> want =
            datasetCells(QJsonDocument::fromJson(in.readAll()).object(), decimalPoint);
        QVERIFY(!want.isEmpty());

        QString sheet = book;
        if (reader == u"libreoffice"_s) {
            // The services sheet (the second) as CSV in UTF-8, cells as shown, by a
            // LibreOffice with a profile of its own in the run's locale.
            QProcess office;
            QProcessEnvironment env = batchEnvironment(dir.path(), locale);
            office.setProcessEnvironment(env);
            office.start(soffice, {u"-env:UserInstallation=file://"_s + dir.filePath(u"perfil"_s),
                                   u"--headless"_s, u"--convert-to"_s,
                                   u"csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,"
                                   "false,false,2"_s,
                                   u"--outdir"_s, dir.filePath(u"csv"_s), book});
            QVERIFY(office.waitForFinished(300000));
            const QStringList exported =
                QDir(dir.filePath(u"csv"_s)).entryList({u"*.csv"_s}, QDir::Files);
            QVERIFY2(exported.size() == 1, office.readAllStandardError().constData());
            sheet = dir.filePath(u"csv/"_s + exported.first());
        }
        QProcess cells;
        cells.start(py, {u"-c"_s, QString::fromUtf8(readCells), sheet,
                         reader == u"openpyxl"_s ? reader : u"csv"_s});
        QVERIFY(cells.waitForFinished(60000));
        QList<QStringList> got;
        for (const QJsonValue& row :
             QJsonDocument::fromJson(cells.readAllStandardOutput()).array()) {
            QStringList texts;
            for (const QJsonValue& c : row.toArray())
                texts << c.toString();
            got << texts;
        }
        QVERIFY2(!got.isEmpty(), cells.readAllStandardError().constData());
        std::sort(got.begin(), got.end());
        QCOMPARE(got, want);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestBatchSheets)
#include "tst_batchsheets.moc"
