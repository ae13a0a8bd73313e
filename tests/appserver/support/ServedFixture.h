#pragma once

#include "FixtureDatabase.h"
#include "ServerProcess.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

class TNetConnection;

// The fixture database on the test's engine (a file in a temporary folder, or a database of
// the suite's PostgreSQL cluster), served by kiv33000-server on a free loopback port, and
// connections pointed at it: what the protocol and batch tests stand on.
class ServedFixture
{
public:
    // Creates the database and starts the server (with `serverArguments`); false, with the
    // server's words in `error`, when it did not come up.
    bool start(QString* error, const QStringList& serverArguments = {});

    const QString& file() const { return m_file; }
    ServerProcess& server() { return *m_server; }
    int port() const { return m_server ? m_server->port() : -1; }

    // Points `net` at the plan module of the server on `port` on loopback.
    static void aim(TNetConnection& net, int port);
    // Points `net` at this fixture's server and opens it.
    void open(TNetConnection& net) const;

private:
    QTemporaryDir m_dir;
    QString m_file;
    std::unique_ptr<ServerProcess> m_server;
};
