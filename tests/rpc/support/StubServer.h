#pragma once

#include <QByteArray>
#include <QList>
#include <atomic>
#include <memory>
#include <mutex>

namespace httplib {
class Server;
}

// A small JSON-RPC server for the connection tests, on a free loopback port, at path
// "/Stub". "Eco" answers 5 and a changed value for each by-reference argument, "Falha" a
// database-engine failure, "Dobro" twice its integer argument (-32602 for anything else);
// other methods get -32601. A batch is answered or refused as `batches` says.
class StubServer
{
public:
    enum class Batches {
        Answered,       // an array of the replies, in order
        InvalidRequest, // one -32600 object, as a server that knows only single requests
        ParseError,     // one -32700 object
        HttpRefusal,    // HTTP 400 with a plain-text body
        NotAnArray,     // the reply to the first request alone
    };

    explicit StubServer(Batches batches = Batches::Answered);
    ~StubServer();

    int port() const { return m_port; }
    // The bodies posted so far, in order.
    QList<QByteArray> bodies() const;
    QByteArray lastBody() const;
    // The client's port each body came from, in the same order: equal ports, one connection.
    QList<int> bodyPorts() const;
    // Each body's Content-Encoding as it came ("gzip"; empty: none), in the same order.
    QList<QByteArray> bodyEncodings() const;
    // The TCP connections accepted so far, whether or not a request came on them.
    int connections() const;

private:
    QByteArray replyTo(const QByteArray& body) const;

    Batches m_batches;
    int m_port = 0;
    mutable std::mutex m_mutex;
    QList<QByteArray> m_bodies;
    QList<int> m_ports;
    QList<QByteArray> m_encodings;
    std::shared_ptr<std::atomic<int>> m_connections;
    std::unique_ptr<httplib::Server> m_server;
    struct Thread;
    std::unique_ptr<Thread> m_thread;
};
