#include "BatchProcess.h"

#include "appserver/DemoDatabase.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The rows of the changes workbook below its captions: alteration, class, service, and the
// quantities before, now and their difference as "n:<value>" for a number, "s:<text>" for a
// text, with the difference's number format.
const char* const readChanges = R"(
import json, sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1])['Plano']
rows = list(sheet.iter_rows())
start = next(i for i, r in enumerate(rows) if r[0].value == 'Período') + 1
def cell(c):
    if c.value is None: return ''
    if isinstance(c.value, (int, float)): return 'n:%.15g' % c.value
    return 's:' + str(c.value)
print(json.dumps([[cell(r[i]) for i in (6, 7, 8, 10, 11, 12)] + [r[12].number_format]
                  for r in rows[start:]]))
)";

// A class of 40 characters, words a column can hold on a line each.
const QString longClass = u"Executiva Premium com Assento Reclinável"_s;

} // namespace

// "Alterações do Plano" written by kivhost batch as a workbook and as a PDF, against a kept
// plan (--comparar-com) in which one service of the demo's class "Econômica" loaded 0.5 and a
// class of 40 characters had a service of 2.5 that the plan no longer has.
class TestBatchChangesFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_service; // the Econômica service whose quantity changed
    double m_now = 0;  // its quantity in the plan

    QString file(const QString& name) const { return m_dir.filePath(name); }
    BatchResult changes(const QString& output, const QString& locale) const
    {
        return runBatch({u"--banco-servidor"_s, file(u"servidor.sqlite"_s), u"--filial"_s,
                         u"0001"_s, u"--data"_s, u"06/03/2024"_s, u"--relatorio"_s,
                         u"Alterações do Plano"_s, u"--saida"_s, output, u"--comparar-com"_s,
                         file(u"anterior.json"_s)},
                        locale);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        generateDemoDatabase(file(u"servidor.sqlite"_s), 5, QDate(2024, 3, 6));
        const BatchResult plan =
            runBatch({u"--banco-servidor"_s, file(u"servidor.sqlite"_s), u"--filial"_s, u"0001"_s,
                      u"--data"_s, u"06/03/2024"_s, u"--saida"_s, file(u"plano.pdf"_s),
                      u"--dados"_s, file(u"plano.json"_s)});
        QCOMPARE(plan.exitCode, 0);

        // The kept plan: the first Econômica service of the first leg at 0,5, and a class of
        // 40 characters with one service.
        QFile in(file(u"plano.json"_s));
        QVERIFY(in.open(QIODevice::ReadOnly));
        QJsonObject root = QJsonDocument::fromJson(in.readAll()).object();
        QJsonArray columns = root[u"columns"_s].toArray();
        for (const char* prefix : {"SGCLASERV", "CDSERV", "DSSERV", "QTPAXSERV", "IDCICLO"})
            columns.append(QJsonObject{{u"name"_s, QString::fromLatin1(prefix) + u"0009"_s},
                                       {u"type"_s, u"string"_s}});
        root[u"columns"_s] = columns;
        QJsonArray rows = root[u"rows"_s].toArray();
        QVERIFY(!rows.isEmpty());
        QJsonObject first = rows.at(0).toObject();
        QCOMPARE(first[u"SGCLASERV0003"_s].toString(), u"Econômica"_s);
        QStringList quantities = first[u"QTPAXSERV0003"_s].toString().split(u"\r\n"_s);
        QVERIFY(!quantities.first().isEmpty());
        m_service = first[u"CDSERV0003"_s].toString().section(u"\r\n"_s, 0, 0);
        m_now = quantities.first().replace(u',', u'.').toDouble();
        QVERIFY(m_now > 0.5);
        quantities.first() = u"0,5"_s;
        first[u"QTPAXSERV0003"_s] = quantities.join(u"\r\n"_s);
        first[u"SGCLASERV0009"_s] = longClass;
        first[u"CDSERV0009"_s] = u"XYZ001"_s;
        first[u"DSSERV0009"_s] = u"Serviço de bordo"_s;
        first[u"QTPAXSERV0009"_s] = u"2,5"_s;
        first[u"IDCICLO0009"_s] = u"I"_s;
        rows[0] = first;
        root[u"rows"_s] = rows;
        QFile out(file(u"anterior.json"_s));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QJsonDocument(root).toJson());
    }

    void locales_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("comma") << u"pt_BR.UTF-8"_s;
        QTest::newRow("point") << u"C.UTF-8"_s;
    }

    // "Anterior", "Atual" and "Diferença" are numbers (a difference shown with its sign),
    // the class names whole.
    void workbookHoldsNumbers_data() { locales_data(); }
    void workbookHoldsNumbers()
    {
        const QString py = openpyxlPython();
        if (py.isEmpty())
            QSKIP("python3-openpyxl is not installed");
        QFETCH(QString, locale);
        const QString book = file(QString::fromLatin1(QTest::currentDataTag()) + u".xlsx"_s);
        const BatchResult run = changes(book, locale);
        QVERIFY2(run.exitCode == 0, qPrintable(run.stderrLines.join(u'\n')));
        QProcess reader;
        reader.start(py, {u"-c"_s, QString::fromUtf8(readChanges), book});
        QVERIFY(reader.waitForFinished(60000));
        QList<QStringList> rows;
        for (const QJsonValue& r : QJsonDocument::fromJson(reader.readAllStandardOutput()).array())
            rows << r.toVariant().toStringList();
        QVERIFY2(!rows.isEmpty(), reader.readAllStandardError().constData());
        const auto number = [](double v) { return u"n:"_s + QString::number(v, 'g', 15); };
        QStringList shown;
        for (const QStringList& r : std::as_const(rows))
            shown << r.join(u" | "_s);
        QVERIFY2(rows.contains(QStringList{u"s:Quantidade alterada"_s, u"s:Econômica"_s,
                                           u"s:"_s + m_service, number(0.5), number(m_now),
                                           number(m_now - 0.5), u"+General;-General;0"_s}),
                 qPrintable(shown.join(u'\n')));
        QVERIFY2(
            rows.contains(QStringList{u"s:Serviço excluído"_s, u"s:"_s + longClass, u"s:XYZ001"_s,
                                      number(2.5), QString(), QString(), u"General"_s}),
            qPrintable(shown.join(u'\n')));
    }

    // Every word of a class name is printed whole in the class column, on one line or more.
    void pdfPrintsClassNamesWhole_data() { locales_data(); }
    void pdfPrintsClassNamesWhole()
    {
        const QString pdftotext = QStandardPaths::findExecutable(u"pdftotext"_s);
        if (pdftotext.isEmpty())
            QSKIP("poppler-utils is not installed");
        QFETCH(QString, locale);
        const QString pdf = file(QString::fromLatin1(QTest::currentDataTag()) + u".pdf"_s);
        const BatchResult run = changes(pdf, locale);
        QVERIFY2(run.exitCode == 0, qPrintable(run.stderrLines.join(u'\n')));
        QProcess text;
        text.start(pdftotext, {pdf, u"-"_s});
        QVERIFY(text.waitForFinished(60000));
        static const QRegularExpression blanks(u"\\s+"_s);
        const QStringList words =
            QString::fromUtf8(text.readAllStandardOutput()).split(blanks, Qt::SkipEmptyParts);
        for (const QString& word : (QStringList{u"Econômica"_s} + longClass.split(u' ')))
            QVERIFY2(words.contains(word), qPrintable(word + u" in "_s + words.join(u' ')));
    }
};

QTEST_GUILESS_MAIN(TestBatchChangesFiles)
#include "tst_batchchangesfiles.moc"
