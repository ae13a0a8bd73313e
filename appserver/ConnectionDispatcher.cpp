#include "appserver/ConnectionDispatcher.h"

#include "appserver/FileLimit.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// epoll tags for the two descriptors that are not connections.
char listenTag;
char wakeTag;

void post(int eventFd)
{
    const uint64_t one = 1;
    while (::write(eventFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void drain(int eventFd)
{
    uint64_t count;
    while (::read(eventFd, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

// The client's address, without its port: what the bound per address counts.
std::string peerAddress(const sockaddr_storage& addr)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(addr).sin_addr, text,
                    sizeof text);
    else if (addr.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(addr).sin6_addr, text,
                    sizeof text);
    return text;
}

} // namespace

ConnectionDispatcher::ConnectionDispatcher(Limits limits, RequestHandler handler,
                                           StreamFactory streams, std::string headRefusal, Log log,
                                           Log refusals)
    : m_limits(limits), m_handler(std::move(handler)), m_streams(std::move(streams)),
      m_plainStreams(!m_streams)
{
    if (!m_streams)
        m_streams = [](int fd, int ioTimeoutMs) {
            return std::make_unique<HttpSocketStream>(fd, ioTimeoutMs, ioTimeoutMs);
        };
    m_limits.workers = std::max(1, m_limits.workers);
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.ptr = &wakeTag;
    ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &ev);
    m_connections = std::make_unique<WatchedConnections>(
        WatchedConnections::Bounds{m_limits.keepAliveMs, m_limits.ioTimeoutMs, m_limits.headMs,
                                   m_limits.closingMs, m_limits.maxHeaderFields,
                                   m_limits.maxPerAddress, m_limits.metrics},
        m_epoll, m_plainStreams, std::move(headRefusal), std::move(log), std::move(refusals));
}

ConnectionDispatcher::~ConnectionDispatcher()
{
    m_connections.reset();
    for (int fd : {m_listen, m_epoll, m_wake}) {
        if (fd >= 0)
            ::close(fd);
    }
}

int ConnectionDispatcher::bind(const std::string& host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    m_bindError = 0;
    if (::getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found) != 0)
        return -1;
    for (addrinfo* a = found; a && m_listen < 0; a = a->ai_next) {
        const int fd =
            ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        // SO_REUSEADDR so that a restart is not refused while old connections linger in
        // TIME_WAIT; never SO_REUSEPORT, which lets a second server share the port.
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, m_limits.backlog) == 0) {
            m_listen = fd;
        } else {
            if (m_bindError != EADDRINUSE) // the reason the operator can act on first
                m_bindError = errno;
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    if (m_listen < 0)
        return -1;
    m_limits.maxConnections =
        FileLimit::connectionsWithin(m_limits.maxConnections, m_limits.workers);
    m_limits.maxUntrusted = m_limits.maxUntrusted > 0
                                ? std::min(m_limits.maxUntrusted, m_limits.maxConnections)
                                : std::max(1, m_limits.maxConnections / 2);

    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&bound), &length);
    epoll_event ev{};
    ev.data.ptr = &listenTag;
    ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_listen, &ev);
    armListener(true);
    return bound.ss_family == AF_INET6
               ? ntohs(reinterpret_cast<const sockaddr_in6&>(bound).sin6_port)
               : ntohs(reinterpret_cast<const sockaddr_in&>(bound).sin_port);
}

void ConnectionDispatcher::serve()
{
    if (m_listen < 0)
        return;
    for (int i = 0; i < m_limits.workers; ++i)
        m_workers.emplace_back([this] { work(); });
    watch();
    {
        std::lock_guard lock(m_mutex);
        m_workersEnd = true;
    }
    m_readyCv.notify_all();
    for (std::thread& t : m_workers)
        t.join();
    m_workers.clear();
}

void ConnectionDispatcher::stop()
{
    m_stopping = true;
    post(m_wake);
    std::lock_guard lock(m_mutex);
    while (!m_lingering.empty())
        callLingerer(); // they give their connections back
}

// The watcher: accepts, lends the connections that turn readable, takes back what the
// workers return and closes the connections idle past their deadline.
void ConnectionDispatcher::watch()
{
    epoll_event events[64];
    bool stopped = false;
    for (;;) {
        if (m_stopping && !stopped) {
            // No new connections; the idle ones closed at once, the busy ones when back.
            stopped = true;
            ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, m_listen, nullptr);
            ::close(m_listen);
            m_listen = -1;
            m_listening = false;
            m_connections->closeWatched();
            m_graceEnd = Clock::now() + std::chrono::milliseconds(m_limits.stopGraceMs);
        }
        if (stopped && !m_connections->anyBusy())
            return;
        if (stopped && !m_graceOver && Clock::now() >= m_graceEnd) {
            // A request still being read after the grace (a slow sender's body) fails its
            // next read; the calls under way are not cut, and their replies still leave.
            m_graceOver = true;
            m_connections->shutBusyReads();
        }
        const int n = ::epoll_wait(m_epoll, events, 64, msToNearestDeadline());
        if (n < 0 && errno != EINTR)
            return;
        for (int i = 0; i < n; ++i) {
            void* tag = events[i].data.ptr;
            if (tag == &listenTag) {
                acceptAll();
            } else if (tag == &wakeTag) {
                drain(m_wake);
                takeReturned();
            } else {
                auto* c = static_cast<Connection*>(tag);
                if (m_connections->onEvent(c, events[i].events))
                    lend(c);
            }
        }
        m_connections->closeExpired(Clock::now());
        if (!m_listening && !m_stopping && m_listen >= 0 &&
            (m_connections->open() < m_limits.maxConnections || m_connections->canMakeRoom()))
            armListener(true);
    }
}

void ConnectionDispatcher::acceptAll()
{
    for (;;) {
        const bool full = m_connections->open() >= m_limits.maxConnections;
        if (full && !m_connections->canMakeRoom())
            break;
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        const int fd = ::accept4(m_listen, reinterpret_cast<sockaddr*>(&peer), &length,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // Out of descriptors or memory: the kernel keeps the connection; try later.
                armListener(false);
                m_acceptRetry = Clock::now() + std::chrono::milliseconds(100);
            }
            return;
        }
        // At the strangers' share the oldest of them goes; when none can go yet (each with a
        // worker or within its grace) the share is passed for now, never a new client refused.
        if (full || m_connections->untrusted() >= m_limits.maxUntrusted)
            m_connections->makeRoom();
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        m_connections->accept(fd, m_streams(fd, m_limits.ioTimeoutMs), peerAddress(peer),
                              m_plainStreams);
    }
    armListener(false); // at the bound: the kernel's backlog holds the next ones
}

void ConnectionDispatcher::armListener(bool on)
{
    if (m_listen < 0 || m_listening == on)
        return;
    epoll_event ev{};
    ev.events = on ? uint32_t(EPOLLIN) : 0u;
    ev.data.ptr = &listenTag;
    ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, m_listen, &ev);
    m_listening = on;
}

void ConnectionDispatcher::lend(Connection* c)
{
    m_connections->markBusy(c);
    std::lock_guard lock(m_mutex);
    m_ready.push_back(c);
    if (m_ready.size() <= size_t(m_sleeping))
        m_readyCv.notify_one();
    else
        callLingerer();
}

void ConnectionDispatcher::takeReturned()
{
    std::vector<Returned> returned;
    {
        std::lock_guard lock(m_mutex);
        returned.swap(m_returned);
    }
    for (const Returned& r : returned) {
        if (r.then == Then::Close || m_stopping)
            m_connections->close(r.connection);
        else if (r.then == Then::Drain)
            m_connections->drain(r.connection);
        else if (m_connections->takeBack(r.connection))
            lend(r.connection);
    }
}

int ConnectionDispatcher::msToNearestDeadline() const
{
    int ms = -1;
    if (!m_listening && !m_stopping && m_connections->open() < m_limits.maxConnections) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(m_acceptRetry - Clock::now());
        ms = int(std::max<long long>(0, left.count()));
    }
    const auto until = [&ms](Clock::time_point t) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(t - Clock::now());
        const int wait = int(std::max<long long>(0, left.count()));
        ms = ms < 0 ? wait : std::min(ms, wait);
    };
    Clock::time_point deadline;
    if (m_connections->nearestDeadline(&deadline))
        until(deadline);
    if (m_stopping && !m_graceOver && m_listen < 0)
        until(m_graceEnd);
    return ms;
}

// A worker: serves the connection it holds, lingers on it for the client's next call, and
// otherwise takes the next ready connection.
void ConnectionDispatcher::work()
{
    Lingerer self;
    self.wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    Connection* c = nullptr;
    for (;;) {
        if (!c)
            c = nextReady();
        if (!c)
            break;
        Then then = Then::Keep;
        try {
            do {
                const Served served = m_handler(*c->stream, m_stopping);
                then = served.then;
                c->trusted = c->trusted || served.trusted; // the worker's while it holds `c`
            } while (then == Then::Keep && c->stream->bufferedHead(m_limits.maxHeaderFields) ==
                                               HttpSocketStream::Head::Complete);
        } catch (...) {
            then = Then::Close;
        }
        if (then != Then::Keep || m_stopping) {
            giveBack(c, then);
            c = nullptr;
        } else {
            c = linger(c, self);
        }
    }
    ::close(self.wake);
}

ConnectionDispatcher::Connection* ConnectionDispatcher::nextReady()
{
    std::unique_lock lock(m_mutex);
    ++m_sleeping;
    m_readyCv.wait(lock, [this] { return !m_ready.empty() || m_workersEnd; });
    --m_sleeping;
    return takeReady();
}

ConnectionDispatcher::Connection* ConnectionDispatcher::takeReady()
{
    if (m_ready.empty())
        return nullptr;
    Connection* c = m_ready.front();
    m_ready.pop_front();
    return c;
}

// Waits up to lingerMs for the next call on `c`; gives the connection to serve next: `c`
// again, a connection that waited for a worker (then `c` goes back to the watcher, and comes
// again through the queue if its client has called meanwhile, so no client is passed over),
// or none once `c` is back with the watcher.
ConnectionDispatcher::Connection* ConnectionDispatcher::linger(Connection* c, Lingerer& self)
{
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(m_limits.lingerMs);
    Connection* next = nullptr;
    std::unique_lock lock(m_mutex);
    for (;;) {
        // A connection that waits while no worker sleeps goes first.
        if (m_ready.size() > size_t(m_sleeping) || m_stopping) {
            next = takeReady();
            break;
        }
        self.called = false;
        m_lingering.push_back(&self);
        lock.unlock();
        bool readable = false;
        bool failed = false;
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
            pollfd p[2] = {{c->fd, POLLIN, 0}, {self.wake, POLLIN, 0}};
            const int n = left.count() > 0 ? ::poll(p, 2, int(left.count())) : 0;
            if (n < 0 && errno == EINTR)
                continue;
            if (p[1].revents)
                drain(self.wake);
            readable = n > 0 && p[0].revents;
            failed = n < 0;
            break;
        }
        lock.lock();
        const bool called = self.called;
        std::erase(m_lingering, &self);
        if (called)
            continue; // asked to take a waiting connection, if another has not taken it
        if (readable) {
            // Served here only with its head whole; a part of one goes on with the watcher.
            lock.unlock();
            const bool open = c->stream->readAvailable();
            if (c->stream->bufferedHead(m_limits.maxHeaderFields) ==
                HttpSocketStream::Head::Complete)
                return c;
            giveBack(c, open ? Then::Keep : Then::Close);
            return next;
        }
        if (failed || Clock::now() >= until)
            break;
        // A wake meant for an earlier wait: linger on.
    }
    lock.unlock();
    giveBack(c, Then::Keep);
    return next;
}

void ConnectionDispatcher::giveBack(Connection* c, Then then)
{
    bool wake;
    {
        std::lock_guard lock(m_mutex);
        wake = m_returned.empty();
        m_returned.push_back({c, then});
    }
    if (wake)
        post(m_wake);
}

void ConnectionDispatcher::callLingerer()
{
    if (m_lingering.empty())
        return;
    Lingerer* w = m_lingering.back();
    m_lingering.pop_back();
    w->called = true;
    post(w->wake);
}
