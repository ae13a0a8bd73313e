#pragma once

#include <QByteArray>

// One GET over a new loopback connection, read to its close: for the endpoints a monitor
// reads (/saude, /metrics, Prometheus' HTTP API), which a test checks by their status and body.
struct HttpGet
{
    int status = 0; // 0: no reply (refused, closed, timed out)
    QByteArray body;

    // `path` with its query, already encoded; `headers`: more lines, each ending in "\r\n".
    static HttpGet fetch(int port, const QByteArray& path, const QByteArray& headers = QByteArray(),
                         int timeoutMs = 10000);
};
