#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

// How a connection reaches an application server. The connection picks one when it opens:
// the embedded server in the same process when the host is empty, the remote one otherwise.
class Transport
{
public:
    virtual ~Transport() = default;
    // Called once when the connection opens; fails (ConnectionError) when the server cannot
    // be reached, so that opening reports it rather than the first call.
    virtual void open() {}
    // Calls `method` of the remote data module `serverName` with positional `params`.
    // `byRef` lists the 1-based positions passed by reference; their final values are
    // written back into `params`. Failures are exceptions (ConnectionError, DBEngineError,
    // RemoteError).
    virtual QVariant invoke(const QString& serverName, const QString& method, QVariantList& params,
                            const QList<int>& byRef) = 0;
};

// The embedded application server registers a factory here when the host starts it, so
// that this library does not depend on the server's code.
using EmbeddedTransportFactory = std::function<std::unique_ptr<Transport>()>;
void registerEmbeddedTransport(EmbeddedTransportFactory factory); // null unregisters
bool embeddedTransportRegistered();
std::unique_ptr<Transport> createEmbeddedTransport(); // fails when none is registered

// The remote transport over HTTP (JSON-RPC 2.0, docs/protocol.md).
std::unique_ptr<Transport> createRemoteTransport(const QString& host, int port);
