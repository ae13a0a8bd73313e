/*
 * Runs ReportEngine::saveAs() with the per-company choice made in a headless dialog, then checks
 * the result from outside: the names in the output folder, the bytes of the files and the messages
 * recorded. init() rebuilds the temporary tree, a three-leg plan and the engine before every test
 * row, so a test changes just what it needs before it saves. The engine works on the plan through
 * a raw pointer, and tests that need other companies reload that same dataset in place. Derived
 * reports come from a callback that sees the whole plan first and then one filtered part per
 * company, which lets a test count, label or fail a single company's part.
 */
#include "base/HostError.h"
#include "host/MessageService.h"
#include "report/ReportDialogs.h"
#include "report/ReportEngine.h"
#include "tests/report/support/ReportFixture.h"
#include "tests/support/ErrorText.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// A plan row of company `code`, shown as `abbreviation`, on flight `flight`.
struct Leg
{
    QString code;
    // Overwrites SGCIA and ends up in the file name. Two legs may share it under different codes,
    // which is the collision sameFileForTwoCompanies() sets up.
    QString abbreviation;
    QString flight;
};

// Builds the packet in two passes: the fixture makes the rows with company code and flight, then
// SGCIA is written over in each. The rows must stay in the order of `legs`, because the second
// pass pairs them by index.
DataPacket planOf(const QList<Leg>& legs)
{
    QList<fixture::Row> rows;
    for (const Leg& leg : legs)
        rows.append(
            {.company = leg.code, .flight = leg.flight, .classes = {fixture::services(u"S"_s, 1)}});
    DataPacket p = fixture::packet(fixture::standardClasses(), rows);
    const int abbreviation = p.fieldIndex(u"SGCIA"_s);
    // Row i belongs to legs[i]. For the plan of init(), row 1 becomes IPE and rows 0 and 2 become
    // AGV.
    for (qsizetype i = 0; i < legs.size(); ++i)
        p.rows[i][abbreviation] = legs.at(i).abbreviation;
    return p;
}

} // namespace

// "Salvar como" with one file per company: which files, what each holds, the companies left
// without a file, and names that cannot leave the chosen folder.
class TestCompanySplit : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_out; // the folder the files go to
    // Shared with MessageService, which records into it; the test keeps this reference to read the
    // messages back.
    std::shared_ptr<RecordingMessageService> m_shown;
    std::shared_ptr<HeadlessReportDialogs> m_dialogs;
    // Declared before m_engine, so it is destroyed after it: the engine is given a bare pointer to
    // this dataset.
    std::unique_ptr<ClientDataset> m_plan;
    std::unique_ptr<ReportEngine> m_engine;

    QStringList written() const
    {
        // Hidden files are listed too, so a temporary dot file left behind by a save would make a
        // comparison fail. Sorting by name makes the list comparable with a fixed one.
        return QDir(m_out).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // Gives empty bytes when the file cannot be opened, so a missing file looks like an empty one
    // to the caller.
    QByteArray read(const QString& name) const
    {
        QFile f(QDir(m_out).filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and before each data row, so no row sees the
    // files of the one before.
    void init()
    {
        QVERIFY(m_tmp.isValid());
        // Removes the temporary folder itself with its content; the mkpath() below creates it
        // again. QFile::copy() does not overwrite, so without this the copy would fail from the
        // second test on.
        QDir(m_tmp.path()).removeRecursively();
        QDir().mkpath(m_tmp.filePath(u"reports/Kiv330"_s));
        // Working on a copy lets tests put their own Contagem.json beside the shipped definition
        // without touching the source tree.
        QVERIFY(QFile::copy(
            QStringLiteral(KIV_SOURCE_DIR "/reports/Kiv330/Plano de Abastecimento Global.json"),
            m_tmp.filePath(u"reports/Kiv330/Plano de Abastecimento Global.json"_s)));
        m_out = m_tmp.filePath(u"saida"_s);
        QDir().mkpath(m_out);
        m_shown = std::make_shared<RecordingMessageService>();
        // The service is process-wide, so it is replaced before the engine exists and notices are
        // recorded instead of shown.
        MessageService::install(m_shown);
        m_dialogs = std::make_shared<HeadlessReportDialogs>();
        m_dialogs->setPerCompany(true);
        m_plan = std::make_unique<ClientDataset>(u"cdsTrabRelatorio"_s);
        // AGV's two legs stand apart with IPE's between them, so a split that merely cut the plan
        // wherever the company changes would make three parts. AGV also has the higher code, which
        // tells plan or name order from code order.
        m_plan->loadPacket(planOf({{u"0203"_s, u"AGV"_s, u"7001"_s},
                                   {u"0101"_s, u"IPE"_s, u"1001"_s},
                                   {u"0203"_s, u"AGV"_s, u"7002"_s}}));
        m_engine = std::make_unique<ReportEngine>();
        m_engine->setReportsDirectory(m_tmp.filePath(u"reports"_s));
        m_engine->setUserReportsDirectory(m_tmp.filePath(u"user"_s));
        m_engine->setReportCode(u"Kiv330"_s);
        m_engine->setReportName(u"Plano de Abastecimento Global"_s);
        // Stays the engine's dataset for the whole test; a later m_plan->loadPacket() changes what
        // the next saveAs() sees.
        m_engine->setDataSet(m_plan.get());
        m_engine->setDialogs(m_dialogs);
        // The first value and the date fill {filial} and {data} in a file name: 0001 and
        // 2026-12-18 in the "batch pattern" row.
        m_engine->setHeaderValues({u"0001"_s, u"Guarulhos"_s, QDate(2026, 12, 18), {}});
    }
    // Runs after a failed test too, so the recording service does not stay installed beyond its
    // test.
    void cleanup() { MessageService::install(nullptr); }

    void fileNames_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("batch pattern")
            << u"plano-{filial}-{data}-{cia}.pdf"_s
            << QStringList{u"plano-0001-2026-12-18-AGV.pdf"_s, u"plano-0001-2026-12-18-IPE.pdf"_s};
        // Without {cia} in the name, the engine adds "-" and the abbreviation before the suffix:
        // plano.csv becomes plano-AGV.csv and plano-IPE.csv.
        QTest::newRow("desktop name gets the company before its suffix")
            << u"plano.csv"_s << QStringList{u"plano-AGV.csv"_s, u"plano-IPE.csv"_s};
        QTest::newRow("workbook") << u"plano.xlsx"_s
                                  << QStringList{u"plano-AGV.xlsx"_s, u"plano-IPE.xlsx"_s};
        // A name that already has the placeholder is filled in where it stands and gets no second
        // company part.
        QTest::newRow("typed {cia}")
            << u"{cia} plano.csv"_s << QStringList{u"AGV plano.csv"_s, u"IPE plano.csv"_s};
    }
    void fileNames()
    {
        QFETCH(QString, chosen);
        QFETCH(QStringList, files);
        m_dialogs->setOutputFile(QDir(m_out).filePath(chosen));
        m_engine->saveAs();
        // The whole folder is compared, so a file too many fails just as a missing one does.
        QCOMPARE(written(), files);
        QVERIFY(m_shown->entries().isEmpty());
        QVERIFY(read(files.first()).size() > 0);
    }

    // Each file holds its company's legs and no other's.
    void onlyTheCompanysLegs()
    {
        m_dialogs->setOutputFile(QDir(m_out).filePath(u"plano-{cia}.csv"_s));
        m_engine->saveAs();
        const QByteArray agv = read(u"plano-AGV.csv"_s);
        const QByteArray ipe = read(u"plano-IPE.csv"_s);
        // The positive checks also guard the negative one: read() returns nothing for a missing
        // file, and nothing contains "1001".
        QVERIFY(agv.contains("7001") && agv.contains("7002") && !agv.contains("1001"));
        QVERIFY(ipe.contains("1001") && !ipe.contains("7001"));
    }

    // A derived report is made once per company, from that company's legs only.
    void derivedReportPerCompany()
    {
        QFile definition(m_tmp.filePath(u"reports/Kiv330/Contagem.json"_s));
        QVERIFY(definition.open(QIODevice::WriteOnly));
        // The value of "dados" is the key under which setDerivedSource() registers the callback
        // below; the two must match for the report to find its data.
        definition.write(R"({"title": "Contagem", "dados": "contagem",
            "columns": [ { "field": "TRECHOS", "caption": "Trechos", "format": "text" } ]})");
        // QFile buffers its writes, so the text has to be flushed by closing before the engine
        // reads the definition.
        definition.close();
        QList<int> legsSeen;
        m_engine->setDerivedSource(u"contagem"_s, [&](const ClientDataset& plan) {
            // Counts the legs of the part this call was given, so the list shows both how often
            // the source ran and in what order.
            legsSeen << plan.recordCount();
            auto out = std::make_unique<ClientDataset>();
            out->setFieldDefs({{u"TRECHOS"_s, FieldType::String, 20}});
            out->createDataSet();
            out->append();
            out->setValue(u"TRECHOS"_s, u"%1 trechos"_s.arg(plan.recordCount()));
            out->post();
            return out;
        });
        m_engine->setReportName(u"Contagem"_s);
        m_dialogs->setOutputFile(QDir(m_out).filePath(u"contagem-{cia}.csv"_s));
        m_engine->saveAs();
        QCOMPARE(written(), (QStringList{u"contagem-AGV.csv"_s, u"contagem-IPE.csv"_s}));
        // The whole plan once (before the dialog), then each company.
        QCOMPARE(legsSeen, (QList<int>{3, 2, 1}));
        QVERIFY(read(u"contagem-AGV.csv"_s).contains("2 trechos"));
        QVERIFY(read(u"contagem-IPE.csv"_s).contains("1 trechos"));
    }

    // A report made from the plan may name a company the plan has no leg of (the changes
    // report's removed legs): that company gets its file, made from a part without legs that
    // names its company through its filter, and no notice.
    void companyOnlyTheDerivedReportNames()
    {
        QFile definition(m_tmp.filePath(u"reports/Kiv330/Contagem.json"_s));
        QVERIFY(definition.open(QIODevice::WriteOnly));
        definition.write(R"({"title": "Contagem", "dados": "contagem",
            "columns": [ { "field": "TRECHOS", "caption": "Trechos", "format": "text" } ]})");
        definition.close();
        m_engine->setDerivedSource(u"contagem"_s, [](const ClientDataset& plan) {
            auto out = std::make_unique<ClientDataset>();
            // CDCIA and SGCIA are what let the engine find companies in the derived rows; the
            // earlier Contagem report had neither and was split by the plan's companies alone.
            out->setFieldDefs({{u"CDCIA"_s, FieldType::String, 20},
                               {u"SGCIA"_s, FieldType::String, 20},
                               {u"TRECHOS"_s, FieldType::String, 40}});
            out->createDataSet();
            out->append();
            // Puts the leg count and the filter into the printed cell, so the file itself shows
            // which part it came from. This row leaves CDCIA and SGCIA unset and names no company.
            out->setValue(u"TRECHOS"_s, u"%1 trechos, %2"_s.arg(plan.recordCount())
                                            .arg(plan.filtered() ? plan.filter() : u"tudo"_s));
            out->post();
            // MTA appears just in the run over the whole plan. Its own run then gets a part with 0
            // legs and the filter CDCIA = '0204', and adds no second row.
            if (!plan.filtered()) { // the whole plan: MTA had legs before
                out->append();
                out->setValue(u"CDCIA"_s, u"0204"_s);
                out->setValue(u"SGCIA"_s, u"MTA"_s);
                out->post();
            }
            return out;
        });
        // AGV is missing from this list and still gets its file below, so the list does not narrow
        // the split. MTA is in it to show that a company with a file is not also reported as
        // having no legs.
        m_engine->ChosenCompanies = [] {
            return QList<CompanySplit::Company>{{u"0101"_s, u"IPE - Ipê Linhas Aéreas"_s},
                                                {u"0204"_s, u"MTA - Mistral Atlântico"_s}};
        };
        m_engine->setReportName(u"Contagem"_s);
        m_dialogs->setOutputFile(QDir(m_out).filePath(u"contagem-{cia}.csv"_s));
        m_engine->saveAs();
        QCOMPARE(written(), (QStringList{u"contagem-AGV.csv"_s, u"contagem-IPE.csv"_s,
                                         u"contagem-MTA.csv"_s}));
        QVERIFY(read(u"contagem-AGV.csv"_s).contains("2 trechos, CDCIA = '0203'"));
        QVERIFY(read(u"contagem-MTA.csv"_s).contains("0 trechos, CDCIA = '0204'"));
        QCOMPARE(m_shown->texts(), QStringList());
    }

    // The files of a split are one set: a failure at any file keeps no new file and leaves
    // the files of the earlier split as they were; the one error names the file.
    void allFilesOrNone()
    {
        QFile definition(m_tmp.filePath(u"reports/Kiv330/Contagem.json"_s));
        QVERIFY(definition.open(QIODevice::WriteOnly));
        definition.write(R"({"title": "Contagem", "dados": "contagem",
            "columns": [ { "field": "TRECHOS", "caption": "Trechos", "format": "text" } ]})");
        definition.close();
        // AGV's file is made, then IPE's report cannot be.
        m_engine->setDerivedSource(u"contagem"_s, [](const ClientDataset& plan) {
            // Matches the filter of IPE's part, CDCIA = '0101'. The run over the whole plan and
            // AGV's part pass, so the failure comes when one file of the set has already been
            // made.
            if (plan.filter().contains(u"0101"_s))
                throw HostError(u"A fonte falhou."_s);
            auto out = std::make_unique<ClientDataset>();
            out->setFieldDefs({{u"TRECHOS"_s, FieldType::String, 40}});
            out->createDataSet();
            out->append();
            out->setValue(u"TRECHOS"_s, u"novo"_s);
            out->post();
            return out;
        });
        // Yesterday's files carry the very names of the new ones. Each QFile closes at the end of
        // its turn, so the content is on disk before saveAs() runs.
        for (const QString& name : {u"contagem-AGV.csv"_s, u"contagem-IPE.csv"_s}) {
            QFile earlier(QDir(m_out).filePath(name));
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("plano de ontem");
        }
        m_engine->setReportName(u"Contagem"_s);
        m_dialogs->setOutputFile(QDir(m_out).filePath(u"contagem-{cia}.csv"_s));
        try {
            m_engine->saveAs();
            QFAIL("no error");
        } catch (const HostError& e) {
            // The message holds the full path of the file that failed and the text of the source's
            // own error, followed by what became of the set.
            QCOMPARE(
                e.message(),
                u"Não foi possível gravar o arquivo '%1': A fonte falhou. Nenhum arquivo do "
                "conjunto foi gravado: os arquivos que a pasta tinha ficam como estavam."_s.arg(
                    QDir(m_out).filePath(u"contagem-IPE.csv"_s)));
        }
        // The names alone would match after a successful save as well; the two content checks
        // below tell the old files from new ones, which would hold "novo". The list also shows
        // that no temporary file remains.
        QCOMPARE(written(), (QStringList{u"contagem-AGV.csv"_s, u"contagem-IPE.csv"_s}));
        QCOMPARE(read(u"contagem-AGV.csv"_s), QByteArray("plano de ontem"));
        QCOMPARE(read(u"contagem-IPE.csv"_s), QByteArray("plano de ontem"));
    }

    // A company picked but without legs gets no file and one notice naming it.
    void chosenCompanyWithoutLegs()
    {
        m_engine->ChosenCompanies = [] {
            return QList<CompanySplit::Company>{{u"0101"_s, u"IPE - Ipê Linhas Aéreas"_s},
                                                {u"0204"_s, u"MTA - Mistral Atlântico"_s},
                                                {u"0203"_s, u"AGV - Alpenglow Aviation"_s}};
        };
        m_dialogs->setOutputFile(QDir(m_out).filePath(u"plano-{cia}.pdf"_s));
        m_engine->saveAs();
        QCOMPARE(written(), (QStringList{u"plano-AGV.pdf"_s, u"plano-IPE.pdf"_s}));
        // The notice uses the long name from the picked list, since the plan has no row to take a
        // name for MTA from.
        QCOMPARE(m_shown->texts(),
                 QStringList{u"A companhia MTA - Mistral Atlântico não tem trechos no plano: "
                             u"nenhum arquivo gravado para ela."_s});
    }

    // Company names that would lead elsewhere stay inside the chosen folder.
    void unsafeCompanyNames_data()
    {
        QTest::addColumn<QString>("abbreviation");
        QTest::addColumn<QString>("file");
        // Separators and leading dots are dropped from the abbreviation before it enters the name,
        // so "../../x" leaves "x".
        QTest::newRow("parent folder") << u"../../x"_s << u"plano-x.pdf"_s;
        QTest::newRow("separator") << u"A/B"_s << u"plano-AB.pdf"_s;
        // Nothing is left of ".." after cleaning, so the company code stands in for it.
        QTest::newRow("dots only: the code") << u".."_s << u"plano-0999.pdf"_s;
    }
    void unsafeCompanyNames()
    {
        QFETCH(QString, abbreviation);
        QFETCH(QString, file);
        m_plan->loadPacket(planOf({{u"0999"_s, abbreviation, u"1"_s}}));
        m_dialogs->setOutputFile(QDir(m_out).filePath(u"plano-{cia}.pdf"_s));
        m_engine->saveAs();
        QCOMPARE(written(), QStringList{file});
        // After init() the folder above the output folder holds folders but no files, so a file
        // found here would have been written by the save.
        QCOMPARE(QDir(m_tmp.path()).entryList(QDir::Files), QStringList());
    }

    // Two companies whose names come out the same would overwrite each other: nothing is
    // written, and the message tells them apart by their codes.
    void sameFileForTwoCompanies_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("companies");
        // "A/B" loses its slash and becomes "AB", the name of the second company. The clash exists
        // only after cleaning, so it has to be looked for in the final names.
        QTest::newRow("names that clean alike")
            << u"A/B"_s << u"AB"_s << u"'A/B' (código 0001) e 'AB' (código 0002)"_s;
        QTest::newRow("one abbreviation")
            << u"TMS"_s << u"TMS"_s << u"'TMS' (código 0001) e 'TMS' (código 0002)"_s;
    }
    void sameFileForTwoCompanies()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, companies);
        m_plan->loadPacket(planOf({{u"0001"_s, first, u"1"_s}, {u"0002"_s, second, u"2"_s}}));
        m_dialogs->setOutputFile(QDir(m_out).filePath(u"plano-{cia}.pdf"_s));
        const QString error = errorOf([this] { m_engine->saveAs(); });
        // Compares the start of the message up to the opening quote of the path, which leaves the
        // path itself and the rest of the text open.
        QVERIFY2(
            error.startsWith(u"As companhias %1 iriam para o mesmo arquivo '"_s.arg(companies)),
            qPrintable(error));
        QCOMPARE(written(), QStringList());
    }

    // Without the choice, "Salvar como" writes the one file it always wrote.
    void oneFileWithoutTheChoice()
    {
        // init() switches the choice on. The plan still has two companies here, so a single file
        // shows that the dialog's answer decides, not the data.
        m_dialogs->setPerCompany(false);
        m_dialogs->setOutputFile(QDir(m_out).filePath(u"plano.pdf"_s));
        m_engine->saveAs();
        QCOMPARE(written(), QStringList{u"plano.pdf"_s});
    }
};

// QTEST_MAIN creates a GUI application object, which Qt needs for the fonts of the PDF files.
QTEST_MAIN(TestCompanySplit)
#include "tst_companysplit.moc"
