#include "appserver/ServerOption.h"

#include "appserver/ServerExitStatus.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Each worker may hold a database connection; on PostgreSQL ConnectionBudget keeps them within
// what the database allows.
constexpr int maxWorkers = 1024;

bool number(const QString& value, int low, int high, int* out)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    if (!ok || n < low || n > high)
        return false;
    *out = n;
    return true;
}

template <QString ServerOptions::*member>
bool setText(ServerOptions& o, const QString& value, QString*)
{
    o.*member = value;
    return true;
}

bool setAddress(ServerOptions& o, const QString& value, QString*)
{
    o.server.address = value;
    return true;
}

bool setDatabase(ServerOptions& o, const QString& value, QString*)
{
    o.server.databaseFile = value;
    return true;
}

bool setPort(ServerOptions& o, const QString& value, QString* error)
{
    if (number(value, 0, 65535, &o.server.port))
        return true;
    *error = u"--porta espera um número de 0 a 65535, recebeu \"%1\""_s.arg(value);
    return false;
}

bool setWorkers(ServerOptions& o, const QString& value, QString* error)
{
    if (number(value, 1, maxWorkers, &o.server.workers))
        return true;
    *error = u"--trabalhadores espera um número de 1 a %1, recebeu \"%2\""_s.arg(
        QString::number(maxWorkers), value);
    return false;
}

bool setPerAddress(ServerOptions& o, const QString& value, QString* error)
{
    if (number(value, 1, std::numeric_limits<int>::max(), &o.server.maxPerAddress))
        return true;
    *error = u"--conexoes-por-endereco espera um número (1 ou mais), recebeu \"%1\""_s.arg(value);
    return false;
}

bool setUntrusted(ServerOptions& o, const QString& value, QString* error)
{
    if (number(value, 1, std::numeric_limits<int>::max(), &o.server.maxUntrusted))
        return true;
    *error = u"--conexoes-anonimas espera um número (1 ou mais), recebeu \"%1\""_s.arg(value);
    return false;
}

bool setLegs(ServerOptions& o, const QString& value, QString* error)
{
    if (number(value, 0, std::numeric_limits<int>::max(), &o.legs))
        return true;
    *error = u"--trechos espera um número (0 ou mais), recebeu \"%1\""_s.arg(value);
    return false;
}

// [ADDRESS:]PORT, an IPv6 address in brackets.
bool setMetrics(ServerOptions& o, const QString& value, QString* error)
{
    const qsizetype colon = value.lastIndexOf(u':');
    QString address = colon >= 0 ? value.left(colon) : u"127.0.0.1"_s;
    if (address.startsWith(u'[') && address.endsWith(u']'))
        address = address.mid(1, address.size() - 2);
    if (!address.isEmpty() && number(value.mid(colon + 1), 0, 65535, &o.metricsPort)) {
        o.metricsAddress = address;
        return true;
    }
    *error =
        u"--metricas espera [ENDEREÇO:]PORTA (porta de 0 a 65535), recebeu \"%1\""_s.arg(value);
    return false;
}

bool setOpen(ServerOptions& o, const QString&, QString*)
{
    o.open = true;
    return true;
}

bool setAccessLog(ServerOptions& o, const QString&, QString*)
{
    o.server.logAccess = true;
    return true;
}

bool setNoServerCycles(ServerOptions& o, const QString&, QString*)
{
    o.server.serverCycles = false;
    return true;
}

bool setHelp(ServerOptions& o, const QString&, QString*)
{
    o.help = true;
    return true;
}

bool setVersion(ServerOptions& o, const QString&, QString*)
{
    o.version = true;
    return true;
}

} // namespace

const QList<ServerOption>& serverOptionTable()
{
    using O = ServerOptions;
    // clang-format off
    static const QList<ServerOption> rows = {
        {{u"--endereco"_s}, u"ENDEREÇO"_s, u"endereço em que escuta (padrão: 127.0.0.1)"_s, setAddress},
        {{u"--porta"_s}, u"PORTA"_s, u"porta em que escuta (padrão: 8089; 0: uma livre)"_s, setPort},
        {{u"--banco"_s}, u"BANCO"_s,
         u"banco do servidor, que precisa existir e ter filiais e\ncompanhias (padrão: o banco de "
         u"demonstração do usuário,\ncriado no primeiro uso)"_s, setDatabase},
        {{u"--trabalhadores"_s}, u"N"_s,
         u"chamadas atendidas ao mesmo tempo (padrão: quatro por\nnúcleo, de 8 a 64; nesta máquina "
         u"%1)"_s, setWorkers},
        {{u"--conexoes-por-endereco"_s}, u"N"_s,
         u"conexões abertas de um mesmo endereço (padrão: 64;\nmais atrás de um balanceador)"_s,
         setPerAddress},
        {{u"--conexoes-anonimas"_s}, u"N"_s,
         u"conexões abertas de clientes ainda sem token (ou, sem\ntoken, sem pedido atendido); além "
         u"delas, as mais antigas\nsão fechadas (padrão: metade de %2)"_s, setUntrusted},
        {{u"--certificado"_s}, u"ARQUIVO"_s,
         u"atende só por HTTPS (TLS 1.2 ou mais novo) com este\ncertificado PEM (a cadeia, se "
         u"houver); exige --chave"_s, setText<&O::certificate>},
        {{u"--chave"_s}, u"ARQUIVO"_s, u"a chave privada PEM do certificado"_s, setText<&O::key>},
        {{u"--token-arquivo"_s}, u"ARQUIVO"_s,
         u"segredo (32 bytes ou mais, o arquivo só legível pelo\ndono) que todo pedido deve trazer "
         u"(Authorization: Bearer);\nvazio: nenhum. Exigido fora do endereço local"_s,
         setText<&O::tokenFile>},
        {{u"--sem-autenticacao"_s}, {},
         u"escuta fora do endereço local sem token (rede já protegida)"_s, setOpen},
        {{u"--log-acessos"_s}, {},
         u"uma linha por chamada e por pedido recusado no stderr\n(hora, cliente, método, "
         u"milissegundos, resultado)"_s, setAccessLog},
        {{u"--metricas"_s}, u"[ENDEREÇO:]PORTA"_s,
         u"métricas do Prometheus em http://ENDEREÇO:PORTA/metrics\n(padrão do endereço: "
         u"127.0.0.1; fora dele, com o token)"_s, setMetrics},
        {{u"--sem-ciclos-no-servidor"_s}, {},
         u"não executa os ciclos dos trechos de um plano\n(CiclosPlano): os clientes chamam trecho "
         u"a trecho"_s, setNoServerCycles},
        {{u"--falhar-chamada"_s}, u"MÉTODO:N"_s, u"diagnóstico: a N-ésima chamada de MÉTODO falha"_s,
         setText<&O::failCall>},
        {{u"--registro-chamadas"_s}, u"ARQUIVO"_s,
         u"diagnóstico: cada chamada com seus argumentos,\numa linha JSON por chamada, em ARQUIVO"_s,
         setText<&O::callRecord>},
        {{u"--gerar-demo"_s}, u"BANCO"_s,
         u"grava um banco de demonstração e termina (um arquivo é\nsubstituído; um banco "
         u"PostgreSQL precisa estar vazio)"_s, setText<&O::demoFile>},
        {{u"--trechos"_s}, u"N"_s, u"trechos do banco de demonstração (padrão: 150)"_s, setLegs},
        {{u"--criar-banco"_s}, u"BANCO"_s,
         u"cria um banco novo só com as tabelas, vazias, e termina\n(nunca substitui um arquivo; o "
         u"servidor só o serve depois\nde preenchidas as filiais e as companhias)"_s,
         setText<&O::newFile>},
        {{u"--ajuda"_s, u"--help"_s, u"-h"_s}, {}, u"mostra este texto"_s, setHelp},
        {{u"--versao"_s, u"--version"_s}, {}, u"mostra a versão do programa"_s, setVersion},
    };
    // clang-format on
    return rows;
}

const QList<ServerExitStatusRow>& serverExitStatusTable()
{
    static const QList<ServerExitStatusRow> rows = {
        {ServerExitStatus::Done, u"terminou a pedido (SIGTERM, SIGINT) ou fez o que se pediu"_s},
        {ServerExitStatus::Failure,
         u"falha que uma nova partida pode não encontrar: o banco fora do ar, a porta em uso"_s},
        {ServerExitStatus::Configuration,
         u"linha de comando ou configuração errada: um banco que falta, vazio ou de outro "
         u"programa, um arquivo de token que falta ou que outros leem, certificado ou chave que "
         u"não carregam, um valor inválido"_s},
    };
    return rows;
}

const ServerOption* findServerOption(const QString& name)
{
    for (const ServerOption& row : serverOptionTable()) {
        if (row.names.contains(name))
            return &row;
    }
    return nullptr;
}

bool parseServerCommandLine(const QStringList& arguments, ServerOptions* options, QString* error)
{
    QList<std::pair<const ServerOption*, QString>> given;
    QStringList positional;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (!argument.startsWith(u'-') || argument == u"-"_s) {
            positional << argument;
            continue;
        }
        const qsizetype eq = argument.indexOf(u'=');
        const QString written = eq < 0 ? argument : argument.left(eq);
        // One dash or two: "-porta" is "--porta".
        QString name = written.startsWith(u"--"_s) ? written : u'-' + written;
        if (name == u"--h"_s)
            name = u"-h"_s;
        const ServerOption* row = findServerOption(name);
        if (!row) {
            *error = u"opção desconhecida: %1"_s.arg(written);
            return false;
        }
        if (!row->takesValue()) {
            if (eq >= 0) {
                *error = u"a opção %1 não recebe valor"_s.arg(written);
                return false;
            }
            given.append({row, QString()});
        } else if (eq >= 0) {
            given.append({row, argument.mid(eq + 1)});
        } else if (i + 1 < arguments.size()) {
            given.append({row, arguments.at(++i)});
        } else {
            *error = u"a opção %1 exige um valor"_s.arg(written);
            return false;
        }
    }
    for (const auto& [row, value] : given) {
        if (row->name() == u"--ajuda"_s || row->name() == u"--versao"_s) {
            row->set(*options, value, error);
            options->given.insert(row->name());
        }
    }
    if (options->help || options->version)
        return true;
    if (!positional.isEmpty()) {
        *error = u"argumento inesperado: \"%1\""_s.arg(positional.first());
        return false;
    }
    for (const auto& [row, value] : given) {
        if (!row->set(*options, value, error))
            return false;
        options->given.insert(row->name());
    }
    return true;
}

QString serverUsage()
{
    constexpr int column = 32;
    QString out =
        u"uso: kiv33000-server [--endereco 127.0.0.1] [--porta 8089] [--banco BANCO]\n"
        u"                       [--trabalhadores N] [--token-arquivo ARQUIVO | "
        u"--sem-autenticacao]\n"
        u"                       [--metricas [ENDEREÇO:]PORTA] [--log-acessos]\n"
        u"     kiv33000-server --gerar-demo BANCO [--trechos N]\n"
        u"     kiv33000-server --criar-banco BANCO\n\n"
        u"  BANCO é um arquivo SQLite ou postgresql://usuário@máquina:porta/banco (PostgreSQL;\n"
        u"  a senha vem de PGPASSWORD ou ~/.pgpass, nunca da linha de comando)\n\n"_s;
    for (const ServerOption& row : serverOptionTable()) {
        QString label = u"  "_s + row.names.join(u", "_s);
        if (row.takesValue())
            label += u' ' + row.valueName;
        QString help = row.help;
        if (help.contains(u"%1"_s))
            help = help.arg(HttpRpcServer::defaultWorkers());
        if (help.contains(u"%2"_s))
            help = help.arg(HttpRpcServer::maxConnections);
        const QString indent(column, u' ');
        out += label.size() < column ? label.leftJustified(column) : label + u'\n' + indent;
        out += help.split(u'\n').join(u'\n' + indent) + u'\n';
    }
    out += u"\nEstado de saída:\n"_s;
    // Each meaning wrapped within 92 columns, its further lines under its first word.
    for (const ServerExitStatusRow& row : serverExitStatusTable()) {
        QString line = u"  %1 "_s.arg(exitCode(row.status));
        for (const QString& word : row.meaning.split(u' ')) {
            if (line.size() + 1 + word.size() > 92) {
                out += line + u'\n';
                line = u"    "_s;
            }
            line += u' ' + word;
        }
        out += line + u'\n';
    }
    out.chop(1);
    return out;
}
