#include "HttpGet.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

HttpGet HttpGet::fetch(int port, const QByteArray& path, const QByteArray& headers, int timeoutMs)
{
    HttpGet reply;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return reply;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const QByteArray request =
        "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "Connection: close\r\n\r\n";
    QByteArray in;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size()) {
        char buffer[16384];
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0)
                break;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            in.append(buffer, n);
        }
    }
    ::close(fd);
    const qsizetype end = in.indexOf("\r\n\r\n");
    if (!in.startsWith("HTTP/1.") || end < 0)
        return reply;
    reply.status = in.mid(9, 3).toInt();
    reply.body = in.mid(end + 4);
    // Chunked bodies (Prometheus' API) joined.
    if (in.left(end).toLower().contains("transfer-encoding: chunked")) {
        QByteArray joined;
        qsizetype at = 0;
        const QByteArray& b = reply.body;
        while (at < b.size()) {
            const qsizetype eol = b.indexOf("\r\n", at);
            if (eol < 0)
                break;
            bool ok = false;
            const qsizetype size = b.mid(at, eol - at).trimmed().toLongLong(&ok, 16);
            if (!ok || size == 0)
                break;
            joined += b.mid(eol + 2, size);
            at = eol + 2 + size + 2;
        }
        reply.body = joined;
    }
    return reply;
}
