#include "appserver/WatchedConnections.h"

#include "appserver/ServerMetrics.h"

#include <cerrno>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int peerPort(int fd)
{
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        return 0;
    return peer.ss_family == AF_INET6 ? ntohs(reinterpret_cast<const sockaddr_in6&>(peer).sin6_port)
                                      : ntohs(reinterpret_cast<const sockaddr_in&>(peer).sin_port);
}

} // namespace

WatchedConnections::WatchedConnections(Bounds bounds, int epoll, bool plainStreams,
                                       std::string headRefusal, Log log, Log refusals)
    : m_bounds(bounds), m_epoll(epoll), m_plainStreams(plainStreams),
      m_headRefusal(std::move(headRefusal)), m_log(std::move(log)), m_refusals(std::move(refusals)),
      m_addresses(bounds.maxPerAddress)
{
}

WatchedConnections::~WatchedConnections()
{
    for (auto* list : {&m_idle, &m_heads, &m_closing, &m_busy}) {
        for (Connection& c : *list) {
            ::close(c.fd);
            if (m_bounds.metrics)
                m_bounds.metrics->connectionClosed();
        }
    }
}

WatchedConnections::Connection* WatchedConnections::accept(int fd,
                                                           std::unique_ptr<HttpSocketStream> stream,
                                                           std::string address, bool prepared)
{
    if (!m_addresses.admit(address)) {
        ::close(fd);
        if (m_bounds.metrics)
            m_bounds.metrics->refused(ServerMetrics::Refusal::AddressCap);
        if (m_log && m_addresses.shouldWarn(address, "connections", Clock::now()))
            m_log(address + " tem " + std::to_string(m_addresses.maxPerAddress()) +
                  " conexões abertas; as novas são fechadas (aviso repetido no máximo a "
                  "cada minuto)");
        return nullptr;
    }
    m_idle.emplace_back(fd, std::move(stream));
    Connection& c = m_idle.back();
    c.address = std::move(address);
    c.prepared = prepared;
    c.home = &m_idle;
    c.self = std::prev(m_idle.end());
    c.opened = Clock::now();
    c.deadline = c.opened + std::chrono::milliseconds(m_bounds.keepAliveMs);
    ++m_open;
    ++m_untrusted;
    if (m_bounds.metrics)
        m_bounds.metrics->connectionOpened();
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLONESHOT;
    ev.data.ptr = &c;
    ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ev);
    return &c;
}

bool WatchedConnections::onEvent(Connection* c, uint32_t events)
{
    if (c->home == &m_closing) {
        discardInput(c);
        return false;
    }
    if (events & EPOLLERR) {
        close(c);
        return false;
    }
    if (!c->prepared)
        return true;
    return readHead(c); // a hang-up with a whole head buffered is still served
}

// Its client may have sent (part of) the next head already.
bool WatchedConnections::takeBack(Connection* c)
{
    countTrust(c);
    c->prepared = true;
    if (c->stream->hasBuffered())
        return readHead(c);
    place(c, m_idle, m_bounds.keepAliveMs);
    rearm(c);
    return false;
}

void WatchedConnections::markBusy(Connection* c)
{
    m_busy.splice(m_busy.end(), *c->home, c->self);
    c->home = &m_busy;
}

bool WatchedConnections::readHead(Connection* c)
{
    const bool open = c->stream->readAvailable();
    switch (c->stream->bufferedHead(m_bounds.maxHeaderFields)) {
    case HttpSocketStream::Head::Complete:
        return true;
    case HttpSocketStream::Head::TooLarge:
        refuse(c);
        return false;
    case HttpSocketStream::Head::Partial:
        break;
    }
    const Clock::time_point now = Clock::now();
    const bool late =
        c->home == &m_heads && now - c->headStart >= std::chrono::milliseconds(m_bounds.headMs);
    if (!open || late) {
        if (late && m_bounds.metrics)
            m_bounds.metrics->refused(ServerMetrics::Refusal::Stalled);
        close(c);
        return false;
    }
    if (c->home != &m_heads)
        c->headStart = now;
    place(c, m_heads, m_bounds.ioTimeoutMs);
    rearm(c);
    return false;
}

void WatchedConnections::place(Connection* c, std::list<Connection>& list, int timeoutMs)
{
    list.splice(list.end(), *c->home, c->self);
    c->home = &list;
    c->deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
}

void WatchedConnections::rearm(Connection* c)
{
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLONESHOT;
    ev.data.ptr = c;
    ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, c->fd, &ev);
}

// A head over the bounds: the refusal in one send (a few hundred bytes, which the socket's
// buffer takes), no more reading into the stream, and the input thrown away until the
// client closes or closingMs pass (closing with unread input would reset the connection
// before the client reads the refusal).
void WatchedConnections::refuse(Connection* c)
{
    c->stream->discardBuffered();
    if (m_plainStreams) // over TLS the refusal would have to be encrypted: only closed
        ::send(c->fd, m_headRefusal.data(), m_headRefusal.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    closeAfterInput(c);
    if (m_bounds.metrics)
        m_bounds.metrics->refused(ServerMetrics::Refusal::HeadTooLarge);
    if (m_refusals)
        m_refusals(c->address + ':' + std::to_string(peerPort(c->fd)));
    else if (m_log && m_addresses.shouldWarn(c->address, "head", Clock::now()))
        m_log(c->address + ": cabeçalho do pedido acima de " +
              std::to_string(HttpSocketStream::bufferBytes / 1024) + " KiB ou de " +
              std::to_string(m_bounds.maxHeaderFields) +
              " campos; conexão fechada (aviso repetido no máximo a cada minuto)");
}

void WatchedConnections::drain(Connection* c)
{
    countTrust(c);
    c->stream->discardBuffered();
    closeAfterInput(c);
}

void WatchedConnections::closeAfterInput(Connection* c)
{
    ::shutdown(c->fd, SHUT_WR);
    place(c, m_closing, m_bounds.closingMs);
    rearm(c);
}

void WatchedConnections::countTrust(Connection* c)
{
    if (c->trusted && !c->counted) {
        c->counted = true;
        --m_untrusted;
    }
}

WatchedConnections::Connection* WatchedConnections::oldestUntrusted() const
{
    // A connection younger than the grace is not yet one that sends nothing useful: a client
    // sends its first head at once, but the watcher may not have read it while a flood of new
    // connections is being accepted (a slow, loaded server reads heads late).
    const Clock::time_point youngest = Clock::now() - untrustedGrace;
    const Connection* oldest = nullptr;
    for (const auto* list : {&m_heads, &m_idle}) {
        for (const Connection& c : *list) {
            if (!c.counted && c.opened <= youngest && (!oldest || c.opened < oldest->opened))
                oldest = &c;
        }
    }
    return const_cast<Connection*>(oldest);
}

bool WatchedConnections::canMakeRoom() const
{
    return !m_closing.empty() || oldestUntrusted() != nullptr;
}

bool WatchedConnections::makeRoom()
{
    Connection* c = m_closing.empty() ? oldestUntrusted() : &m_closing.front();
    if (!c)
        return false;
    if (m_log && m_addresses.shouldWarn("*", "untrusted", Clock::now()))
        m_log("conexões sem cliente reconhecido no limite (" + std::to_string(m_untrusted) +
              " de " + std::to_string(m_open) +
              " abertas); as mais antigas são fechadas para dar lugar às novas (aviso repetido "
              "no máximo a cada minuto)");
    if (m_bounds.metrics && c->home != &m_closing) // one refused already is counted so
        m_bounds.metrics->refused(ServerMetrics::Refusal::Untrusted);
    close(c);
    return true;
}

void WatchedConnections::discardInput(Connection* c)
{
    char scratch[64 * 1024];
    for (int round = 0; round < 16; ++round) { // then the others' turn; the rest on the next wake
        const ssize_t n = ::recv(c->fd, scratch, sizeof scratch, MSG_DONTWAIT);
        if (n > 0 || (n < 0 && errno == EINTR))
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        close(c);
        return;
    }
    rearm(c);
}

void WatchedConnections::close(Connection* c)
{
    ::shutdown(c->fd, SHUT_RDWR);
    ::close(c->fd);
    m_addresses.release(c->address);
    if (!c->counted)
        --m_untrusted;
    c->home->erase(c->self);
    --m_open;
    if (m_bounds.metrics)
        m_bounds.metrics->connectionClosed();
}

void WatchedConnections::closeExpired(Clock::time_point now)
{
    for (auto* list : {&m_idle, &m_heads, &m_closing}) {
        while (!list->empty() && list->front().deadline <= now) {
            // A head begun and left unfinished: a stalled client (a slow-sending attack).
            if (list == &m_heads && m_bounds.metrics)
                m_bounds.metrics->refused(ServerMetrics::Refusal::Stalled);
            close(&list->front());
        }
    }
}

void WatchedConnections::closeWatched()
{
    for (auto* list : {&m_idle, &m_heads, &m_closing}) {
        while (!list->empty())
            close(&list->front());
    }
}

void WatchedConnections::shutBusyReads()
{
    for (Connection& c : m_busy)
        ::shutdown(c.fd, SHUT_RD);
}

bool WatchedConnections::nearestDeadline(Clock::time_point* at) const
{
    bool any = false;
    for (const auto* list : {&m_idle, &m_heads, &m_closing}) {
        if (!list->empty() && (!any || list->front().deadline < *at)) {
            *at = list->front().deadline;
            any = true;
        }
    }
    return any;
}
