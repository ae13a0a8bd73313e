#pragma once

#include <QByteArray>
#include <QString>

struct BatchOptions;
struct HostSettings;

// The application server a batch run plans from, taken from the same places as the desktop
// takes it: the command line (--servidor, --banco-servidor), else the settings (WebURL and
// WebPort, else BancoServidor, the user's file over the machine's), else the user's demo
// database. A scheduled run thus plans from the site's server, and its first line says which.
struct BatchServer
{
    enum class Kind { Remote, Database, Demo };

    Kind kind = Kind::Demo;
    QString host; // Remote
    int port = 0;
    QByteArray token;      // Remote: the token of that server (its own file, or the settings')
    QString database;      // Database: the name given; Demo: the demo's file
    bool demoMade = false; // Demo: there was no demo file before this run

    static BatchServer choose(const BatchOptions& options, const HostSettings& settings);

    // The run's first line, without its "aviso: ": "plano do servidor HOST:PORTA", "plano do
    // banco NOME", "banco de demonstração em ARQUIVO" with " (criado agora)" the first time.
    QString notice() const;
};
