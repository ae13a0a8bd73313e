#include "StubServer.h"

#include "wire/JsonRpc.h"

#include <QVariant>
#include <httplib.h>
#include <thread>

using namespace Qt::Literals::StringLiterals;

struct StubServer::Thread
{
    std::thread thread;
};

namespace {

// cpp-httplib's pool, counting the connections it is handed (one task each).
class CountingQueue : public httplib::TaskQueue
{
public:
    explicit CountingQueue(std::shared_ptr<std::atomic<int>> count)
        : m_pool(CPPHTTPLIB_THREAD_POOL_COUNT), m_count(std::move(count))
    {
    }
    void enqueue(std::function<void()> fn) override
    {
        ++*m_count;
        m_pool.enqueue(std::move(fn));
    }
    void shutdown() override { m_pool.shutdown(); }

private:
    httplib::ThreadPool m_pool;
    std::shared_ptr<std::atomic<int>> m_count;
};

} // namespace

StubServer::StubServer(Batches batches)
    : m_batches(batches), m_connections(std::make_shared<std::atomic<int>>(0)),
      m_server(std::make_unique<httplib::Server>()), m_thread(std::make_unique<Thread>())
{
    m_server->new_task_queue = [count = m_connections] { return new CountingQueue(count); };
    m_server->Post("/Stub", [this](const httplib::Request& req, httplib::Response& res) {
        const QByteArray body = QByteArray::fromStdString(req.body);
        {
            std::lock_guard lock(m_mutex);
            m_bodies.append(body);
            m_ports.append(req.remote_port);
            m_encodings.append(QByteArray::fromStdString(req.get_header_value("Content-Encoding")));
        }
        QByteArray reply;
        if (!body.startsWith('[')) {
            reply = replyTo(body);
        } else {
            const JsonValue batch = JsonRpc::readRequestBody(body);
            switch (m_batches) {
            case Batches::Answered: {
                QList<QByteArray> replies;
                for (const JsonValue& item : batch.items()) {
                    const JsonRpc::Request r = JsonRpc::requestFrom(item);
                    replies.append(replyTo(
                        JsonRpc::encodeRequest(r.id.integer(), r.method, r.params, r.byRef)));
                }
                reply = JsonRpc::encodeBatch(replies);
                break;
            }
            case Batches::InvalidRequest:
                reply = JsonRpc::encodeError(std::nullopt, JsonRpc::InvalidRequest,
                                             u"O pedido não é um objeto JSON-RPC."_s);
                break;
            case Batches::ParseError:
                reply =
                    JsonRpc::encodeError(std::nullopt, JsonRpc::ParseError, u"JSON ilegível."_s);
                break;
            case Batches::HttpRefusal:
                res.status = 400;
                res.set_content("Bad Request", "text/plain");
                return;
            case Batches::NotAnArray: {
                const JsonRpc::Request r = JsonRpc::requestFrom(batch.items().value(0));
                reply = replyTo(JsonRpc::encodeRequest(r.id.integer(), r.method, r.params, {}));
                break;
            }
            }
        }
        res.set_content(reply.toStdString(), "application/json; charset=utf-8");
    });
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread->thread = std::thread([this] { m_server->listen_after_bind(); });
}

StubServer::~StubServer()
{
    m_server->stop();
    m_thread->thread.join();
}

QList<QByteArray> StubServer::bodies() const
{
    std::lock_guard lock(m_mutex);
    return m_bodies;
}

QList<int> StubServer::bodyPorts() const
{
    std::lock_guard lock(m_mutex);
    return m_ports;
}

QList<QByteArray> StubServer::bodyEncodings() const
{
    std::lock_guard lock(m_mutex);
    return m_encodings;
}

int StubServer::connections() const
{
    return m_connections->load();
}

QByteArray StubServer::lastBody() const
{
    std::lock_guard lock(m_mutex);
    return m_bodies.value(m_bodies.size() - 1);
}

QByteArray StubServer::replyTo(const QByteArray& body) const
{
    JsonRpc::Request r = JsonRpc::parseRequest(body);
    if (r.method == u"Eco") {
        for (int at : r.byRef)
            r.params[at - 1] = u"servidor %1"_s.arg(at);
        return JsonRpc::encodeResult(r.id, 5, r.params, r.byRef);
    }
    if (r.method == u"Falha") {
        const QList<DBErrorEntry> entries{{1, u"alfa"_s}, {2, u"beta"_s}, {3, u"gama\ndelta"_s}};
        return JsonRpc::encodeError(r.id, JsonRpc::ServerFailure, u"alfa"_s, &entries);
    }
    if (r.method == u"Dobro") {
        const QVariant n = r.params.value(0);
        if (n.typeId() != QMetaType::Int)
            return JsonRpc::encodeError(r.id, JsonRpc::InvalidParams, u"Dobro quer um inteiro."_s);
        return JsonRpc::encodeResult(r.id, 2 * n.toInt(), r.params, r.byRef);
    }
    return JsonRpc::encodeError(r.id, JsonRpc::MethodNotFound, u"Método desconhecido."_s);
}
