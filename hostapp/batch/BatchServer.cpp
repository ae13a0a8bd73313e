#include "batch/BatchServer.h"

#include "batch/BatchOptions.h"
#include "hostapp/HostSettings.h"

#include "appserver/DatabaseLocation.h"
#include "appserver/EmbeddedAppServer.h"
#include "base/SecretFile.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

BatchServer BatchServer::choose(const BatchOptions& options, const HostSettings& settings)
{
    BatchServer server;
    if (options.usesRemoteServer()) {
        server.kind = Kind::Remote;
        server.host = options.serverHost;
        server.port = options.serverPort;
        // The token of the server asked for, never one the settings hold for another.
        if (!options.tokenFile.isEmpty())
            server.token = SecretFile::read(options.tokenFile);
    } else if (!options.serverDatabase.isEmpty()) {
        server.kind = Kind::Database;
        server.database = options.serverDatabase;
    } else if (!settings.usesEmbeddedServer()) {
        server.kind = Kind::Remote;
        server.host = settings.host.web.url.trimmed();
        server.port = settings.host.web.port;
        server.token = settings.host.web.token;
    } else if (!settings.serverDatabase.isEmpty()) {
        server.kind = Kind::Database;
        server.database = settings.serverDatabase;
    } else {
        server.database = defaultServerDatabaseFile();
        server.demoMade = !QFileInfo::exists(server.database);
    }
    return server;
}

QString BatchServer::notice() const
{
    switch (kind) {
    case Kind::Remote: {
        const QString shownHost = host.contains(u':') ? u'[' + host + u']' : host;
        return u"plano do servidor %1:%2"_s.arg(shownHost).arg(port);
    }
    case Kind::Database:
        return u"plano do banco %1"_s.arg(
            DatabaseLocation::parse(database).isPostgres()
                ? DatabaseLocation::parse(database).displayName()
                : QDir::toNativeSeparators(QFileInfo(database).absoluteFilePath()));
    case Kind::Demo:
        return u"banco de demonstração em %1%2"_s.arg(QDir::toNativeSeparators(database),
                                                      demoMade ? u" (criado agora)"_s : QString());
    }
    return QString();
}
