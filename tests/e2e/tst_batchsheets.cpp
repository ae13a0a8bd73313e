#include "BatchProcess.h"

#include "appserver/DemoDatabase.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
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

// The first Python that has openpyxl (Debian's python3-openpyxl serves /usr/bin/python3,
// which another python3 on the PATH may hide); empty when there is none.
QString python()
{
    for (const QString& candidate : {u"python3"_s, u"/usr/bin/python3"_s}) {
        QProcess p;
        p.start(candidate, {u"-c"_s, u"import openpyxl"_s});
        if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return candidate;
    }
    return {};
}

} // namespace

// kivhost batch --saida plano.xlsx on the embedded server over a five-leg fixture: the
// workbook read back against the run's own --dados.
class TestBatchSheets : public QObject
{
    Q_OBJECT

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
        const QString py = python();
        if (py.isEmpty())
            QSKIP("python3-openpyxl is not installed");
        QFETCH(QString, locale);
        QFETCH(QString, decimalPoint);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const QString book = m_dir.filePath(tag + u".xlsx"_s);
        const QString data = m_dir.filePath(tag + u".json"_s);
        const BatchResult run =
            runBatch({u"--banco-servidor"_s, m_dir.filePath(u"servidor.sqlite"_s), u"--filial"_s,
                      u"0001"_s, u"--data"_s, u"06/03/2024"_s, u"--relatorio"_s,
                      u"Plano de Abastecimento Global"_s, u"--saida"_s, book, u"--dados"_s, data},
                     locale);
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

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestBatchSheets)
#include "tst_batchsheets.moc"
