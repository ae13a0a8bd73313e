#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class ConnectionDispatcher;
class ServerTlsContext;

// The server's metrics on a port of their own (`--metricas [ENDEREÇO:]PORTA`): `GET /metrics`
// answers Prometheus' text format (ServerMetrics), anything else 404. Beyond loopback it asks
// for the server's token (Authorization: Bearer, as Prometheus' `authorization` sends it); over
// TLS when the server is. Two workers: a scraper calls every few seconds, and the connections'
// bounds are the RPC port's (ConnectionDispatcher).
class MetricsServer
{
public:
    struct Options
    {
        QString address = QStringLiteral("127.0.0.1");
        int port = 0;
        QByteArray token; // empty: none asked for
        std::shared_ptr<ServerTlsContext> tls;
        std::function<QByteArray()> text; // the page; none: ServerMetrics'
    };

    explicit MetricsServer(Options options);
    ~MetricsServer();

    // The port bound, or -1 (the reason in bindFailure()).
    int bind();
    QString bindFailure() const;
    // Serves on a thread of its own until stop() or the object goes.
    void start();
    void stop();

private:
    class Reader;

    Options m_options;
    std::unique_ptr<Reader> m_reader;
    std::unique_ptr<ConnectionDispatcher> m_dispatcher;
    struct Running;
    std::unique_ptr<Running> m_running;
};
