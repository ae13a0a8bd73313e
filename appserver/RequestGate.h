#pragma once

#include <QByteArray>
#include <QString>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

class CallLog;

// What a request must show before any of its body is read: a head that says unambiguously
// where the body ends (one Content-Length of digits, or a body sent chunked, never both), one
// Authorization, the method POST, and the server's token when it has one. A head that leaves
// the end of its body to guessing is refused whole, so that no proxy in front of the server
// reads one request where the server reads another and a call never runs on a part of its
// body; a stranger's body is never read at all.
class RequestGate
{
public:
    // `token` empty: a server without one. Only its digest is kept: comparing digests of equal
    // length tells neither the token's length nor how much of it matched.
    explicit RequestGate(const QByteArray& token);

    bool hasToken() const { return !m_digest.isEmpty(); }
    // True when `request` may be read and run; otherwise its refusal is written to `response`
    // and said to `calls`.
    bool admit(const httplib::Request& request, httplib::Response& response,
               const CallLog& calls) const;

    // A request refused before it runs: its HTTP status with a JSON-RPC failure of id null
    // (nothing of the request is looked at) and one line in the log.
    static void refuse(httplib::Response& response, const CallLog& calls, int status,
                       const QString& message, const QString& why);
    // Why the head of `request` does not frame its body (HTTP 400), or empty.
    static QString framingFault(const httplib::Request& request);
    // Whether an Authorization header's value is "Bearer" and the server's token.
    bool carriesToken(const std::string& header) const;

private:
    QByteArray m_digest;
};
