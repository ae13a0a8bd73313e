#pragma once

#include "rpc/HttpSocketStream.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Keeps every open connection of the server and lends a worker to a connection only while it
// has a request to serve: idle keep-alive connections wait in one epoll set watched by one
// thread, so they hold no worker and no thread, and more clients than workers are served.
//
// A connection is in one of two places: idle (watched, with the time at which it is closed if
// nothing comes) or busy (ready for a worker, or with one). The watcher moves a connection that
// turns readable to the workers' queue; a worker reads and answers its request (and any
// pipelined one already buffered) and hands the connection back. Its stream, with the bytes
// read ahead, travels with it. The open connections are bounded: beyond the bound the
// listening socket is not watched, and new connections wait in the kernel's accept backlog.
// A connection is lent on its first readable byte; its deadline and its stream are where a
// time limit for a slow sender, or a check (and count) of a request's headers before a worker
// is lent, belong.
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
        int ioTimeoutMs = 30000;   // a read or write that makes no progress this long fails
        int lingerMs = 20;         // how long an answering worker waits for the next call
    };

    // Reads and answers one request; false when the connection is to be closed (failed, or
    // the client or `closeAfter` asked for it). Called on the workers, concurrently.
    using RequestHandler = std::function<bool(HttpSocketStream& stream, bool closeAfter)>;

    ConnectionDispatcher(Limits limits, RequestHandler handler);
    ~ConnectionDispatcher();
    ConnectionDispatcher(const ConnectionDispatcher&) = delete;
    ConnectionDispatcher& operator=(const ConnectionDispatcher&) = delete;

    // Binds and listens on `host`:`port` (0: any free port), without SO_REUSEPORT so that a
    // port in use is refused; gives the port, or -1.
    int bind(const std::string& host, int port);
    // Starts the workers and watches the connections until stop(); then closes the idle
    // connections at once, lets the workers finish the requests under way and joins them.
    void serve();
    // Safe from any thread, also before serve().
    void stop();

private:
    using Clock = std::chrono::steady_clock;

    struct Connection
    {
        Connection(int fd, int ioTimeoutMs) : fd(fd), stream(fd, ioTimeoutMs, ioTimeoutMs) {}
        int fd;
        HttpSocketStream stream;    // keeps the bytes read ahead between requests
        Clock::time_point deadline; // idle: closed at this time if no request comes
        std::list<Connection>::iterator self;
        bool idle = true; // which of the two lists holds it
    };
    // A connection a worker gives back: to watch again, or to close.
    struct Returned
    {
        Connection* connection;
        bool keep;
    };

    void watch();
    void acceptAll();
    void armListener(bool on);
    void makeIdle(Connection* c);
    void lend(Connection* c);
    void close(Connection* c);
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
    void giveBack(Connection* c, bool keep);
    void callLingerer(); // under m_mutex: wakes one lingering worker

    Limits m_limits;
    RequestHandler m_handler;
    int m_listen = -1;
    int m_epoll = -1;
    int m_wake = -1; // eventfd: stop, or connections handed back
    bool m_listening = false;
    Clock::time_point m_acceptRetry; // after running out of descriptors
    std::atomic<bool> m_stopping = false;
    int m_open = 0; // the watcher's alone

    // The watcher's alone: idle ones ordered by deadline (the keep-alive time is one for all).
    std::list<Connection> m_idle;
    std::list<Connection> m_busy;

    std::mutex m_mutex; // guards what follows
    std::condition_variable m_readyCv;
    std::deque<Connection*> m_ready;
    std::vector<Returned> m_returned;
    int m_sleeping = 0; // workers waiting for a ready connection (not lingering)
    std::vector<Lingerer*> m_lingering;
    bool m_workersEnd = false;

    std::vector<std::thread> m_workers;
};
