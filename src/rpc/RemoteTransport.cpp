#include "rpc/RemoteTransport.h"

#include "rpc/HttpSocketStream.h"
#include "rpc/JsonRpc.h"
#include "rpc/RpcError.h"

#include <httplib.h>

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int connectTimeoutSeconds = 5;
// A plan for thousands of legs keeps each call short, but a loaded server may queue calls.
constexpr int readTimeoutSeconds = 120;
constexpr qint64 idleReconnectMs = 1000; // below the server's keep-alive of 2 s

QString reasonFor(httplib::Error error)
{
    switch (error) {
    case httplib::Error::Connection:
        return u"conexão recusada ou endereço inalcançável"_s;
    case httplib::Error::ConnectionTimeout:
        return u"tempo de conexão esgotado"_s;
    case httplib::Error::Read:
        return u"a conexão foi perdida antes da resposta"_s;
    case httplib::Error::Write:
        return u"a conexão foi perdida ao enviar o pedido"_s;
    case httplib::Error::BindIPAddress:
        return u"endereço local indisponível"_s;
    default:
        return QString::fromStdString(httplib::to_string(error));
    }
}

// Connects a TCP socket with a timeout; gives an empty text on success, else the reason.
QString tryConnect(const QString& host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const QByteArray service = QByteArray::number(port);
    const int rc = getaddrinfo(host.toUtf8().constData(), service.constData(), &hints, &found);
    if (rc != 0)
        return u"endereço desconhecido (%1)"_s.arg(QString::fromLocal8Bit(gai_strerror(rc)));
    QString reason = u"conexão recusada ou endereço inalcançável"_s;
    for (addrinfo* a = found; a; a = a->ai_next) {
        const int fd =
            socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        bool ok = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
        if (!ok && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, connectTimeoutSeconds * 1000) == 1) {
                int err = 0;
                socklen_t len = sizeof err;
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
                ok = err == 0;
                if (err == ECONNREFUSED)
                    reason = u"conexão recusada"_s;
            } else {
                reason = u"tempo de conexão esgotado"_s;
            }
        } else if (!ok && errno == ECONNREFUSED) {
            reason = u"conexão recusada"_s;
        }
        ::close(fd);
        if (ok) {
            freeaddrinfo(found);
            return QString();
        }
    }
    freeaddrinfo(found);
    return reason;
}

// cpp-httplib's client with its socket read and written through HttpSocketStream: a
// request's headers and body leave in one send.
class GatheringClient : public httplib::ClientImpl
{
public:
    using ClientImpl::ClientImpl;

private:
    bool process_socket(const Socket& socket,
                        std::function<bool(httplib::Stream& strm)> callback) override
    {
        HttpSocketStream stream(socket.sock, readTimeoutSeconds * 1000, readTimeoutSeconds * 1000);
        return callback(stream) && stream.flush();
    }
};

} // namespace

RemoteTransport::RemoteTransport(const QString& host, int port)
    : m_host(host), m_port(port),
      m_client(std::make_unique<GatheringClient>(host.toStdString(), port))
{
    m_client->set_keep_alive(true);
    m_client->set_tcp_nodelay(true);
    m_client->set_connection_timeout(connectTimeoutSeconds, 0);
    m_client->set_read_timeout(readTimeoutSeconds, 0);
    m_client->set_write_timeout(readTimeoutSeconds, 0);
}

RemoteTransport::~RemoteTransport() = default;

void RemoteTransport::connectionFailed(const QString& reason) const
{
    throw ConnectionError(
        u"Não foi possível conectar ao servidor de aplicação em %1:%2: %3"_s.arg(m_host)
            .arg(m_port)
            .arg(reason));
}

void RemoteTransport::open()
{
    if (m_port <= 0 || m_port > 65535)
        connectionFailed(u"porta inválida"_s);
    const QString reason = tryConnect(m_host, m_port);
    if (!reason.isEmpty())
        connectionFailed(reason);
}

RemoteTransport::Reply RemoteTransport::post(const QString& serverName, const QByteArray& body)
{
    // The server drops a connection idle for 2 s. Rather than race it with a request on a
    // socket it may be closing, start afresh after a shorter pause.
    if (m_idle.isValid() && m_idle.elapsed() > idleReconnectMs)
        m_client->stop();
    const std::string path = "/" + serverName.toStdString();
    httplib::Result res = m_client->Post(path, body.constData(), size_t(body.size()),
                                         "application/json; charset=utf-8");
    if (!res) {
        m_client->stop();
        m_idle.invalidate();
        connectionFailed(reasonFor(res.error()));
    }
    m_idle.start();
    return Reply{res->status, QByteArray::fromStdString(res->body)};
}

QVariant RemoteTransport::invoke(const QString& serverName, const QString& method,
                                 QVariantList& params, const QList<int>& byRef)
{
    const qint64 id = m_nextId++;
    const Reply reply = post(serverName, JsonRpc::encodeRequest(id, method, params, byRef));
    if (reply.status != 200 && !reply.body.startsWith('{'))
        throw RemoteError(
            JsonRpc::ServerFailure,
            u"O servidor de aplicação respondeu com o estado HTTP %1."_s.arg(reply.status));
    return JsonRpc::parseReply(reply.body, id, params, byRef);
}

std::optional<QList<SeriesReply>> RemoteTransport::invokeSeries(const QString& serverName,
                                                                const QString& method,
                                                                const QList<QVariantList>& calls)
{
    if (m_singleCallsOnly || calls.isEmpty())
        return std::nullopt;
    QList<qint64> ids;
    QList<QByteArray> requests;
    ids.reserve(calls.size());
    requests.reserve(calls.size());
    for (const QVariantList& params : calls) {
        ids.append(m_nextId++);
        requests.append(JsonRpc::encodeRequest(ids.last(), method, params, {}));
    }
    const Reply reply = post(serverName, JsonRpc::encodeBatch(requests));
    // A server that does not know the batch form answers it as a malformed request, or
    // refuses it at the HTTP level; every method is safe to send again, one call at a time.
    if (reply.status >= 400 && reply.status < 500) {
        m_singleCallsOnly = true;
        return std::nullopt;
    }
    if (reply.status != 200 && !reply.body.startsWith('[') && !reply.body.startsWith('{'))
        throw RemoteError(
            JsonRpc::ServerFailure,
            u"O servidor de aplicação respondeu com o estado HTTP %1."_s.arg(reply.status));
    std::optional<QList<SeriesReply>> replies = JsonRpc::parseBatchReply(reply.body, ids);
    if (!replies)
        m_singleCallsOnly = true;
    return replies;
}

std::unique_ptr<Transport> createRemoteTransport(const QString& host, int port)
{
    return std::make_unique<RemoteTransport>(host, port);
}
