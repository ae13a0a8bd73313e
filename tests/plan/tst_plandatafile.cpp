/*
 * Checks how a plan kept as a JSON file is read back and used as the baseline of the changes
 * report. PlanChanges::fromFile turns the file into rows plus an optional warning, after setting
 * its branch, day and criteria against those of the current plan; PlanChanges::compare then
 * reports either the changes or the reason for not comparing. The tests write such files into a
 * temporary directory, with and without the header member "plan". Malformed content goes straight
 * to PlanDataFile::parse, which must throw a HostError that names the problem and the file.
 */
#include "ChangesFixture.h"

#include "base/HostError.h"
#include "plan/PlanChanges.h"
#include "plan/PlanDataFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace changesfixture;

// A plan kept by `kivhost batch --dados` as the changes report reads it back: its rows, its
// header, and which plans it is compared with.
class TestPlanDataFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Pins the locale for quantities and for dates in messages, such as 17/12/2026, whatever the
    // machine's settings are.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    // Uses JSON written out by hand, so the accepted format is fixed here independently of the
    // code that produces it: a typed column list and rows keyed by column name.
    void dataFileRoundTrip()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"plano.json"_s);
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // Covers a null value, an ISO date in a date column and a plain JSON number in a float
        // column. There is no "plan" member and no CDFILIAL column either, so DTREF is the only
        // value here that can tell which plan this is.
        out.write(R"({"columns": [{"name": "SGCLASERV0001", "type": "string", "size": 20},
            {"name": "CDSERV0001", "type": "string"}, {"name": "DSSERV0001", "type": "string"},
            {"name": "QTPAXSERV0001", "type": "string"}, {"name": "IDCICLO0001", "type": "string"},
            {"name": "DTREF", "type": "date"}, {"name": "INDPERIODO", "type": "string"},
            {"name": "DSPERIODO", "type": "string"}, {"name": "CDCIA", "type": "string"},
            {"name": "SGCIA", "type": "string"}, {"name": "NRVOO", "type": "string"},
            {"name": "CDTRECHO", "type": "string"}, {"name": "SGTRECHO", "type": "string"},
            {"name": "QTTOTPAX", "type": "float"}],
          "rows": [{"SGCLASERV0001": "Y", "CDSERV0001": "A1", "DSSERV0001": "x",
            "QTPAXSERV0001": "1", "IDCICLO0001": null, "DTREF": "2026-12-18", "INDPERIODO": "1",
            "DSPERIODO": "Dia 1", "CDCIA": "AB", "SGCIA": "AB", "NRVOO": "100",
            "CDTRECHO": "T1", "SGTRECHO": "GRU", "QTTOTPAX": 120}]})");
        // Closing flushes the buffered text, which must be on disk before fromFile opens the same
        // path.
        out.close();
        // A file of an older kivhost: no header, so its criteria are unknown.
        const PlanBaseline b =
            PlanChanges::fromFile(file, u"0001"_s, QDate(2026, 12, 18), u"companhias=AB"_s);
        // Unknown criteria do not prevent the comparison: the baseline keeps its rows and carries
        // a warning beside them.
        QVERIFY2(b.warning.contains(u"critérios desconhecidos"_s), qPrintable(b.warning));
        QCOMPARE(b.rows.rows.size(), 1);
        // Values come back typed by their column: the text "2026-12-18" as a date and 120 as a
        // number. Cells are looked up through fieldIndex, so the test does not depend on column
        // order.
        QCOMPARE(b.rows.rows[0][b.rows.fieldIndex(u"DTREF"_s)].toDate(), QDate(2026, 12, 18));
        QCOMPARE(b.rows.rows[0][b.rows.fieldIndex(u"QTTOTPAX"_s)].toDouble(), 120.0);
        const auto report = PlanChanges::compare(*plan({u"1/AB/100/T1: A1=2"_s}), b);
        // The file's QTPAXSERV0001 of "1" against the current 2 gives +1, which shows that the
        // rows read from the file take part in the comparison.
        QCOMPARE(lines(*report), QStringList{u"Quantidade alterada 100 A1 1 2 +1"_s});
    }

    // A plan file is compared only with a plan of its branch, day and criteria: what its
    // header says, else (an older file) the branch and day of its rows.
    void dataFileOfWhichPlan_data()
    {
        QTest::addColumn<QByteArray>("header"); // the member "plan", if any
        QTest::addColumn<QString>("rowBranch");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("warned");
        const QStringList changed{u"Quantidade alterada 100 A1 1 2 +1"_s};
        // Common start of the refusals. What follows depends on which of branch, day and criteria
        // differ.
        const QString file = u"Não comparado: o plano do arquivo plano.json "_s;
        QTest::newRow("same plan: compared")
            << QByteArray(R"({"branch": "0001", "referenceDate": "2026-12-18",
                              "criteria": "companhias=AB;periodicidade=todas"})")
            << u"0001"_s << changed << false;
        QTest::newRow("another branch")
            << QByteArray(R"({"branch": "0002", "referenceDate": "2026-12-18",
                              "criteria": "companhias=AB;periodicidade=todas"})")
            << u"0002"_s << QStringList{file + u"é de outra filial (0002)."_s} << false;
        // Only the header names the 17th; the rows are the same as in the other cases. The refusal
        // therefore rests on the header's day.
        QTest::newRow("another day")
            << QByteArray(R"({"branch": "0001", "referenceDate": "2026-12-17",
                              "criteria": "companhias=AB;periodicidade=todas"})")
            << u"0001"_s << QStringList{file + u"é de outra data de referência (17/12/2026)."_s}
            << false;
        // The reasons are joined into one sentence in a fixed order: branch, day, criteria. The
        // criteria part again names only what differs, here the companies.
        QTest::newRow("another branch, day and criteria")
            << QByteArray(R"({"branch": "0002", "referenceDate": "2026-12-17",
                              "criteria": "companhias=AB,CD;periodicidade=todas"})")
            << u"0002"_s
            << QStringList{file + u"é de outra filial (0002) e de outra data de referência "
                                  "(17/12/2026) e foi gerado com outros critérios (companhias)."_s}
            << false;
        QTest::newRow("another branch and services, in the planner's words")
            << QByteArray(R"({"branch": "0002", "referenceDate": "2026-12-18",
                              "criteria": "companhias=AB;periodicidade=todas;servicos=refeicao"})")
            << u"0002"_s
            << QStringList{file + u"é de outra filial (0002) e foi gerado com outros critérios "
                                  "(serviços)."_s}
            << false;
        // With branch and day equal, the message says so ("desta filial e data de referência") and
        // gives the criteria as the only reason.
        QTest::newRow("other criteria")
            << QByteArray(R"({"branch": "0001", "referenceDate": "2026-12-18",
                              "criteria": "companhias=AB;periodicidade=diaria"})")
            << u"0001"_s
            << QStringList{file + u"desta filial e data de referência foi gerado com outros "
                                  "critérios (periodicidade)."_s}
            << false;
        // A header may lack its criteria. Branch and day still match, so the plan is compared,
        // with the same warning as for a file that has no header.
        QTest::newRow("header without criteria: compared, with a warning")
            << QByteArray(R"({"branch": "0001", "referenceDate": "2026-12-18"})") << u"0001"_s
            << changed << true;
        QTest::newRow("older file: compared, with a warning")
            << QByteArray() << u"0001"_s << changed << true;
        // Without a header the branch comes from CDFILIAL in the rows. A refused plan carries no
        // warning, although its criteria are unknown too.
        QTest::newRow("older file of another branch")
            << QByteArray() << u"0002"_s << QStringList{file + u"é de outra filial (0002)."_s}
            << false;
    }
    void dataFileOfWhichPlan()
    {
        QFETCH(QByteArray, header);
        QFETCH(QString, rowBranch);
        QFETCH(QStringList, expected);
        QFETCH(bool, warned);
        // The earlier plan as --dados writes it: columns, rows, and the header if any.
        const DataPacket rows = plan({u"1/AB/100/T1: A1=1"_s})->toPacket();
        QJsonObject doc;
        // An empty header leaves the member out altogether, as in an older file; an empty object
        // would be a different case.
        if (!header.isEmpty())
            doc[u"plan"_s] = QJsonDocument::fromJson(header).object();
        QJsonArray columns;
        QJsonObject row;
        // Builds the column list and the single row in one pass over the packet's fields, so
        // names, types and values stay in step.
        for (int i = 0; i < rows.fields.size(); ++i) {
            const FieldDef& f = rows.fields[i];
            columns.append(QJsonObject{{u"name"_s, f.name}, {u"type"_s, fieldTypeName(f.type)}});
            const QVariant v = rows.rows[0][i];
            // The order of the tests matters: a null stays a JSON null whatever its column, then
            // CDFILIAL gets the data row's branch in place of the fixture's. Dates are written in
            // ISO form and other values as text.
            row[f.name] = v.isNull()                       ? QJsonValue()
                          : f.name == u"CDFILIAL"          ? QJsonValue(rowBranch)
                          : v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate)
                                                           : v.toString();
        }
        doc[u"columns"_s] = columns;
        doc[u"rows"_s] = QJsonArray{row};
        QTemporaryDir dir;
        const QString file = dir.filePath(u"plano.json"_s);
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QJsonDocument(doc).toJson());
        out.close();

        // These three values identify the current plan in every data row; the header or the rows
        // of the file are measured against them.
        const PlanBaseline b = PlanChanges::fromFile(file, u"0001"_s, QDate(2026, 12, 18),
                                                     u"companhias=AB;periodicidade=todas"_s);
        // The warning travels in the baseline and not in the report, so a plan compared with a
        // warning gives the same lines as one compared without.
        QCOMPARE(lines(*PlanChanges::compare(*plan({u"1/AB/100/T1: A1=2"_s}), b)), expected);
        QCOMPARE(b.warning.isEmpty(), !warned);
        if (warned)
            QCOMPARE(b.warning,
                     u"O arquivo plano.json não diz com que critérios o plano foi "
                     "gerado (critérios desconhecidos): comparado sem conferi-los com os "
                     "deste plano."_s);
    }

    // Each message is a fragment that the error must contain, not its full text.
    void badDataFile_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        // The text breaks off inside the array, so it is not JSON at all; the next row is
        // well-formed JSON without columns or rows.
        QTest::newRow("corrupt") << QByteArray(R"({"columns": [)") << u"está corrompido"_s;
        QTest::newRow("other JSON")
            << QByteArray(R"({"title": "Plano"})") << u"não é um arquivo de dados do plano"_s;
        QTest::newRow("other dataset")
            << QByteArray(R"({"columns": [{"name": "CDCIA", "type": "string"}], "rows": []})")
            << u"falta a coluna INDPERIODO"_s;
        // The columns pass the check that the row above fails, so reading reaches the values.
        // INDPERIODO is declared as string but holds the number 1; the message counts rows from 1
        // and names the column.
        QTest::newRow("value of the wrong type")
            << QByteArray(R"({"columns": [{"name": "INDPERIODO", "type": "string"},
                {"name": "DSPERIODO", "type": "string"}, {"name": "CDCIA", "type": "string"},
                {"name": "SGCIA", "type": "string"}, {"name": "NRVOO", "type": "string"},
                {"name": "CDTRECHO", "type": "string"}, {"name": "SGTRECHO", "type": "string"}],
                "rows": [{"INDPERIODO": 1}]})")
            << u"linha 1, coluna INDPERIODO"_s;
        // The branch is a number instead of a text. The column list is empty as well, yet the
        // complaint is about the header, so that is what gets reported first.
        QTest::newRow("header that says no plan")
            << QByteArray(R"({"plan": {"branch": 1}, "columns": [], "rows": []})")
            << u"o cabeçalho \"plan\""_s;
    }
    void badDataFile()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        try {
            // The content is passed in memory, so no file is created; the path serves only to name
            // the file in the message.
            PlanDataFile::parse(json, u"/tmp/x.json"_s);
            QFAIL("no error");
        } catch (const HostError& e) {
            // Both the cause and the file name must be in the message, and on failure the actual
            // message is printed. An exception of another type is not caught here.
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
            QVERIFY2(e.message().contains(u"x.json"_s), qPrintable(e.message()));
        }
    }
};

// Needs no graphical display, as the tests only use files and datasets.
QTEST_GUILESS_MAIN(TestPlanDataFile)
#include "tst_plandatafile.moc"
