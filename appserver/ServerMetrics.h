#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <shared_mutex>

// What a running server has done and holds, for Prometheus (`--metricas`): calls by method
// and outcome with their latency, open and refused connections, database connections in use
// and waited for, scratch rows swept. Process-wide and safe from any thread; a call costs a few
// relaxed atomic additions. Method names come from the clients, so only the data module's own
// methods get a series each: any other name is counted as "desconhecido", and a request that
// named none as "-", which keeps the number of series bounded whatever is sent.
class ServerMetrics
{
public:
    // Why a connection or a request was refused before any call ran.
    enum class Refusal {
        Unauthorized,    // 401: no token, or another
        HeadTooLarge,    // 431: a head over 16 KiB or 100 fields
        AddressCap,      // the client's address at --conexoes-por-endereco
        Stalled,         // a head (or body) that made no progress in time
        Untrusted,       // closed to make room for a new connection (--conexoes-anonimas)
        Malformed,       // 400: a head that does not frame its body
        MethodNotAllowed // 405: not POST
    };
    static constexpr int refusalKinds = 7;

    // Upper bounds of the latency histogram's buckets, in seconds (+Inf after the last).
    static constexpr std::array<double, 14> latencyBuckets = {
        0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10};

    static ServerMetrics& instance();

    // One finished call of `method` (empty: the request named none) that took `nanos`;
    // `methodFound` false when the data module has no such method.
    void call(const QString& method, qint64 nanos, bool ok, bool methodFound);
    void refused(Refusal why);
    void connectionOpened() { m_open.fetch_add(1, std::memory_order_relaxed); }
    void connectionClosed() { m_open.fetch_sub(1, std::memory_order_relaxed); }
    // A call holds a database connection from the first to the second.
    void databaseInUse(int delta) { m_databaseInUse.fetch_add(delta, std::memory_order_relaxed); }
    // The database connection a call holds, counted for as long as this lives.
    struct DatabaseInUse
    {
        DatabaseInUse() { instance().databaseInUse(1); }
        ~DatabaseInUse() { instance().databaseInUse(-1); }
        DatabaseInUse(const DatabaseInUse&) = delete;
        DatabaseInUse& operator=(const DatabaseInUse&) = delete;
    };
    void scratchRowsSwept(qint64 rows);
    void setVersion(const QString& version) { m_version = version; } // before any scrape

    // Everything, in Prometheus' text format.
    QByteArray text() const;

    // The label of a refusal's reason ("401", "431", "endereco", "parado", ...).
    static const char* refusalLabel(Refusal why);

private:
    ServerMetrics() = default;

    struct Method
    {
        std::atomic<quint64> ok{0};
        std::atomic<quint64> failed{0};
        std::array<std::atomic<quint64>, latencyBuckets.size()> buckets{}; // not cumulative
        std::atomic<quint64> nanos{0};
    };
    Method& method(const QString& name);

    mutable std::shared_mutex m_methodsMutex;
    std::map<QString, std::unique_ptr<Method>> m_methods;
    std::array<std::atomic<quint64>, refusalKinds> m_refused{};
    std::atomic<qint64> m_open{0};
    std::atomic<qint64> m_databaseInUse{0};
    std::atomic<quint64> m_swept{0};
    QString m_version;
};
