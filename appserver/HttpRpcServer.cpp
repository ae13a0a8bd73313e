#include "appserver/HttpRpcServer.h"

#include "appserver/CallLog.h"
#include "appserver/ConnectionDispatcher.h"
#include "appserver/CycleStreamReply.h"
#include "appserver/DatabaseHealth.h"
#include "wire/GzipStream.h"
#include "appserver/PlanCycles.h"
#include "appserver/RdmPlanoAbast.h"
#include "appserver/RequestGate.h"
#include "appserver/RpcBodyHandler.h"
#include "appserver/ServerDatabase.h"
#include "appserver/ServerMetrics.h"
#include "appserver/ServerTlsContext.h"
#include "base/SecretFile.h"
#include "wire/HttpSocketStream.h"
#include "wire/JsonRpc.h"
#include "wire/RpcError.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <malloc.h>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

// A connection whose TLS handshake failed (a plaintext client, a client that does not trust
// the certificate): one line with the client's address, and the server goes on.
void logHandshakeFailure(const HttpSocketStream& stream, const std::string& why)
{
    std::string ip;
    int port = 0;
    stream.get_remote_ip_and_port(ip, port);
    const QString line = u"%1 kiv33000-server: negociação TLS com %2 falhou: %3\n"_s.arg(
        QDateTime::currentDateTime().toString(Qt::ISODate), QString::fromStdString(ip),
        CallLog::oneLine(QString::fromStdString(why)));
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

// A request's line, headers or body, or its reply, making no progress this long is dropped.
constexpr int ioTimeoutMs = 5 * 1000;

// The reply to a request head over the bounds (ConnectionDispatcher), whole.
std::string headRefusal()
{
    const QByteArray body =
        JsonRpc::encodeError(std::nullopt, JsonRpc::InvalidRequest,
                             u"Cabeçalho do pedido acima de 16 KiB ou de %1 campos."_s.arg(
                                 HttpRpcServer::maxHeaderFields));
    return "HTTP/1.1 431 Request Header Fields Too Large\r\nConnection: close\r\n"
           "Content-Type: application/json; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body.toStdString();
}

void logLine(const std::string& line)
{
    const QByteArray bytes =
        u"%1 kiv33000-server: %2\n"_s
            .arg(QDateTime::currentDateTime().toString(Qt::ISODate), QString::fromStdString(line))
            .toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

// What the worker's request asked of its connection: a refused request's (for its head or
// its token) is closed after the reply, once its input is thrown away, so a refused client is
// logged once per connection and cannot try tokens on it in a loop.
thread_local ConnectionDispatcher::Then t_then = ConnectionDispatcher::Then::Keep;
// Whether the request showed its client is one of the server's (ConnectionDispatcher::Served).
thread_local bool t_trusted = false;
// Whether the request or its reply was large: the memory it took is given back after it.
thread_local bool t_large = false;
std::atomic<int> s_largeInFlight = 0;
// The connection the worker's request came on: a streamed reply sends each piece at once.
thread_local HttpSocketStream* t_stream = nullptr;
constexpr qsizetype largeRequestBytes = 1024 * 1024;

// The memory a burst of large requests took, given back to the system once the last of them
// is answered: the workers' freed buffers stay with the allocator otherwise, in an arena per
// thread, and the server would keep its largest size for good.
void giveBackMemory()
{
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}

CallLog callLog(const httplib::Request& req, bool failures, bool access)
{
    return CallLog(failures, access,
                   CallLog::oneLine(QString::fromStdString(req.remote_addr)) + u':' +
                       QString::number(req.remote_port));
}

} // namespace

// cpp-httplib's parsing and routing of one request, run by a worker on the connection's
// stream; HttpSocketStream sends each reply whole (cpp-httplib's own loop writes its headers
// and body in two sends, each with a poll before it).
class HttpRpcServer::RequestReader : public httplib::Server
{
public:
    // cpp-httplib stops a streamed reply when its listening socket is gone, and this reader
    // has none of its own (ConnectionDispatcher listens): a descriptor stands in for it.
    RequestReader() : m_standIn(::open("/dev/null", O_RDONLY | O_CLOEXEC))
    {
        svr_sock_ = m_standIn;
    }
    ~RequestReader() override
    {
        svr_sock_ = INVALID_SOCKET;
        if (m_standIn >= 0)
            ::close(m_standIn);
    }

    ConnectionDispatcher::Served serveOne(HttpSocketStream& stream, bool closeAfter)
    {
        using Then = ConnectionDispatcher::Then;
        bool closed = false;
        t_stream = &stream;
        t_then = Then::Keep;
        t_trusted = false;
        t_large = false;
        const bool ok = process_request(stream, closeAfter, closed, nullptr);
        ConnectionDispatcher::Served served;
        served.trusted = t_trusted;
        if (!stream.flush() || !ok)
            served.then = Then::Close;
        else if (t_then == Then::Drain)
            served.then = Then::Drain;
        else
            served.then = closed || closeAfter ? Then::Close : Then::Keep;
        // The request and its reply are freed by now.
        if (t_large && s_largeInFlight.fetch_sub(1) == 1)
            giveBackMemory();
        t_stream = nullptr;
        return served;
    }

private:
    int m_standIn;
};

int HttpRpcServer::defaultWorkers()
{
    return std::clamp(int(std::thread::hardware_concurrency()) * 4, 8, 64);
}

HttpRpcServer::HttpRpcServer(Options options)
    : m_options(std::move(options)), m_reader(std::make_unique<RequestReader>()),
      m_health(std::make_unique<DatabaseHealth>(m_options.databaseFile))
{
    // Only for the Keep-Alive header of the replies: the dispatcher closes idle connections.
    m_reader->set_keep_alive_max_count(std::numeric_limits<int>::max());
    m_reader->set_keep_alive_timeout(keepAliveSeconds);

    const QString file = m_options.databaseFile;
    const bool log = m_options.logFailures;
    const bool access = m_options.logAccess;
    const bool cycles = m_options.serverCycles;
    const std::shared_ptr<std::atomic<bool>> stopping = m_stopping;
    const RequestGate gate(m_options.token);
    m_options.token.fill('\0');
    m_options.token.clear();
    // Before any of the body is read: a refused request is answered and its connection closed
    // once its input is thrown away (ConnectionDispatcher).
    DatabaseHealth* health = m_health.get();
    m_reader->set_pre_routing_handler(
        [log, access, gate, health](const httplib::Request& req, httplib::Response& res) {
            // The balancer's check needs no token and learns nothing but the status.
            if (req.method == "GET" && req.path == "/saude" &&
                RequestGate::framingFault(req).isEmpty()) {
                res.status = health->check(DatabaseHealth::answerWithin) ? 200 : 503;
                t_trusted = !gate.hasToken();
                return httplib::Server::HandlerResponse::Handled;
            }
            if (!gate.admit(req, res, callLog(req, log, access))) {
                t_then = ConnectionDispatcher::Then::Drain;
                return httplib::Server::HandlerResponse::Handled;
            }
            t_trusted = gate.hasToken();
            return httplib::Server::HandlerResponse::Unhandled;
        });
    // A head cpp-httplib itself cannot read (HTTP 400): what follows it is no request either.
    m_reader->set_logger([](const httplib::Request&, const httplib::Response& res) {
        if (res.status == 400 || res.status == 413 || res.status == 414) {
            t_then = ConnectionDispatcher::Then::Drain;
            ServerMetrics::instance().refused(ServerMetrics::Refusal::Malformed);
        }
    });
    m_reader->Post(R"(/.*)", [file, log, access, cycles,
                              stopping](const httplib::Request& req, httplib::Response& res,
                                        const httplib::ContentReader& reader) {
        // Read the whole body even past the limit, so the connection stays usable.
        QByteArray body;
        bool over = false;
        const bool whole = reader([&](const char* data, size_t length) {
            if (!over && body.size() + qsizetype(length) > maxBodyBytes) {
                over = true;
                body = QByteArray();
            }
            if (!over)
                body.append(data, qsizetype(length));
            if (!t_large && body.size() > largeRequestBytes) {
                t_large = true;
                ++s_largeInFlight;
            }
            return true;
        });
        const CallLog calls = callLog(req, log, access);
        if (!whole) {
            // The client closed, or stalled, before the end its head promised: nothing runs.
            ServerMetrics::instance().refused(ServerMetrics::Refusal::Stalled);
            RequestGate::refuse(res, calls, 400, u"Corpo do pedido incompleto."_s,
                                u"corpo incompleto"_s);
            t_then = ConnectionDispatcher::Then::Drain;
            return;
        }
        const bool gzip = GzipStream::accepted(
            QByteArray::fromStdString(req.get_header_value("Accept-Encoding")));
        // A plan's leg-day cycles run here, their replies streamed (PlanCycles).
        if (cycles && !over &&
            QString::fromStdString(req.path) == u'/' + RdmPlanoAbast::serverName() &&
            PlanCycles::mayBeRun(body) && t_stream &&
            CycleStreamReply::start(
                file, body, calls, gzip, t_stream->socket(),
                [stream = t_stream] { return stream->flush(); }, stopping, res)) {
            t_trusted = true;
            return;
        }
        int status = 200;
        QByteArray reply =
            handle(file, QString::fromStdString(req.path), body, over, &status, calls);
        if (gzip && reply.size() > CycleStreamReply::gzipFromBytes) {
            reply = GzipStream::compress(reply);
            res.set_header("Content-Encoding", "gzip");
        }
        if (!t_large && reply.size() > largeRequestBytes) {
            t_large = true;
            ++s_largeInFlight;
        }
        body = QByteArray();
        res.status = status;
        if (status != 204)
            res.set_content(reply.constData(), size_t(reply.size()),
                            "application/json; charset=utf-8");
        t_trusted = true; // a request served whole (on a server with a token, the token did)
    });

    ConnectionDispatcher::Limits limits;
    limits.workers = m_options.workers > 0 ? m_options.workers : defaultWorkers();
    limits.maxConnections = maxConnections;
    limits.backlog = acceptBacklog;
    limits.keepAliveMs = keepAliveSeconds * 1000;
    limits.ioTimeoutMs = ioTimeoutMs;
    limits.maxHeaderFields = maxHeaderFields;
    limits.maxPerAddress = m_options.maxPerAddress;
    limits.maxUntrusted = m_options.maxUntrusted;
    limits.metrics = &ServerMetrics::instance();
    RequestReader* reader = m_reader.get();
    m_dispatcher = std::make_unique<ConnectionDispatcher>(
        limits,
        [reader, log](HttpSocketStream& stream, bool closeAfter) {
            std::string why;
            if (!stream.prepare(why)) {
                if (log && !why.empty())
                    logHandshakeFailure(stream, why);
                return ConnectionDispatcher::Served{};
            }
            return reader->serveOne(stream, closeAfter);
        },
        ServerTlsContext::acceptingStreams(m_options.tls), headRefusal(), logLine,
        access ? ConnectionDispatcher::Log([](const std::string& client) {
            CallLog(false, true, QString::fromStdString(client))
                .refused(431, u"cabeçalho acima dos limites"_s);
        })
               : ConnectionDispatcher::Log());
}

HttpRpcServer::~HttpRpcServer() = default;

int HttpRpcServer::bind()
{
    return m_dispatcher->bind(m_options.address.toStdString(), m_options.port);
}

QString HttpRpcServer::bindFailure() const
{
    const int error = m_dispatcher->bindError();
    const QString port = QString::number(m_options.port);
    switch (error) {
    case 0:
        return u"endereço %1 desconhecido"_s.arg(m_options.address);
    case EADDRINUSE:
        return u"porta %1 em uso em %2"_s.arg(port, m_options.address);
    case EACCES:
        return u"sem permissão para escutar na porta %1 em %2"_s.arg(port, m_options.address);
    case EADDRNOTAVAIL:
        return u"o endereço %1 não é desta máquina (porta %2)"_s.arg(m_options.address, port);
    default:
        return u"não foi possível escutar na porta %1 em %2: %3"_s.arg(
            port, m_options.address, QString::fromLocal8Bit(std::strerror(error)));
    }
}

void HttpRpcServer::serve()
{
    m_dispatcher->serve();
}

void HttpRpcServer::stop()
{
    m_stopping->store(true);
    m_dispatcher->stop();
}

QByteArray HttpRpcServer::handle(const QString& databaseFile, const QString& path,
                                 const QByteArray& body, bool overLimit, int* httpStatus,
                                 const CallLog& log)
{
    return RpcBodyHandler::handle(databaseFile, path, body, overLimit, httpStatus, log);
}
