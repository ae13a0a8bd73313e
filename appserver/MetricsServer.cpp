#include "appserver/MetricsServer.h"

#include "appserver/ConnectionDispatcher.h"
#include "appserver/PrometheusText.h"
#include "appserver/RequestGate.h"
#include "appserver/ServerMetrics.h"
#include "appserver/ServerTlsContext.h"

#include <httplib.h>

#include <cerrno>
#include <cstring>
#include <thread>

using namespace Qt::Literals::StringLiterals;

// cpp-httplib's reading of one request on the connection's stream, as the RPC port's.
class MetricsServer::Reader : public httplib::Server
{
public:
    ConnectionDispatcher::Served serveOne(HttpSocketStream& stream, bool closeAfter)
    {
        bool closed = false;
        const bool ok = process_request(stream, closeAfter, closed, nullptr);
        ConnectionDispatcher::Served served;
        served.trusted = true; // nobody's connection here is worth more than another's
        served.then = !stream.flush() || !ok || closed || closeAfter
                          ? ConnectionDispatcher::Then::Close
                          : ConnectionDispatcher::Then::Keep;
        return served;
    }
};

struct MetricsServer::Running
{
    std::thread thread;
};

MetricsServer::MetricsServer(Options options)
    : m_options(std::move(options)), m_reader(std::make_unique<Reader>())
{
    if (!m_options.text)
        m_options.text = [] { return ServerMetrics::instance().text(); };
    const RequestGate gate(m_options.token);
    m_options.token.fill('\0');
    m_options.token.clear();
    m_reader->set_keep_alive_timeout(2);
    m_reader->set_payload_max_length(4096); // a scrape has no body
    m_reader->set_pre_routing_handler([gate](const httplib::Request& req, httplib::Response& res) {
        if (gate.hasToken() && (req.get_header_value_count("Authorization") != 1 ||
                                !gate.carriesToken(req.get_header_value("Authorization")))) {
            res.status = 401;
            res.set_header("WWW-Authenticate", "Bearer");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    const std::function<QByteArray()> text = m_options.text;
    m_reader->Get("/metrics", [text](const httplib::Request&, httplib::Response& res) {
        const QByteArray page = text();
        res.set_content(page.constData(), size_t(page.size()), PrometheusText::contentType);
    });

    ConnectionDispatcher::Limits limits;
    limits.workers = 2;
    limits.maxConnections = 64;
    limits.backlog = 16;
    limits.maxPerAddress = 16;
    Reader* reader = m_reader.get();
    m_dispatcher = std::make_unique<ConnectionDispatcher>(
        limits,
        [reader](HttpSocketStream& stream, bool closeAfter) {
            std::string why;
            if (!stream.prepare(why))
                return ConnectionDispatcher::Served{};
            return reader->serveOne(stream, closeAfter);
        },
        ServerTlsContext::acceptingStreams(m_options.tls));
}

MetricsServer::~MetricsServer()
{
    stop();
}

int MetricsServer::bind()
{
    return m_dispatcher->bind(m_options.address.toStdString(), m_options.port);
}

QString MetricsServer::bindFailure() const
{
    const int error = m_dispatcher->bindError();
    if (error == 0)
        return u"endereço %1 desconhecido (--metricas)"_s.arg(m_options.address);
    if (error == EADDRINUSE)
        return u"porta %1 em uso em %2 (--metricas)"_s.arg(m_options.port).arg(m_options.address);
    return u"não foi possível escutar na porta %1 em %2 (--metricas): %3"_s.arg(m_options.port)
        .arg(m_options.address, QString::fromLocal8Bit(std::strerror(error)));
}

void MetricsServer::start()
{
    if (m_running)
        return;
    m_running = std::make_unique<Running>();
    m_running->thread = std::thread([this] { m_dispatcher->serve(); });
}

void MetricsServer::stop()
{
    if (!m_running)
        return;
    m_dispatcher->stop();
    m_running->thread.join();
    m_running.reset();
}
