#pragma once

#include "server/Transport.h"

#include <QElapsedTimer>
#include <QString>
#include <memory>

namespace httplib {
class Client;
}

// The remote transport: JSON-RPC 2.0 over one persistent HTTP/1.1 connection, one call in
// flight. A refused or lost connection is a ConnectionError naming host and port; a later
// call opens a new connection, so a restarted server is reached again.
class RemoteTransport : public Transport
{
public:
    RemoteTransport(const QString& host, int port);
    ~RemoteTransport() override;

    // Checks that something listens at host:port (a TCP connection, opened and closed).
    void open() override;

    QVariant invoke(const QString& serverName, const QString& method, QVariantList& params,
                    const QList<int>& byRef) override;

private:
    [[noreturn]] void connectionFailed(const QString& reason) const;

    QString m_host;
    int m_port;
    qint64 m_nextId = 1;
    QElapsedTimer m_idle; // since the last reply
    std::unique_ptr<httplib::Client> m_client;
};
