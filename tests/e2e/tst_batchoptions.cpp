/*
 * Feeds literal argument lists to BatchOptions::parse inside the test process and checks either
 * the options that come back or the text of the error, then checks how an exception becomes an
 * exit status. Qt Test runs a slot with a matching _data slot once per row of that table, and the
 * slot fetches the row's columns by name. Lists expected to parse mostly go through parseOk, while
 * rejections call parse directly to look at the error. The slots share no state, so their order
 * does not matter.
 */
#include "batch/BatchExitStatus.h"
#include "batch/BatchOptions.h"

#include "base/HostError.h"
#include "host/Consiste.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The command line of `kivhost batch`: accepted forms, defaults and every rejection.
class TestBatchOptions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds its tests through these private slots: a function has to be declared here to
    // run, and a _data slot is tied to its test by name alone.
    void defaults();
    void fullCommandLine();
    void lists_data();
    void lists();
    void periodicity_data();
    void periodicity();
    void companies_data();
    void companies();
    void rejected_data();
    void rejected();
    void usageInPortuguese();
    void helpAndVersion_data();
    void helpAndVersion();
    void exitStatus();
};

namespace {
// Returns the parsed options for a list that must be accepted. QVERIFY cannot be used here,
// because on failure it returns without a value, so a refused list ends the whole test program
// through qFatal with the parser's error.
BatchOptions parseOk(const QStringList& args)
{
    QString error;
    const auto options = BatchOptions::parse(args, &error);
    if (!options)
        qFatal("parse failed: %s", qPrintable(error));
    // qFatal does not return, so the optional holds a value here.
    return *options;
}
} // namespace

void TestBatchOptions::defaults()
{
    // An output is given even for the defaults: the default action is salvar, and an empty command
    // line is refused for lack of --saida.
    const BatchOptions o = parseOk({u"--saida"_s, u"plano.pdf"_s});
    QVERIFY(!o.usesRemoteServer());
    // An unset optional means the option was not typed, which differs from typed with an empty
    // value: fullCommandLine gives --filial an empty string and expects a set, empty branch.
    QVERIFY(!o.branch && !o.date && !o.companyTypes && !o.profiles && !o.services);
    QVERIFY(!o.periodicity && !o.report && !o.currentBranch);
    QCOMPARE(o.companies, BatchOptions::Companies::Todas);
    QCOMPARE(o.action, BatchOptions::Action::Salvar);
    // Zero can only mean that no cancelling was asked for, since a typed 0 is rejected.
    QCOMPARE(o.cancelAtLeg, 0);
    QVERIFY(!o.fixedBranch);
    QVERIFY(!o.perCompany);
    QVERIFY(o.historyFolder.isEmpty() && o.compareWith.isEmpty());
}

void TestBatchOptions::fullCommandLine()
{
    // Mixes the two spellings, "--data=05/03/2024" in one argument and "--acao" "visualizar" in
    // two. The flag --filial-fixa stands right before --filial, so a parser that took the next
    // argument as the flag's value would lose the branch.
    const BatchOptions o = parseOk({u"--servidor"_s,
                                    u"127.0.0.1:8089"_s,
                                    u"--banco-local"_s,
                                    u"/tmp/l.sqlite"_s,
                                    u"--filial-atual"_s,
                                    u"0003"_s,
                                    u"--filial-fixa"_s,
                                    u"--filial"_s,
                                    u""_s,
                                    u"--data=05/03/2024"_s,
                                    u"--relatorio"_s,
                                    u"Plano de Abastecimento Global"_s,
                                    u"--acao"_s,
                                    u"visualizar"_s,
                                    u"--saida"_s,
                                    u"x.CSV"_s,
                                    u"--dados"_s,
                                    u"d.json"_s,
                                    u"--cancelar-no-trecho"_s,
                                    u"2"_s,
                                    u"--captura"_s,
                                    u"tela.png"_s,
                                    u"--historico"_s,
                                    u"hist"_s,
                                    u"--comparar-com=ontem.json"_s});
    QVERIFY(o.usesRemoteServer());
    QCOMPARE(o.serverHost, u"127.0.0.1"_s);
    QCOMPARE(o.serverPort, 8089);
    QCOMPARE(o.localDatabase, u"/tmp/l.sqlite"_s);
    QCOMPARE(o.currentBranch, std::optional<QString>(u"0003"_s));
    QVERIFY(o.fixedBranch);
    QCOMPARE(o.branch, std::optional<QString>(QString())); // given empty: clears the field
    // The date stays the text that was typed, not a date value.
    QCOMPARE(o.date, std::optional<QString>(u"05/03/2024"_s));
    QCOMPARE(o.report, std::optional<QString>(u"Plano de Abastecimento Global"_s));
    QCOMPARE(o.action, BatchOptions::Action::Visualizar);
    // The upper-case extension passes the format check, and the name keeps its case.
    QCOMPARE(o.output, u"x.CSV"_s);
    QCOMPARE(o.dataFile, u"d.json"_s);
    QCOMPARE(o.cancelAtLeg, 2);
    QCOMPARE(o.screenshot, u"tela.png"_s);
    QCOMPARE(o.historyFolder, u"hist"_s);
    QCOMPARE(o.compareWith, u"ontem.json"_s);
}

// The expected lists are in normal form, not as typed: fixed order, lower case, no blanks around
// items and no repeats. For example " manuseio , handling" becomes handling, manuseio.
void TestBatchOptions::lists_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("tipo both, screen order") << u"--tipo"_s << u"internacional,nacional"_s
                                             << QStringList{u"nacional"_s, u"internacional"_s};
    // "nenhum" and an empty value both give a list that is set but has no items, so this choice
    // stays distinct from leaving the option out.
    QTest::newRow("tipo nenhum") << u"--tipo"_s << u"nenhum"_s << QStringList();
    QTest::newRow("tipo empty") << u"--tipo"_s << u""_s << QStringList();
    QTest::newRow("perfil one") << u"--perfil"_s << u"Extras"_s << QStringList{u"extras"_s};
    QTest::newRow("servicos two, blanks") << u"--servicos"_s << u" manuseio , handling"_s
                                          << QStringList{u"handling"_s, u"manuseio"_s};
    QTest::newRow("servicos repeated")
        << u"--servicos"_s << u"refeicao,refeicao"_s << QStringList{u"refeicao"_s};
}

void TestBatchOptions::lists()
{
    QFETCH(QString, option);
    QFETCH(QString, value);
    QFETCH(QStringList, expected);
    const BatchOptions o = parseOk({option, value, u"--saida"_s, u"p.pdf"_s});
    // Picks the field that the row's option fills. Anything other than --tipo and --perfil falls
    // through to services, so a table row for a further option needs its own branch here.
    const std::optional<QStringList>& got = option == u"--tipo"     ? o.companyTypes
                                            : option == u"--perfil" ? o.profiles
                                                                    : o.services;
    // Checked before the dereference below: an unset optional has no list to compare, and QVERIFY
    // leaves the function when it fails.
    QVERIFY(got.has_value());
    QCOMPARE(*got, expected);
}

// The enumerator travels through the table as an int and is cast the same way in the test, so a
// failure shows numbers rather than names.
void TestBatchOptions::periodicity_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("weekdays");
    QTest::newRow("todas") << u"todas"_s << int(BatchOptions::Periodicity::Todas) << QStringList();
    QTest::newRow("diaria") << u"DIARIA"_s << int(BatchOptions::Periodicity::Diaria)
                            << QStringList();
    // Weekdays come back in week order whatever the typed order: "sab,seg" gives seg, sab.
    QTest::newRow("weekdays") << u"sab,seg"_s << int(BatchOptions::Periodicity::DiasDaSemana)
                              << QStringList{u"seg"_s, u"sab"_s};
    // An empty value selects the weekday mode with no day in it. It is neither Todas nor the unset
    // periodicity of a command line without the option.
    QTest::newRow("empty: none checked")
        << u""_s << int(BatchOptions::Periodicity::DiasDaSemana) << QStringList();
}

void TestBatchOptions::periodicity()
{
    QFETCH(QString, value);
    QFETCH(int, mode);
    QFETCH(QStringList, weekdays);
    const BatchOptions o = parseOk({u"--periodicidade"_s, value, u"--saida"_s, u"p.pdf"_s});
    QVERIFY(o.periodicity.has_value());
    QCOMPARE(int(*o.periodicity), mode);
    QCOMPARE(o.weekdays, weekdays);
}

void TestBatchOptions::companies_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("todas") << u"todas"_s << int(BatchOptions::Companies::Todas) << QStringList();
    QTest::newRow("nenhuma") << u"nenhuma"_s << int(BatchOptions::Companies::Nenhuma)
                             << QStringList();
    // Unlike the lists of --tipo or --servicos, company codes are neither sorted nor reduced:
    // B2,A1,B2 stays three items.
    QTest::newRow("list keeps order and repeats")
        << u"B2,A1,B2"_s << int(BatchOptions::Companies::Lista)
        << QStringList{u"B2"_s, u"A1"_s, u"B2"_s};
}

void TestBatchOptions::companies()
{
    QFETCH(QString, value);
    QFETCH(int, mode);
    QFETCH(QStringList, codes);
    const BatchOptions o = parseOk({u"--cias"_s, value, u"--saida"_s, u"p.pdf"_s});
    // This field is not optional and starts as Todas, so the "todas" row would also pass if the
    // value were merely ignored; the other two rows show that it is read.
    QCOMPARE(int(o.companies), mode);
    QCOMPARE(o.companyCodes, codes);
}

// Rows that carry out and pdf do so to leave a single fault in the list; without them the missing
// --saida could be reported instead.
void TestBatchOptions::rejected_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("needle"); // part of the explanation
    const QString out = u"--saida"_s, pdf = u"p.pdf"_s;
    QTest::newRow("unknown option")
        << QStringList{u"--filiais"_s, u"1"_s, out, pdf} << u"opção desconhecida: --filiais"_s;
    QTest::newRow("unknown short option")
        << QStringList{out, pdf, u"-x"_s} << u"opção desconhecida: -x"_s;
    // An option that needs a value takes the next argument even when it starts with dashes:
    // --filial takes "--saida" as its branch, so --nada is then read as an option, and an unknown
    // one.
    QTest::newRow("unknown after a value")
        << QStringList{u"--filial"_s, u"--saida"_s, u"--nada"_s} << u"opção desconhecida: --nada"_s;
    QTest::newRow("help with value")
        << QStringList{u"--ajuda=sim"_s} << u"--ajuda não recebe valor"_s;
    QTest::newRow("positional") << QStringList{u"0001"_s, out, pdf} << u"argumento inesperado"_s;
    QTest::newRow("missing value") << QStringList{out, pdf, u"--filial"_s} << u"exige um valor"_s;
    QTest::newRow("flag with value")
        << QStringList{u"--filial-fixa=1"_s, out, pdf} << u"não recebe valor"_s;
    QTest::newRow("repeated") << QStringList{u"--data"_s, u"01/01/2024"_s,
                                             u"--data"_s, u"02/01/2024"_s,
                                             out,         pdf}
                              << u"mais de uma vez"_s;
    QTest::newRow("server without port")
        << QStringList{u"--servidor"_s, u"localhost"_s, out, pdf} << u"HOST:PORTA"_s;
    QTest::newRow("server port 0")
        << QStringList{u"--servidor"_s, u"h:0"_s, out, pdf} << u"HOST:PORTA"_s;
    // The two options name rival sources for the server's data, so they cannot be given together.
    QTest::newRow("server with embedded db")
        << QStringList{u"--servidor"_s, u"h:1"_s, u"--banco-servidor"_s, u"f"_s, out, pdf}
        << u"--banco-servidor"_s;
    QTest::newRow("date form") << QStringList{u"--data"_s, u"2024-03-05"_s, out, pdf}
                               << u"DD/MM/AAAA"_s;
    // One valid item does not save the list, and the message quotes the item that is wrong.
    QTest::newRow("tipo item") << QStringList{u"--tipo"_s, u"nacional,todos"_s, out, pdf}
                               << u"\"todos\""_s;
    // Items must be spelled without accents: lists_data accepts "refeicao", and "refeição" is
    // refused.
    QTest::newRow("servicos item")
        << QStringList{u"--servicos"_s, u"refeição"_s, out, pdf} << u"--servicos"_s;
    // "diaria" is a whole mode, not a weekday, so it cannot be an item beside seg.
    QTest::newRow("periodicidade mixed")
        << QStringList{u"--periodicidade"_s, u"diaria,seg"_s, out, pdf} << u"--periodicidade"_s;
    // An empty item between commas is an error, not skipped.
    QTest::newRow("cias empty item")
        << QStringList{u"--cias"_s, u"A1,,B2"_s, out, pdf} << u"--cias"_s;
    QTest::newRow("acao") << QStringList{u"--acao"_s, u"exportar"_s, out, pdf} << u"--acao"_s;
    // The flag and the {cia} mark need each other: this row has the flag alone, the next one the
    // mark alone.
    QTest::newRow("por-companhia without {cia}")
        << QStringList{u"--por-companhia"_s, out, pdf} << u"--por-companhia exige {cia}"_s;
    QTest::newRow("{cia} without por-companhia")
        << QStringList{out, u"plano-{cia}.pdf"_s} << u"exige --por-companhia"_s;
    QTest::newRow("por-companhia with visualizar")
        << QStringList{u"--por-companhia"_s, u"--acao"_s, u"visualizar"_s, out, u"p-{cia}.pdf"_s}
        << u"--por-companhia só se aplica a --acao salvar"_s;
    QTest::newRow("por-companhia with value")
        << QStringList{u"--por-companhia=S"_s, out, u"p-{cia}.pdf"_s} << u"não recebe valor"_s;
    QTest::newRow("salvar without saida") << QStringList{} << u"exige --saida"_s;
    QTest::newRow("saida format") << QStringList{out, u"p.txt"_s} << u".pdf ou .csv"_s;
    QTest::newRow("saida with imprimir")
        << QStringList{u"--acao"_s, u"imprimir"_s, out, pdf} << u"--impressora"_s;
    QTest::newRow("impressora with salvar")
        << QStringList{u"--impressora"_s, u"lp0"_s, out, pdf} << u"--impressora"_s;
    QTest::newRow("cancel leg 0") << QStringList{u"--cancelar-no-trecho"_s, u"0"_s, out, pdf}
                                  << u"--cancelar-no-trecho"_s;
    // An empty folder counts as a missing value here, whereas --filial accepts an empty string.
    QTest::newRow("historico empty")
        << QStringList{u"--historico"_s, u""_s, out, pdf} << u"--historico exige um valor"_s;
    QTest::newRow("comparar-com without value")
        << QStringList{out, pdf, u"--comparar-com"_s} << u"--comparar-com exige um valor"_s;
    // One file named twice, however it is spelled: one output would replace the other, or
    // the file the run reads.
    QTest::newRow("saida and dados on one file")
        << QStringList{out, u"mesmo.pdf"_s, u"--dados"_s, u"mesmo.pdf"_s}
        << u"--saida e --dados nomeiam o mesmo arquivo"_s;
    // Nothing in this test creates the folder "nada", so the comparison has to recognise the same
    // file without that folder existing.
    QTest::newRow("dados through ..")
        << QStringList{out, u"mesmo.pdf"_s, u"--dados"_s, u"nada/../mesmo.pdf"_s}
        << u"--saida e --dados nomeiam o mesmo arquivo"_s;
    QTest::newRow("captura over dados")
        << QStringList{out, pdf, u"--dados"_s, u"x.png"_s, u"--captura"_s, u"./x.png"_s}
        << u"--dados e --captura nomeiam o mesmo arquivo"_s;
    QTest::newRow("dados over the plan compared with")
        << QStringList{out,
                       pdf,
                       u"--comparar-com"_s,
                       u"plano.json"_s,
                       u"--dados"_s,
                       u"plano.json"_s}
        << u"--comparar-com e --dados nomeiam o mesmo arquivo"_s;
    QTest::newRow("saida over the local database")
        << QStringList{u"--banco-local"_s, u"filiais.csv"_s, out, u"filiais.csv"_s}
        << u"--banco-local e --saida nomeiam o mesmo arquivo"_s;
    QTest::newRow("cancel leg text")
        << QStringList{u"--cancelar-no-trecho"_s, u"dois"_s, out, pdf} << u"--cancelar-no-trecho"_s;
}

// Calls parse directly because parseOk would end the program on the refusal that is wanted here.
void TestBatchOptions::rejected()
{
    QFETCH(QStringList, args);
    QFETCH(QString, needle);
    QString error;
    QVERIFY(!BatchOptions::parse(args, &error));
    QVERIFY2(error.contains(needle), qPrintable(error));
    // The explanation must fit on one line, whatever the fault.
    QVERIFY2(!error.contains(u'\n'), qPrintable(error));
}

void TestBatchOptions::usageInPortuguese()
{
    const QString usage = BatchOptions::usage();
    QVERIFY(usage.startsWith(u"uso: kivhost batch"_s));
    // Each entry is only searched for as a substring, with its placeholder where one is listed, so
    // the order and layout of the help text may change freely.
    for (const QString& option : {u"--servidor HOST:PORTA"_s,
                                  u"--banco-servidor"_s,
                                  u"--banco-local"_s,
                                  u"--filial-atual"_s,
                                  u"--filial-fixa"_s,
                                  u"--filial CÓDIGO"_s,
                                  u"--data DD/MM/AAAA"_s,
                                  u"--tipo"_s,
                                  u"--perfil"_s,
                                  u"--servicos"_s,
                                  u"--periodicidade todas|diaria|LISTA"_s,
                                  u"--cias todas|nenhuma|LISTA"_s,
                                  u"--relatorio"_s,
                                  u"--acao salvar|imprimir|visualizar|editar"_s,
                                  u"--saida"_s,
                                  u"--impressora"_s,
                                  u"--dados"_s,
                                  u"--cancelar-no-trecho N"_s,
                                  u"--historico PASTA"_s,
                                  u"--comparar-com ARQUIVO"_s})
        QVERIFY2(usage.contains(option), qPrintable(option));
    QVERIFY(usage.endsWith(QLatin1Char('\n')));
    // Asking for help is no wrong command line, even without --saida.
    QString error;
    const auto help = BatchOptions::parse({u"--ajuda"_s}, &error);
    // The first test is that parsing succeeded, the second that the help flag was set.
    QVERIFY(help && help->help);
}

// The last row repeats the pair of --acao imprimir and --saida that rejected_data expects to fail;
// adding --versao makes the same list acceptable.
void TestBatchOptions::helpAndVersion_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("help");
    QTest::addColumn<bool>("version");
    QTest::newRow("--ajuda") << QStringList{u"--ajuda"_s} << true << false;
    QTest::newRow("--help") << QStringList{u"--help"_s} << true << false;
    QTest::newRow("-h") << QStringList{u"-h"_s} << true << false;
    QTest::newRow("--versao") << QStringList{u"--versao"_s} << false << true;
    QTest::newRow("--version") << QStringList{u"--version"_s} << false << true;
    // Neither asks for a run: the checks of a run's options do not apply.
    QTest::newRow("with a wrong combination")
        << QStringList{u"--acao"_s, u"imprimir"_s, u"--saida"_s, u"p.pdf"_s, u"--versao"_s} << false
        << true;
}

void TestBatchOptions::helpAndVersion()
{
    QFETCH(QStringList, args);
    QString error;
    const auto o = BatchOptions::parse(args, &error);
    QVERIFY2(o, qPrintable(error));
    // QTEST compares with the named column of the current row, which is why help and version are
    // not fetched above.
    QTEST(o->help, "help");
    QTEST(o->version, "version");
}

void TestBatchOptions::exitStatus()
{
    // A null exception pointer stands for a run that ended without an exception.
    QCOMPARE(exitStatusFor(nullptr), BatchExitStatus::Done);
    QCOMPARE(exitStatusFor(std::make_exception_ptr(SilentStop())), BatchExitStatus::Cancelled);
    QCOMPARE(exitStatusFor(std::make_exception_ptr(ReportedError(u"x"_s))),
             BatchExitStatus::Failure);
    QCOMPARE(exitStatusFor(std::make_exception_ptr(HostError(u"x"_s))), BatchExitStatus::Failure);
    // An exception from outside the program's own types still counts as a failure.
    QCOMPARE(exitStatusFor(std::make_exception_ptr(std::runtime_error("x"))),
             BatchExitStatus::Failure);
    // Pins the numbers themselves, so reordering the enumerators cannot silently change what a
    // calling script receives.
    QCOMPARE(exitCode(BatchExitStatus::Usage), 2);
    QCOMPARE(exitCode(BatchExitStatus::Cancelled), 3);
}

// This main creates no application object, so the code under test has to work without one.
QTEST_APPLESS_MAIN(TestBatchOptions)
#include "tst_batchoptions.moc"
