/*
 * Drives the report engine through print, preview, save as and edit with headless dialogs, a
 * recording message service and a temporary copy of the shipped definition. An action first needs
 * a chosen report, then raises BeforeGetQueryParams, where the test fills the dataset, refuses or
 * throws, and only after that reaches a dialog. The tests read the outcome from three places: the
 * dialog calls, the recorded messages and the output file. The last test works on a design session
 * directly and checks where a new definition is stored.
 */
#include "base/HostError.h"
#include "host/Consiste.h"
#include "host/MessageService.h"
#include "host/TMessages.h"
#include "report/ReportDesignSession.h"
#include "report/ReportDialogs.h"
#include "report/ReportEngine.h"
#include "tests/report/support/ReportFixture.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each line is a key and its text, split by a bar. The two placeholders of the first take the
// report code and then the directory.
const QStringList messageLines{
    u"Arq_Rel_Err|O arquivo contendo a definição do Relatório de código '%s' não foi encontrado no diretório '%s'."_s,
    u"NovoCaption|Título do Relatório"_s, u"NovoPrompt|Informe o título do relatório:"_s,
    u"Erro|Nenhum ítem foi selecionado."_s, u"Qry_Vaz|Nenhum registro encontrado."_s};

// Headless dialogs that also keep what the title prompt was asked with.
class TitleDialogs : public HeadlessReportDialogs
{
public:
    std::optional<QString> askTitle(const QString& caption, const QString& prompt,
                                    const QString& initial) override
    {
        // Keeps the texts and then delegates, so the answer is still the one set with setTitle.
        // Each prompt replaces the previous record.
        asked = {caption, prompt, initial};
        return HeadlessReportDialogs::askTitle(caption, prompt, initial);
    }
    QStringList asked;
};

} // namespace

// The four report actions: the order of their steps, their messages, and no output on failure.
class TestActions : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    TMessages m_messages{messageLines};
    std::shared_ptr<RecordingMessageService> m_shown;
    std::shared_ptr<TitleDialogs> m_dialogs;
    std::unique_ptr<ClientDataset> m_data;
    std::unique_ptr<ReportEngine> m_engine;
    QString m_out;

    // Stands in for the query a real handler would run: it loads one default row into the dataset
    // the engine already points to.
    void fill()
    {
        m_data->loadPacket(fixture::packet(fixture::standardClasses(), {fixture::Row()}));
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_tmp.isValid());
        const QString folder = m_tmp.filePath(u"reports/Kiv330"_s);
        // The temporary directory is shared by all tests, and QFile::copy refuses to overwrite an
        // existing file, so the folder goes first. The user's folder goes too, or a definition
        // saved by one test would be listed in another.
        QDir(folder).removeRecursively();
        QDir(m_tmp.filePath(u"user"_s)).removeRecursively();
        QDir().mkpath(folder);
        QVERIFY(QFile::copy(
            QStringLiteral(KIV_SOURCE_DIR "/reports/Kiv330/Plano de Abastecimento Global.json"),
            folder + u"/Plano de Abastecimento Global.json"_s));
        m_shown = std::make_shared<RecordingMessageService>();
        // The service is installed globally, which is why cleanup takes it out again after each
        // test.
        MessageService::install(m_shown);
        m_dialogs = std::make_shared<TitleDialogs>();
        m_out = m_tmp.filePath(u"saida.pdf"_s);
        // Several tests conclude from a missing file that nothing was produced, so a file from an
        // earlier test must not remain.
        QFile::remove(m_out);
        m_dialogs->setOutputFile(m_out);
        // The dataset starts with its columns but no rows; whatever is in a report was put there
        // by the event.
        m_data = fixture::dataset(fixture::standardClasses(), {});
        m_engine = std::make_unique<ReportEngine>();
        m_engine->setReportsDirectory(m_tmp.filePath(u"reports"_s));
        m_engine->setUserReportsDirectory(m_tmp.filePath(u"user"_s));
        m_engine->setReportCode(u"Kiv330"_s);
        m_engine->setDataSet(m_data.get());
        m_engine->setMessages(&m_messages);
        m_engine->setDialogs(m_dialogs);
        m_engine->setReportName(u"Plano de Abastecimento Global"_s);
    }
    void cleanup() { MessageService::install(nullptr); }

    void reportNames()
    {
        QCOMPARE(m_engine->reportNames(), QStringList{u"Plano de Abastecimento Global"_s});
        // No folder exists for this code, so listing its reports has to fail with a message and
        // not return an empty list.
        m_engine->setReportCode(u"Kiv999"_s);
        QVERIFY_THROWS_EXCEPTION(ReportedError, m_engine->reportNames());
        // The message shows the directory with the platform's own separators, so the expected text
        // has to be converted in the same way.
        const QString folder = QDir::toNativeSeparators(m_tmp.filePath(u"reports/Kiv999"_s));
        QCOMPARE(m_shown->errors(), QStringList{u"O arquivo contendo a definição do Relatório de "
                                                u"código 'Kiv999' não foi encontrado no "
                                                u"diretório '%1'."_s.arg(folder)});
    }

    // The number is the index into the run array of each test, so both must keep the same order.
    // The rows are shared with noReportChosen and emptyDataset, and the latter relies on 3 being
    // edit.
    void actions_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("print") << 0 << u"print"_s;
        QTest::newRow("preview") << 1 << u"showPreview"_s;
        QTest::newRow("save as") << 2 << u"askSaveFileName"_s;
        QTest::newRow("edit") << 3 << u"runDesigner"_s;
    }

    // The event comes first and fills the dataset; only then is the report produced.
    void actions()
    {
        QFETCH(int, action);
        QFETCH(QString, dialog);
        QStringList seen;
        m_engine->BeforeGetQueryParams = [&](QVariantList&, bool& flag) {
            // The flag arrives as true, so a handler that leaves it alone lets the action go on.
            QVERIFY(flag);
            seen << u"event"_s;
            // Checked inside the handler because afterwards the order of event and dialog could no
            // longer be told.
            QVERIFY(m_dialogs->calls().isEmpty());
            fill();
        };
        const std::function<void()> run[] = {
            [&] { m_engine->print(); }, [&] { m_engine->preview(); }, [&] { m_engine->saveAs(); },
            [&] { m_engine->edit(); }};
        run[action]();
        QCOMPARE(seen, QStringList{u"event"_s});
        // The dialog has to be among the calls and need not be the only one.
        QVERIFY(m_dialogs->calls().contains(dialog));
        QVERIFY(QFileInfo(m_out).size() > 0);
        QFile f(m_out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // A PDF file starts with these five bytes, so this tells a real document from any other
        // non-empty file. Edit writes one too, as the output file set in init ends in ".pdf".
        QVERIFY(f.read(5) == "%PDF-");
        QVERIFY(m_shown->entries().isEmpty());
    }

    void noReportChosen_data() { actions_data(); }
    void noReportChosen()
    {
        QFETCH(int, action);
        // Stays false when the missing report name is noticed before the event, which spares the
        // query behind it.
        bool raised = false;
        m_engine->BeforeGetQueryParams = [&](QVariantList&, bool&) { raised = true; };
        m_engine->setReportName(QString());
        const std::function<void()> run[] = {
            [&] { m_engine->print(); }, [&] { m_engine->preview(); }, [&] { m_engine->saveAs(); },
            [&] { m_engine->edit(); }};
        QVERIFY_THROWS_EXCEPTION(ReportedError, run[action]());
        QCOMPARE(m_shown->errors(), QStringList{u"Nenhum ítem foi selecionado."_s});
        QVERIFY(!raised);
        QVERIFY(m_dialogs->calls().isEmpty());
    }

    void emptyDataset_data() { actions_data(); }
    // The event succeeds but leaves no rows. Print, preview and save as then end normally with an
    // information message, not with an exception, and before any dialog opens.
    void emptyDataset()
    {
        QFETCH(int, action);
        m_engine->BeforeGetQueryParams = [&](QVariantList&, bool&) {};
        const std::function<void()> run[] = {
            [&] { m_engine->print(); }, [&] { m_engine->preview(); }, [&] { m_engine->saveAs(); },
            [&] { m_engine->edit(); }};
        run[action]();
        if (action == 3) {
            // The designer opens over an empty plan, with no message.
            QVERIFY(m_shown->entries().isEmpty());
            // The one call is the designer itself.
            QCOMPARE(m_dialogs->calls().size(), 1);
            return;
        }
        QCOMPARE(m_shown->entries(), (QList<RecordingMessageService::Entry>{
                                         {RecordingMessageService::Entry::Information,
                                          u"Nenhum registro encontrado."_s}}));
        QVERIFY(m_dialogs->calls().isEmpty());
        QVERIFY(!QFileInfo::exists(m_out));
    }

    // Four actions with two kinds of ending make eight rows; kind 0 throws a HostError and kind 1
    // a SilentStop.
    void failures_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("kind");
        const char* actions[] = {"print", "preview", "save as", "edit"};
        for (int a = 0; a < 4; ++a) {
            QTest::addRow("%s, failure", actions[a]) << a << 0;
            QTest::addRow("%s, silent stop", actions[a]) << a << 1;
        }
    }
    // A failure or a silent stop of the event ends the action as it came: no file, no message.
    void failures()
    {
        QFETCH(int, action);
        QFETCH(int, kind);
        m_engine->BeforeGetQueryParams = [&](QVariantList&, bool&) {
            fill(); // rows written before the failure must not reach a file
            if (kind == 0)
                throw HostError(u"Falha no servidor"_s);
            throw SilentStop();
        };
        const std::function<void()> run[] = {
            [&] { m_engine->print(); }, [&] { m_engine->preview(); }, [&] { m_engine->saveAs(); },
            [&] { m_engine->edit(); }};
        // The exact type is checked, since the caller has to be able to tell a failure from a
        // silent stop. The engine itself shows no message in either case.
        if (kind == 0)
            QVERIFY_THROWS_EXCEPTION(HostError, run[action]());
        else
            QVERIFY_THROWS_EXCEPTION(SilentStop, run[action]());
        QVERIFY(m_dialogs->calls().isEmpty());
        QVERIFY(!QFileInfo::exists(m_out));
        QVERIFY(m_shown->entries().isEmpty());
    }

    // The dataset has a row here, so the quiet end comes from the flag and not from missing data.
    // In contrast to a silent stop, no exception leaves the action.
    void flagFalseEndsQuietly()
    {
        m_engine->BeforeGetQueryParams = [&](QVariantList&, bool& flag) {
            fill();
            flag = false;
        };
        m_engine->saveAs();
        QVERIFY(m_dialogs->calls().isEmpty());
        QVERIFY(m_shown->entries().isEmpty());
    }

    // Save as: the file name's suffix picks the format; a cancelled dialog writes nothing.
    void saveAsCsvAndCancel()
    {
        m_engine->BeforeGetQueryParams = [&](QVariantList&, bool&) { fill(); };
        const QString csv = m_tmp.filePath(u"saida.csv"_s);
        m_dialogs->setOutputFile(csv);
        m_engine->saveAs();
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The header line comes first, with semicolons between the columns. The comparison is on
        // raw bytes, so it also pins UTF-8 text with no byte order mark in front.
        QVERIFY(f.readLine().startsWith("Período - Data prevista;Companhia;"));
        // An empty file name is how the headless dialogs play a cancelled choice; it ends the
        // action without a message.
        m_dialogs->setOutputFile(QString());
        m_engine->saveAs(); // cancelled
        QVERIFY(m_shown->entries().isEmpty());
    }

    // A bad target leaves no file, and the failure reaches the caller.
    void unwritableTargetFails()
    {
        m_engine->BeforeGetQueryParams = [&](QVariantList&, bool&) { fill(); };
        // The folders in this path do not exist, and the engine is expected to fail and not create
        // them.
        m_dialogs->setOutputFile(m_tmp.filePath(u"nao/existe/saida.pdf"_s));
        QVERIFY_THROWS_EXCEPTION(HostError, m_engine->saveAs());
        QVERIFY(!QFileInfo::exists(m_tmp.filePath(u"nao/existe/saida.pdf"_s)));
    }

    // Without an output file the headless preview and designer show nothing and write nothing;
    // with a ".json" one the designer writes the definition.
    void headlessPreviewAndEdit()
    {
        m_engine->BeforeGetQueryParams = [&](QVariantList&, bool&) { fill(); };
        m_dialogs->setOutputFile(QString());
        m_engine->preview();
        m_engine->edit();
        // The exact list shows that each action opened its own dialog once and nothing else.
        QCOMPARE(m_dialogs->calls(), (QStringList{u"showPreview"_s, u"runDesigner"_s}));
        QVERIFY(!QFileInfo::exists(m_out));
        const QString json = m_tmp.filePath(u"definicao.json"_s);
        m_dialogs->setOutputFile(json);
        m_engine->edit();
        QFile f(json);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Reading the file back through fromJson proves that the written text is a usable
        // definition and not merely a non-empty file.
        QCOMPARE(ReportDefinition::fromJson(f.readAll(), json).title,
                 u"Plano de Abastecimento Global"_s);
    }

    void printerNotFound()
    {
        m_engine->BeforeGetQueryParams = [&](QVariantList&, bool&) { fill(); };
        // An output file is still set from init, yet the unknown printer makes the action fail and
        // nothing falls back to writing that file.
        m_dialogs->setPrinterName(u"Impressora que não existe"_s);
        QVERIFY_THROWS_EXCEPTION(HostError, m_engine->print());
        QVERIFY(!QFileInfo::exists(m_out));
    }

    // The designer's "new": asks the title with the table's texts; the file lands inside the
    // report code's folder of the user's copies under the title's safe name, and the list is
    // told to refresh.
    void designerNew()
    {
        fill();
        const ReportCatalog catalog = m_engine->catalog();
        // The session is built directly, without the engine, so the test can answer the prompt
        // differently between calls and inspect the session after each one.
        ReportDesignSession session(catalog, u"Plano de Abastecimento Global"_s,
                                    catalog.load(u"Plano de Abastecimento Global"_s), *m_data, {},
                                    *m_dialogs, &m_messages);
        // No title means the prompt was cancelled: createNew returns false. The prompt offered the
        // title of the current report as its starting text.
        m_dialogs->setTitle(std::nullopt);
        QVERIFY(!session.createNew());
        QCOMPARE(m_dialogs->asked,
                 (QStringList{u"Título do Relatório"_s, u"Informe o título do relatório:"_s,
                              u"Plano de Abastecimento Global"_s}));
        // The title holds path parts to show that they cannot steer the file: the name loses "../"
        // while the title inside the definition keeps it as typed.
        m_dialogs->setTitle(u"../Plano Sábado"_s);
        QVERIFY(session.createNew());
        QCOMPARE(session.name(), u"Plano Sábado"_s);
        QCOMPARE(session.definition().title, u"../Plano Sábado"_s);
        // The catalog lists shipped reports and the user's copies together, so the new one appears
        // without building a new catalog.
        QCOMPARE(catalog.names(),
                 (QStringList{u"Plano de Abastecimento Global"_s, u"Plano Sábado"_s}));
        // Had "../" been followed from the shipped folder, the file would lie here, one level up.
        QVERIFY(QDir(m_tmp.filePath(u"reports"_s)).entryList(QDir::Files).isEmpty());
        QVERIFY(QFileInfo::exists(m_tmp.filePath(u"user/Kiv330/Plano Sábado.json"_s)));
        // The shipped folder is left as it was; new definitions go only to the user's side.
        QCOMPARE(QDir(m_tmp.filePath(u"reports/Kiv330"_s)).entryList(QDir::Files),
                 QStringList{u"Plano de Abastecimento Global.json"_s});
        // A second "new" with the same name does not overwrite the first.
        QVERIFY_THROWS_EXCEPTION(HostError, session.createNew());

        // Edits a copy and hands it back, because setDefinition is the step that marks the session
        // as modified.
        ReportDefinition changed = session.definition();
        changed.orientation = QPageLayout::Portrait;
        session.setDefinition(changed);
        QVERIFY(session.modified());
        session.save();
        // Loads through the catalog and not from the session, so the new orientation must have
        // reached the file.
        QCOMPARE(catalog.load(u"Plano Sábado"_s).orientation, QPageLayout::Portrait);
    }
};

// Needs the GUI application object, unlike the guiless plan tests, because fonts and the painting
// of PDF pages depend on it.
QTEST_MAIN(TestActions)
#include "tst_actions.moc"
