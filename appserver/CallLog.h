#pragma once

#include <QString>

class QElapsedTimer;

// Where the server says what became of the requests it serves, on stderr: a failed call's line
// (always, unless turned off), or with --log-acessos one line per call and per refused request
// (time, client, method, milliseconds, outcome), for journalctl and logrotate. Never a call's
// arguments, a token or a header.
class CallLog
{
public:
    CallLog() = default;
    // `failures`: failed calls logged; `access`: every call and refusal; `client`: "ip:port".
    CallLog(bool failures, bool access, QString client)
        : m_failures(failures), m_access(access), m_client(std::move(client))
    {
    }

    bool access() const { return m_access; }
    // A call (or a request that named none: `method` empty) that took `ms`; `code` 0: ok.
    void call(const QString& method, qint64 ms, int code, const QString& message) const;
    // call(), and the call counted in the server's metrics: what every way of running a call
    // (a request, an element of a batch, a leg-day of a server-side run) records of it.
    void counted(const QString& method, const QElapsedTimer& clock, int code,
                 const QString& message) const;
    // A request refused before any call (401 for its token, 431 for its head).
    void refused(int httpStatus, const QString& why) const;

    // Control characters (line breaks above all) as blanks: each line stays one line.
    static QString oneLine(QString text);

private:
    bool m_failures = true;
    bool m_access = false;
    QString m_client;
};
