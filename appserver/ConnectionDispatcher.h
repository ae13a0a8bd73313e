#pragma once

#include "appserver/WatchedConnections.h"
#include "wire/HttpSocketStream.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Keeps every open connection of the server and lends a worker to a connection only while it
// has a request to serve: idle keep-alive connections wait in one epoll set watched by one
// thread, so they hold no worker and no thread, and more clients than workers are served.
//
// A connection is either watched (waiting for a request, reading one's head, or refused; with
// the time at which it is closed) or busy (ready for a worker, or with one). The watcher moves
// a connection whose head is whole to the workers' queue; a worker reads and answers its
// request (and any pipelined one whose head is buffered) and hands the connection back. Its stream,
// with the bytes read ahead, travels with it. The open connections are bounded: beyond the bound
// the listening socket is not watched, and new connections wait in the kernel's accept backlog. A
// connection is lent only once its request's head (request line and headers) is whole in its
// stream: the watcher reads a head ahead as its bytes come, without waiting, so a client that sends
// slowly holds no worker while its head trickles in. A head that makes no progress for ioTimeoutMs,
// or is not whole within headMs, is dropped; one over the bounds (the stream's buffer, 16 KiB, or
// maxHeaderFields lines) is answered `headRefusal` and closed. That connection's input is read and
// thrown away for closingMs first, so the client can read the refusal before the close (closing
// with unread input would reset the connection); its memory is the stream's buffer alone. The body
// is read by the worker, each read failing after ioTimeoutMs without a byte. Each client address
// holds at most maxPerAddress open connections: beyond, a new one is closed at once, and said in
// the log once a minute.
//
// Strangers cannot starve the server's clients: a connection is trusted once its client has
// shown it is one of them (ConnectionDispatcher::Served), and the untrusted ones hold at most
// maxUntrusted of the connections. When that share, or all the connections, are taken, a new
// connection is accepted all the same and the untrusted one that has been open longest without
// a worker is closed in its place (one refused already, first): a client presents its token in
// its first head, at once, so the oldest untrusted connections are those that send nothing
// useful. Only when every connection is trusted or with a worker do new ones wait in the
// backlog. Over TLS the first request, with the handshake, is read by a worker (with
// ioTimeoutMs per read); the heads after it on the watcher.
//
// Cost: a request of an idle connection costs one hop from the watcher to a worker, which on
// loopback made a call take about 45% longer (rpc_bench). So a worker that has just answered
// waits a little on its connection for the client's next call (lingerMs), and one client
// calling in a loop is served by one thread, as with a worker per connection. A connection
// that becomes ready while no worker sleeps wakes one lingering worker, which gives its own
// connection back and serves the waiting one: lingering never keeps a client waiting.
class ConnectionDispatcher
{
public:
    struct Limits
    {
        int workers = 8;
        int maxConnections = 1024; // open at once; beyond it new ones wait in the backlog
        int backlog = 256;         // the kernel's queue of connections not yet accepted
        int keepAliveMs = 2000;    // an idle connection is closed after this
        int ioTimeoutMs = 5000;    // a read or write that makes no progress this long fails
        int headMs = 30000;        // a request's head whole within this, from its first byte
        int closingMs = 2000;      // a refused connection's input thrown away this long
        int stopGraceMs = 2000;    // on stop, requests still being read get this long
        int maxHeaderFields = 100;
        int maxPerAddress = 64; // open at once from one client address
        int lingerMs = 20;      // how long an answering worker waits for the next call
        int maxUntrusted = 0;   // open at once before a client is trusted; 0: half of them
        ServerMetrics* metrics = nullptr; // told of the connections (WatchedConnections)
    };

    // What a connection is to do after a request: wait for the next, be closed (failed, or
    // the client or `closeAfter` asked for it), or be closed once its input is thrown away for
    // closingMs (a refused request whose body is left unread: closing with unread input
    // would reset the connection before the client reads the refusal).
    enum class Then { Keep, Close, Drain };
    struct Served
    {
        Then then = Then::Close;
        // The client has shown it is one of the server's: it gave the token, or (on a server
        // without one) had a request served whole.
        bool trusted = false;
    };
    // Reads and answers one request. Called on the workers, concurrently.
    using RequestHandler = std::function<Served(HttpSocketStream& stream, bool closeAfter)>;
    // The stream of an accepted connection (plain, or TLS); none: a plain HttpSocketStream.
    using StreamFactory = std::function<std::unique_ptr<HttpSocketStream>(int fd, int ioTimeoutMs)>;

    // Writes one line to the server's log (the watcher's refusals).
    using Log = std::function<void(const std::string& line)>;

    // `headRefusal`: the whole HTTP reply to a head over the bounds; `refusals`: told of each
    // (WatchedConnections).
    ConnectionDispatcher(Limits limits, RequestHandler handler, StreamFactory streams = {},
                         std::string headRefusal = {}, Log log = {}, Log refusals = {});
    ~ConnectionDispatcher();
    ConnectionDispatcher(const ConnectionDispatcher&) = delete;
    ConnectionDispatcher& operator=(const ConnectionDispatcher&) = delete;

    // Binds and listens on `host`:`port` (0: any free port), without SO_REUSEPORT so that a
    // port in use is refused; gives the port, or -1 with the reason in bindError().
    int bind(const std::string& host, int port);
    // errno of the failed bind (EADDRINUSE: the port is in use), or 0 when `host` did not
    // resolve.
    int bindError() const { return m_bindError; }
    // Starts the workers and watches the connections until stop(); then closes the idle
    // connections at once, lets the workers finish the requests under way (a request still
    // being read gets stopGraceMs, then its reading side is shut) and joins them.
    void serve();
    // Safe from any thread, also before serve().
    void stop();

private:
    using Clock = std::chrono::steady_clock;

    using Connection = WatchedConnections::Connection;
    // A connection a worker gives back: to watch again, or to close.
    struct Returned
    {
        Connection* connection;
        Then then;
    };

    void watch();
    void acceptAll();
    void armListener(bool on);
    void lend(Connection* c);
    void takeReturned();
    int msToNearestDeadline() const;

    void work();
    // A worker waiting on the connection it has just served.
    struct Lingerer
    {
        int wake = -1;       // eventfd: take a waiting connection, or stop
        bool called = false; // under m_mutex
    };
    Connection* nextReady();
    Connection* takeReady(); // under m_mutex
    Connection* linger(Connection* c, Lingerer& self);
    void giveBack(Connection* c, Then then);
    void callLingerer(); // under m_mutex: wakes one lingering worker

    Limits m_limits;
    RequestHandler m_handler;
    StreamFactory m_streams;
    bool m_plainStreams = true; // made here: nothing to prepare before a head is read
    int m_listen = -1;
    int m_epoll = -1;
    int m_wake = -1; // eventfd: stop, or connections handed back
    bool m_listening = false;
    Clock::time_point m_acceptRetry; // after running out of descriptors
    std::atomic<bool> m_stopping = false;

    std::unique_ptr<WatchedConnections> m_connections; // the watcher's alone
    int m_bindError = 0;
    Clock::time_point m_graceEnd; // on stop: requests still being read are cut then
    bool m_graceOver = false;

    std::mutex m_mutex; // guards what follows
    std::condition_variable m_readyCv;
    std::deque<Connection*> m_ready;
    std::vector<Returned> m_returned;
    int m_sleeping = 0; // workers waiting for a ready connection (not lingering)
    std::vector<Lingerer*> m_lingering;
    bool m_workersEnd = false;

    std::vector<std::thread> m_workers;
};
