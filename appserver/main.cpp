// kiv33000-server: the application server Kiv33000.rdmPlanoAbast as its own program.
//
//   kiv33000-server [--endereco 127.0.0.1] [--porta 8089] [--banco FILE|URL] [--trabalhadores N]
//                   [--token-arquivo FILE | --sem-autenticacao]
//   kiv33000-server --gerar-demo FILE|URL [--trechos N]
//   kiv33000-server --criar-banco FILE|URL
//   kiv33000-server --ajuda | --versao

#include "appserver/CallDiagnostics.h"
#include "appserver/ConnectionBudget.h"
#include "appserver/DatabaseAllowance.h"
#include "appserver/DatabaseLocation.h"
#include "appserver/DatabaseSetup.h"
#include "appserver/DemoDatabase.h"
#include "appserver/EmbeddedAppServer.h"
#include "appserver/HttpRpcServer.h"
#include "appserver/SchemaMigrator.h"
#include "appserver/ScratchSweeper.h"
#include "appserver/ServerDatabase.h"
#include "appserver/ServerTlsContext.h"
#include "base/HostError.h"
#include "base/LocalTimeZone.h"
#include "base/SecretFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <malloc.h>
#include <optional>
#include <pthread.h>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

void say(FILE* to, const QString& text)
{
    const QByteArray bytes = (text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
    std::fflush(to);
}

QString usage()
{
    return u"uso: kiv33000-server [--endereco 127.0.0.1] [--porta 8089] [--banco BANCO]\n"
           u"                       [--trabalhadores N] [--token-arquivo ARQUIVO | "
           u"--sem-autenticacao]\n"
           u"     kiv33000-server --gerar-demo BANCO [--trechos N]\n"
           u"     kiv33000-server --criar-banco BANCO\n\n"
           u"  BANCO é um arquivo SQLite ou postgresql://usuário@máquina:porta/banco (PostgreSQL;\n"
           u"  a senha vem de PGPASSWORD ou ~/.pgpass, nunca da linha de comando)\n\n"
           u"  --endereco ENDEREÇO   endereço em que escuta (padrão: 127.0.0.1)\n"
           u"  --porta N             porta em que escuta (padrão: 8089; 0: uma livre)\n"
           u"  --banco BANCO         banco do servidor, que precisa existir e ter filiais e\n"
           u"                        companhias (padrão: o banco de demonstração do usuário,\n"
           u"                        criado no primeiro uso)\n"
           u"  --trabalhadores N     chamadas atendidas ao mesmo tempo (padrão: %1)\n"
           u"  --conexoes-por-endereco N  conexões abertas de um mesmo endereço (padrão: 64;\n"
           u"                        mais atrás de um balanceador)\n"
           u"  --conexoes-anonimas N  conexões abertas de clientes ainda sem token (ou, sem\n"
           u"                        token, sem pedido atendido); além delas, as mais antigas\n"
           u"                        são fechadas (padrão: metade de %2)\n"
           u"  --certificado ARQUIVO  atende só por HTTPS (TLS 1.2 ou mais novo) com este\n"
           u"                        certificado PEM (a cadeia, se houver); exige --chave\n"
           u"  --chave ARQUIVO       a chave privada PEM do certificado\n"
           u"  --token-arquivo ARQUIVO  segredo (32 bytes ou mais, o arquivo só legível pelo\n"
           u"                        dono) que todo pedido deve trazer (Authorization: Bearer);\n"
           u"                        vazio: nenhum. Exigido fora do endereço local\n"
           u"  --sem-autenticacao    escuta fora do endereço local sem token (rede já protegida)\n"
           u"  --log-acessos         uma linha por chamada e por pedido recusado no stderr\n"
           u"                        (hora, cliente, método, milissegundos, resultado)\n"
           u"  --sem-ciclos-no-servidor  não executa os ciclos dos trechos de um plano\n"
           u"                        (CiclosPlano): os clientes chamam trecho a trecho\n"
           u"  --falhar-chamada MÉTODO:N  diagnóstico: a N-ésima chamada de MÉTODO falha\n"
           u"  --registro-chamadas ARQUIVO  diagnóstico: cada chamada com seus argumentos,\n"
           u"                        uma linha JSON por chamada, em ARQUIVO\n"
           u"  --gerar-demo BANCO    grava um banco de demonstração e termina (um arquivo é\n"
           u"                        substituído; um banco PostgreSQL precisa estar vazio)\n"
           u"  --trechos N           trechos do banco de demonstração (padrão: 150)\n"
           u"  --criar-banco BANCO   cria um banco novo só com as tabelas, vazias, e termina\n"
           u"                        (nunca substitui um arquivo; o servidor só o serve depois\n"
           u"                        de preenchidas as filiais e as companhias)\n"
           u"  --ajuda, --help, -h   mostra este texto\n"
           u"  --versao, --version   mostra a versão do programa"_s
               .arg(HttpRpcServer::Options().workers)
               .arg(HttpRpcServer::maxConnections);
}

// A wrong command line: one line saying what is wrong, and where the usage is.
int refuse(const QString& why)
{
    say(stderr,
        u"kiv33000-server: %1\nUse \"kiv33000-server --ajuda\" para ver as opções."_s.arg(why));
    return 2;
}

// The parser refused the command line: names the first argument at fault (the parser's own
// text is neither Portuguese nor in the words of the other programs).
QString whyRefused(const QStringList& arguments, const QStringList& valueOptions)
{
    static const QStringList flags = {u"ajuda"_s,
                                      u"help"_s,
                                      u"h"_s,
                                      u"versao"_s,
                                      u"version"_s,
                                      u"sem-autenticacao"_s,
                                      u"sem-ciclos-no-servidor"_s};
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (!argument.startsWith(u'-'))
            continue;
        const qsizetype eq = argument.indexOf(u'=');
        const QString option = eq < 0 ? argument : argument.left(eq);
        const QString name = option.mid(option.startsWith(u"--"_s) ? 2 : 1);
        if (valueOptions.contains(name)) {
            if (eq < 0 && i + 1 >= arguments.size())
                return u"a opção %1 exige um valor"_s.arg(option);
            if (eq < 0)
                ++i;
        } else if (!flags.contains(name)) {
            return u"opção desconhecida: %1"_s.arg(option);
        } else if (eq >= 0) {
            return u"a opção %1 não recebe valor"_s.arg(option);
        }
    }
    return u"linha de comando inválida"_s;
}

// Addresses only this machine reaches: 127.0.0.0/8, ::1 and the name localhost.
bool isLoopback(const QString& address)
{
    const QByteArray text = address.trimmed().toLatin1();
    if (text == "localhost")
        return true;
    in_addr v4{};
    if (inet_pton(AF_INET, text.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, text.constData(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

// Each worker may hold a database connection; on PostgreSQL ConnectionBudget keeps them within
// what the database allows.
constexpr int maxWorkers = 1024;

} // namespace

int main(int argc, char** argv)
{
    // Shutdown signals are taken by one thread with sigwait; every other thread, started
    // after this, inherits the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
#ifdef __GLIBC__
    // Fixed allocator thresholds, so that a burst of large requests does not leave the server
    // at its largest size: by default each buffer freed raises them (up to 32 MiB kept mapped
    // and 64 MiB of free memory left untrimmed in each of the workers' arenas), and 64 parallel
    // 100,000-element batches left 1.5 GB resident for good. Buffers from 256 KiB on are mapped
    // apart and unmapped when freed; free memory above 1 MiB at an arena's end is given back.
    ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    ::mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
#endif

    pinLocalTimeZone();

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"kiv33000"_s);

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QStringList valueOptions = {u"endereco"_s,
                                      u"porta"_s,
                                      u"banco"_s,
                                      u"gerar-demo"_s,
                                      u"trechos"_s,
                                      u"trabalhadores"_s,
                                      u"certificado"_s,
                                      u"chave"_s,
                                      u"token-arquivo"_s,
                                      u"conexoes-por-endereco"_s,
                                      u"conexoes-anonimas"_s,
                                      u"falhar-chamada"_s,
                                      u"registro-chamadas"_s};
    for (const QString& name : valueOptions)
        parser.addOption(QCommandLineOption(name, QString(), u"valor"_s));
    parser.addOption(QCommandLineOption(u"criar-banco"_s, QString(), u"valor"_s));
    parser.addOption(QCommandLineOption(QStringList{u"ajuda"_s, u"help"_s, u"h"_s}));
    parser.addOption(QCommandLineOption(QStringList{u"versao"_s, u"version"_s}));
    parser.addOption(QCommandLineOption(u"sem-autenticacao"_s));
    parser.addOption(QCommandLineOption(u"log-acessos"_s));
    parser.addOption(QCommandLineOption(u"sem-ciclos-no-servidor"_s));
    const QStringList args = app.arguments();
    if (!parser.parse(args))
        return refuse(whyRefused(args, valueOptions + QStringList{u"criar-banco"_s}));
    if (parser.isSet(u"ajuda"_s)) {
        say(stdout, usage());
        return 0;
    }
    if (parser.isSet(u"versao"_s)) {
        say(stdout, u"kiv33000-server " KIV_VERSION ""_s);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return refuse(u"argumento inesperado: \"%1\""_s.arg(parser.positionalArguments().first()));

    HttpRpcServer::Options options;
    QString demoFile = parser.value(u"gerar-demo"_s);
    const QString newFile = parser.value(u"criar-banco"_s);
    int legs = 150;
    bool ok = true;
    options.logAccess = parser.isSet(u"log-acessos"_s);
    options.serverCycles = !parser.isSet(u"sem-ciclos-no-servidor"_s);
    if (parser.isSet(u"falhar-chamada"_s) &&
        !CallDiagnostics::armFailure(parser.value(u"falhar-chamada"_s)))
        return refuse(u"--falhar-chamada espera MÉTODO:N (N a partir de 1), recebeu \"%1\""_s.arg(
            parser.value(u"falhar-chamada"_s)));
    if (parser.isSet(u"registro-chamadas"_s) &&
        !CallDiagnostics::recordTo(parser.value(u"registro-chamadas"_s)))
        return refuse(u"--registro-chamadas: não foi possível gravar em %1"_s.arg(
            parser.value(u"registro-chamadas"_s)));
    if (parser.isSet(u"endereco"_s))
        options.address = parser.value(u"endereco"_s);
    if (parser.isSet(u"banco"_s))
        options.databaseFile = parser.value(u"banco"_s);
    if (parser.isSet(u"porta"_s)) {
        options.port = parser.value(u"porta"_s).toInt(&ok);
        if (!ok || options.port < 0 || options.port > 65535)
            return refuse(u"--porta espera um número de 0 a 65535, recebeu \"%1\""_s.arg(
                parser.value(u"porta"_s)));
    }
    if (parser.isSet(u"conexoes-anonimas"_s)) {
        options.maxUntrusted = parser.value(u"conexoes-anonimas"_s).toInt(&ok);
        if (!ok || options.maxUntrusted < 1)
            return refuse(u"--conexoes-anonimas espera um número (1 ou mais), recebeu \"%1\""_s.arg(
                parser.value(u"conexoes-anonimas"_s)));
    }
    if (parser.isSet(u"conexoes-por-endereco"_s)) {
        options.maxPerAddress = parser.value(u"conexoes-por-endereco"_s).toInt(&ok);
        if (!ok || options.maxPerAddress < 1)
            return refuse(
                u"--conexoes-por-endereco espera um número (1 ou mais), recebeu \"%1\""_s.arg(
                    parser.value(u"conexoes-por-endereco"_s)));
    }
    if (parser.isSet(u"trabalhadores"_s)) {
        options.workers = parser.value(u"trabalhadores"_s).toInt(&ok);
        if (!ok || options.workers < 1 || options.workers > maxWorkers)
            return refuse(u"--trabalhadores espera um número de 1 a %1, recebeu \"%2\""_s.arg(
                QString::number(maxWorkers), parser.value(u"trabalhadores"_s)));
    }
    if (parser.isSet(u"trechos"_s)) {
        legs = parser.value(u"trechos"_s).toInt(&ok);
        if (!ok || legs < 0)
            return refuse(u"--trechos espera um número (0 ou mais), recebeu \"%1\""_s.arg(
                parser.value(u"trechos"_s)));
    }

    // Each names a database of its own: which one the others would mean is a guess.
    if (parser.isSet(u"criar-banco"_s) &&
        (parser.isSet(u"gerar-demo"_s) || parser.isSet(u"banco"_s)))
        return refuse(u"--criar-banco não se combina com --gerar-demo nem com --banco"_s);

    if (parser.isSet(u"certificado"_s) != parser.isSet(u"chave"_s))
        return refuse(parser.isSet(u"certificado"_s) ? u"--certificado exige --chave"_s
                                                     : u"--chave exige --certificado"_s);

    // A bad database name is a wrong command line, told before anything is opened.
    QString shownDatabase;
    std::optional<DatabaseAllowance> allowance;
    try {
        if (parser.isSet(u"criar-banco"_s))
            shownDatabase = DatabaseLocation::parse(newFile).displayName();
        else if (!demoFile.isEmpty())
            shownDatabase = DatabaseLocation::parse(demoFile).displayName();
        else if (!options.databaseFile.isEmpty())
            shownDatabase = DatabaseLocation::parse(options.databaseFile).displayName();
    } catch (const HostError& e) {
        return refuse(e.message());
    }

    // Who may call: the holders of the token, or (told at every start) anyone who reaches
    // the port. Beyond this machine the second is only on request.
    const QString tokenFile = parser.value(u"token-arquivo"_s);
    const bool open = parser.isSet(u"sem-autenticacao"_s);
    if (demoFile.isEmpty()) {
        if (open && !tokenFile.isEmpty())
            return refuse(u"--sem-autenticacao e --token-arquivo se excluem"_s);
        if (!tokenFile.isEmpty()) {
            try {
                options.token = SecretFile::read(tokenFile);
            } catch (const HostError& e) {
                say(stderr, u"kiv33000-server: %1"_s.arg(e.message()));
                return 1;
            }
        } else if (open) {
            say(stderr,
                u"kiv33000-server: aviso: sem autenticação (--sem-autenticacao): quem "
                u"alcançar %1 pode chamar o servidor; restrinja o acesso à porta na rede."_s.arg(
                    options.address));
        } else if (!isLoopback(options.address)) {
            say(stderr,
                u"kiv33000-server: %1 não é um endereço local e nenhum token foi dado: "
                u"qualquer um que alcance a porta poderia ler e alterar os planos. Use "
                u"--token-arquivo ARQUIVO (segredo de 32 bytes ou mais, legível só pelo "
                u"dono) ou, numa rede já protegida, --sem-autenticacao."_s.arg(options.address));
            return 1;
        }
    }

    try {
        if (parser.isSet(u"certificado"_s))
            options.tls =
                ServerTlsContext::load(parser.value(u"certificado"_s), parser.value(u"chave"_s));
        if (!demoFile.isEmpty()) {
            generateDemoDatabase(demoFile, legs);
            say(stdout, u"Banco de demonstração gravado em %1 com %2 trechos."_s.arg(shownDatabase)
                            .arg(legs));
            return 0;
        }
        if (parser.isSet(u"criar-banco"_s)) {
            DatabaseSetup::createEmpty(newFile);
            ServerDatabase::closeConnection(newFile);
            say(stdout, u"Banco vazio criado em %1 (esquema versão %2). O servidor só o serve "
                        u"depois de preenchidas as tabelas FILIAL e COMPANHIA."_s.arg(shownDatabase)
                            .arg(SchemaMigrator::latestVersion()));
            return 0;
        }
        if (options.databaseFile.isEmpty()) {
            // No database named: the user's demo, made on first use as on the desktop, and
            // said on the first line, so that nobody takes it for the company's data.
            options.databaseFile = defaultServerDatabaseFile();
            shownDatabase = options.databaseFile;
            const bool made = !QFileInfo::exists(shownDatabase);
            say(stdout, u"kiv33000-server: banco de demonstração em %1%2"_s.arg(
                            shownDatabase, made ? u" (criado agora)"_s : QString()));
            DatabaseSetup::prepare(options.databaseFile, true);
        } else {
            DatabaseSetup::openExisting(options.databaseFile);
            if (DatabaseLocation::parse(options.databaseFile).isPostgres())
                allowance = DatabaseAllowance::read(options.databaseFile, options.workers);
        }
        ServerDatabase::closeConnection(options.databaseFile);
    } catch (const HostError& e) {
        say(stderr, u"kiv33000-server: %1"_s.arg(e.message()));
        return 1;
    }

    const ScratchSweeper sweeper(options.databaseFile);
    HttpRpcServer server(options);
    const int port = server.bind();
    if (port < 0) {
        say(stderr, u"kiv33000-server: erro: %1"_s.arg(server.bindFailure()));
        return 1;
    }

    std::thread stopper([&server, &stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
    });
    say(stdout, u"kiv33000-server: escutando em %1:%2%3 (banco %4)"_s.arg(options.address)
                    .arg(port)
                    .arg(options.tls ? u" com TLS"_s : QString())
                    .arg(shownDatabase));
    // Never more connections than the database has free: a call waits for one instead.
    if (allowance) {
        say(stdout, allowance->line(options.workers));
        ConnectionBudget::instance().setLimit(allowance->connections);
    }
    server.serve();
    ConnectionBudget::instance().setLimit(0);
    // serve() may also end without a signal; wake the waiting thread so it can be joined.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    say(stdout, u"kiv33000-server: encerrado."_s);
    return 0;
}
