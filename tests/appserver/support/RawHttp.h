#pragma once

#include <QByteArray>

// One plain TCP connection speaking HTTP/1.1 by hand, so a test can tell that several
// requests really travel on the same connection.
class RawHttp
{
public:
    struct Reply
    {
        int status = 0; // 0: no reply (connection closed or broken)
        QByteArray body;
    };

    explicit RawHttp(int port);
    ~RawHttp();
    bool isOpen() const { return m_fd >= 0; }

    // `headers`: more header lines, each ending in "\r\n".
    Reply post(const QByteArray& path, const QByteArray& body,
               const QByteArray& headers = QByteArray());

private:
    bool sendAll(const QByteArray& bytes);
    int m_fd = -1;
    QByteArray m_pending;
};
