#include "rpc/RemoteTransport.h"

#include "rpc/CycleStream.h"
#include "wire/HttpSocketStream.h"
#include "wire/JsonRpc.h"
#include "wire/RpcError.h"
#include "wire/TlsSocketStream.h"

#include <QFile>
#include <QFileInfo>
#include <httplib.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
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
// With `kept`, the connected socket is handed over there (blocking, as cpp-httplib's own)
// instead of being closed.
QString tryConnect(const QString& host, int port, int* kept = nullptr)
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
        if (ok && kept) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            const int on = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            *kept = fd;
        } else {
            ::close(fd);
        }
        if (ok) {
            freeaddrinfo(found);
            return QString();
        }
    }
    freeaddrinfo(found);
    return reason;
}

// cpp-httplib's client with its socket read and written through HttpSocketStream: a
// request's headers and body leave in one send. The socket the opening check connected is
// its first connection, so the first call does not wait for a connection of its own.
class GatheringClient : public httplib::ClientImpl
{
public:
    using ClientImpl::ClientImpl;
    ~GatheringClient() override
    {
        if (m_opened >= 0)
            ::close(m_opened);
    }

    void adopt(int fd)
    {
        if (m_opened >= 0)
            ::close(m_opened);
        m_opened = fd;
        m_openedAt.start();
    }

private:
    bool create_and_connect_socket(Socket& socket, httplib::Error& error) override
    {
        const int fd = std::exchange(m_opened, -1);
        // Kept no longer than a connection idles between calls: the server may have
        // dropped an older one, and a request on it would be lost.
        if (fd >= 0 && m_openedAt.elapsed() <= idleReconnectMs) {
            socket.sock = fd;
            return true;
        }
        if (fd >= 0)
            ::close(fd);
        return ClientImpl::create_and_connect_socket(socket, error);
    }

    bool process_socket(const Socket& socket,
                        std::function<bool(httplib::Stream& strm)> callback) override
    {
        HttpSocketStream stream(socket.sock, readTimeoutSeconds * 1000, readTimeoutSeconds * 1000);
        return callback(stream) && stream.flush();
    }

    int m_opened = -1;
    QElapsedTimer m_openedAt;
};

// The same over TLS: cpp-httplib opens the session and checks the certificate and the name;
// the stream reads and writes through it, a message gathered into one SSL_write.
class GatheringTlsClient : public httplib::SSLClient
{
public:
    using SSLClient::SSLClient;

private:
    bool process_socket(const Socket& socket,
                        std::function<bool(httplib::Stream& strm)> callback) override
    {
        TlsSocketStream stream(socket.sock, readTimeoutSeconds * 1000, readTimeoutSeconds * 1000,
                               socket.ssl, TlsSocketStream::Role::Established);
        return callback(stream) && stream.flush();
    }
};

std::unique_ptr<httplib::ClientImpl> clientFor(const QString& host, int port, const RemoteTls& tls)
{
    if (!tls.on)
        return std::make_unique<GatheringClient>(host.toStdString(), port);
    auto client = std::make_unique<GatheringTlsClient>(host.toStdString(), port);
    client->enable_server_certificate_verification(true);
    if (!tls.caFile.isEmpty())
        client->set_ca_cert_path(QFile::encodeName(tls.caFile).toStdString());
    return client;
}

} // namespace

namespace {

void configure(httplib::ClientImpl& client, const QByteArray& token)
{
    if (!token.isEmpty())
        client.set_bearer_token_auth(token.toStdString());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    client.set_connection_timeout(connectTimeoutSeconds, 0);
    client.set_read_timeout(readTimeoutSeconds, 0);
    client.set_write_timeout(readTimeoutSeconds, 0);
}

} // namespace

RemoteTransport::RemoteTransport(const QString& host, int port, const QByteArray& token,
                                 const RemoteTls& tls)
    : m_host(host), m_port(port), m_hasToken(!token.isEmpty()), m_token(token), m_tls(tls),
      m_client(clientFor(host, port, tls))
{
    configure(*m_client, token);
}

RemoteTransport::~RemoteTransport() = default;

void RemoteTransport::connectionFailed(const QString& reason) const
{
    throw ConnectionError(
        u"Não foi possível conectar ao servidor de aplicação em %1:%2: %3"_s.arg(m_host)
            .arg(m_port)
            .arg(reason));
}

void RemoteTransport::authenticationRefused() const
{
    // A connection failure, not a failed call: the server closes the connection and would
    // refuse every further call the same way, so a run stops at this first one.
    throw ConnectionError(
        u"O servidor de aplicação recusou a autenticação: %1 (servidor %2:%3)."_s.arg(
            m_hasToken ? u"o token não é o do servidor"_s
                       : u"o servidor exige um token (WebTokenArquivo, ou --token-arquivo em "
                         u"kivhost batch)"_s,
            m_host, QString::number(m_port)));
}

void RemoteTransport::tlsFailed(int error) const
{
    const auto* client = static_cast<const httplib::SSLClient*>(m_client.get());
    const long verify = client->get_openssl_verify_result();
    const QString server = u"%1:%2"_s.arg(m_host).arg(m_port);
    if (verify != X509_V_OK)
        throw ConnectionError(u"certificado do servidor de aplicação %1 não confiável: %2"_s.arg(
            server, QString::fromUtf8(X509_verify_cert_error_string(verify))));
    if (error == int(httplib::Error::SSLServerVerification))
        throw ConnectionError(
            u"certificado do servidor de aplicação %1 não confiável: não é um certificado "
            u"para o nome %2"_s.arg(server, m_host));
    throw ConnectionError(u"Não foi possível abrir a sessão TLS com o servidor de aplicação em "
                          u"%1 (ele atende com HTTPS?)."_s.arg(server));
}

void RemoteTransport::open()
{
    if (m_port <= 0 || m_port > 65535)
        connectionFailed(u"porta inválida"_s);
    if (m_tls.on && !m_tls.caFile.isEmpty() && !QFile(m_tls.caFile).open(QIODevice::ReadOnly))
        throw ConnectionError(
            u"WebCA: não foi possível ler a autoridade certificadora %1."_s.arg(m_tls.caFile));
    // Over plain HTTP the checked connection carries the first call. Over TLS it is closed:
    // cpp-httplib opens its session only on a socket it connected itself.
    int kept = -1;
    const QString reason = tryConnect(m_host, m_port, m_tls.on ? nullptr : &kept);
    if (!reason.isEmpty())
        connectionFailed(reason);
    if (kept >= 0)
        static_cast<GatheringClient*>(m_client.get())->adopt(kept);
}

RemoteTransport::Reply RemoteTransport::post(const QString& serverName, const QByteArray& body)
{
    // The server drops a connection idle for 2 s. Rather than race it with a request on a
    // socket it may be closing, start afresh after a shorter pause.
    if (m_idle.isValid() && m_idle.elapsed() > idleReconnectMs)
        m_client->stop();
    const std::string path = "/" + serverName.toStdString();
    // Large replies (a leg's plan rows) come compressed; httplib inflates them.
    static const httplib::Headers headers{{"Accept-Encoding", "gzip"}};
    httplib::Result res = m_client->Post(path, headers, body.constData(), size_t(body.size()),
                                         "application/json; charset=utf-8");
    if (!res) {
        m_client->stop();
        m_idle.invalidate();
        if (m_tls.on && (res.error() == httplib::Error::SSLConnection ||
                         res.error() == httplib::Error::SSLServerVerification))
            tlsFailed(int(res.error()));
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
    if (reply.status == 401)
        authenticationRefused();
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
    const std::optional<QByteArray> body = postBatch(serverName, requests);
    if (!body)
        return std::nullopt;
    std::optional<QList<SeriesReply>> replies = JsonRpc::parseBatchReply(*body, ids);
    if (!replies)
        m_singleCallsOnly = true;
    return replies;
}

std::optional<QByteArray> RemoteTransport::postBatch(const QString& serverName,
                                                     const QList<QByteArray>& requests)
{
    const Reply reply = post(serverName, JsonRpc::encodeBatch(requests));
    if (reply.status == 401)
        authenticationRefused();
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
    return reply.body;
}

std::optional<QList<AnsweredCall>> RemoteTransport::invokeTogether(const QString& serverName,
                                                                   const QList<PlannedCall>& calls)
{
    if (m_singleCallsOnly || calls.isEmpty())
        return std::nullopt;
    QList<qint64> ids;
    QList<QByteArray> requests;
    QList<QVariantList> params;
    QList<QList<int>> byRefs;
    for (const PlannedCall& call : calls) {
        ids.append(m_nextId++);
        requests.append(JsonRpc::encodeRequest(ids.last(), call.method, call.params, call.byRef));
        params.append(call.params);
        byRefs.append(call.byRef);
    }
    const std::optional<QByteArray> body = postBatch(serverName, requests);
    if (!body)
        return std::nullopt;
    std::optional<QList<SeriesReply>> replies =
        JsonRpc::parseBatchReply(*body, ids, params, byRefs);
    if (!replies) {
        m_singleCallsOnly = true;
        return std::nullopt;
    }
    QList<AnsweredCall> answered;
    for (qsizetype i = 0; i < calls.size(); ++i)
        answered.append({std::move(params[i]), std::move((*replies)[i])});
    return answered;
}

std::unique_ptr<CycleStream> RemoteTransport::runCycles(const QString& serverName,
                                                        const QList<LegDayCalls>& legDays)
{
    const QString host = m_host;
    const int port = m_port;
    const RemoteTls tls = m_tls;
    const QByteArray token = m_token;
    // The run's request follows the plan's last call (its legs): that connection is open and
    // fresh, so the run goes on it rather than waiting for a new one (and a new TLS session).
    // Calls made during or after the run get a connection of their own when they come.
    auto warm = std::make_shared<std::unique_ptr<httplib::ClientImpl>>();
    if (m_idle.isValid() && m_idle.elapsed() <= idleReconnectMs) {
        *warm = std::exchange(m_client, clientFor(m_host, m_port, m_tls));
        configure(*m_client, m_token);
        m_idle.invalidate();
    }
    // The failures as the single calls raise them, naming the server.
    const auto lost = [this](int error, int status) -> std::exception_ptr {
        try {
            if (status == 401)
                authenticationRefused();
            if (m_tls.on && (error == int(httplib::Error::SSLConnection) ||
                             error == int(httplib::Error::SSLServerVerification)))
                throw ConnectionError(u"Não foi possível abrir a sessão TLS com o servidor de "
                                      u"aplicação em %1:%2."_s.arg(m_host)
                                          .arg(m_port));
            connectionFailed(reasonFor(httplib::Error(error)));
        } catch (...) {
            return std::current_exception();
        }
    };
    return std::make_unique<CycleStream>(
        [host, port, tls, token, warm] {
            if (*warm)
                return std::move(*warm);
            std::unique_ptr<httplib::ClientImpl> client = clientFor(host, port, tls);
            configure(*client, token);
            return client;
        },
        u'/' + serverName, legDays, lost);
}

std::unique_ptr<Transport> createRemoteTransport(const QString& host, int port,
                                                 const QByteArray& token, const RemoteTls& tls)
{
    return std::make_unique<RemoteTransport>(host, port, token, tls);
}
