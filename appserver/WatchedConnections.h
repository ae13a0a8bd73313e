#pragma once

#include "appserver/AddressCounts.h"
#include "wire/HttpSocketStream.h"

#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <string>

// The server's open connections and what the watcher does with those no worker holds: reads
// their request heads as the bytes come, refuses a head over the bounds, throws a refused
// connection's input away, and closes a connection past its deadline. The watcher's alone (not
// thread-safe); ConnectionDispatcher lends the connections whose head is whole to its workers.
class ServerMetrics;

class WatchedConnections
{
public:
    using Clock = std::chrono::steady_clock;

    struct Bounds
    {
        int keepAliveMs = 2000; // an idle connection is closed after this
        int ioTimeoutMs = 5000; // a head that makes no progress this long is dropped
        int headMs = 30000;     // a request's head whole within this, from its first byte
        int closingMs = 2000;   // a refused connection's input thrown away this long
        int maxHeaderFields = 100;
        int maxPerAddress = 64;           // open at once from one client address
        ServerMetrics* metrics = nullptr; // told of opened, closed and refused connections
    };

    struct Connection
    {
        Connection(int fd, std::unique_ptr<HttpSocketStream> stream)
            : fd(fd), stream(std::move(stream))
        {
        }
        int fd;
        std::unique_ptr<HttpSocketStream> stream; // keeps the bytes read ahead between requests
        std::string address;                      // the client's, counted per address
        Clock::time_point deadline;               // watched: closed at this time
        Clock::time_point headStart;
        Clock::time_point opened;
        std::list<Connection>* home = nullptr; // the list that holds it
        std::list<Connection>::iterator self;
        bool prepared = true; // false: its first request (a TLS handshake) read by a worker
        bool trusted = false; // set by the worker that holds it (ConnectionDispatcher::Served)
        bool counted = false; // its trust counted by the watcher
    };

    // Writes one line to the server's log (the refusals).
    using Log = std::function<void(const std::string& line)>;

    // `epoll`: the watcher's set, in which each connection is armed one-shot with itself as tag.
    // `headRefusal`: the whole HTTP reply to a head over the bounds, sent on plain streams only.
    // `refusals`: given, each refused head is said to it with the client's "ip:port" (in place
    // of the warning at most once a minute).
    WatchedConnections(Bounds bounds, int epoll, bool plainStreams, std::string headRefusal,
                       Log log, Log refusals = {});
    ~WatchedConnections();
    WatchedConnections(const WatchedConnections&) = delete;
    WatchedConnections& operator=(const WatchedConnections&) = delete;

    // A new connection, idle until its client sends; none (and `fd` closed) when its address
    // is at its bound.
    Connection* accept(int fd, std::unique_ptr<HttpSocketStream> stream, std::string address,
                       bool prepared);
    // `c` turned readable (or failed): true when it is to be lent to a worker now.
    bool onEvent(Connection* c, uint32_t events);
    // A connection a worker gives back to watch: true when its next head is whole already.
    bool takeBack(Connection* c);
    // Moves `c` to the connections the workers hold.
    void markBusy(Connection* c);
    // A worker's refusal of `c`'s request sent: its input thrown away until the client closes
    // or closingMs pass, then it is closed.
    void drain(Connection* c);
    void close(Connection* c);
    // Open connections whose client has not shown it is one of the server's.
    int untrusted() const { return m_untrusted; }
    // Whether makeRoom() would close one.
    bool canMakeRoom() const;
    // How long a new connection has to show it is a client's before makeRoom() may close it.
    static constexpr std::chrono::milliseconds untrustedGrace{1000};
    // Closes the connection least likely to be a client's, in favour of a new one: one being
    // refused, else the untrusted one no worker holds that was opened longest ago (and at least
    // untrustedGrace ago). False when there is none (every connection trusted, with a worker
    // or still within its grace).
    bool makeRoom();
    void closeExpired(Clock::time_point now);
    // On stop: every connection no worker holds closed at once.
    void closeWatched();
    // The reading side of every connection a worker holds shut (its next read fails).
    void shutBusyReads();

    bool anyBusy() const { return !m_busy.empty(); }
    int open() const { return m_open; }
    // The earliest deadline of a watched connection, if any.
    bool nearestDeadline(Clock::time_point* at) const;

private:
    // Reads what `c` has sent: true when its head is whole.
    bool readHead(Connection* c);
    void place(Connection* c, std::list<Connection>& list, int timeoutMs);
    void rearm(Connection* c);
    void refuse(Connection* c);
    void closeAfterInput(Connection* c);
    void discardInput(Connection* c);
    void countTrust(Connection* c);
    Connection* oldestUntrusted() const;

    Bounds m_bounds;
    int m_epoll;
    bool m_plainStreams;
    std::string m_headRefusal;
    Log m_log;
    Log m_refusals;
    AddressCounts m_addresses;
    int m_open = 0;
    int m_untrusted = 0;
    // Each watched list is ordered by deadline, its timeout being one for all: waiting for a
    // request (keep-alive), part of a head read (progress), refused.
    std::list<Connection> m_idle;
    std::list<Connection> m_heads;
    std::list<Connection> m_closing;
    std::list<Connection> m_busy;
};
