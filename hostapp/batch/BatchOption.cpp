/*
 * Turns the text given to a batch option into members of BatchOptions, and builds the help from
 * the same data. A static table pairs the spellings, value names and help text of an option with a
 * setter; findBatchOption picks the row, and its setter stores the value, or returns false with a
 * message in `error` when it refuses it. batchSynopsis and batchOptionLines read the same rows, so
 * a value name or help text is changed in one place. Only the layout of the synopsis is kept
 * apart, and its names must exist in the table.
 */
#include "batch/BatchOption.h"

#include "batch/BatchOptions.h"

#include <QRegularExpression>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace {
using Group = BatchOption::Group;

// A comma-separated list whose items all belong to `allowed`; "nenhum" (or an empty value)
// stands for none. Items keep the order of `allowed`, repeated ones counted once.
std::optional<QStringList> parseSubset(const QString& option, const QString& value,
                                       const QStringList& allowed, QString* error)
{
    // Items are compared in lower case, so the names in `allowed` must be lower case themselves.
    const QString text = value.trimmed().toLower();
    // An empty list is a valid answer, distinct from the nullopt of a refused value. "nenhum" has
    // this meaning only as the whole value; among other items it is looked up in `allowed` like
    // them.
    if (text.isEmpty() || text == u"nenhum")
        return QStringList();
    QSet<QString> given;
    for (const QString& raw : text.split(QLatin1Char(','))) {
        const QString item = raw.trimmed();
        if (!allowed.contains(item)) {
            *error = u"valor inválido em %1: \"%2\" (use %3 ou nenhum)"_s.arg(
                option, raw.trimmed(), allowed.join(u", "_s));
            return std::nullopt;
        }
        given.insert(item);
    }
    // Walking `allowed` rather than the input gives the fixed order: with dom, seg and ter
    // allowed, "ter,dom,ter" gives dom, ter.
    QStringList out;
    for (const QString& item : allowed)
        if (given.contains(item))
            out << item;
    return out;
}

bool setServer(BatchOptions& o, const QString&, const QString& value, QString* error)
{
    // The last colon separates the port, since an IPv6 address has colons of its own: "[::1]:8080"
    // splits into "[::1]" and "8080".
    const int colon = value.lastIndexOf(QLatin1Char(':'));
    // With no colon, or one in first place as in ":8080", the host stays empty and the value is
    // refused below.
    QString host = colon > 0 ? value.left(colon) : QString();
    // The brackets only delimit the address on the command line; the host is stored without them.
    // "[]" becomes an empty host and is refused.
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    // Stays false when there is no port text, and toInt also leaves it false for text that is no
    // number or overflows an int.
    bool ok = false;
    const int port = colon > 0 ? value.mid(colon + 1).toInt(&ok) : 0;
    if (host.isEmpty() || !ok || port < 1 || port > 65535) {
        *error = u"--servidor espera HOST:PORTA (porta de 1 a 65535), recebeu \"%1\""_s.arg(value);
        return false;
    }
    // Written only after both parts passed, so a refused value leaves the earlier host and port as
    // they were.
    o.serverHost = host;
    o.serverPort = port;
    return true;
}

bool setDate(BatchOptions& o, const QString&, const QString& value, QString* error)
{
    // The form only: whether the day exists is the date entry's check, shown as a message.
    static const QRegularExpression form(u"^\\d{2}/\\d{2}/\\d{4}$"_s);
    // An empty value is accepted and stored as such. 31/02/2025 passes too, because only the
    // digits and slashes are matched, while 1/2/2025 is refused.
    if (!value.isEmpty() && !form.match(value).hasMatch()) {
        *error = u"--data espera DD/MM/AAAA, recebeu \"%1\""_s.arg(value);
        return false;
    }
    o.date = value;
    return true;
}

bool setPeriodicity(BatchOptions& o, const QString& option, const QString& value, QString* error)
{
    // The two words that stand for a whole choice are tried first; anything else is read as a list
    // of weekdays.
    const QString text = value.trimmed().toLower();
    if (text == u"todas") {
        o.periodicity = BatchOptions::Periodicity::Todas;
    } else if (text == u"diaria") {
        o.periodicity = BatchOptions::Periodicity::Diaria;
    } else {
        const auto days = parseSubset(option, value, BatchOptions::weekdayNames(), error);
        // Replaces the message parseSubset wrote, which would offer only the weekdays and "nenhum"
        // and not todas or diaria.
        if (!days) {
            *error = u"--periodicidade espera todas, diaria ou dias da semana "
                     u"(dom,seg,ter,qua,qui,sex,sab), recebeu \"%1\""_s.arg(value);
            return false;
        }
        // An empty value or "nenhum" also ends here, with no weekdays. The other two branches
        // leave `weekdays` untouched, so it has a meaning only together with DiasDaSemana.
        o.periodicity = BatchOptions::Periodicity::DiasDaSemana;
        o.weekdays = *days;
    }
    return true;
}

bool setCompanies(BatchOptions& o, const QString&, const QString& value, QString* error)
{
    const QString text = value.trimmed();
    if (text.compare(u"todas"_s, Qt::CaseInsensitive) == 0) {
        o.companies = BatchOptions::Companies::Todas;
    } else if (text.compare(u"nenhuma"_s, Qt::CaseInsensitive) == 0) {
        o.companies = BatchOptions::Companies::Nenhuma;
    } else {
        QStringList codes;
        for (const QString& raw : text.split(QLatin1Char(','))) {
            const QString code = raw.trimmed();
            // Splitting an empty text yields one empty item, so an empty value is refused here,
            // unlike in parseSubset, where it stands for none. "A,,B" and a trailing comma are
            // refused too.
            if (code.isEmpty()) {
                *error = u"--cias espera todas, nenhuma ou códigos de companhia "
                         u"separados por vírgula, recebeu \"%1\""_s.arg(value);
                return false;
            }
            // Codes keep their order, case and repetitions; they are not checked against any list
            // of companies here.
            codes << code;
        }
        o.companies = BatchOptions::Companies::Lista;
        o.companyCodes = codes;
    }
    return true;
}

bool setAction(BatchOptions& o, const QString&, const QString& value, QString* error)
{
    // The position in this list is cast to BatchOptions::Action below, so its order must match
    // that of the enum: "editar" is found at 3 and becomes the action with value 3.
    static const QStringList actions = {u"salvar"_s, u"imprimir"_s, u"visualizar"_s, u"editar"_s};
    const int at = actions.indexOf(value.trimmed().toLower());
    if (at < 0) {
        *error =
            u"--acao espera salvar, imprimir, visualizar ou editar, recebeu \"%1\""_s.arg(value);
        return false;
    }
    o.action = static_cast<BatchOptions::Action>(at);
    return true;
}

bool setCancelLeg(BatchOptions& o, const QString&, const QString& value, QString* error)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    // Legs count from 1, so 0 and negative numbers are refused along with text that is no int.
    if (!ok || n < 1) {
        *error =
            u"--cancelar-no-trecho espera um número de trecho (1 ou mais), recebeu \"%1\""_s.arg(
                value);
        return false;
    }
    o.cancelAtLeg = n;
    return true;
}

// The value as given, into a member of BatchOptions.
template <auto member> bool setText(BatchOptions& o, const QString&, const QString& value, QString*)
{
    // Neither trimmed nor checked: an empty value is stored like any other.
    o.*member = value;
    return true;
}

// The same, refusing an empty value.
template <auto member>
bool setRequired(BatchOptions& o, const QString& option, const QString& value, QString* error)
{
    // Trimming serves the check alone; a value that passes is stored with its outer spaces.
    if (value.trimmed().isEmpty()) {
        *error = u"a opção %1 exige um valor"_s.arg(option);
        return false;
    }
    o.*member = value;
    return true;
}

// `allowed` is passed as a function because a QStringList cannot be a template argument; the list
// is fetched when the option is read.
template <auto member, const QStringList& (*allowed)()>
bool setSubset(BatchOptions& o, const QString& option, const QString& value, QString* error)
{
    // Assigned before the outcome is known: a refused value leaves the member without a value,
    // while "nenhum" leaves it holding an empty list.
    o.*member = parseSubset(option, value, allowed(), error);
    return (o.*member).has_value();
}

// Serves the rows without a value name; whatever value is passed is ignored.
template <auto member> bool setFlag(BatchOptions& o, const QString&, const QString&, QString*)
{
    o.*member = true;
    return true;
}

// The synopsis, by lines: each option written as its names are, in brackets; its value is
// added from the table.
const QStringList& synopsisLayout()
{
    // A new option appears in the synopsis only if its name is added here. The --captura options,
    // --ajuda and --versao are left out and show only in the option lines.
    static const QStringList lines = {
        u"[--servidor [--token-arquivo]] [--banco-servidor] [--banco-local]"_s,
        u"[--filial-atual] [--filial-fixa] [--filial] [--data]"_s,
        u"[--tipo] [--perfil] [--servicos] [--periodicidade]"_s,
        u"[--cias] [--relatorio] [--acao]"_s,
        u"[--saida] [--por-companhia] [--impressora] [--dados]"_s,
        u"[--cancelar-no-trecho] [--historico] [--comparar-com]"_s};
    return lines;
}
} // namespace

// Row order is the order of the help lines within a group, and the line breaks in the help texts
// are placed by hand. The list is built on the first call and then kept, which lets
// findBatchOption hand out pointers to its rows.
const QList<BatchOption>& batchOptionTable()
{
    using O = BatchOptions;
    // clang-format off
    static const QList<BatchOption> rows = {
        {{u"--servidor"_s}, u"HOST:PORTA"_s, {}, Group::Environment,
         u"servidor de aplicação remoto; sem esta opção nem\n--banco-servidor, o das "
         u"configurações (WebURL e WebPort, ou\nBancoServidor, do usuário ou da máquina), como "
         u"no programa de mesa"_s, setServer},
        {{u"--token-arquivo"_s}, u"ARQUIVO"_s, {}, Group::Environment,
         u"arquivo com o token do servidor de --servidor (só o dono pode\nlê-lo); sem esta opção "
         u"nenhum token é enviado a ele"_s, setText<&O::tokenFile>},
        {{u"--banco-servidor"_s}, u"BANCO"_s, {}, Group::Environment,
         u"banco do servidor embutido: arquivo SQLite ou\npostgresql://usuário@máquina:porta/banco"
         u", que já exista e seja do\nservidor (padrão: o das configurações, senão o banco de\n"
         u"demonstração do usuário, criado no primeiro uso)"_s, setText<&O::serverDatabase>},
        {{u"--banco-local"_s}, u"ARQUIVO"_s, {}, Group::Environment,
         u"banco local com a tabela FILIAL (padrão: o embutido)"_s, setText<&O::localDatabase>},
        {{u"--filial-atual"_s}, u"CÓDIGO"_s, {}, Group::Environment,
         u"filial atual do usuário (padrão: a das configurações)"_s, setText<&O::currentBranch>},
        {{u"--filial-fixa"_s}, {}, {}, Group::Environment,
         u"o usuário não pode trocar de filial"_s, setFlag<&O::fixedBranch>},

        {{u"--filial"_s}, u"CÓDIGO"_s, {}, Group::Steps,
         u"digita a filial e clica na data de referência"_s, setText<&O::branch>},
        {{u"--data"_s}, u"DD/MM/AAAA"_s, {}, Group::Steps, u"digita a data de referência"_s,
         setDate},
        {{u"--tipo"_s}, u"LISTA"_s, {}, Group::Steps, u"nacional, internacional ou nenhum"_s,
         setSubset<&O::companyTypes, &O::companyTypeNames>},
        {{u"--perfil"_s}, u"LISTA"_s, {}, Group::Steps, u"regular, extras ou nenhum"_s,
         setSubset<&O::profiles, &O::profileNames>},
        {{u"--servicos"_s}, u"LISTA"_s, {}, Group::Steps,
         u"refeicao, miscelanea, handling, manuseio ou nenhum"_s,
         setSubset<&O::services, &O::serviceNames>},
        {{u"--periodicidade"_s}, u"VALOR"_s, u"todas|diaria|LISTA"_s, Group::Steps,
         u"todas, diaria ou dias: dom,seg,ter,qua,qui,sex,sab (\"\" nenhum)"_s, setPeriodicity},
        {{u"--cias"_s}, u"VALOR"_s, u"todas|nenhuma|LISTA"_s, Group::Steps,
         u"todas (padrão), nenhuma ou códigos de companhia, na ordem dada"_s, setCompanies},
        {{u"--relatorio"_s}, u"NOME"_s, {}, Group::Steps,
         u"relatório (padrão: o primeiro do Kiv330)"_s, setText<&O::report>},
        {{u"--acao"_s}, u"AÇÃO"_s, u"salvar|imprimir|visualizar|editar"_s, Group::Steps,
         u"salvar (padrão), imprimir, visualizar ou editar"_s, setAction},

        {{u"--saida"_s}, u"ARQUIVO"_s, {}, Group::Output,
         u"arquivo .pdf, .csv ou .xlsx (obrigatório com salvar)"_s, setText<&O::output>},
        {{u"--por-companhia"_s}, {}, {}, Group::Output,
         u"um arquivo por companhia com trechos: --saida leva {cia} (e,\nse quiser, {filial} e "
         u"{data}, AAAA-MM-DD), ex.:\nplano-{filial}-{data}-{cia}.pdf"_s, setFlag<&O::perCompany>},
        {{u"--impressora"_s}, u"NOME"_s, {}, Group::Output,
         u"impressora de imprimir (padrão: a impressora padrão)"_s, setText<&O::printer>},
        {{u"--dados"_s}, u"ARQUIVO"_s, {}, Group::Output,
         u"grava em JSON os dados do relatório, qualquer que seja o resultado"_s,
         setText<&O::dataFile>},
        {{u"--historico"_s}, u"PASTA"_s, {}, Group::Output,
         u"histórico de planos nesta pasta (padrão: a pasta de dados do\nusuário): cada plano "
         u"impresso ou salvo fica nele, e o relatório\n\"Alterações do Plano\" compara com o "
         u"último da filial, data e\ncritérios"_s, setRequired<&O::historyFolder>},
        {{u"--comparar-com"_s}, u"ARQUIVO"_s, u"ARQUIVO.json"_s, Group::Output,
         u"\"Alterações do Plano\" compara com o plano de um arquivo de\n--dados em vez do "
         u"histórico"_s, setRequired<&O::compareWith>},
        {{u"--cancelar-no-trecho"_s}, u"N"_s, {}, Group::Output,
         u"diagnóstico: pressiona \"Cancelar\" durante o N-ésimo trecho"_s, setCancelLeg},
        {{u"--captura"_s}, u"ARQUIVO.png"_s, {}, Group::Output,
         u"grava uma imagem da tela do plano depois da ação"_s, setText<&O::screenshot>},
        {{u"--captura-execucao"_s}, u"PREFIXO"_s, {}, Group::Output,
         u"diagnóstico: grava PREFIXO-1.png a PREFIXO-5.png da tela durante\na geração (barra "
         u"de progresso em 1, 25, 50, 75 e 95)"_s, setText<&O::runCapture>},

        {{u"--ajuda"_s, u"--help"_s, u"-h"_s}, {}, {}, Group::Other, u"mostra este texto"_s,
         setFlag<&O::help>},
        {{u"--versao"_s, u"--version"_s}, {}, {}, Group::Other,
         u"mostra a versão do programa"_s, setFlag<&O::version>},
    };
    // clang-format on
    return rows;
}

// Matches a whole spelling, case included, with its dashes; aliases such as "-h" lead to the same
// row. Returns null for an unknown name, so callers must check.
const BatchOption* findBatchOption(const QString& name)
{
    for (const BatchOption& row : batchOptionTable()) {
        if (row.names.contains(name))
            return &row;
    }
    return nullptr;
}

QStringList batchSynopsis()
{
    // Greedy, so "--filial-atual" is taken as one name and not as "--filial"; the match ends at
    // the bracket.
    static const QRegularExpression option(u"--[a-z-]+"_s);
    QStringList lines;
    for (QString line : synopsisLayout()) {
        // From the end, so that each match's place holds while the line grows.
        QList<QRegularExpressionMatch> matches;
        for (const QRegularExpressionMatch& m : option.globalMatch(line))
            matches.prepend(m);
        for (const QRegularExpressionMatch& m : matches) {
            const BatchOption* row = findBatchOption(m.captured());
            // A layout name that the table lacks stops a debug build; where Q_ASSERT is compiled
            // out, the name is left in the line without a value.
            Q_ASSERT(row);
            if (!row)
                continue;
            // The synopsis can spell out the choices where the option lines show a short name:
            // --acao gets "salvar|imprimir|visualizar|editar" here and "AÇÃO" there.
            const QString value =
                row->synopsisValue.isEmpty() ? row->valueName : row->synopsisValue;
            // In "[--filial] [--data]", " DD/MM/AAAA" goes in at 18 first, so the end of --filial
            // is still 9 when " CÓDIGO" follows. Flags have no value and stay as written.
            if (!value.isEmpty())
                line.insert(m.capturedEnd(), u' ' + value);
        }
        lines << line;
    }
    return lines;
}

QString batchOptionLines(BatchOption::Group group)
{
    // Help text starts after 29 characters. The widest label, that of --captura-execucao with its
    // value, takes exactly 28, so a longer one needs a larger column.
    constexpr int column = 29;
    QString out;
    for (const BatchOption& row : batchOptionTable()) {
        if (row.group != group)
            continue;
        QString label = u"  "_s + row.names.join(u", "_s);
        if (row.takesValue())
            label += u' ' + row.valueName;
        // The label is padded to 28 and a space follows; leftJustified does not cut a longer
        // label, which would push its help to the right. Further help lines are indented by 29
        // spaces to line up with the first.
        out += label.leftJustified(column - 1) + u' ' +
               row.help.split(u'\n').join(u'\n' + QString(column, u' ')) + u'\n';
    }
    return out;
}
