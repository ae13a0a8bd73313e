/*
 * Runs a ReportEngine through print, preview, save as and edit over a two-row plan, with a source
 * named "contagem" that turns the plan into a one-row dataset. Qt Test calls init() before each
 * test function and each data row, so the directories, message service, dialogs, plan, engine and
 * source start anew, and a test changes just the report name, the output path or a callback. What
 * happened is read from the written file, the dialogs' recorded calls, the source's call count and
 * the AfterOutput callback.
 */
#include "base/HostError.h"
#include "host/MessageService.h"
#include "report/ReportDialogs.h"
#include "report/ReportEngine.h"
#include "tests/report/support/ReportFixture.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// A definition that prints the one column of the "contagem" source.
const QByteArray countDefinition = R"({
    "title": "Contagem",
    "dados": "contagem",
    "columns": [ { "field": "TRECHOS", "caption": "Trechos", "format": "text" } ]
})";

} // namespace

// Report definitions that print a dataset derived from the plan, and the event raised once
// the plan has gone out.
class TestDerivedSource : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    std::shared_ptr<RecordingMessageService> m_shown;
    std::shared_ptr<HeadlessReportDialogs> m_dialogs;
    // The engine is given the raw pointer, so this object must live while the engine uses it;
    // being declared before m_engine, it is destroyed after it.
    std::unique_ptr<ClientDataset> m_plan;
    std::unique_ptr<ReportEngine> m_engine;
    QString m_out;
    int m_sourceCalls = 0;

    // Needs the Kiv330 directory that init() makes. Opening for writing replaces a definition of
    // the same name, and the file is closed on return, before an engine action can read it. A
    // failed QVERIFY leaves just this helper; the calling test runs on, marked as failed.
    void writeDefinition(const QString& name, const QByteArray& json)
    {
        QFile f(m_tmp.filePath(u"reports/Kiv330/"_s + name + u".json"_s));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(json);
    }

    // Runs action 0 print, 1 preview, 2 save as, 3 edit.
    void run(int action)
    {
        // The position in this array is the action code used by the data tables below, so its
        // order must match theirs. There is no range check: the action must be 0 to 3.
        const std::function<void()> actions[] = {
            [&] { m_engine->print(); }, [&] { m_engine->preview(); }, [&] { m_engine->saveAs(); },
            [&] { m_engine->edit(); }};
        actions[action]();
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_tmp.isValid());
        // The temporary directory lasts for the whole run, so definitions written by an earlier
        // test have to go. QFile::copy below also refuses to overwrite, and would return false if
        // the earlier copy were still there.
        QDir(m_tmp.filePath(u"reports"_s)).removeRecursively();
        QDir().mkpath(m_tmp.filePath(u"reports/Kiv330"_s));
        QVERIFY(QFile::copy(
            QStringLiteral(KIV_SOURCE_DIR "/reports/Kiv330/Plano de Abastecimento Global.json"),
            m_tmp.filePath(u"reports/Kiv330/Plano de Abastecimento Global.json"_s)));
        writeDefinition(u"Contagem"_s, countDefinition);
        m_shown = std::make_shared<RecordingMessageService>();
        MessageService::install(m_shown);
        m_dialogs = std::make_shared<HeadlessReportDialogs>();
        m_out = m_tmp.filePath(u"saida.csv"_s);
        // Several tests check that this file does not exist, which a file left by
        // sourceIsPrinted() would spoil.
        QFile::remove(m_out);
        m_dialogs->setOutputFile(m_out);
        // Together with the default row this makes two plan rows, hence "2 trechos" from the
        // source. The flight 5678 is a marker that shows up in the output if plan rows are printed
        // instead of the derived one.
        const fixture::Row second{.flight = u"5678"_s};
        m_plan = fixture::dataset(fixture::standardClasses(), {fixture::Row(), second});
        m_engine = std::make_unique<ReportEngine>();
        m_engine->setReportsDirectory(m_tmp.filePath(u"reports"_s));
        m_engine->setUserReportsDirectory(m_tmp.filePath(u"user"_s));
        m_engine->setReportCode(u"Kiv330"_s);
        m_engine->setDataSet(m_plan.get());
        m_engine->setDialogs(m_dialogs);
        m_sourceCalls = 0;
        // The returned unique_ptr hands the new dataset to the caller. Fields are defined before
        // the dataset is created, and the value is set between append() and post().
        m_engine->setDerivedSource(u"contagem"_s, [this](const ClientDataset& plan) {
            ++m_sourceCalls;
            auto out = std::make_unique<ClientDataset>();
            out->setFieldDefs({{u"TRECHOS"_s, FieldType::String, 20}});
            out->createDataSet();
            out->append();
            out->setValue(u"TRECHOS"_s, u"%1 trechos"_s.arg(plan.recordCount()));
            out->post();
            return out;
        });
    }
    void cleanup() { MessageService::install(nullptr); }

    // The report is written from the source's dataset, made from the plan.
    void sourceIsPrinted()
    {
        m_engine->setReportName(u"Contagem"_s);
        m_engine->saveAs();
        // One save must ask the source once, not once for a check and again for the output.
        QCOMPARE(m_sourceCalls, 1);
        QFile f(m_out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString csv = QString::fromUtf8(f.readAll());
        QVERIFY2(csv.contains(u"2 trechos"_s), qPrintable(csv));
        QVERIFY(!csv.contains(u"5678"_s));
    }

    // A copy saved by the designer keeps its source; the plan's own definitions gain no key.
    void sourceKeptBySave()
    {
        const ReportDefinition count = ReportDefinition::fromJson(countDefinition, u"c"_s);
        QCOMPARE(count.dados, u"contagem"_s);
        QCOMPARE(ReportDefinition::fromJson(count.toJson(), u"c"_s), count);
        // The quotes are part of the searched text, so it is the JSON key that must be absent when
        // no source is set.
        QVERIFY(!ReportDefinition().toJson().contains("\"dados\""));
    }

    // A source that the screen does not offer is refused before the plan is generated.
    void unknownSourceRefused()
    {
        // The replacement is case-sensitive: the title "Contagem" stays and just the value of
        // "dados" changes.
        writeDefinition(u"Outra"_s, QByteArray(countDefinition).replace("contagem", "inexistente"));
        m_engine->setReportName(u"Outra"_s);
        bool generated = false;
        // This callback marks the start of the plan's generation, so the flag must still be false
        // after the refusal.
        m_engine->BeforeGetQueryParams = [&](QVariantList&, bool&) { generated = true; };
        try {
            m_engine->saveAs();
            QFAIL("no error");
        } catch (const HostError& e) {
            QVERIFY2(e.message().contains(u"'inexistente'"_s), qPrintable(e.message()));
        }
        QVERIFY(!generated);
        QVERIFY(m_dialogs->calls().isEmpty());
        QVERIFY(!QFileInfo::exists(m_out));
    }

    void afterOutput_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("raised");
        const char* names[] = {"print", "preview", "save as", "edit"};
        // Two reports by four actions give eight rows. For example "Contagem, save as" has a == 2
        // and expects the event, while "Contagem, preview" has a == 1 and does not.
        for (const char* report : {"Plano de Abastecimento Global", "Contagem"})
            for (int a = 0; a < 4; ++a)
                QTest::addRow("%s, %s", report, names[a])
                    << QString::fromUtf8(report) << a << (a == 0 || a == 2);
    }
    // Raised once the plan went to a printer or a file, with the definition and the plan
    // itself (not the derived dataset).
    void afterOutput()
    {
        QFETCH(QString, report);
        QFETCH(int, action);
        QFETCH(bool, raised);
        m_dialogs->setOutputFile(m_tmp.filePath(action == 3 ? u"saida.json"_s : u"saida.pdf"_s));
        m_engine->setReportName(report);
        QStringList seen;
        m_engine->AfterOutput = [&](const ReportDefinition& definition, const ClientDataset& plan) {
            // Compares addresses, so a copy of the plan would fail too. On a mismatch QCOMPARE
            // leaves the lambda before the title is added.
            QCOMPARE(&plan, m_plan.get());
            seen << definition.title;
        };
        run(action);
        // Comparing whole lists also catches an event raised twice. It needs each definition's
        // title to equal its report name.
        QCOMPARE(seen, raised ? QStringList{report} : QStringList());
    }

    // A cancelled save writes nothing, so nothing is recorded.
    void cancelledSaveRaisesNothing()
    {
        // An empty path stands for the user cancelling the file dialog.
        m_dialogs->setOutputFile(QString());
        m_engine->setReportName(u"Contagem"_s);
        bool raised = false;
        m_engine->AfterOutput = [&](const ReportDefinition&, const ClientDataset&) {
            raised = true;
        };
        m_engine->saveAs();
        QVERIFY(!raised);
    }

    void sourceFailure_data()
    {
        QTest::addColumn<int>("action");
        QTest::newRow("print") << 0;
        QTest::newRow("preview") << 1;
        QTest::newRow("save as") << 2;
        QTest::newRow("edit") << 3;
    }
    // The source's error goes on to the user as it came: no dialog, no file, no event.
    void sourceFailure()
    {
        QFETCH(int, action);
        // Replaces the source set in init() under the same name. The return type is spelled out
        // because a lambda that just throws would be deduced as returning void.
        m_engine->setDerivedSource(u"contagem"_s,
                                   [](const ClientDataset&) -> std::unique_ptr<ClientDataset> {
                                       throw HostError(u"Quantidade inválida no trecho KV1234"_s);
                                   });
        m_engine->setReportName(u"Contagem"_s);
        bool raised = false;
        m_engine->AfterOutput = [&](const ReportDefinition&, const ClientDataset&) {
            raised = true;
        };
        try {
            run(action);
            QFAIL("no error");
        } catch (const HostError& e) {
            QCOMPARE(e.message(), u"Quantidade inválida no trecho KV1234"_s);
        }
        // No recorded call, even for print and save as, means the source runs before the engine
        // opens a dialog.
        QVERIFY(m_dialogs->calls().isEmpty());
        QVERIFY(!QFileInfo::exists(m_out));
        QVERIFY(!raised);
    }
};

QTEST_MAIN(TestDerivedSource)
#include "tst_derivedsource.moc"
