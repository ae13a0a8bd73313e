#pragma once

#include "rpc/Transport.h"

#include <QElapsedTimer>
#include <QString>
#include <memory>

namespace httplib {
class ClientImpl;
}

// The remote transport: JSON-RPC 2.0 over one persistent HTTP/1.1 connection, one request in
// flight. A refused or lost connection is a ConnectionError naming host and port; a later
// call opens a new connection, so a restarted server is reached again. A series of calls
// travels as one batch request; a server that refuses batches gets single calls from then on.
// Over TLS a certificate or host name the client does not trust is an error of its own.
class RemoteTransport : public Transport
{
public:
    RemoteTransport(const QString& host, int port, const QByteArray& token = QByteArray(),
                    const RemoteTls& tls = RemoteTls());
    ~RemoteTransport() override;

    // Checks that something listens at host:port (a TCP connection, opened and closed).
    void open() override;

    QVariant invoke(const QString& serverName, const QString& method, QVariantList& params,
                    const QList<int>& byRef) override;

    std::optional<QList<SeriesReply>> invokeSeries(const QString& serverName, const QString& method,
                                                   const QList<QVariantList>& calls) override;

    std::optional<QList<AnsweredCall>> invokeTogether(const QString& serverName,
                                                      const QList<PlannedCall>& calls) override;

    // The run goes on a connection of its own, read by the stream's thread.
    std::unique_ptr<CycleStream> runCycles(const QString& serverName,
                                           const QList<LegDayCalls>& legDays) override;

private:
    struct Reply
    {
        int status = 0;
        QByteArray body;
    };
    // Posts one request body on the kept-alive connection; throws ConnectionError.
    Reply post(const QString& serverName, const QByteArray& body);
    // A batch of requests posted; its reply's body, or nothing (and single calls from then on)
    // when the server refuses the batch form whole, none of its calls made.
    std::optional<QByteArray> postBatch(const QString& serverName,
                                        const QList<QByteArray>& requests);
    [[noreturn]] void connectionFailed(const QString& reason) const;
    // The TLS session could not be opened: the certificate, the name, or no TLS there.
    [[noreturn]] void tlsFailed(int error) const;
    // A 401: the server wants a token, or another one; a ConnectionError.
    [[noreturn]] void authenticationRefused() const;

    QString m_host;
    int m_port;
    bool m_hasToken;
    QByteArray m_token; // for the connection of a server-side run
    RemoteTls m_tls;
    qint64 m_nextId = 1;
    bool m_singleCallsOnly = false; // the server refused a batch
    QElapsedTimer m_idle;           // since the last reply
    std::unique_ptr<httplib::ClientImpl> m_client;
};
