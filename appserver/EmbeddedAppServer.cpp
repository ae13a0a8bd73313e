#include "appserver/EmbeddedAppServer.h"

#include "appserver/DatabaseSetup.h"
#include "appserver/RdmPlanoAbast.h"
#include "appserver/ServerDatabase.h"
#include "rpc/JsonRpc.h"
#include "rpc/TNetConnection.h"
#include "rpc/Transport.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <mutex>

using namespace Qt::Literals::StringLiterals;

namespace {

// Direct calls on the same variant values; the failures are those of the remote path.
class EmbeddedTransport : public Transport
{
public:
    explicit EmbeddedTransport(QString file) : m_file(std::move(file)) {}

    QVariant invoke(const QString& serverName, const QString& method, QVariantList& params,
                    const QList<int>& byRef) override
    {
        Q_UNUSED(byRef); // the module leaves every argument as it came, so nothing to copy back
        if (serverName != RdmPlanoAbast::serverName())
            throw RemoteError(JsonRpc::MethodNotFound,
                              u"Servidor desconhecido: %1."_s.arg(serverName));
        return RdmPlanoAbast(ServerDatabase::connection(m_file)).call(method, params);
    }

private:
    QString m_file;
};

std::mutex embeddedMutex;
QString embeddedFile;

} // namespace

QString defaultServerDatabaseFile()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (QCoreApplication::applicationName().isEmpty() || dir.isEmpty()) {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        dir = base + u"/kiv33000"_s;
    }
    QDir().mkpath(dir);
    return dir + u"/kiv33000-demo.sqlite"_s;
}

void startEmbeddedAppServer(const QString& databaseFile)
{
    const QString file = databaseFile.isEmpty() ? defaultServerDatabaseFile() : databaseFile;
    DatabaseSetup::prepare(file, true);
    std::lock_guard lock(embeddedMutex);
    embeddedFile = file;
    registerEmbeddedTransport([file] { return std::make_unique<EmbeddedTransport>(file); });
}

void stopEmbeddedAppServer()
{
    registerEmbeddedTransport(nullptr);
    std::lock_guard lock(embeddedMutex);
    if (!embeddedFile.isEmpty())
        ServerDatabase::closeConnection(embeddedFile);
    embeddedFile.clear();
}
