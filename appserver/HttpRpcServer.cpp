#include "appserver/HttpRpcServer.h"

#include "appserver/ConnectionDispatcher.h"
#include "appserver/RdmPlanoAbast.h"
#include "appserver/ServerDatabase.h"
#include "rpc/HttpSocketStream.h"
#include "rpc/JsonRpc.h"
#include "rpc/RpcError.h"

#include <QDateTime>
#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <thread>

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

// cpp-httplib's parsing and routing of one request, run by a worker on the connection's
// stream; HttpSocketStream sends each reply whole (cpp-httplib's own loop writes its headers
// and body in two sends, each with a poll before it).
class HttpRpcServer::RequestReader : public httplib::Server
{
public:
    bool serveOne(HttpSocketStream& stream, bool closeAfter)
    {
        bool closed = false;
        const bool ok = process_request(stream, closeAfter, closed, nullptr);
        return stream.flush() && ok && !closed && !closeAfter;
    }
};

int HttpRpcServer::defaultWorkers()
{
    return std::clamp(int(std::thread::hardware_concurrency()) * 4, 8, 64);
}

HttpRpcServer::HttpRpcServer(Options options)
    : m_options(std::move(options)), m_reader(std::make_unique<RequestReader>())
{
    // Only for the Keep-Alive header of the replies: the dispatcher closes idle connections.
    m_reader->set_keep_alive_max_count(std::numeric_limits<int>::max());
    m_reader->set_keep_alive_timeout(keepAliveSeconds);

    const QString file = m_options.databaseFile;
    const bool log = m_options.logFailures;
    m_reader->Post(R"(/.*)", [file, log](const httplib::Request& req, httplib::Response& res,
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

    ConnectionDispatcher::Limits limits;
    limits.workers = m_options.workers > 0 ? m_options.workers : defaultWorkers();
    limits.maxConnections = maxConnections;
    limits.backlog = acceptBacklog;
    limits.keepAliveMs = keepAliveSeconds * 1000;
    limits.ioTimeoutMs = ioTimeoutMs;
    RequestReader* reader = m_reader.get();
    m_dispatcher = std::make_unique<ConnectionDispatcher>(
        limits, [reader](HttpSocketStream& stream, bool closeAfter) {
            return reader->serveOne(stream, closeAfter);
        });
}

HttpRpcServer::~HttpRpcServer() = default;

int HttpRpcServer::bind()
{
    return m_dispatcher->bind(m_options.address.toStdString(), m_options.port);
}

void HttpRpcServer::serve()
{
    m_dispatcher->serve();
}

void HttpRpcServer::stop()
{
    m_dispatcher->stop();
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
