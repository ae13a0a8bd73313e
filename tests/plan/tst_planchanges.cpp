#include "FakeScreen.h"

#include "host/ClientDataset.h"
#include "host/HostError.h"
#include "host/Zelkor.h"
#include "plan/PlanChanges.h"
#include "plan/PlanChangesSource.h"
#include "plan/PlanDataFile.h"
#include "plan/PlanHistory.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// A plan of one class group (0001, "Y"), legs written "day/company/flight/leg: code=qty; ...".
std::unique_ptr<ClientDataset> plan(const QStringList& legs)
{
    auto data = std::make_unique<ClientDataset>();
    QList<FieldDef> defs = {{u"SGCLASERV0001"_s, FieldType::String, 20},
                            {u"CDSERV0001"_s, FieldType::String},
                            {u"DSSERV0001"_s, FieldType::String},
                            {u"QTPAXSERV0001"_s, FieldType::String},
                            {u"IDCICLO0001"_s, FieldType::String}};
    for (const char16_t* name : {u"INDPERIODO", u"DSPERIODO", u"CDCIA", u"SGCIA", u"NRVOO",
                                 u"CDTRECHO", u"SGTRECHO", u"CDFILIAL"})
        defs.append({QString::fromUtf16(name), FieldType::String, 20});
    defs.append({u"DTREF"_s, FieldType::Date});
    data->setFieldDefs(defs);
    data->createDataSet();
    for (const QString& leg : legs) {
        const QStringList head = leg.section(u':', 0, 0).split(u'/');
        QStringList codes, descriptions, quantities;
        for (const QString& s : leg.section(u':', 1).split(u';', Qt::SkipEmptyParts)) {
            codes << s.section(u'=', 0, 0).trimmed();
            descriptions << u"Serviço "_s + codes.last();
            quantities << s.section(u'=', 1).trimmed();
        }
        data->append();
        data->setValue(u"SGCLASERV0001"_s, u"Y"_s);
        data->setValue(u"CDSERV0001"_s, codes.join(u"\r\n"_s));
        data->setValue(u"DSSERV0001"_s, descriptions.join(u"\r\n"_s));
        data->setValue(u"QTPAXSERV0001"_s, quantities.join(u"\r\n"_s));
        data->setValue(u"INDPERIODO"_s, head.value(0));
        data->setValue(u"DSPERIODO"_s, u"Dia "_s + head.value(0));
        data->setValue(u"CDCIA"_s, head.value(1));
        data->setValue(u"SGCIA"_s, head.value(1));
        data->setValue(u"NRVOO"_s, head.value(2));
        data->setValue(u"CDTRECHO"_s, head.value(3));
        data->setValue(u"SGTRECHO"_s, u"GRU"_s);
        data->setValue(u"CDFILIAL"_s, u"0001"_s);
        data->setValue(u"DTREF"_s, QDate(2026, 12, 18));
        data->post();
    }
    return data;
}

PlanBaseline earlier(const QStringList& legs)
{
    PlanBaseline b;
    b.kind = PlanBaseline::Kind::Plan;
    b.origin = u"plano de teste"_s;
    b.rows = plan(legs)->toPacket();
    return b;
}

// Each row of the report as "kind flight service old new difference", trimmed.
QStringList lines(const ClientDataset& report)
{
    QStringList out;
    for (int row = 0; row < report.recordCount(); ++row) {
        QStringList cells;
        for (const char16_t* name :
             {u"DSALTERACAO", u"NRVOO", u"CDSERV", u"QTANTERIOR", u"QTATUAL", u"QTDIFERENCA"})
            cells << report.valueAt(row, report.fieldIndex(QString::fromUtf16(name))).toString();
        out << cells.join(u' ').trimmed();
    }
    return out;
}

} // namespace

// The changes report: each kind of change, in the plan's order, and its one-line cases.
class TestPlanChanges : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void compare_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("expected");
        const QStringList base = {u"1/AB/100/T1: A1=120; B2=12,5"_s, u"1/AB/200/T1: A1=80"_s};

        QTest::newRow("same plan twice")
            << base << base << QStringList{u"Nenhuma alteração em relação ao plano de teste."_s};
        QTest::newRow("leg added") << base << (base + QStringList{u"1/AB/150/T1: A1=10"_s})
                                   << QStringList{u"Trecho incluído 150"_s};
        QTest::newRow("leg removed, where it stood")
            << (base + QStringList{u"1/AB/150/T1: A1=10"_s, u"2/AB/90/T1: A1=1"_s})
            << (base + QStringList{u"2/AB/90/T1: A1=1"_s}) << QStringList{u"Trecho excluído 150"_s};
        QTest::newRow("service added")
            << base << QStringList{u"1/AB/100/T1: A1=120; B2=12,5; C3=4"_s, base[1]}
            << QStringList{u"Serviço incluído 100 C3  4"_s};
        QTest::newRow("service removed") << base << QStringList{u"1/AB/100/T1: B2=12,5"_s, base[1]}
                                         << QStringList{u"Serviço excluído 100 A1 120"_s};
        QTest::newRow("quantities changed, with fractions")
            << base << QStringList{u"1/AB/100/T1: A1=100; B2=13"_s, base[1]}
            << QStringList{u"Quantidade alterada 100 A1 120 100 -20"_s,
                           u"Quantidade alterada 100 B2 12,5 13 +0,5"_s};
        QTest::newRow("same quantity written otherwise is no change")
            << QStringList{u"1/AB/100/T1: A1=12,50"_s} << QStringList{u"1/AB/100/T1: A1=12,5"_s}
            << QStringList{u"Nenhuma alteração em relação ao plano de teste."_s};
        QTest::newRow("a plan written under another locale compares by value")
            << QStringList{u"1/AB/100/T1: A1=12.5"_s} << QStringList{u"1/AB/100/T1: A1=12,5"_s}
            << QStringList{u"Nenhuma alteração em relação ao plano de teste."_s};
        QTest::newRow("a text that is no number compares as text")
            << QStringList{u"1/AB/100/T1: A1=x"_s} << QStringList{u"1/AB/100/T1: A1=y"_s}
            << QStringList{u"Quantidade alterada 100 A1 x y"_s};
        QTest::newRow("flight in other letter case is the same leg")
            << QStringList{u"1/AB/x12/T1: A1=1"_s} << QStringList{u"1/AB/X12/T1: A1=1"_s}
            << QStringList{u"Nenhuma alteração em relação ao plano de teste."_s};
        QTest::newRow("plan order: day, flight as a number; every kind at once")
            << QStringList{u"2/AB/95/T1: A1=1"_s, u"1/AB/123/T1: A1=5"_s, u"1/AB/7/T1: A1=1"_s}
            << QStringList{u"1/AB/123/T1: A1=6; B2=1"_s, u"1/AB/95/T1: A1=1"_s,
                           u"2/AB/95/T1: A1=1"_s}
            << QStringList{u"Trecho excluído 7"_s, u"Trecho incluído 95"_s,
                           u"Quantidade alterada 123 A1 5 6 +1"_s, u"Serviço incluído 123 B2  1"_s};
        QTest::newRow("every leg cancelled: every leg removed")
            << base << QStringList()
            << QStringList{u"Trecho excluído 100"_s, u"Trecho excluído 200"_s};
    }
    void compare()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QStringList, expected);
        const auto report = PlanChanges::compare(*plan(after), earlier(before));
        QCOMPARE(lines(*report), expected);
    }

    void reportDatasetHasTheLegAndTheBranch()
    {
        const auto report = PlanChanges::compare(*plan({u"1/AB/100/T1: A1=2"_s}),
                                                 earlier({u"1/AB/100/T1: A1=1"_s}));
        QCOMPARE(report->recordCount(), 1);
        QCOMPARE(report->asString(u"DSPERIODO"_s), u"Dia 1"_s);
        QCOMPARE(report->asString(u"SGTRECHO"_s), u"GRU"_s);
        QCOMPARE(report->asString(u"SGCLASSE"_s), u"Y"_s);
        QCOMPARE(report->asString(u"DSSERV"_s), u"Serviço A1"_s);
        QCOMPARE(report->asString(u"CDFILIAL"_s), u"0001"_s);
    }

    void filteredPlanSeesTheEarlierOneThroughItsFilter()
    {
        // One company's pages: the other company's legs are not "removed".
        auto now = plan({u"1/AB/100/T1: A1=1"_s});
        now->setFilter(u"CDCIA = 'AB'"_s);
        now->setFiltered(true);
        const auto report =
            PlanChanges::compare(*now, earlier({u"1/AB/100/T1: A1=2"_s, u"1/CD/300/T1: A1=1"_s}));
        QCOMPARE(lines(*report), QStringList{u"Quantidade alterada 100 A1 2 1 -1"_s});
    }

    void companyPartSeesOnlyItsCompanies()
    {
        const auto report =
            PlanChanges::compare(*plan({u"1/AB/100/T1: A1=1"_s}),
                                 earlier({u"1/AB/100/T1: A1=2"_s, u"1/CD/300/T1: A1=1"_s}), true);
        QCOMPARE(lines(*report), QStringList{u"Quantidade alterada 100 A1 2 1 -1"_s});
    }

    // A company's part with no leg left (every leg of it cancelled) still names its company
    // through its filter: that company's legs are removed, no other's.
    void companyPartWithoutLegs()
    {
        auto now = plan({});
        now->setFilter(u"CDCIA = 'CD'"_s);
        now->setFiltered(true);
        const auto report = PlanChanges::compare(
            *now, earlier({u"1/AB/100/T1: A1=2"_s, u"1/CD/300/T1: A1=1"_s}), true);
        QCOMPARE(lines(*report), QStringList{u"Trecho excluído 300"_s});
    }

    void baselineFromHistory_data()
    {
        QTest::addColumn<QString>("recordedCriteria");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no earlier plan")
            << QString()
            << u"Não há plano anterior desta filial e data de referência com que comparar."_s;
        QTest::newRow("same criteria: compared")
            << u"companhias=AB;periodicidade=todas"_s
            << u"Nenhuma alteração em relação ao plano gravado em 17/12/2026 09:30."_s;
        QTest::newRow("other criteria: not compared, says why")
            << u"companhias=AB,CD;periodicidade=todas"_s
            << u"Não comparado: o plano gravado em 17/12/2026 09:30 desta filial e data de "
               "referência foi gerado com outros critérios (companhias)."_s;
    }
    void baselineFromHistory()
    {
        QFETCH(QString, recordedCriteria);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        PlanHistory history(dir.filePath(u"h.sqlite"_s));
        const QStringList legs = {u"1/AB/100/T1: A1=1"_s};
        if (!recordedCriteria.isEmpty())
            history.record(u"0001"_s, QDate(2026, 12, 18), recordedCriteria, plan(legs)->toPacket(),
                           QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
        const PlanBaseline b = PlanChanges::fromHistory(history, u"0001"_s, QDate(2026, 12, 18),
                                                        u"companhias=AB;periodicidade=todas"_s);
        const auto report = PlanChanges::compare(*plan(legs), b);
        QCOMPARE(lines(*report), QStringList{expected});
    }

    void theGenerationsOwnRecordIsNoEarlierPlan()
    {
        QTemporaryDir dir;
        PlanHistory history(dir.filePath(u"h.sqlite"_s));
        const QString c = u"companhias=AB"_s;
        const QDate day(2026, 12, 18);
        history.record(u"0001"_s, day, c, plan({u"1/AB/100/T1: A1=1"_s})->toPacket(),
                       QDateTime(day, QTime(8, 0)));
        const qint64 own =
            history.record(u"0001"_s, day, c, plan({u"1/AB/100/T1: A1=3"_s})->toPacket(),
                           QDateTime(day, QTime(9, 0)));
        const auto report =
            PlanChanges::compare(*plan({u"1/AB/100/T1: A1=3"_s}),
                                 PlanChanges::fromHistory(history, u"0001"_s, day, c, own));
        QCOMPARE(lines(*report), QStringList{u"Quantidade alterada 100 A1 1 3 +2"_s});
    }

    // Printed, then saved: one generation, one record; the changes report records nothing.
    void recordsEachGenerationOnce()
    {
        QTemporaryDir dir;
        Zelkor::setHistoricoPasta(dir.path());
        FakeScreen screen;
        ClientDataset companies;
        const auto current = plan({u"1/AB/100/T1: A1=1"_s});
        PlanChangesSource source(screen, companies, *current);
        const auto recorded = [&dir] {
            return PlanHistory(PlanHistory::fileIn(dir.path())).count();
        };

        source.afterOutput(QString());
        QCOMPARE(recorded(), 0);
        source.planGenerated();
        source.afterOutput(QString());
        source.afterOutput(QString());
        QCOMPARE(recorded(), 1);
        source.planGenerated();
        source.afterOutput(QString::fromLatin1(PlanChanges::sourceName));
        QCOMPARE(recorded(), 1);
        // Nor does any other report made from the plan: only the plan itself.
        source.afterOutput(u"resumoProducao"_s);
        QCOMPARE(recorded(), 1);
        source.afterOutput(QString());
        QCOMPARE(recorded(), 2);
        Zelkor::setHistoricoPasta(QString());
    }

    void dataFileRoundTrip()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"plano.json"_s);
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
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
        out.close();
        // A file of an older kivhost: no header, so its criteria are unknown.
        const PlanBaseline b =
            PlanChanges::fromFile(file, u"0001"_s, QDate(2026, 12, 18), u"companhias=AB"_s);
        QVERIFY2(b.warning.contains(u"critérios desconhecidos"_s), qPrintable(b.warning));
        QCOMPARE(b.rows.rows.size(), 1);
        QCOMPARE(b.rows.rows[0][b.rows.fieldIndex(u"DTREF"_s)].toDate(), QDate(2026, 12, 18));
        QCOMPARE(b.rows.rows[0][b.rows.fieldIndex(u"QTTOTPAX"_s)].toDouble(), 120.0);
        const auto report = PlanChanges::compare(*plan({u"1/AB/100/T1: A1=2"_s}), b);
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
        const QString file = u"Não comparado: o plano do arquivo plano.json "_s;
        QTest::newRow("same plan: compared")
            << QByteArray(R"({"branch": "0001", "referenceDate": "2026-12-18",
                              "criteria": "companhias=AB;periodicidade=todas"})")
            << u"0001"_s << changed << false;
        QTest::newRow("another branch")
            << QByteArray(R"({"branch": "0002", "referenceDate": "2026-12-18",
                              "criteria": "companhias=AB;periodicidade=todas"})")
            << u"0002"_s << QStringList{file + u"é de outra filial (0002)."_s} << false;
        QTest::newRow("another day")
            << QByteArray(R"({"branch": "0001", "referenceDate": "2026-12-17",
                              "criteria": "companhias=AB;periodicidade=todas"})")
            << u"0001"_s << QStringList{file + u"é de outra data de referência (17/12/2026)."_s}
            << false;
        QTest::newRow("another branch, day and criteria")
            << QByteArray(R"({"branch": "0002", "referenceDate": "2026-12-17",
                              "criteria": "companhias=AB,CD;periodicidade=todas"})")
            << u"0002"_s
            << QStringList{file + u"é de outra filial (0002) e de outra data de referência "
                                  "(17/12/2026) e foi gerado com outros critérios (companhias)."_s}
            << false;
        QTest::newRow("other criteria")
            << QByteArray(R"({"branch": "0001", "referenceDate": "2026-12-18",
                              "criteria": "companhias=AB;periodicidade=diaria"})")
            << u"0001"_s
            << QStringList{file + u"desta filial e data de referência foi gerado com outros "
                                  "critérios (periodicidade)."_s}
            << false;
        QTest::newRow("header without criteria: compared, with a warning")
            << QByteArray(R"({"branch": "0001", "referenceDate": "2026-12-18"})") << u"0001"_s
            << changed << true;
        QTest::newRow("older file: compared, with a warning")
            << QByteArray() << u"0001"_s << changed << true;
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
        if (!header.isEmpty())
            doc[u"plan"_s] = QJsonDocument::fromJson(header).object();
        QJsonArray columns;
        QJsonObject row;
        for (int i = 0; i < rows.fields.size(); ++i) {
            const FieldDef& f = rows.fields[i];
            columns.append(QJsonObject{{u"name"_s, f.name}, {u"type"_s, fieldTypeName(f.type)}});
            const QVariant v = rows.rows[0][i];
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

        const PlanBaseline b = PlanChanges::fromFile(file, u"0001"_s, QDate(2026, 12, 18),
                                                     u"companhias=AB;periodicidade=todas"_s);
        QCOMPARE(lines(*PlanChanges::compare(*plan({u"1/AB/100/T1: A1=2"_s}), b)), expected);
        QCOMPARE(b.warning.isEmpty(), !warned);
        if (warned)
            QCOMPARE(b.warning,
                     u"O arquivo plano.json não diz com que critérios o plano foi "
                     "gerado (critérios desconhecidos): comparado sem conferi-los com os "
                     "deste plano."_s);
    }

    void badDataFile_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        QTest::newRow("corrupt") << QByteArray(R"({"columns": [)") << u"está corrompido"_s;
        QTest::newRow("other JSON")
            << QByteArray(R"({"title": "Plano"})") << u"não é um arquivo de dados do plano"_s;
        QTest::newRow("other dataset")
            << QByteArray(R"({"columns": [{"name": "CDCIA", "type": "string"}], "rows": []})")
            << u"falta a coluna INDPERIODO"_s;
        QTest::newRow("value of the wrong type")
            << QByteArray(R"({"columns": [{"name": "INDPERIODO", "type": "string"},
                {"name": "DSPERIODO", "type": "string"}, {"name": "CDCIA", "type": "string"},
                {"name": "SGCIA", "type": "string"}, {"name": "NRVOO", "type": "string"},
                {"name": "CDTRECHO", "type": "string"}, {"name": "SGTRECHO", "type": "string"}],
                "rows": [{"INDPERIODO": 1}]})")
            << u"linha 1, coluna INDPERIODO"_s;
        QTest::newRow("header that says no plan")
            << QByteArray(R"({"plan": {"branch": 1}, "columns": [], "rows": []})")
            << u"o cabeçalho \"plan\""_s;
    }
    void badDataFile()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        try {
            PlanDataFile::parse(json, u"/tmp/x.json"_s);
            QFAIL("no error");
        } catch (const HostError& e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
            QVERIFY2(e.message().contains(u"x.json"_s), qPrintable(e.message()));
        }
    }
};

QTEST_GUILESS_MAIN(TestPlanChanges)
#include "tst_planchanges.moc"
