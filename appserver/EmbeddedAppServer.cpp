#include "appserver/EmbeddedAppServer.h"

#include "appserver/DatabaseSetup.h"
#include "appserver/RdmPlanoAbast.h"
#include "appserver/ScratchSweeper.h"
#include "appserver/ServerDatabase.h"
#include "rpc/TNetConnection.h"
#include "rpc/Transport.h"
#include "wire/JsonRpc.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <mutex>

using namespace Qt::Literals::StringLiterals;

namespace {

// Direct calls on the same variant values; the failures are those of the remote path.
class EmbeddedTransport : public Transport
{
public:
    explicit EmbeddedTransport(QString name) : m_name(std::move(name)) {}

    QVariant invoke(const QString& serverName, const QString& method, QVariantList& params,
                    const QList<int>& byRef) override
    {
        Q_UNUSED(byRef); // the module leaves every argument as it came, so nothing to copy back
        if (serverName != RdmPlanoAbast::serverName())
            throw RemoteError(JsonRpc::MethodNotFound,
                              u"Servidor desconhecido: %1."_s.arg(serverName));
        return RdmPlanoAbast(ServerDatabase::connection(m_name)).call(method, params);
    }

private:
    QString m_name;
};

std::mutex embeddedMutex;
QString embeddedName;
std::unique_ptr<ScratchSweeper> embeddedSweeper; // the host may stay open for days

} // namespace

void startEmbeddedAppServer(const QString& databaseName, EmbeddedDatabase how)
{
    const QString name = databaseName.isEmpty() ? defaultServerDatabaseFile() : databaseName;
    const bool makeDemo = databaseName.isEmpty() && !QFileInfo::exists(name);
    if (how == EmbeddedDatabase::Ready || makeDemo)
        DatabaseSetup::prepare(name, true);
    else
        DatabaseSetup::openExisting(name);
    std::lock_guard lock(embeddedMutex);
    embeddedName = name;
    embeddedSweeper = std::make_unique<ScratchSweeper>(name);
    registerEmbeddedTransport([name] { return std::make_unique<EmbeddedTransport>(name); });
}

void stopEmbeddedAppServer()
{
    registerEmbeddedTransport(nullptr);
    std::lock_guard lock(embeddedMutex);
    embeddedSweeper.reset();
    if (!embeddedName.isEmpty())
        ServerDatabase::closeConnection(embeddedName);
    embeddedName.clear();
}
