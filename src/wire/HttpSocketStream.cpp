#include "wire/HttpSocketStream.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>

namespace {

void addressOf(const sockaddr_storage& addr, std::string& ip, int& port)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(addr);
        inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
        port = ntohs(a.sin_port);
    } else if (addr.ss_family == AF_INET6) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(addr);
        inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
        port = ntohs(a.sin6_port);
    }
    ip = text;
}

} // namespace

bool HttpSocketStream::wait(short events, int timeoutMs) const
{
    pollfd p{m_sock, events, 0};
    for (;;) {
        const int n = ::poll(&p, 1, timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0;
    }
}

bool HttpSocketStream::is_readable() const
{
    return m_inAt < m_inEnd || wait(POLLIN, m_readTimeoutMs);
}

bool HttpSocketStream::is_writable() const
{
    return wait(POLLOUT, m_writeTimeoutMs);
}

ssize_t HttpSocketStream::receive(char* ptr, size_t size, short& events)
{
    for (;;) {
        const ssize_t n = ::recv(m_sock, ptr, size, MSG_DONTWAIT);
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        events = POLLIN;
        return errno == EAGAIN || errno == EWOULDBLOCK ? wouldBlock : -1;
    }
}

ssize_t HttpSocketStream::transmit(const char* ptr, size_t size, short& events)
{
    for (;;) {
        const ssize_t n = ::send(m_sock, ptr, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        events = POLLOUT;
        return errno == EAGAIN || errno == EWOULDBLOCK ? wouldBlock : -1;
    }
}

ssize_t HttpSocketStream::read(char* ptr, size_t size)
{
    if (m_inAt == m_inEnd) {
        if (!flush())
            return -1;
        ssize_t n;
        for (;;) {
            short events = POLLIN;
            n = receive(m_in, sizeof m_in, events);
            if (n >= 0)
                break;
            if (n != wouldBlock || !wait(events, m_readTimeoutMs))
                return -1;
        }
        if (n == 0)
            return 0;
        m_inAt = 0;
        m_inEnd = size_t(n);
    }
    const size_t n = std::min(size, m_inEnd - m_inAt);
    std::memcpy(ptr, m_in + m_inAt, n);
    m_inAt += n;
    return ssize_t(n);
}

bool HttpSocketStream::readAvailable()
{
    if (m_inAt > 0) {
        std::memmove(m_in, m_in + m_inAt, m_inEnd - m_inAt);
        m_inEnd -= m_inAt;
        m_inAt = 0;
    }
    while (m_inEnd < sizeof m_in) {
        short events = POLLIN;
        const ssize_t n = receive(m_in + m_inEnd, sizeof m_in - m_inEnd, events);
        if (n > 0) {
            m_inEnd += size_t(n);
            continue;
        }
        return n == wouldBlock;
    }
    return true;
}

HttpSocketStream::Head HttpSocketStream::bufferedHead(int maxFields) const
{
    const std::string_view bytes(m_in + m_inAt, m_inEnd - m_inAt);
    const size_t end = bytes.find("\r\n\r\n");
    const std::string_view head = bytes.substr(0, end == std::string_view::npos ? end : end + 2);
    // Lines ended so far: the request line, then one per field.
    long lines = 0;
    for (size_t at = head.find("\r\n"); at != std::string_view::npos;
         at = head.find("\r\n", at + 2))
        ++lines;
    if (lines - 1 > maxFields)
        return Head::TooLarge;
    if (end != std::string_view::npos)
        return Head::Complete;
    return bytes.size() >= sizeof m_in ? Head::TooLarge : Head::Partial;
}

ssize_t HttpSocketStream::write(const char* ptr, size_t size)
{
    m_out.append(ptr, size);
    return ssize_t(size);
}

bool HttpSocketStream::flush()
{
    size_t at = 0;
    while (at < m_out.size()) {
        short events = POLLOUT;
        const ssize_t n = transmit(m_out.data() + at, m_out.size() - at, events);
        if (n > 0) {
            at += size_t(n);
            continue;
        }
        if (n != wouldBlock || !wait(events, m_writeTimeoutMs)) {
            releaseOut();
            return false;
        }
    }
    releaseOut();
    return true;
}

// A large reply's buffer is given back once sent: an idle keep-alive connection holds a
// buffer of at most bufferBytes, not the largest reply it ever carried.
void HttpSocketStream::releaseOut()
{
    if (m_out.capacity() > bufferBytes)
        std::string().swap(m_out);
    else
        m_out.clear();
}

void HttpSocketStream::get_remote_ip_and_port(std::string& ip, int& port) const
{
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (::getpeername(m_sock, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        addressOf(addr, ip, port);
}

void HttpSocketStream::get_local_ip_and_port(std::string& ip, int& port) const
{
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(m_sock, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        addressOf(addr, ip, port);
}
