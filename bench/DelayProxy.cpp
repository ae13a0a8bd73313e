#include "DelayProxy.h"

#include "BenchSupport.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A connection reads no more while this much waits to be written on its way: the proxy
// holds what is in flight on the wire, not a whole download.
constexpr size_t maxQueuedBytes = 8 << 20;

// On a limited wire bytes leave in segments of about a TCP segment's payload on Ethernet.
constexpr size_t segmentBytes = 1448;

// Small requests and replies go out at once, as they would from the client itself.
void noDelay(int fd)
{
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void nonBlocking(int fd)
{
    // The flags already set are read first and kept.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

} // namespace

DelayProxy::DelayProxy(int upstreamPort, std::chrono::microseconds oneWay, double bitsPerSecond)
    : m_upstreamPort(upstreamPort), m_delay(oneWay), m_bitsPerSecond(bitsPerSecond)
{
}

DelayProxy::~DelayProxy()
{
    stop();
}

// The chain stops at the first call that fails, so errno is still that call's when the message is
// made, before `stop()` closes what was opened. getsockname overwrites `address` with what was
// really bound, which is where the returned port comes from.
int DelayProxy::start(QString* error)
{
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address = BenchSupport::loopback(0);
    socklen_t length = sizeof address;
    if (m_listen < 0 ||
        bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listen, 64) != 0 ||
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        *error = u"delay proxy: %1"_s.arg(QString::fromLocal8Bit(strerror(errno)));
        stop();
        return -1;
    }
    // Started last, since the loop uses the listening socket and the pipe from its first round.
    m_thread = std::thread([this] { loop(); });
    return ntohs(address.sin_port);
}

// Wakes the loop with one byte and waits for it to end before closing its sockets. Chunks still
// queued are dropped. A second call, as from the destructor after an explicit stop, finds no
// thread, no links and descriptors of -1, and does nothing.
void DelayProxy::stop()
{
    if (m_thread.joinable()) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t n = write(m_wake[1], &byte, 1);
        m_thread.join();
    }
    for (const auto& link : m_links) {
        close(link->up.from);
        close(link->up.to);
    }
    m_links.clear();
    for (int* fd : {&m_listen, &m_wake[0], &m_wake[1]}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

void DelayProxy::accept()
{
    for (;;) {
        const int client = accept4(m_listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0)
            return;
        // The upstream is on loopback: a blocking connect returns at once.
        const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = BenchSupport::loopback(m_upstreamPort);
        if (server < 0 ||
            connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            close(client);
            if (server >= 0)
                close(server);
            continue;
        }
        nonBlocking(server);
        noDelay(client);
        noDelay(server);
        auto link = std::make_unique<Link>();
        link->up.from = client;
        link->up.to = server;
        link->up.counter = &m_chunksUp;
        link->up.bytes = &m_bytesUp;
        link->up.wireFree = &m_wireFreeUp;
        link->down.from = server;
        link->down.to = client;
        link->down.counter = &m_chunksDown;
        link->down.bytes = &m_bytesDown;
        link->down.wireFree = &m_wireFreeDown;
        m_links.push_back(std::move(link));
    }
}

void DelayProxy::read(Link& link, Direction& d)
{
    char buffer[65536];
    const ssize_t n = recv(d.from, buffer, sizeof buffer, 0);
    const Clock::time_point now = Clock::now();
    if (n > 0) {
        d.queuedBytes += size_t(n);
        if (m_bitsPerSecond <= 0) {
            d.queue.push_back({now + m_delay, std::string(buffer, size_t(n))});
            return;
        }
        // Each segment goes on the wire when the one before it has left, and arrives the
        // delay after its last bit.
        Clock::time_point& wire = *d.wireFree;
        for (size_t at = 0; at < size_t(n); at += segmentBytes) {
            const size_t size = std::min(segmentBytes, size_t(n) - at);
            wire = std::max(wire, now) +
                   std::chrono::duration_cast<Clock::duration>(
                       std::chrono::duration<double>(double(size) * 8 / m_bitsPerSecond));
            d.queue.push_back({wire + m_delay, std::string(buffer + at, size)});
        }
    } else if (n == 0) {
        // Behind the last segment of this connection's way.
        Clock::time_point due = now + m_delay;
        if (!d.queue.empty())
            due = std::max(due, d.queue.back().due);
        d.queue.push_back({due, std::string()});
        d.readOpen = false;
    } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        link.broken = true;
    }
}

void DelayProxy::release(Link& link, Direction& d, Clock::time_point now)
{
    while (!link.broken && !d.queue.empty() && d.queue.front().due <= now) {
        Chunk& front = d.queue.front();
        if (front.bytes.empty()) {
            shutdown(d.to, SHUT_WR); // the end of the stream, on time
            d.queue.pop_front();
            continue;
        }
        const ssize_t n = send(d.to, front.bytes.data() + d.written, front.bytes.size() - d.written,
                               MSG_NOSIGNAL);
        if (n < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                link.broken = true;
            return; // the socket is full: POLLOUT says when to go on
        }
        d.written += size_t(n);
        if (d.written < front.bytes.size())
            return;
        d.queuedBytes -= front.bytes.size();
        *d.bytes += qint64(front.bytes.size());
        d.written = 0;
        d.queue.pop_front();
        ++*d.counter;
    }
}

void DelayProxy::loop()
{
    prctl(PR_SET_TIMERSLACK, 1UL); // wake-ups on the nanosecond asked, not 50 us later
    std::vector<pollfd> fds;
    std::vector<std::pair<Link*, Direction*>> readers; // per entry of fds after the first two
    for (;;) {
        const Clock::time_point now = Clock::now();
        for (const auto& link : m_links) {
            release(*link, link->up, now);
            release(*link, link->down, now);
        }
        // A connection ends when both ways have ended and all was passed on, or on an error.
        std::erase_if(m_links, [](const std::unique_ptr<Link>& link) {
            // One ended direction is not enough: a client may finish sending and still wait for
            // its reply. A broken link goes at once, with whatever it has queued.
            const bool done = !link->up.readOpen && !link->down.readOpen &&
                              link->up.queue.empty() && link->down.queue.empty();
            if (done || link->broken) {
                close(link->up.from);
                close(link->up.to);
            }
            return done || link->broken;
        });

        fds.assign({{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}});
        readers.clear();
        std::optional<Clock::time_point> next;
        for (const auto& link : m_links) {
            for (Direction* d : {&link->up, &link->down}) {
                short events = 0;
                // Tested before a read, so the queue can pass the limit by less than one buffer.
                // While it is full the sender's data stays in the kernel, and TCP slows the sender
                // down.
                if (d->readOpen && d->queuedBytes < maxQueuedBytes)
                    events |= POLLIN;
                // The other way writes to this socket: a due chunk still queued is blocked.
                Direction& other = d == &link->up ? link->down : link->up;
                // `now` is the reading `release()` used, so a front due by then was already tried.
                // A later front sets the wake-up time instead, the earliest over the directions.
                if (!other.queue.empty()) {
                    if (other.queue.front().due <= now)
                        events |= POLLOUT;
                    else if (!next || other.queue.front().due < *next)
                        next = other.queue.front().due;
                }
                fds.push_back({d->from, events, 0});
                readers.emplace_back(link.get(), d);
            }
        }
        timespec timeout{};
        if (next) {
            // A deadline may pass while the list is built; a negative timeout would make ppoll
            // fail and end the loop. A wait of 1,500,000,000 ns splits into 1 s and 500,000,000
            // ns. With nothing queued for later, ppoll gets no timeout.
            const auto wait = std::max(std::chrono::nanoseconds(0),
                                       std::chrono::nanoseconds(*next - Clock::now()));
            timeout.tv_sec = time_t(wait.count() / 1000000000);
            timeout.tv_nsec = long(wait.count() % 1000000000);
        }
        if (ppoll(fds.data(), fds.size(), next ? &timeout : nullptr, nullptr) < 0 && errno != EINTR)
            return;
        if (fds[0].revents != 0)
            return; // stop()
        // May add to `m_links`, yet the pointers in `readers` hold, since the vector moves the
        // owning pointers and not the links. The new links are polled from the next round on.
        if (fds[1].revents & POLLIN)
            accept();
        for (size_t i = 0; i < readers.size(); ++i) {
            const short revents = fds[i + 2].revents;
            auto [link, d] = readers[i];
            if (revents & (POLLERR | POLLNVAL))
                link->broken = true;
            else if ((revents & (POLLIN | POLLHUP)) && d->readOpen &&
                     d->queuedBytes < maxQueuedBytes)
                read(*link, *d);
        }
    }
}
