#pragma once

#include "rpc/CallArg.h"
#include "rpc/ReplySeries.h"
#include "rpc/Transport.h"
#include "wire/RpcError.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <initializer_list>
#include <memory>

class PlannedReplies;
class TNetConnection;

// Late-bound handle on the remote data module: a method is called by name with
// positional arguments; references are written back after the call.
class AppServerHandle
{
public:
    explicit AppServerHandle(TNetConnection* connection) : m_connection(connection) {}
    QVariant call(const QString& method, std::initializer_list<CallArg> args) const;
    QVariant call(const QString& method, const QList<CallArg>& args) const;
    // The calls of `method` with each argument list of `calls`, by-value arguments only (a
    // reference is refused with HostError), replied through the series in order: sent
    // together on the network, one at a time, when each reply is read, otherwise.
    ReplySeries callSeries(const QString& method, const QList<QList<CallArg>>& calls) const;

private:
    TNetConnection* m_connection;
};

// Link to a named remote data module on an application server.
class TNetConnection : public QObject
{
    Q_OBJECT

public:
    explicit TNetConnection(QObject* parent = nullptr);
    ~TNetConnection() override;

    QString ServerName;
    QString Host; // empty: the embedded application server of this process
    int Port = 0;
    bool Tls = false; // HTTPS, the server's certificate and name checked
    QString CaFile;   // the certificate authority trusted over TLS; empty: the system's
    QByteArray Token; // the server's shared secret; empty: none is sent
    // Kept as the screens set it. Failures are raised whatever its value: a call whose reply
    // never came has no result that a caller could check instead.
    bool ThrowException = true;

    void Open(); // raises BeforeConnect first, then picks the transport
    void Close();
    bool Connected() const;

    AppServerHandle AppServer() { return AppServerHandle(this); }

    // Used by the handle; opens the connection first when it is closed.
    QVariant invoke(const QString& method, const QList<CallArg>& args);
    // Used by the series; each opens the connection first when it is closed.
    QVariant invokeByValue(const QString& method, QVariantList params);
    std::optional<QList<SeriesReply>> invokeSeries(const QString& method,
                                                   const QList<QVariantList>& calls);

    // The leg-day cycles a plan is about to make, in order: a server that runs them itself
    // gets them at once, and the plan's calls are answered from its replies (PlannedReplies)
    // until endCycles(); otherwise, and in-process, the calls go one by one as always.
    void beginCycles(const QList<LegDayCalls>& legDays);
    void endCycles();

    // The calls about to be made, in this order: the first of them certainly, the others
    // reads without effects on the server. A server across the network gets them as one batch,
    // and each is answered from its reply when it is made with the same method and arguments;
    // any other call drops the rest, which are then made as usual when they come. In-process,
    // on a closed connection, and where the server takes no batch, nothing changes. Until
    // endAnnounced().
    void announceCalls(const QList<PlannedCall>& calls);
    void endAnnounced();

Q_SIGNALS:
    void BeforeConnect(TNetConnection* sender);

private:
    // The reply of the next announced call when this is it (its references written into
    // `params`); its failure is thrown.
    std::optional<QVariant> takeAnnounced(const QString& method, QVariantList& params,
                                          const QList<int>& byRef);

    QList<PlannedCall> m_announced;
    QList<AnsweredCall> m_answers; // of m_announced, in the same order
    std::unique_ptr<Transport> m_transport;
    std::unique_ptr<PlannedReplies> m_planned;
};
