#include "appserver/ConnectionDispatcher.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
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

// Each connection, each worker's database connection and the program's own files need a
// descriptor: the soft limit (1024 by default) is raised towards the hard one when the open
// connections could exceed it, and the bound lowered when they still could.
int connectionsWithinFileLimit(int wanted, int workers)
{
    const rlim_t reserve = rlim_t(64 + 4 * workers);
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return wanted;
    const rlim_t needed = rlim_t(wanted) + reserve;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < needed) {
        rlimit raised = limit;
        raised.rlim_cur =
            limit.rlim_max == RLIM_INFINITY ? needed : std::min(needed, limit.rlim_max);
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= needed)
        return wanted;
    return std::max(16, int(limit.rlim_cur) - int(reserve));
}

} // namespace

ConnectionDispatcher::ConnectionDispatcher(Limits limits, RequestHandler handler)
    : m_limits(limits), m_handler(std::move(handler))
{
    m_limits.workers = std::max(1, m_limits.workers);
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.ptr = &wakeTag;
    ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &ev);
}

ConnectionDispatcher::~ConnectionDispatcher()
{
    for (auto* list : {&m_idle, &m_busy}) {
        for (Connection& c : *list)
            ::close(c.fd);
    }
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
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, m_limits.backlog) == 0)
            m_listen = fd;
        else
            ::close(fd);
    }
    ::freeaddrinfo(found);
    if (m_listen < 0)
        return -1;
    m_limits.maxConnections = connectionsWithinFileLimit(m_limits.maxConnections, m_limits.workers);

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
            while (!m_idle.empty())
                close(&m_idle.front());
        }
        if (stopped && m_busy.empty())
            return;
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
                if (events[i].events & (EPOLLERR | EPOLLHUP))
                    close(c);
                else
                    lend(c);
            }
        }
        const Clock::time_point now = Clock::now();
        while (!m_idle.empty() && m_idle.front().deadline <= now)
            close(&m_idle.front());
        if (!m_listening && !m_stopping && m_listen >= 0 && m_open < m_limits.maxConnections)
            armListener(true);
    }
}

void ConnectionDispatcher::acceptAll()
{
    while (m_open < m_limits.maxConnections) {
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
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
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        m_idle.emplace_back(fd, m_limits.ioTimeoutMs);
        Connection& c = m_idle.back();
        c.self = std::prev(m_idle.end());
        c.deadline = Clock::now() + std::chrono::milliseconds(m_limits.keepAliveMs);
        ++m_open;
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLONESHOT;
        ev.data.ptr = &c;
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ev);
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
    m_busy.splice(m_busy.end(), m_idle, c->self);
    c->idle = false;
    std::lock_guard lock(m_mutex);
    m_ready.push_back(c);
    if (m_ready.size() <= size_t(m_sleeping))
        m_readyCv.notify_one();
    else
        callLingerer();
}

void ConnectionDispatcher::makeIdle(Connection* c)
{
    m_idle.splice(m_idle.end(), m_busy, c->self);
    c->idle = true;
    c->deadline = Clock::now() + std::chrono::milliseconds(m_limits.keepAliveMs);
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLONESHOT;
    ev.data.ptr = c;
    ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, c->fd, &ev);
}

void ConnectionDispatcher::close(Connection* c)
{
    ::shutdown(c->fd, SHUT_RDWR);
    ::close(c->fd);
    (c->idle ? m_idle : m_busy).erase(c->self);
    --m_open;
}

void ConnectionDispatcher::takeReturned()
{
    std::vector<Returned> returned;
    {
        std::lock_guard lock(m_mutex);
        returned.swap(m_returned);
    }
    for (const Returned& r : returned) {
        if (r.keep && !m_stopping)
            makeIdle(r.connection);
        else
            close(r.connection);
    }
}

int ConnectionDispatcher::msToNearestDeadline() const
{
    int ms = -1;
    if (!m_listening && !m_stopping && m_open < m_limits.maxConnections) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(m_acceptRetry - Clock::now());
        ms = int(std::max<long long>(0, left.count()));
    }
    if (!m_idle.empty()) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(m_idle.front().deadline - Clock::now());
        const int until = int(std::max<long long>(0, left.count()));
        ms = ms < 0 ? until : std::min(ms, until);
    }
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
        bool keep = true;
        try {
            do
                keep = m_handler(c->stream, m_stopping);
            while (keep && c->stream.hasBuffered());
        } catch (...) {
            keep = false;
        }
        if (!keep || m_stopping) {
            giveBack(c, keep);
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
            lock.unlock();
            return c;
        }
        if (failed || Clock::now() >= until)
            break;
        // A wake meant for an earlier wait: linger on.
    }
    lock.unlock();
    giveBack(c, true);
    return next;
}

void ConnectionDispatcher::giveBack(Connection* c, bool keep)
{
    bool wake;
    {
        std::lock_guard lock(m_mutex);
        wake = m_returned.empty();
        m_returned.push_back({c, keep});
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
