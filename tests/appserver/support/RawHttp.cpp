#include "RawHttp.h"

#include <QList>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

RawHttp::RawHttp(int port)
{
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    timeval tv{10, 0};
    setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

RawHttp::~RawHttp()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool RawHttp::sendAll(const QByteArray& bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n =
            ::send(m_fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

RawHttp::Reply RawHttp::post(const QByteArray& path, const QByteArray& body,
                             const QByteArray& headers)
{
    Reply reply;
    if (m_fd < 0)
        return reply;
    const QByteArray head = "POST " + path +
                            " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n"
                            "Content-Type: application/json; charset=utf-8\r\n" +
                            headers + "Content-Length: " + QByteArray::number(body.size()) +
                            "\r\n\r\n";
    // One send: a body sent apart would wait for the server's delayed ACK (Nagle).
    if (!sendAll(head + body))
        return reply;
    char buffer[65536];
    const auto fill = [&]() {
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n > 0)
            m_pending.append(buffer, n);
        return n > 0;
    };
    qsizetype end;
    while ((end = m_pending.indexOf("\r\n\r\n")) < 0) {
        if (!fill())
            return reply;
    }
    const QList<QByteArray> lines = m_pending.left(end).split('\n');
    qsizetype length = 0;
    for (const QByteArray& line : lines) {
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    }
    const QList<QByteArray> status = lines.value(0).split(' ');
    m_pending.remove(0, end + 4);
    while (m_pending.size() < length) {
        if (!fill())
            return reply;
    }
    reply.status = status.value(1).toInt();
    reply.body = m_pending.left(length);
    m_pending.remove(0, length);
    return reply;
}
