#pragma once

#include "rpc/CycleStream.h"
#include "rpc/PlannedCalls.h"
#include "wire/SeriesReply.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// The reply of one call of a batch of differing calls: the call's arguments as the server left
// them (its references written back) and its value, or its failure.
struct AnsweredCall
{
    QVariantList params;
    SeriesReply reply;
};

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
    // Makes the calls of a series of `method`, all by value, together, and gives one reply
    // per call in order; or nothing, as by default, when this transport makes calls one at a
    // time: the caller then makes each call through invoke() when its reply is read, so that
    // the server sees exactly the calls, and the order, of single calls. A failure of the
    // series as a whole (ConnectionError) is thrown.
    virtual std::optional<QList<SeriesReply>>
    invokeSeries(const QString& serverName, const QString& method, const QList<QVariantList>& calls)
    {
        Q_UNUSED(serverName);
        Q_UNUSED(method);
        Q_UNUSED(calls);
        return std::nullopt;
    }
    // Makes `calls` (any methods, by value or by reference) together, in order, and gives one
    // reply per call; or nothing, as by default, when this transport makes calls one at a time
    // (the caller then makes each through invoke()). A failure of the whole (ConnectionError)
    // is thrown.
    virtual std::optional<QList<AnsweredCall>> invokeTogether(const QString& serverName,
                                                              const QList<PlannedCall>& calls)
    {
        Q_UNUSED(serverName);
        Q_UNUSED(calls);
        return std::nullopt;
    }
    // Has the server run the leg-day cycles of a plan itself and stream their replies (the
    // remote transport); nothing, as by default, when the calls are made one at a time.
    virtual std::unique_ptr<CycleStream> runCycles(const QString& serverName,
                                                   const QList<LegDayCalls>& legDays)
    {
        Q_UNUSED(serverName);
        Q_UNUSED(legDays);
        return nullptr;
    }
};

// The embedded application server registers a factory here when the host starts it, so
// that this library does not depend on the server's code.
using EmbeddedTransportFactory = std::function<std::unique_ptr<Transport>()>;
void registerEmbeddedTransport(EmbeddedTransportFactory factory); // null unregisters
bool embeddedTransportRegistered();
std::unique_ptr<Transport> createEmbeddedTransport(); // fails when none is registered

// How the remote transport reaches its server over HTTPS: the server's certificate is checked
// against `caFile` (empty: the system's trust store) and against the host name.
struct RemoteTls
{
    bool on = false;
    QString caFile;
};

// The remote transport over HTTP (JSON-RPC 2.0, docs/protocol.md); a non-empty `token` is
// sent with every request (Authorization: Bearer).
std::unique_ptr<Transport> createRemoteTransport(const QString& host, int port,
                                                 const QByteArray& token = QByteArray(),
                                                 const RemoteTls& tls = RemoteTls());
