#include "appserver/HttpRpcServer.h"

#include "appserver/RdmPlanoAbast.h"
#include "appserver/ServerDatabase.h"
#include "rpc/HttpSocketStream.h"
#include "rpc/JsonRpc.h"
#include "rpc/RpcError.h"

#include <QDateTime>
#include <httplib.h>

#include <atomic>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The method name and some messages carry text the client sent: control characters
// (line breaks above all) become blanks, so that each failure stays on its own line.
QString oneLine(QString text)
{
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u' ';
    }
    return text;
}

// One line on stderr per failed call: method, code and message, never the arguments.
void logFailure(const QString& method, int code, const QString& message)
{
    const QString line = u"%1 kiv33000-server: %2 falhou (%3): %4\n"_s.arg(
        QDateTime::currentDateTime().toString(Qt::ISODate),
        method.isEmpty() ? u"pedido"_s : oneLine(method), QString::number(code), oneLine(message));
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

// The error reply; none for a notification's failed call, which is only logged (a caller
// that sends a notification asked for no reply, whatever the outcome).
QByteArray failure(bool log, const std::optional<RequestId>& id, const QString& method, int code,
                   const QString& message, const QList<DBErrorEntry>* entries = nullptr)
{
    if (log)
        logFailure(method, code, message);
    if (id && id->isNotification() && code != JsonRpc::InvalidRequest)
        return QByteArray();
    return JsonRpc::encodeError(id, code, message, entries);
}

constexpr int ioTimeoutMs = 30 * 1000;

} // namespace

class HttpRpcServer::Listener : public httplib::Server
{
public:
    std::atomic<bool> stopping = false;

private:
    // cpp-httplib's own loop writes a reply's headers and body in two sends (each with a
    // poll before it); this one serves the same requests through HttpSocketStream, which
    // sends each reply whole. Keep-alive as the protocol says: a connection idle for
    // keepAliveSeconds is closed, and a stopping server closes its idle connections.
    bool process_and_close_socket(socket_t sock) override
    {
        const int on = 1;
        setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        bool ok = true;
        {
            HttpSocketStream stream(sock, ioTimeoutMs, ioTimeoutMs);
            while (ok && readable(sock, stream)) {
                bool closed = false;
                ok = process_request(stream, false, closed, nullptr);
                ok = stream.flush() && ok && !closed;
            }
        }
        shutdown(sock, SHUT_RDWR);
        close(sock);
        return ok;
    }

    // A next request, within the keep-alive time and while the server runs.
    bool readable(socket_t sock, const HttpSocketStream& stream) const
    {
        if (stream.hasBuffered())
            return true;
        for (int waited = 0; waited < keepAliveSeconds * 1000 && !stopping; waited += 50) {
            pollfd p{sock, POLLIN, 0};
            const int n = poll(&p, 1, 50);
            if (n > 0)
                return true;
            if (n < 0 && errno != EINTR)
                return false;
        }
        return false;
    }
};

HttpRpcServer::HttpRpcServer(Options options)
    : m_options(std::move(options)), m_server(std::make_unique<Listener>())
{
    const int workers = m_options.workers;
    m_server->new_task_queue = [workers] { return new httplib::ThreadPool(size_t(workers)); };
    m_server->set_keep_alive_max_count(std::numeric_limits<int>::max());
    // Short, because an idle connection holds its worker and also delays shutdown that long.
    m_server->set_keep_alive_timeout(keepAliveSeconds);
    m_server->set_read_timeout(30, 0);
    m_server->set_write_timeout(30, 0);
    m_server->set_tcp_nodelay(true);

    const QString file = m_options.databaseFile;
    const bool log = m_options.logFailures;
    m_server->Post(R"(/.*)", [file, log](const httplib::Request& req, httplib::Response& res,
                                         const httplib::ContentReader& reader) {
        // Read the whole body even past the limit, so the connection stays usable.
        QByteArray body;
        bool over = false;
        reader([&](const char* data, size_t length) {
            if (!over && body.size() + qsizetype(length) > maxBodyBytes) {
                over = true;
                body = QByteArray();
            }
            if (!over)
                body.append(data, qsizetype(length));
            return true;
        });
        int status = 200;
        const QByteArray reply =
            handle(file, QString::fromStdString(req.path), body, over, &status, log);
        res.status = status;
        if (status != 204)
            res.set_content(reply.constData(), size_t(reply.size()),
                            "application/json; charset=utf-8");
    });
}

HttpRpcServer::~HttpRpcServer() = default;

int HttpRpcServer::bind()
{
    const std::string host = m_options.address.toStdString();
    if (m_options.port == 0)
        return m_server->bind_to_any_port(host);
    return m_server->bind_to_port(host, m_options.port) ? m_options.port : -1;
}

void HttpRpcServer::serve()
{
    m_server->listen_after_bind();
}

void HttpRpcServer::stop()
{
    m_server->stopping = true;
    m_server->stop();
}

QByteArray HttpRpcServer::handle(const QString& databaseFile, const QString& path,
                                 const QByteArray& body, bool overLimit, int* httpStatus, bool log)
{
    *httpStatus = 200;
    if (path != u'/' + RdmPlanoAbast::serverName()) {
        *httpStatus = 404;
        return failure(log, std::nullopt, QString(), JsonRpc::MethodNotFound,
                       u"Nenhum servidor com este nome."_s);
    }
    if (overLimit)
        return failure(log, std::nullopt, QString(), JsonRpc::InvalidRequest,
                       u"Pedido acima de 8 MiB."_s);

    JsonValue doc;
    try {
        doc = JsonRpc::readRequestBody(body);
    } catch (const JsonRpc::Fault& f) {
        return failure(log, f.id, QString(), f.code, f.message);
    }
    if (doc.kind() != JsonValue::Kind::Array) {
        QByteArray reply = serve(databaseFile, doc, log);
        if (reply.isEmpty())
            *httpStatus = 204; // a notification: run, and nothing to answer
        return reply;
    }
    if (doc.items().isEmpty())
        return failure(log, std::nullopt, QString(), JsonRpc::InvalidRequest,
                       u"Lote de pedidos vazio."_s);
    // A batch: its calls in order on this worker, their replies in the same order; its
    // notifications have none, and a batch of notifications only is answered with no body.
    QByteArray replies = "[";
    for (const JsonValue& item : doc.items()) {
        const QByteArray reply = serve(databaseFile, item, log);
        if (reply.isEmpty())
            continue;
        if (replies.size() > 1)
            replies.append(',');
        replies.append(reply);
    }
    if (replies.size() == 1) {
        *httpStatus = 204;
        return QByteArray();
    }
    replies.append(']');
    return replies;
}

QByteArray HttpRpcServer::serve(const QString& databaseFile, const JsonValue& doc, bool log)
{
    JsonRpc::Request request;
    try {
        request = JsonRpc::requestFrom(doc);
    } catch (const JsonRpc::Fault& f) {
        return failure(log, f.id, QString(), f.code, f.message);
    }
    try {
        const QVariant value = RdmPlanoAbast(ServerDatabase::connection(databaseFile))
                                   .call(request.method, request.params);
        if (request.id.isNotification())
            return QByteArray();
        return JsonRpc::encodeResult(request.id, value, request.params, request.byRef);
    } catch (const RemoteError& e) {
        return failure(log, request.id, request.method, e.code(), e.message());
    } catch (const DBEngineError& e) {
        return failure(log, request.id, request.method, JsonRpc::ServerFailure, e.message(),
                       &e.entries());
    } catch (const HostError& e) {
        return failure(log, request.id, request.method, JsonRpc::ServerFailure, e.message());
    } catch (const std::exception&) {
        return failure(log, request.id, request.method, JsonRpc::ServerFailure,
                       u"Falha interna do servidor de aplicação."_s);
    } catch (...) {
        return failure(log, request.id, request.method, JsonRpc::ServerFailure,
                       u"Falha interna do servidor de aplicação."_s);
    }
}
