#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <memory>

class CallLog;
class ConnectionDispatcher;
struct CallOutcome;
class ServerTlsContext;
class JsonValue;

// The application server on the network: JSON-RPC 2.0 over HTTP/1.1 (docs/protocol.md),
// served by a pool of worker threads, each with its own database connection. Workers serve
// requests, not connections: an idle keep-alive connection holds none (ConnectionDispatcher).
class HttpRpcServer
{
public:
    struct Options
    {
        QString address = QStringLiteral("127.0.0.1");
        int port = 8089; // 0: any free port
        QString databaseFile;
        int workers = defaultWorkers();
        bool logFailures = true;
        bool logAccess = false; // one line per call and per refused request (--log-acessos)
        int maxPerAddress = maxConnectionsPerAddress; // open at once from one client address
        // Open at once before their client is known (ConnectionDispatcher); 0: half of all.
        int maxUntrusted = 0;
        // The shared secret every request must carry (Authorization: Bearer); empty: none.
        QByteArray token;
        std::shared_ptr<ServerTlsContext> tls; // set: HTTPS only
        // Plans' leg-day cycles run on request (CiclosPlano); false: -32601, as before.
        bool serverCycles = true;
    };

    // The calls run at once. A call mostly waits on the database (a lock of the SQLite
    // file, a round trip to PostgreSQL) rather than computing, so four per core keep the cores
    // busy; at least 8 for a small machine, and at most 64, because each worker holds a
    // database connection (PostgreSQL's max_connections is sized as servers x workers).
    static int defaultWorkers();
    static constexpr int maxConnections = 1024; // open at once; more wait in the backlog
    static constexpr int acceptBacklog = 256;
    static constexpr int maxConnectionsPerAddress = 64; // more from one address are closed
    static constexpr int maxHeaderFields = 100;         // more: HTTP 431

    static constexpr qsizetype maxBodyBytes = 8 * 1024 * 1024;
    static constexpr int keepAliveSeconds = 2;  // an idle connection is closed after this
    static constexpr int Unauthorized = -32001; // the JSON-RPC code of a refused token

    explicit HttpRpcServer(Options options);
    ~HttpRpcServer();

    // Binds the listening socket; gives the port, or -1 when it cannot be bound.
    int bind();
    // Why bind() failed, one line naming the port and the address ("porta 8089 em uso em ...").
    QString bindFailure() const;
    // Serves until stop(); call after bind().
    void serve();
    // Safe from any thread.
    void stop();

    // The reply to one request body posted to `path`: one request, or a batch of them (a
    // JSON array) answered by an array of their replies in order. `httpStatus` is 200, 204
    // with an empty reply when there is nothing to answer (notifications only), or 404 for a
    // path that names no server. Never throws. Each call (or the request, when it names
    // none) is said to `log`.
    static QByteArray handle(const QString& databaseFile, const QString& path,
                             const QByteArray& body, bool overLimit, int* httpStatus,
                             const CallLog& log);

private:
    // The reply to one request read from the body (the body itself, or an element of a batch).
    static QByteArray serve(const QString& databaseFile, const JsonValue& doc, const CallLog& log);
    static QByteArray call(const QString& databaseFile, const JsonValue& doc, CallOutcome* out);

    class RequestReader; // cpp-httplib's reading of one request, with its reply in one send

    Options m_options;
    std::unique_ptr<RequestReader> m_reader;
    std::unique_ptr<ConnectionDispatcher> m_dispatcher;
    // Set by stop(): a server-side run under way ends after its leg-day (CycleStreamReply).
    std::shared_ptr<std::atomic<bool>> m_stopping = std::make_shared<std::atomic<bool>>(false);
};
