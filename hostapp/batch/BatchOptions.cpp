#include "batch/BatchOptions.h"

#include "batch/BatchExitStatus.h"
#include "batch/BatchFiles.h"
#include "batch/BatchOption.h"

#include "report/CompanySplit.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace {

// The parser refused the command line: names the first argument at fault, in the words of
// the other refusals (the parser's own text is neither Portuguese nor this program's).
QString whyRefused(const QStringList& arguments)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == u"--"_s)
            break;
        if (!argument.startsWith(QLatin1Char('-')))
            continue;
        const qsizetype eq = argument.indexOf(QLatin1Char('='));
        const QString option = eq < 0 ? argument : argument.left(eq);
        const BatchOption* row = findBatchOption(option);
        if (!row)
            return u"opção desconhecida: %1"_s.arg(option);
        if (!row->takesValue()) {
            if (eq >= 0)
                return u"a opção %1 não recebe valor"_s.arg(option);
        } else {
            if (eq < 0 && i + 1 >= arguments.size())
                return u"a opção %1 exige um valor"_s.arg(option);
            if (eq < 0)
                ++i;
        }
    }
    return u"linha de comando inválida"_s;
}

// The names as the parser knows them, without their dashes.
QStringList parserNames(const BatchOption& row)
{
    QStringList names;
    for (const QString& name : row.names)
        names << name.mid(name.startsWith(u"--"_s) ? 2 : 1);
    return names;
}

bool outputFormatKnown(const QString& file)
{
    const QString suffix = QFileInfo(file).suffix().toLower();
    return suffix == u"pdf" || suffix == u"csv" || suffix == u"xlsx";
}

// --por-companhia writes one file per company from a --saida that names the company.
bool perCompanyFits(const BatchOptions& o, QString* error)
{
    const bool namesCompany = CompanySplit::namesCompany(o.output);
    if (o.perCompany && o.action != BatchOptions::Action::Salvar) {
        *error = u"--por-companhia só se aplica a --acao salvar"_s;
        return false;
    }
    if (o.perCompany && !namesCompany) {
        *error = u"--por-companhia exige {cia} no nome de --saida (ex.: plano-{cia}.pdf), "
                 u"recebeu \"%1\""_s.arg(o.output);
        return false;
    }
    if (!o.perCompany && namesCompany) {
        *error = u"--saida com {cia} exige --por-companhia"_s;
        return false;
    }
    return true;
}

// Combinations that cannot mean what the caller wants.
bool checkCombination(const BatchOptions& o, const QSet<QString>& given, QString* error)
{
    if (given.contains(u"--servidor"_s) && given.contains(u"--banco-servidor"_s)) {
        *error = u"--banco-servidor só vale para o servidor embutido; não use com --servidor"_s;
        return false;
    }
    if (given.contains(u"--token-arquivo"_s) && !given.contains(u"--servidor"_s)) {
        *error = u"--token-arquivo só vale com --servidor"_s;
        return false;
    }
    const bool toFile = o.action != BatchOptions::Action::Imprimir;
    if (o.action == BatchOptions::Action::Salvar && o.output.isEmpty()) {
        *error = u"--acao salvar exige --saida ARQUIVO (.xlsx, .pdf ou .csv)"_s;
        return false;
    }
    if (given.contains(u"--saida"_s) && !toFile) {
        *error = u"--saida não se aplica a --acao imprimir (use --impressora)"_s;
        return false;
    }
    if (toFile && given.contains(u"--saida"_s) && !outputFormatKnown(o.output)) {
        *error = u"--saida deve terminar em .xlsx, .pdf ou .csv, recebeu \"%1\""_s.arg(o.output);
        return false;
    }
    if (!perCompanyFits(o, error))
        return false;
    if (given.contains(u"--impressora"_s) && toFile) {
        *error = u"--impressora só se aplica a --acao imprimir"_s;
        return false;
    }
    return true;
}

} // namespace

const QStringList& BatchOptions::companyTypeNames()
{
    static const QStringList names = {u"nacional"_s, u"internacional"_s};
    return names;
}

const QStringList& BatchOptions::profileNames()
{
    static const QStringList names = {u"regular"_s, u"extras"_s};
    return names;
}

const QStringList& BatchOptions::serviceNames()
{
    static const QStringList names = {u"refeicao"_s, u"miscelanea"_s, u"handling"_s, u"manuseio"_s};
    return names;
}

const QStringList& BatchOptions::weekdayNames()
{
    static const QStringList names = {u"dom"_s, u"seg"_s, u"ter"_s, u"qua"_s,
                                      u"qui"_s, u"sex"_s, u"sab"_s};
    return names;
}

std::optional<BatchOptions> BatchOptions::parse(const QStringList& arguments, QString* error)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const BatchOption& row : batchOptionTable())
        parser.addOption(QCommandLineOption(parserNames(row), QString(),
                                            row.takesValue() ? u"valor"_s : QString()));
    parser.addPositionalArgument(u"nada"_s, QString());

    if (!parser.parse(QStringList{u"kivhost batch"_s} + arguments)) {
        *error = whyRefused(arguments);
        return std::nullopt;
    }
    BatchOptions options;
    for (const BatchOption& row : batchOptionTable()) {
        if (!row.takesValue() && parser.isSet(parserNames(row).first()))
            row.set(options, row.name(), QString(), error);
    }
    if (options.help || options.version)
        return options;
    if (!parser.positionalArguments().isEmpty()) {
        *error = u"argumento inesperado: \"%1\""_s.arg(parser.positionalArguments().first());
        return std::nullopt;
    }
    // In the order of the command line, so the first wrong one is the one named.
    QSet<QString> given;
    for (const QString& name : parser.optionNames()) {
        const BatchOption* row = findBatchOption(u"--"_s + name);
        if (!row || !row->takesValue() || given.contains(row->name()))
            continue;
        const QString option = row->name();
        const QStringList values = parser.values(name);
        if (values.size() > 1) {
            *error = u"a opção %1 foi informada mais de uma vez"_s.arg(option);
            return std::nullopt;
        }
        given.insert(option);
        if (!row->set(options, option, values.value(0), error))
            return std::nullopt;
    }
    if (!checkCombination(options, given, error) || !BatchFiles::distinct(options, error))
        return std::nullopt;
    return options;
}

namespace {
// "Código de saída: 0 ação concluída; 1 ...", from the table, in lines of at most 90 columns.
QString exitStatusLines()
{
    constexpr qsizetype width = 90;
    QString text = u"Código de saída:"_s;
    qsizetype lineStart = 0;
    const QList<BatchExitMeaning>& rows = batchExitMeanings();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString item = QString::number(exitCode(rows.at(i).status)) + u' ' + rows.at(i).text +
                             (i + 1 < rows.size() ? u";"_s : u"."_s);
        if (text.size() - lineStart + 1 + item.size() > width) {
            text += u'\n';
            lineStart = text.size();
        } else {
            text += u' ';
        }
        text += item;
    }
    return text;
}
} // namespace

QString BatchOptions::usage()
{
    using Group = BatchOption::Group;
    const QStringList synopsis = batchSynopsis();
    return u"uso: kivhost batch "_s + synopsis.join(u'\n' + QString(18, u' ')) +
           u"\n\n"
           u"Gera o Plano de Abastecimento Global sem janela: abre a mesma tela, faz nela o que "
           u"um\n"
           u"usuário faria, na ordem abaixo, e termina.\n\n"
           u"Ambiente\n"_s +
           batchOptionLines(Group::Environment) +
           u"\nPassos na tela (valor vazio \"\" apaga o campo; listas separadas por vírgula)\n"_s +
           batchOptionLines(Group::Steps) + u"\nSaída\n"_s + batchOptionLines(Group::Output) + uR"(
A primeira linha no erro padrão diz de onde vem o plano ("aviso: plano do servidor
HOST:PORTA", "aviso: plano do banco BANCO" ou "aviso: banco de demonstração em ARQUIVO").
Mensagens da tela saem no erro padrão como "erro: <texto>" (cada uma uma vez) ou
"aviso: <texto>". Os arquivos são conferidos antes do plano: o mesmo arquivo em duas saídas,
ou numa saída e numa entrada, é linha de comando errada; pasta de saída ausente ou sem
gravação, saída que não é arquivo comum (dispositivo, FIFO) e --comparar-com acima de
512 MiB terminam com status 1.
Outras opções
)"_s + batchOptionLines(Group::Other) +
           u'\n' + exitStatusLines() + u'\n';
}

QString BatchOptions::usageHint()
{
    return u"Use \"kivhost batch --ajuda\" para ver as opções.\n"_s;
}
