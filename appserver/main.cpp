// kiv33000-server: the application server Kiv33000.rdmPlanoAbast as its own program.
//
//   kiv33000-server [--endereco 127.0.0.1] [--porta 8089] [--banco FILE|URL] [--trabalhadores N]
//                   [--token-arquivo FILE | --sem-autenticacao] [--metricas [ADDRESS:]PORT]
//   kiv33000-server --gerar-demo FILE|URL [--trechos N]
//   kiv33000-server --criar-banco FILE|URL
//   kiv33000-server --ajuda | --versao
// Its options are the rows of ServerOption.cpp; its exit statuses those of ServerExitStatus.h.

#include "appserver/CallDiagnostics.h"
#include "appserver/ConnectionBudget.h"
#include "appserver/DatabaseAllowance.h"
#include "appserver/DatabaseLocation.h"
#include "appserver/DatabaseSetup.h"
#include "appserver/DemoDatabase.h"
#include "appserver/EmbeddedAppServer.h"
#include "appserver/HttpRpcServer.h"
#include "appserver/MetricsServer.h"
#include "appserver/SchemaMigrator.h"
#include "appserver/ScratchSweeper.h"
#include "appserver/ServerDatabase.h"
#include "appserver/ServerExitStatus.h"
#include "appserver/ServerMetrics.h"
#include "appserver/ServerOption.h"
#include "appserver/ServerTlsContext.h"
#include "appserver/SystemdNotifier.h"
#include "base/ConsoleLine.h"
#include "base/HostError.h"
#include "base/LocalTimeZone.h"
#include "base/SecretFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <optional>
#include <pthread.h>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

// A wrong command line: one line saying what is wrong, and where the usage is.
int refuse(const QString& why)
{
    say(stderr,
        u"kiv33000-server: %1\nUse \"kiv33000-server --ajuda\" para ver as opções."_s.arg(why));
    return exitCode(ServerExitStatus::Configuration);
}

// Addresses only this machine reaches: 127.0.0.0/8, ::1 and the name localhost.
bool isLoopback(const QString& address)
{
    // Characters outside Latin-1 turn into question marks here, which neither the name comparison
    // nor inet_pton accepts, so such an address counts as not local.
    const QByteArray text = address.trimmed().toLatin1();
    if (text == "localhost")
        return true;
    in_addr v4{};
    if (inet_pton(AF_INET, text.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    // Host names other than localhost are not resolved: they fail both parses and count as not
    // local, which makes main ask for a token or an explicit waiver.
    return inet_pton(AF_INET6, text.constData(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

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

    ServerOptions given;
    {
        QString why;
        if (!parseServerCommandLine(app.arguments(), &given, &why))
            return refuse(why);
    }
    if (given.help) {
        say(stdout, serverUsage());
        return exitCode(ServerExitStatus::Done);
    }
    if (given.version) {
        say(stdout, u"kiv33000-server " KIV_VERSION ""_s);
        return exitCode(ServerExitStatus::Done);
    }
    ServerMetrics::instance().setVersion(u"" KIV_VERSION ""_s);

    HttpRpcServer::Options& options = given.server;
    if (given.isSet(u"--falhar-chamada"_s) && !CallDiagnostics::armFailure(given.failCall))
        return refuse(u"--falhar-chamada espera MÉTODO:N (N a partir de 1), recebeu \"%1\""_s.arg(
            given.failCall));
    if (given.isSet(u"--registro-chamadas"_s) && !CallDiagnostics::recordTo(given.callRecord))
        return refuse(
            u"--registro-chamadas: não foi possível gravar em %1"_s.arg(given.callRecord));
    const QString& demoFile = given.demoFile;
    const QString& newFile = given.newFile;
    const bool creating = given.isSet(u"--criar-banco"_s);

    // Each names a database of its own: which one the others would mean is a guess.
    if (creating && (given.isSet(u"--gerar-demo"_s) || given.isSet(u"--banco"_s)))
        return refuse(u"--criar-banco não se combina com --gerar-demo nem com --banco"_s);

    if (given.isSet(u"--certificado"_s) != given.isSet(u"--chave"_s))
        return refuse(given.isSet(u"--certificado"_s) ? u"--certificado exige --chave"_s
                                                      : u"--chave exige --certificado"_s);

    // A bad database name is a wrong command line, told before anything is opened.
    QString shownDatabase;
    std::optional<DatabaseAllowance> allowance;
    try {
        if (creating)
            shownDatabase = DatabaseLocation::parse(newFile).displayName();
        else if (!demoFile.isEmpty())
            shownDatabase = DatabaseLocation::parse(demoFile).displayName();
        else if (!options.databaseFile.isEmpty())
            shownDatabase = DatabaseLocation::parse(options.databaseFile).displayName();
    } catch (const HostError& e) {
        return refuse(e.message());
    }

    // Who may call: the holders of the token, or (told at every start) anyone who reaches
    // the port. Beyond this machine the second is only on request. The metrics port the same.
    const QString& tokenFile = given.tokenFile;
    const bool open = given.open;
    const bool metrics = given.metricsPort >= 0;
    if (demoFile.isEmpty() && !creating) {
        if (open && !tokenFile.isEmpty())
            return refuse(u"--sem-autenticacao e --token-arquivo se excluem"_s);
        if (!tokenFile.isEmpty()) {
            try {
                options.token = SecretFile::read(tokenFile);
            } catch (const HostError& e) {
                say(stderr, u"kiv33000-server: %1"_s.arg(e.message()));
                return exitCode(ServerExitStatus::Configuration);
            }
        } else if (open) {
            say(stderr,
                u"kiv33000-server: aviso: sem autenticação (--sem-autenticacao): quem "
                u"alcançar %1 pode chamar o servidor; restrinja o acesso à porta na rede."_s.arg(
                    options.address));
        } else if (!isLoopback(options.address) || (metrics && !isLoopback(given.metricsAddress))) {
            say(stderr, u"kiv33000-server: %1 não é um endereço local e nenhum token foi dado: "
                        u"qualquer um que alcance a porta poderia ler e alterar os planos. Use "
                        u"--token-arquivo ARQUIVO (segredo de 32 bytes ou mais, legível só pelo "
                        u"dono) ou, numa rede já protegida, --sem-autenticacao."_s.arg(
                            isLoopback(options.address) ? given.metricsAddress : options.address));
            return exitCode(ServerExitStatus::Configuration);
        }
    }

    // What the operator can mend in the configuration (a file that is missing, empty or
    // another program's, TLS files that do not load) is told apart from a database that does
    // not answer now, which a later start may find up.
    try {
        if (given.isSet(u"--certificado"_s))
            options.tls = ServerTlsContext::load(given.certificate, given.key);
    } catch (const HostError& e) {
        say(stderr, u"kiv33000-server: %1"_s.arg(e.message()));
        return exitCode(ServerExitStatus::Configuration);
    }
    try {
        if (!demoFile.isEmpty()) {
            generateDemoDatabase(demoFile, given.legs);
            say(stdout, u"Banco de demonstração gravado em %1 com %2 trechos."_s.arg(shownDatabase)
                            .arg(given.legs));
            return exitCode(ServerExitStatus::Done);
        }
        if (creating) {
            DatabaseSetup::createEmpty(newFile);
            ServerDatabase::closeConnection(newFile);
            say(stdout, u"Banco vazio criado em %1 (esquema versão %2). O servidor só o serve "
                        u"depois de preenchidas as tabelas FILIAL e COMPANHIA."_s.arg(shownDatabase)
                            .arg(SchemaMigrator::latestVersion()));
            return exitCode(ServerExitStatus::Done);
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
    } catch (const DBEngineError& e) {
        say(stderr, u"kiv33000-server: %1"_s.arg(e.message()));
        return exitCode(ServerExitStatus::Failure);
    } catch (const HostError& e) {
        say(stderr, u"kiv33000-server: %1"_s.arg(e.message()));
        return exitCode(ServerExitStatus::Configuration);
    }

    const ScratchSweeper sweeper(options.databaseFile);
    std::unique_ptr<MetricsServer> metricsServer;
    if (metrics) {
        MetricsServer::Options m;
        m.address = given.metricsAddress;
        m.port = given.metricsPort;
        if (!isLoopback(m.address))
            m.token = options.token; // beyond this machine, only for the token's holders
        m.tls = options.tls;
        metricsServer = std::make_unique<MetricsServer>(std::move(m));
    }
    HttpRpcServer server(options);
    const int port = server.bind();
    if (port < 0) {
        say(stderr, u"kiv33000-server: erro: %1"_s.arg(server.bindFailure()));
        return exitCode(ServerExitStatus::Failure);
    }
    const int metricsPort = metricsServer ? metricsServer->bind() : -1;
    if (metricsServer && metricsPort < 0) {
        say(stderr, u"kiv33000-server: erro: %1"_s.arg(metricsServer->bindFailure()));
        return exitCode(ServerExitStatus::Failure);
    }

    SystemdNotifier systemd;
    std::thread stopper([&server, &stopSignals, &systemd] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        systemd.stopping();
        server.stop();
    });
    const QString listening = u"escutando em %1:%2%3 (banco %4)"_s.arg(options.address)
                                  .arg(port)
                                  .arg(options.tls ? u" com TLS"_s : QString())
                                  .arg(shownDatabase);
    say(stdout, u"kiv33000-server: "_s + listening);
    // Never more connections than the database has free: a call waits for one instead.
    if (allowance) {
        say(stdout, allowance->line(options.workers));
        ConnectionBudget::instance().setLimit(allowance->connections);
    }
    if (metricsServer) {
        say(stdout, u"kiv33000-server: métricas em %1://%2:%3/metrics"_s
                        .arg(options.tls ? u"https"_s : u"http"_s, given.metricsAddress)
                        .arg(metricsPort));
        metricsServer->start();
    }
    // The port is bound (connections wait in its backlog until serve() takes them) and the
    // database opened: systemd may start what depends on the server.
    systemd.ready(listening);
    server.serve();
    if (metricsServer)
        metricsServer->stop();
    ConnectionBudget::instance().setLimit(0);
    // serve() may also end without a signal; wake the waiting thread so it can be joined.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    say(stdout, u"kiv33000-server: encerrado."_s);
    return exitCode(ServerExitStatus::Done);
}
