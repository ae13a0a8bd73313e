#include "BatchProcess.h"

#include "appserver/DemoDatabase.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// kivhost batch as planners schedule it: a fresh home, no display, the real server program
// on a loopback port over a fixture database (five legs of branch 0001, generated for a
// fixed day), and the plan compared with the expected dataset.
class TestBatchRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void wholePlanThroughTheServer();
    void embeddedServerGivesTheSameDataset();
    void selectionsReachTheScreen_data();
    void selectionsReachTheScreen();
    void checks_data();
    void checks();
    void reportChosenByName();
    void userCopyWithoutClassGroups();
    void userCopyWithoutDataColumns();
    void desktopLocalDatabaseIsNotTheBatchs();
    void wrongCommandLine();
    void cancelDuringTheSecondOfFiveLegs();
    void busyPanelMovesDuringTheRun();
    void serverStoppedBeforeTheRun();
    void planCountOnTheLastLine_data();
    void planCountOnTheLastLine();

private:
    QString file(const QString& name) const { return m_dir.filePath(name); }
    QStringList plan(const QStringList& extra = {}) const;
    static QJsonObject readJson(const QString& path);
    static QString legOf(const QJsonValue& row);
    static QSet<QString> legsOf(const QJsonObject& data);

    QTemporaryDir m_dir;
    QString m_fixture;
    ServerProcess m_server;
    QJsonObject m_expected;
};

namespace {
const QString expectedFile = QStringLiteral(E2E_DATA_DIR "/plano-0001-06-03-2024.json");
const QString ptBR = u"pt_BR.UTF-8"_s;
} // namespace

void TestBatchRun::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_fixture = file(u"servidor.sqlite"_s);
    // Five legs, all of branch 0001, valid around the fixed day of the plans below.
    generateDemoDatabase(m_fixture, 5, QDate(2024, 3, 6));
    QString error;
    QVERIFY2(m_server.start(m_fixture, &error), qPrintable(error));
}

QStringList TestBatchRun::plan(const QStringList& extra) const
{
    return QStringList{u"--servidor"_s, m_server.address(), u"--filial"_s,
                       u"0001"_s,       u"--data"_s,        u"06/03/2024"_s} +
           extra;
}

QJsonObject TestBatchRun::readJson(const QString& path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(in.readAll()).object();
}

// The leg (company, flight, leg code) a row was written for.
QString TestBatchRun::legOf(const QJsonValue& row)
{
    const QJsonObject r = row.toObject();
    return r.value(u"CDCIA"_s).toString() + u'/' + r.value(u"NRVOO"_s).toString() + u'/' +
           r.value(u"CDTRECHO"_s).toString();
}

QSet<QString> TestBatchRun::legsOf(const QJsonObject& data)
{
    QSet<QString> legs;
    for (const QJsonValue& row : data.value(u"rows"_s).toArray())
        legs.insert(legOf(row));
    return legs;
}

void TestBatchRun::wholePlanThroughTheServer()
{
    const QString pdf = file(u"plano.pdf"_s), data = file(u"plano.json"_s);
    const BatchResult run = runBatch(plan({u"--saida"_s, pdf, u"--dados"_s, data}), ptBR);
    QVERIFY(!run.crashed);
    QCOMPARE(run.stderrLines, QStringList());
    QCOMPARE(run.exitCode, 0);

    QFile written(pdf);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.read(5) == "%PDF-");

    const QJsonObject got = readJson(data);
    // After a deliberate change of the plan, KIV_E2E_WRITE_EXPECTED=1 rewrites the expected
    // file from this run (review its diff before committing it).
    if (qEnvironmentVariableIsSet("KIV_E2E_WRITE_EXPECTED")) {
        QFile::remove(expectedFile);
        QVERIFY(QFile::copy(data, expectedFile));
    }
    m_expected = readJson(expectedFile);
    QVERIFY2(!m_expected.isEmpty(), qPrintable(expectedFile));
    const QJsonArray gotRows = got.value(u"rows"_s).toArray();
    const QJsonArray wantRows = m_expected.value(u"rows"_s).toArray();
    QCOMPARE(got.value(u"columns"_s).toArray(), m_expected.value(u"columns"_s).toArray());
    QCOMPARE(gotRows.size(), wantRows.size());
    for (int i = 0; i < wantRows.size(); ++i)
        QVERIFY2(gotRows.at(i) == wantRows.at(i),
                 qPrintable(u"row %1: %2"_s.arg(i).arg(QString::fromUtf8(
                     QJsonDocument(gotRows.at(i).toObject()).toJson(QJsonDocument::Compact)))));
    QCOMPARE(legsOf(got).size(), 5);
}

void TestBatchRun::embeddedServerGivesTheSameDataset()
{
    if (m_expected.isEmpty())
        QSKIP("needs the whole plan of the remote run");
    // The embedded server on a copy of the same database: no --servidor.
    const QString copy = file(u"embutido.sqlite"_s), data = file(u"embutido.json"_s);
    QVERIFY(QFile::copy(m_fixture, copy));
    const BatchResult run =
        runBatch({u"--banco-servidor"_s, copy, u"--filial"_s, u"0001"_s, u"--data"_s,
                  u"06/03/2024"_s, u"--saida"_s, file(u"embutido.csv"_s), u"--dados"_s, data},
                 ptBR);
    QCOMPARE(run.stderrLines, QStringList());
    QCOMPARE(run.exitCode, 0);
    QVERIFY(QFile::exists(file(u"embutido.csv"_s)));
    QCOMPARE(readJson(data), m_expected);
}

void TestBatchRun::selectionsReachTheScreen_data()
{
    // Each row: the steps, a column (a trailing "*" stands for every class group's column)
    // whose every line must match the pattern in every row, and the number of rows (-1: any).
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("rows");
    // "Diária" asks the server for the daily flights; the fixture's one daily leg gives one row.
    QTest::newRow("daily") << QStringList{u"--periodicidade"_s, u"diaria"_s} << u"INDPERIODO"_s
                           << u"1"_s << 1;
    // The weekday rows of the whole plan for those days; a daily leg gives none.
    QTest::newRow("Saturday and Sunday")
        << QStringList{u"--periodicidade"_s, u"sab,dom"_s} << u"INDPERIODO"_s << u"2|8"_s << -2;
    QTest::newRow("one company") << QStringList{u"--cias"_s, u"0105"_s} << u"CDCIA"_s << u"0105"_s
                                 << -1;
    QTest::newRow("two companies, in the order given")
        << QStringList{u"--cias"_s, u"0106,0105"_s} << u"CDCIA"_s << u"0105|0106"_s << -1;
    QTest::newRow("meals only") << QStringList{u"--servicos"_s, u"refeicao"_s} << u"CDSERV*"_s
                                << u"REF\\d+"_s << -1;
    QTest::newRow("handling and manuseio") << QStringList{u"--servicos"_s, u"handling,manuseio"_s}
                                           << u"CDSERV*"_s << u"(HAN|MAN)\\d+"_s << -1;
}

void TestBatchRun::selectionsReachTheScreen()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, column);
    QFETCH(QString, pattern);
    QFETCH(int, rows);
    if (m_expected.isEmpty())
        QSKIP("needs the whole plan of the remote run");
    const QString data = file(u"selecao.json"_s);
    const BatchResult run = runBatch(
        plan(steps + QStringList{u"--saida"_s, file(u"selecao.pdf"_s), u"--dados"_s, data}));
    QCOMPARE(run.stderrLines, QStringList());
    QCOMPARE(run.exitCode, 0);
    const QJsonArray written = readJson(data).value(u"rows"_s).toArray();
    QVERIFY(!written.isEmpty());
    if (rows == -2) { // as many as the whole plan has for those days
        rows = 0;
        for (const QJsonValue& row : m_expected.value(u"rows"_s).toArray())
            rows += QRegularExpression(u"^(%1)$"_s.arg(pattern))
                        .match(row.toObject().value(column).toString())
                        .hasMatch();
    }
    if (rows >= 0)
        QCOMPARE(written.size(), rows);
    const QRegularExpression line(u"^(%1)$"_s.arg(pattern));
    for (const QJsonValue& row : written) {
        const QJsonObject r = row.toObject();
        for (auto it = r.begin(); it != r.end(); ++it) {
            const bool group = column.endsWith(u'*');
            if (group ? !it.key().startsWith(column.chopped(1)) : it.key() != column)
                continue;
            if (it.value().isNull())
                continue; // a class group without services on this row
            for (const QString& text : it.value().toString().split(u"\r\n"_s))
                QVERIFY2(line.match(text).hasMatch(), qPrintable(it.key() + u": "_s + text));
        }
    }
}

void TestBatchRun::checks_data()
{
    QTest::addColumn<QStringList>("steps"); // "SAIDA" stands for the output file
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("written");
    const QString day = u"06/03/2024"_s;
    const QStringList toFile = {u"--saida"_s, u"SAIDA"_s};

    // Branch and date. A failed branch check puts the focus back on the code field, so each
    // later step that moves the focus leaves the field again and the screen shows the message
    // again, as it would to a user (the click into the date field after the code, the click
    // into it to type the date, the click on the pick column's title, the action's own
    // check): the run's log has it once.
    QTest::newRow("blank branch") << QStringList{u"--filial"_s, u""_s, u"--data"_s, day} + toFile
                                  << QStringList{u"erro: Filial deve ser informada."_s} << 1
                                  << false;
    QTest::newRow("branch absent from FILIAL")
        << QStringList{u"--filial"_s, u"9999"_s, u"--data"_s, day} + toFile
        << QStringList{u"erro: Filial não cadastrada."_s} << 1 << false;
    QTest::newRow("branch absent from FILIAL, date left as it is")
        << QStringList{u"--filial"_s, u"9999"_s, u"--cias"_s, u"nenhuma"_s} + toFile
        << QStringList{u"erro: Filial não cadastrada."_s} << 1 << false;
    QTest::newRow("blank date") << QStringList{u"--filial"_s, u"0001"_s, u"--data"_s, u""_s} +
                                       toFile
                                << QStringList{u"erro: Data referência deve ser informada."_s} << 1
                                << false;
    // Leaving the bad date for the grid checks it, the action's check once more: one line.
    QTest::newRow("no such day") << QStringList{u"--filial"_s, u"0001"_s, u"--data"_s,
                                                u"31/02/2024"_s} +
                                        toFile
                                 << QStringList{u"erro: Data inválida."_s} << 1 << false;
    // Print with both blank: the branch is rejected before the date is looked at.
    QTest::newRow("print, blank branch and date")
        << QStringList{u"--filial"_s, u""_s, u"--data"_s, u""_s, u"--acao"_s, u"imprimir"_s}
        << QStringList{u"erro: Filial deve ser informada."_s} << 1 << false;

    // The selections, in the order they are checked.
    const QStringList plan = {u"--filial"_s, u"0001"_s, u"--data"_s, day};
    QTest::newRow("no company type, no profile: only the first check")
        << plan + QStringList{u"--tipo"_s, u"nenhum"_s, u"--perfil"_s, u"nenhum"_s} + toFile
        << QStringList{u"erro: Tipo de companhia deve ser informado."_s} << 1 << false;
    // A second click unpicks the company again: the step did not take effect as asked.
    QTest::newRow("a company clicked twice is unpicked again")
        << plan + QStringList{u"--cias"_s, u"0105,0105"_s} + toFile
        << QStringList{u"erro: --cias 0105,0105: a companhia 0105 não ficou selecionada"_s} << 1
        << false;
    QTest::newRow("no company picked")
        << plan + QStringList{u"--cias"_s, u"nenhuma"_s} + toFile
        << QStringList{u"erro: Companhia deve ser informada."_s} << 1 << false;
    QTest::newRow("no flight profile")
        << plan + QStringList{u"--perfil"_s, u"nenhum"_s} + toFile
        << QStringList{u"erro: Perfil do vôo deve ser informado."_s} << 1 << false;
    QTest::newRow("no service type")
        << plan + QStringList{u"--servicos"_s, u"nenhum"_s} + toFile
        << QStringList{u"erro: Tipo de serviço deve ser informado."_s} << 1 << false;
    QTest::newRow("no periodicity")
        << plan + QStringList{u"--periodicidade"_s, u""_s} + toFile
        << QStringList{u"erro: Periodicidade deve ser informada."_s} << 1 << false;
    // The fixture has regular flights only: an empty plan is no failure, and no file.
    QTest::newRow("nothing found")
        << plan + QStringList{u"--perfil"_s, u"extras"_s} + toFile
        << QStringList{u"aviso: Nenhum registro encontrado."_s} << 0 << false;

    // Preview and report edit generate the plan as well and write the file when given.
    QTest::newRow("preview") << plan + QStringList{u"--acao"_s, u"visualizar"_s} + toFile
                             << QStringList() << 0 << true;
    QTest::newRow("report edit") << plan + QStringList{u"--acao"_s, u"editar"_s} + toFile
                                 << QStringList() << 0 << true;

    // The host's branch, and a branch the user may not change.
    QTest::newRow("host branch, no typing")
        << QStringList{u"--filial-atual"_s, u"0001"_s, u"--data"_s, day} + toFile << QStringList()
        << 0 << true;
    // The code field takes no typing: asking for another branch is refused, never a plan of
    // the fixed one.
    QTest::newRow("fixed branch: the code field takes no typing")
        << QStringList{u"--filial-atual"_s, u"0002"_s, u"--filial-fixa"_s, u"--filial"_s, u"0001"_s,
                       u"--data"_s,         day} +
               toFile
        << QStringList{u"erro: --filial 0001: filial fixa (--filial-fixa)"_s} << 1 << false;

    // What the batch itself cannot do as asked.
    QTest::newRow("company not in the branch's list")
        << plan + QStringList{u"--cias"_s, u"ZZZZ"_s} + toFile
        << QStringList{u"erro: Companhia 'ZZZZ' não consta da lista de companhias da filial."_s}
        << 1 << false;
    // The message names every report shipped for Kiv330, in the report box's order.
    QStringList shipped;
    for (const QString& name : QDir(QStringLiteral(E2E_REPORTS_DIR "/Kiv330"))
                                   .entryList({u"*.json"_s}, QDir::Files, QDir::Name))
        shipped << name.chopped(5);
    std::sort(shipped.begin(), shipped.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    QTest::newRow("unknown report")
        << plan + QStringList{u"--relatorio"_s, u"Outro"_s} + toFile
        << QStringList{u"erro: Relatório 'Outro' não encontrado. Relatórios: %1."_s.arg(
               shipped.join(u", "_s))}
        << 1 << false;
}

void TestBatchRun::checks()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, messages);
    QFETCH(int, exitCode);
    QFETCH(bool, written);
    const QString out = file(u"checagem.pdf"_s);
    QFile::remove(out);
    steps.replaceInStrings(u"SAIDA"_s, out);
    const BatchResult run = runBatch(QStringList{u"--servidor"_s, m_server.address()} + steps);
    QVERIFY(!run.crashed);
    QCOMPARE(run.stderrLines, messages);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(QFile::exists(out), written); // a failed or empty plan writes no file
}

void TestBatchRun::reportChosenByName()
{
    // Two more definitions in a reports folder of the host's settings: "Alfa" comes first.
    QFile standard(QStringLiteral(E2E_REPORTS_DIR "/Kiv330/Plano de Abastecimento Global.json"));
    QVERIFY(standard.open(QIODevice::ReadOnly));
    QJsonObject definition = QJsonDocument::fromJson(standard.readAll()).object();
    const QString folder = file(u"relatorios/Kiv330"_s);
    QVERIFY(QDir().mkpath(folder));
    for (const QString& title : {u"Alfa"_s, u"Plano de Abastecimento Global"_s, u"Zeta"_s}) {
        definition[u"title"_s] = title;
        QFile out(folder + u'/' + title + u".json"_s);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QJsonDocument(definition).toJson());
    }
    const QByteArray settings = "[General]\nRelatorios=" + file(u"relatorios"_s).toUtf8() + '\n';

    // The title on the first page tells which definition printed.
    auto printedTitle = [this, &settings](const QStringList& choice) {
        const QString pdf = file(u"escolhido.pdf"_s);
        QFile::remove(pdf);
        const BatchResult run =
            runBatch(plan(choice + QStringList{u"--saida"_s, pdf}), QString(), settings);
        if (run.exitCode != 0)
            return u"exit %1: %2"_s.arg(run.exitCode).arg(run.stderrLines.join(u" | "_s));
        QProcess text;
        text.start(u"pdftotext"_s, {u"-l"_s, u"1"_s, pdf, u"-"_s});
        text.waitForFinished();
        return QString::fromUtf8(text.readAllStandardOutput()).section(u'\n', 0, 0);
    };
    QCOMPARE(printedTitle({}), u"Alfa"_s);
    QCOMPARE(printedTitle({u"--relatorio"_s, u"Zeta"_s}), u"Zeta"_s);
    QCOMPARE(printedTitle({u"--relatorio"_s, u"Plano de Abastecimento Global"_s}),
             u"Plano de Abastecimento Global"_s);
}

void TestBatchRun::userCopyWithoutClassGroups()
{
    // The user's copy of the plan's definition as the designer saved it before definitions
    // said how the plan lays out its class groups: it prints the plan as the shipped one.
    QFile standard(QStringLiteral(E2E_REPORTS_DIR "/Kiv330/Plano de Abastecimento Global.json"));
    QVERIFY(standard.open(QIODevice::ReadOnly));
    QJsonObject definition = QJsonDocument::fromJson(standard.readAll()).object();
    QVERIFY(definition.contains(u"classGroups"_s));
    definition.remove(u"classGroups"_s);
    const auto csvOf = [this](const QString& home) {
        const QString csv = home + u"/plano.csv"_s;
        const BatchResult run = runBatchIn(home, plan({u"--saida"_s, csv}));
        QFile out(csv);
        return run.exitCode == 0 && out.open(QIODevice::ReadOnly) ? out.readAll() : QByteArray();
    };
    QTemporaryDir shipped, copied;
    const QString folder = copied.filePath(u".local/share/Kiv/kivhost/reports/Kiv330"_s);
    QVERIFY(QDir().mkpath(folder));
    QFile copy(folder + u"/Plano de Abastecimento Global.json"_s);
    QVERIFY(copy.open(QIODevice::WriteOnly));
    copy.write(QJsonDocument(definition).toJson());
    copy.close();
    const QByteArray expected = csvOf(shipped.path());
    QVERIFY(expected.contains("Cód."));
    QCOMPARE(csvOf(copied.path()), expected);
}

void TestBatchRun::userCopyWithoutDataColumns()
{
    // A user's copy of the plan's definition saved before definitions named the plan's leg
    // columns, asking for one line per service: it prints the lines as a copy that names them.
    QFile standard(QStringLiteral(E2E_REPORTS_DIR "/Kiv330/Plano de Abastecimento Global.json"));
    QVERIFY(standard.open(QIODevice::ReadOnly));
    QJsonObject current = QJsonDocument::fromJson(standard.readAll()).object();
    QVERIFY(current.contains(u"dataColumns"_s));
    current.insert(u"csv"_s, QJsonObject{{u"linhaPorServico"_s, true}});
    QJsonObject old = current;
    old.remove(u"dataColumns"_s);
    old.remove(u"classGroups"_s);
    const auto csvOf = [this](const QString& home, const QJsonObject& definition) {
        const QString folder = home + u"/.local/share/Kiv/kivhost/reports/Kiv330"_s;
        QFile copy(folder + u"/Plano de Abastecimento Global.json"_s);
        if (!QDir().mkpath(folder) || !copy.open(QIODevice::WriteOnly))
            return QByteArray();
        copy.write(QJsonDocument(definition).toJson());
        copy.close();
        const QString csv = home + u"/plano.csv"_s;
        const BatchResult run = runBatchIn(home, plan({u"--saida"_s, csv}));
        QFile out(csv);
        return run.exitCode == 0 && out.open(QIODevice::ReadOnly) ? out.readAll() : QByteArray();
    };
    QTemporaryDir named, unnamed;
    const QByteArray expected = csvOf(named.path(), current);
    QVERIFY(expected.contains("Equipamento"));
    QCOMPARE(csvOf(unnamed.path(), old), expected);
}

void TestBatchRun::desktopLocalDatabaseIsNotTheBatchs()
{
    // The desktop's settings name a local database that is gone: the batch uses the one of
    // --banco-local, or the embedded one, and does not stop at a setting it does not use.
    const QByteArray settings = "[General]\nBancoLocal=" + file(u"sumiu.sqlite"_s).toUtf8() + '\n';
    const QString pdf = file(u"local.pdf"_s);
    const BatchResult run = runBatch(plan({u"--saida"_s, pdf}), QString(), settings);
    QCOMPARE(run.stderrLines, QStringList());
    QCOMPARE(run.exitCode, 0);
    QVERIFY(QFile::exists(pdf));
}

void TestBatchRun::wrongCommandLine()
{
    const BatchResult run = runBatch({u"--acao"_s, u"exportar"_s});
    QCOMPARE(run.exitCode, 2);
    QVERIFY(!run.stderrLines.isEmpty());
    QCOMPARE(run.stderrLines.first(),
             u"kivhost batch: --acao espera salvar, imprimir, visualizar ou editar, recebeu "
             u"\"exportar\""_s);
    // The reason and where the usage is, not the whole usage.
    QCOMPARE(run.stderrLines,
             QStringList({run.stderrLines.first(),
                          u"Use \"kivhost batch --ajuda\" para ver as opções."_s}));
}

void TestBatchRun::cancelDuringTheSecondOfFiveLegs()
{
    if (m_expected.isEmpty())
        QSKIP("needs the whole plan of the remote run");
    // The rows each leg gives in the whole plan, by leg.
    QHash<QString, QList<QJsonValue>> rowsOfLeg;
    for (const QJsonValue& row : m_expected.value(u"rows"_s).toArray())
        rowsOfLeg[legOf(row)] << row;

    QSet<QString> earlier;
    for (int leg : {1, 2}) {
        const QString data = file(u"cancelado-%1.json"_s.arg(leg));
        const BatchResult run =
            runBatch(plan({u"--saida"_s, file(u"cancelado.pdf"_s), u"--dados"_s, data,
                           u"--cancelar-no-trecho"_s, QString::number(leg)}),
                     ptBR);
        // The silent stop: no message, no file, exit 3.
        QCOMPARE(run.stderrLines, QStringList());
        QCOMPARE(run.exitCode, 3);
        QVERIFY(!QFile::exists(file(u"cancelado.pdf"_s)));
        // The rows of the legs written before the cancel stay, exactly as in the whole plan.
        const QJsonObject left = readJson(data);
        const QSet<QString> legs = legsOf(left);
        QCOMPARE(legs.size(), leg);
        QVERIFY(legs.contains(earlier)); // leg 1 of the second run is leg 1 of the first
        int rows = 0;
        for (const QString& l : legs)
            rows += int(rowsOfLeg.value(l).size());
        QCOMPARE(left.value(u"rows"_s).toArray().size(), rows);
        for (const QJsonValue& row : left.value(u"rows"_s).toArray())
            QVERIFY(rowsOfLeg.value(legOf(row)).contains(row));
        earlier = legs;
    }

    // A click during the last leg does not stop the run.
    const BatchResult last =
        runBatch(plan({u"--saida"_s, file(u"ultimo.pdf"_s), u"--dados"_s, file(u"ultimo.json"_s),
                       u"--cancelar-no-trecho"_s, u"5"_s}),
                 ptBR);
    QCOMPARE(last.stderrLines, QStringList());
    QCOMPARE(last.exitCode, 0);
    QCOMPARE(readJson(file(u"ultimo.json"_s)), m_expected);
}

// What the window shows at the leg starts of a run: the busy panel with the leg label and
// a progress bar that grows from one picture to the next.
void TestBatchRun::busyPanelMovesDuringTheRun()
{
    const QString prefix = file(u"execucao"_s);
    const BatchResult run = runBatch(
        plan({u"--saida"_s, file(u"execucao.pdf"_s), u"--captura-execucao"_s, prefix}), ptBR);
    QCOMPARE(run.exitCode, 0);
    // Five legs: the dispatches before legs 2 to 5 show the bar at 20, 40, 60 and 80.
    QList<QImage> pictures;
    for (int i = 1; QFile::exists(u"%1-%2.png"_s.arg(prefix).arg(i)); ++i)
        pictures << QImage(u"%1-%2.png"_s.arg(prefix).arg(i));
    QCOMPARE(pictures.size(), 4);
    // The bar's filled part: the pixels of the picture that change from one to the next
    // lie in the busy panel, and each picture differs from the one before.
    for (qsizetype i = 1; i < pictures.size(); ++i) {
        QVERIFY(!pictures.at(i).isNull());
        QCOMPARE(pictures.at(i).size(), pictures.at(0).size());
        QVERIFY2(pictures.at(i) != pictures.at(i - 1), qPrintable(QString::number(i)));
    }
}

void TestBatchRun::serverStoppedBeforeTheRun()
{
    ServerProcess gone;
    QString error;
    QVERIFY2(gone.start(m_fixture, &error), qPrintable(error));
    const QString address = gone.address();
    gone.stop();

    const QString data = file(u"sem-servidor.json"_s);
    const BatchResult run =
        runBatch({u"--servidor"_s, address, u"--filial"_s, u"0001"_s, u"--saida"_s,
                  file(u"sem-servidor.pdf"_s), u"--dados"_s, data});
    QCOMPARE(run.exitCode, 1);
    // One message, naming the server; the steps are not tried against a missing server.
    QCOMPARE(run.stderrLines.size(), 1);
    QVERIFY2(run.stderrLines.first().startsWith(
                 u"erro: Não foi possível conectar ao servidor de aplicação em %1"_s.arg(address)),
             qPrintable(run.stderrLines.first()));
    // --dados is written whatever the outcome: the screen never laid its dataset out.
    const QJsonObject left = readJson(data);
    QVERIFY(left.value(u"rows"_s).toArray().isEmpty());
}

QTEST_GUILESS_MAIN(TestBatchRun)
// A run that generated its plan ends with the plan's legs and rows, as the --dados file
// holds them; a cancelled run says nothing of them.
void TestBatchRun::planCountOnTheLastLine_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("whole plan") << QStringList() << 0;
    QTest::newRow("cancelled") << QStringList{u"--cancelar-no-trecho"_s, u"2"_s} << 3;
}

void TestBatchRun::planCountOnTheLastLine()
{
    QFETCH(QStringList, extra);
    QFETCH(int, exitCode);
    const QString data = file(u"contagem.json"_s);
    const BatchResult run = runBatch(
        plan(QStringList{u"--saida"_s, file(u"contagem.pdf"_s), u"--dados"_s, data} + extra));
    QCOMPARE(run.stderrLines, QStringList());
    QCOMPARE(run.exitCode, exitCode);
    const QJsonObject got = readJson(data);
    const QString expected = exitCode != 0
                                 ? QString()
                                 : u"aviso: %1 trechos, %2 linhas"_s.arg(legsOf(got).size())
                                       .arg(got.value(u"rows"_s).toArray().size());
    QCOMPARE(run.planCount, expected);
}

#include "tst_batchrun.moc"
