// kiv33000-server: the application server Kiv33000.rdmPlanoAbast as its own program.
//
//   kiv33000-server [--endereco 127.0.0.1] [--porta 8089] [--banco FILE]
//   kiv33000-server --gerar-demo FILE [--trechos N]

#include "appserver/DatabaseSetup.h"
#include "appserver/DemoDatabase.h"
#include "appserver/EmbeddedAppServer.h"
#include "appserver/HttpRpcServer.h"
#include "appserver/ServerDatabase.h"
#include "host/HostError.h"
#include "host/LocalTimeZone.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <cstdio>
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

int usage()
{
    say(stderr, u"uso: kiv33000-server [--endereco 127.0.0.1] [--porta 8089] [--banco ARQUIVO]\n"
                "     kiv33000-server --gerar-demo ARQUIVO [--trechos N]"_s);
    return 2;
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

    pinLocalTimeZone();

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"kiv33000"_s);

    HttpRpcServer::Options options;
    QString demoFile;
    int legs = 150;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        bool ok = true;
        if (a == u"--endereco" && hasValue)
            options.address = args[++i];
        else if (a == u"--porta" && hasValue)
            options.port = args[++i].toInt(&ok);
        else if (a == u"--banco" && hasValue)
            options.databaseFile = args[++i];
        else if (a == u"--gerar-demo" && hasValue)
            demoFile = args[++i];
        else if (a == u"--trechos" && hasValue)
            legs = args[++i].toInt(&ok);
        else
            return usage();
        if (!ok || options.port < 0 || options.port > 65535 || legs < 0)
            return usage();
    }

    try {
        if (!demoFile.isEmpty()) {
            generateDemoDatabase(demoFile, legs);
            say(stdout,
                u"Banco de demonstração gravado em %1 com %2 trechos."_s.arg(demoFile).arg(legs));
            return 0;
        }
        if (options.databaseFile.isEmpty())
            options.databaseFile = defaultServerDatabaseFile();
        DatabaseSetup::prepare(options.databaseFile, true);
        ServerDatabase::closeConnection(options.databaseFile);
    } catch (const HostError& e) {
        say(stderr, u"kiv33000-server: %1"_s.arg(e.message()));
        return 1;
    }

    // The protocol carries no login: off the loopback interface anyone who reaches the port
    // can call the data module, so say so where the operator sees it.
    if (options.address != u"127.0.0.1" && options.address != u"localhost" &&
        options.address != u"::1")
        say(stderr, u"kiv33000-server: aviso: %1 não é o endereço local; o protocolo não autentica "
                    u"quem chama, "
                    "restrinja o acesso à porta na rede."_s.arg(options.address));

    HttpRpcServer server(options);
    const int port = server.bind();
    if (port < 0) {
        say(stderr, u"kiv33000-server: não foi possível escutar em %1:%2."_s.arg(options.address)
                        .arg(options.port));
        return 1;
    }

    std::thread stopper([&server, &stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
    });
    say(stdout, u"kiv33000-server: escutando em %1:%2 (banco %3)"_s.arg(options.address)
                    .arg(port)
                    .arg(options.databaseFile));
    server.serve();
    // serve() may also end without a signal; wake the waiting thread so it can be joined.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    say(stdout, u"kiv33000-server: encerrado."_s);
    return 0;
}
