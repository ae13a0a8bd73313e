#include "batch/BatchOptions.h"

#include "batch/BatchFiles.h"

#include "report/CompanySplit.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace {

// Options that take a value; every other option is a flag.
const QStringList& valueOptions()
{
    static const QStringList names = {u"--servidor"_s,       u"--token-arquivo"_s,
                                      u"--banco-servidor"_s, u"--banco-local"_s,
                                      u"--filial-atual"_s,   u"--filial"_s,
                                      u"--data"_s,           u"--tipo"_s,
                                      u"--perfil"_s,         u"--servicos"_s,
                                      u"--periodicidade"_s,  u"--cias"_s,
                                      u"--relatorio"_s,      u"--acao"_s,
                                      u"--saida"_s,          u"--impressora"_s,
                                      u"--dados"_s,          u"--cancelar-no-trecho"_s,
                                      u"--captura"_s,        u"--captura-execucao"_s,
                                      u"--historico"_s,      u"--comparar-com"_s};
    return names;
}

const QStringList& flagOptions()
{
    static const QStringList names = {u"--filial-fixa"_s,  u"--ajuda"_s,  u"-h"_s,
                                      u"--help"_s,         u"--versao"_s, u"--version"_s,
                                      u"--por-companhia"_s};
    return names;
}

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
        if (flagOptions().contains(option)) {
            if (eq >= 0)
                return u"a opção %1 não recebe valor"_s.arg(option);
        } else if (valueOptions().contains(option)) {
            if (eq < 0 && i + 1 >= arguments.size())
                return u"a opção %1 exige um valor"_s.arg(option);
            if (eq < 0)
                ++i;
        } else {
            return u"opção desconhecida: %1"_s.arg(option);
        }
    }
    return u"linha de comando inválida"_s;
}

// A comma-separated list whose items all belong to `allowed`; "nenhum" (or an empty value)
// stands for none. Items keep the order of `allowed`, repeated ones counted once.
std::optional<QStringList> parseSubset(const QString& option, const QString& value,
                                       const QStringList& allowed, QString* error)
{
    const QString text = value.trimmed().toLower();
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
    QStringList out;
    for (const QString& item : allowed)
        if (given.contains(item))
            out << item;
    return out;
}

bool parseServer(const QString& value, BatchOptions& options, QString* error)
{
    const int colon = value.lastIndexOf(QLatin1Char(':'));
    QString host = colon > 0 ? value.left(colon) : QString();
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const int port = colon > 0 ? value.mid(colon + 1).toInt(&ok) : 0;
    if (host.isEmpty() || !ok || port < 1 || port > 65535) {
        *error = u"--servidor espera HOST:PORTA (porta de 1 a 65535), recebeu \"%1\""_s.arg(value);
        return false;
    }
    options.serverHost = host;
    options.serverPort = port;
    return true;
}

bool outputFormatKnown(const QString& file)
{
    const QString suffix = QFileInfo(file).suffix().toLower();
    return suffix == u"pdf" || suffix == u"csv" || suffix == u"xlsx";
}

bool applyValue(const QString& option, const QString& value, BatchOptions& o, QString* error)
{
    if (option == u"--servidor")
        return parseServer(value, o, error);
    if (option == u"--banco-servidor") {
        o.serverDatabase = value;
    } else if (option == u"--token-arquivo") {
        o.tokenFile = value;
    } else if (option == u"--banco-local") {
        o.localDatabase = value;
    } else if (option == u"--filial-atual") {
        o.currentBranch = value;
    } else if (option == u"--filial") {
        o.branch = value;
    } else if (option == u"--data") {
        // The form only: whether the day exists is the date entry's check, shown as a message.
        static const QRegularExpression form(u"^\\d{2}/\\d{2}/\\d{4}$"_s);
        if (!value.isEmpty() && !form.match(value).hasMatch()) {
            *error = u"--data espera DD/MM/AAAA, recebeu \"%1\""_s.arg(value);
            return false;
        }
        o.date = value;
    } else if (option == u"--tipo") {
        o.companyTypes = parseSubset(option, value, BatchOptions::companyTypeNames(), error);
        return o.companyTypes.has_value();
    } else if (option == u"--perfil") {
        o.profiles = parseSubset(option, value, BatchOptions::profileNames(), error);
        return o.profiles.has_value();
    } else if (option == u"--servicos") {
        o.services = parseSubset(option, value, BatchOptions::serviceNames(), error);
        return o.services.has_value();
    } else if (option == u"--periodicidade") {
        const QString text = value.trimmed().toLower();
        if (text == u"todas") {
            o.periodicity = BatchOptions::Periodicity::Todas;
        } else if (text == u"diaria") {
            o.periodicity = BatchOptions::Periodicity::Diaria;
        } else {
            const auto days = parseSubset(option, value, BatchOptions::weekdayNames(), error);
            if (!days) {
                *error = u"--periodicidade espera todas, diaria ou dias da semana "
                         u"(dom,seg,ter,qua,qui,sex,sab), recebeu \"%1\""_s.arg(value);
                return false;
            }
            o.periodicity = BatchOptions::Periodicity::DiasDaSemana;
            o.weekdays = *days;
        }
    } else if (option == u"--cias") {
        const QString text = value.trimmed();
        if (text.compare(u"todas"_s, Qt::CaseInsensitive) == 0) {
            o.companies = BatchOptions::Companies::Todas;
        } else if (text.compare(u"nenhuma"_s, Qt::CaseInsensitive) == 0) {
            o.companies = BatchOptions::Companies::Nenhuma;
        } else {
            QStringList codes;
            for (const QString& raw : text.split(QLatin1Char(','))) {
                const QString code = raw.trimmed();
                if (code.isEmpty()) {
                    *error = u"--cias espera todas, nenhuma ou códigos de companhia "
                             u"separados por vírgula, recebeu \"%1\""_s.arg(value);
                    return false;
                }
                codes << code;
            }
            o.companies = BatchOptions::Companies::Lista;
            o.companyCodes = codes;
        }
    } else if (option == u"--relatorio") {
        o.report = value;
    } else if (option == u"--acao") {
        static const QStringList actions = {u"salvar"_s, u"imprimir"_s, u"visualizar"_s,
                                            u"editar"_s};
        const int at = actions.indexOf(value.trimmed().toLower());
        if (at < 0) {
            *error = u"--acao espera salvar, imprimir, visualizar ou editar, recebeu \"%1\""_s.arg(
                value);
            return false;
        }
        o.action = static_cast<BatchOptions::Action>(at);
    } else if (option == u"--saida") {
        o.output = value;
    } else if (option == u"--impressora") {
        o.printer = value;
    } else if (option == u"--dados") {
        o.dataFile = value;
    } else if (option == u"--cancelar-no-trecho") {
        bool ok = false;
        const int n = value.toInt(&ok);
        if (!ok || n < 1) {
            *error =
                u"--cancelar-no-trecho espera um número de trecho (1 ou mais), recebeu \"%1\""_s
                    .arg(value);
            return false;
        }
        o.cancelAtLeg = n;
    } else if (option == u"--captura") {
        o.screenshot = value;
    } else if (option == u"--captura-execucao") {
        o.runCapture = value;
    } else if (option == u"--historico" || option == u"--comparar-com") {
        if (value.trimmed().isEmpty()) {
            *error = u"a opção %1 exige um valor"_s.arg(option);
            return false;
        }
        (option == u"--historico" ? o.historyFolder : o.compareWith) = value;
    }
    return true;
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
    parser.addOption(QCommandLineOption(u"filial-fixa"_s));
    parser.addOption(QCommandLineOption(u"por-companhia"_s));
    parser.addOption(QCommandLineOption(QStringList{u"ajuda"_s, u"help"_s, u"h"_s}));
    parser.addOption(QCommandLineOption(QStringList{u"versao"_s, u"version"_s}));
    for (const QString& name : valueOptions())
        parser.addOption(QCommandLineOption(name.mid(2), QString(), u"valor"_s));
    parser.addPositionalArgument(u"nada"_s, QString());

    if (!parser.parse(QStringList{u"kivhost batch"_s} + arguments)) {
        *error = whyRefused(arguments);
        return std::nullopt;
    }
    BatchOptions options;
    options.help = parser.isSet(u"ajuda"_s);
    options.version = parser.isSet(u"versao"_s);
    options.fixedBranch = parser.isSet(u"filial-fixa"_s);
    options.perCompany = parser.isSet(u"por-companhia"_s);
    if (options.help || options.version)
        return options;
    if (!parser.positionalArguments().isEmpty()) {
        *error = u"argumento inesperado: \"%1\""_s.arg(parser.positionalArguments().first());
        return std::nullopt;
    }
    // In the order of the command line, so the first wrong one is the one named.
    QSet<QString> given;
    for (const QString& name : parser.optionNames()) {
        const QString option = u"--"_s + name;
        if (!valueOptions().contains(option) || given.contains(option))
            continue;
        const QStringList values = parser.values(name);
        if (values.size() > 1) {
            *error = u"a opção %1 foi informada mais de uma vez"_s.arg(option);
            return std::nullopt;
        }
        given.insert(option);
        if (!applyValue(option, values.value(0), options, error))
            return std::nullopt;
    }
    if (!checkCombination(options, given, error) || !BatchFiles::distinct(options, error))
        return std::nullopt;
    return options;
}

QString BatchOptions::usage()
{
    return uR"(uso: kivhost batch [--servidor HOST:PORTA [--token-arquivo ARQUIVO]] [--banco-servidor BANCO] [--banco-local ARQUIVO]
                  [--filial-atual CÓDIGO] [--filial-fixa] [--filial CÓDIGO] [--data DD/MM/AAAA]
                  [--tipo LISTA] [--perfil LISTA] [--servicos LISTA] [--periodicidade todas|diaria|LISTA]
                  [--cias todas|nenhuma|LISTA] [--relatorio NOME] [--acao salvar|imprimir|visualizar|editar]
                  [--saida ARQUIVO] [--por-companhia] [--impressora NOME] [--dados ARQUIVO]
                  [--cancelar-no-trecho N] [--historico PASTA] [--comparar-com ARQUIVO.json]

Gera o Plano de Abastecimento Global sem janela: abre a mesma tela, faz nela o que um
usuário faria, na ordem abaixo, e termina.

Ambiente
  --servidor HOST:PORTA      servidor de aplicação remoto; sem esta opção nem
                             --banco-servidor, o das configurações (WebURL e WebPort, ou
                             BancoServidor, do usuário ou da máquina), como no programa de mesa
  --token-arquivo ARQUIVO    arquivo com o token do servidor de --servidor (só o dono pode
                             lê-lo); sem esta opção nenhum token é enviado a ele
  --banco-servidor BANCO     banco do servidor embutido: arquivo SQLite ou
                             postgresql://usuário@máquina:porta/banco, que já exista e seja do
                             servidor (padrão: o das configurações, senão o banco de
                             demonstração do usuário, criado no primeiro uso)
  --banco-local ARQUIVO      banco local com a tabela FILIAL (padrão: o embutido)
  --filial-atual CÓDIGO      filial atual do usuário (padrão: a das configurações)
  --filial-fixa              o usuário não pode trocar de filial

Passos na tela (valor vazio "" apaga o campo; listas separadas por vírgula)
  --filial CÓDIGO            digita a filial e clica na data de referência
  --data DD/MM/AAAA          digita a data de referência
  --tipo LISTA               nacional, internacional ou nenhum
  --perfil LISTA             regular, extras ou nenhum
  --servicos LISTA           refeicao, miscelanea, handling, manuseio ou nenhum
  --periodicidade VALOR      todas, diaria ou dias: dom,seg,ter,qua,qui,sex,sab ("" nenhum)
  --cias VALOR               todas (padrão), nenhuma ou códigos de companhia, na ordem dada
  --relatorio NOME           relatório (padrão: o primeiro do Kiv330)
  --acao AÇÃO                salvar (padrão), imprimir, visualizar ou editar

Saída
  --saida ARQUIVO            arquivo .pdf, .csv ou .xlsx (obrigatório com salvar)
  --por-companhia            um arquivo por companhia com trechos: --saida leva {cia} (e,
                             se quiser, {filial} e {data}, AAAA-MM-DD), ex.:
                             plano-{filial}-{data}-{cia}.pdf
  --impressora NOME          impressora de imprimir (padrão: a impressora padrão)
  --dados ARQUIVO            grava em JSON os dados do relatório, qualquer que seja o resultado
  --historico PASTA          histórico de planos nesta pasta (padrão: a pasta de dados do
                             usuário): cada plano impresso ou salvo fica nele, e o relatório
                             "Alterações do Plano" compara com o último da filial, data e
                             critérios
  --comparar-com ARQUIVO     "Alterações do Plano" compara com o plano de um arquivo de
                             --dados em vez do histórico
  --cancelar-no-trecho N     diagnóstico: pressiona "Cancelar" durante o N-ésimo trecho
  --captura ARQUIVO.png      grava uma imagem da tela do plano depois da ação
  --captura-execucao PREFIXO diagnóstico: grava PREFIXO-1.png a PREFIXO-5.png da tela durante
                             a geração (barra de progresso em 1, 25, 50, 75 e 95)

A primeira linha no erro padrão diz de onde vem o plano ("aviso: plano do servidor
HOST:PORTA", "aviso: plano do banco BANCO" ou "aviso: banco de demonstração em ARQUIVO").
Mensagens da tela saem no erro padrão como "erro: <texto>" (cada uma uma vez) ou
"aviso: <texto>". Os arquivos são conferidos antes do plano: o mesmo arquivo em duas saídas,
ou numa saída e numa entrada, é linha de comando errada; pasta de saída ausente ou sem
gravação, saída que não é arquivo comum (dispositivo, FIFO) e --comparar-com acima de
512 MiB terminam com status 1.
Outras opções
  --ajuda, --help, -h        mostra este texto
  --versao, --version        mostra a versão do programa

Código de saída: 0 ação concluída; 1 ação terminada por falha; 2 linha de comando errada;
3 execução cancelada.
)"_s;
}

QString BatchOptions::usageHint()
{
    return u"Use \"kivhost batch --ajuda\" para ver as opções.\n"_s;
}
