#include "rpc/CycleStream.h"

#include "base/HostError.h"
#include "wire/GzipStream.h"
#include "wire/JsonRpc.h"
#include "wire/RpcError.h"

#include <httplib.h>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

JsonLimits lineLimits()
{
    // Lines come from the server we chose; a leg-day's packet may be large.
    JsonLimits limits;
    limits.maxStringBytes = std::numeric_limits<qsizetype>::max();
    limits.maxValues = 0;
    return limits;
}

// The run's request bodies, each with at most `per` leg-days: one argument, the list of the
// leg-days, each the argument lists of its SetaSTP, GetRelPlanoVoo, GetCountClasse and DelReg.
QList<QByteArray> bodiesFor(const QList<LegDayCalls>& legDays, int per)
{
    QList<QByteArray> bodies;
    for (qsizetype from = 0; from < legDays.size(); from += per) {
        QVariantList cycles;
        for (qsizetype i = from; i < std::min(legDays.size(), from + per); ++i) {
            const LegDayCalls& c = legDays.at(i);
            cycles.append(QVariant(QVariantList{QVariant(c.seta.params), QVariant(c.rel.params),
                                                QVariant(c.classes), QVariant(c.del.params)}));
        }
        bodies.append(JsonRpc::encodeRequest(qint64(bodies.size() + 1), u"CiclosPlano"_s,
                                             {QVariant(cycles)}, {}));
    }
    return bodies;
}

} // namespace

CycleStream::CycleStream(ClientFactory client, QString path, const QList<LegDayCalls>& legDays,
                         LostConnection lost)
    : m_lost(std::move(lost))
{
    QList<qsizetype> counts;
    for (qsizetype from = 0; from < legDays.size(); from += legDaysPerRequest)
        counts.append(std::min<qsizetype>(legDaysPerRequest, legDays.size() - from));
    m_reader = std::thread(&CycleStream::read, this, std::move(client), std::move(path),
                           bodiesFor(legDays, legDaysPerRequest), std::move(counts));
}

CycleStream::~CycleStream()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        if (m_client)
            m_client->stop(); // a read under way ends at once
    }
    m_changed.notify_all();
    m_reader.join();
}

bool CycleStream::push(QByteArray line)
{
    const qsizetype bytes = line.size();
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] {
        return m_stopping || m_draining || m_lines.empty() ||
               (m_lines.size() < maxQueued && m_queuedBytes < maxQueuedBytes);
    });
    if (m_stopping)
        return false;
    if (m_draining)
        return true;
    m_queuedBytes += bytes;
    m_lines.push_back(std::move(line));
    lock.unlock();
    m_changed.notify_all();
    return true;
}

void CycleStream::finish(std::exception_ptr failure, bool unsupported)
{
    {
        const std::lock_guard lock(m_mutex);
        m_ended = true;
        m_failure = std::move(failure);
        m_unsupported = unsupported;
    }
    m_changed.notify_all();
}

void CycleStream::read(ClientFactory makeClient, QString path, QList<QByteArray> bodies,
                       QList<qsizetype> counts)
{
    std::unique_ptr<httplib::ClientImpl> client;
    try {
        client = makeClient();
    } catch (...) {
        finish(std::current_exception(), false);
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopping) {
            m_ended = true;
            return;
        }
        m_client = client.get();
    }
    const auto end = [&](std::exception_ptr failure, bool unsupported) {
        {
            const std::lock_guard lock(m_mutex);
            m_client = nullptr;
        }
        finish(std::move(failure), unsupported);
    };
    bool anyLine = false;
    for (qsizetype at = 0; at < bodies.size(); ++at) {
        const qint64 runId = at + 1;
        const qsizetype sent = counts.at(at);
        std::string buffer;
        std::optional<JsonValue> runReply;
        bool unreadable = false;
        qsizetype lines = 0;
        const auto take = [&](const std::string& text) {
            // A leg-day's line is read by the plan when it takes it: held here as its text,
            // a fraction of what it takes once read.
            if (!text.empty() && text.front() == '[') {
                ++lines;
                anyLine = true;
                return push(QByteArray::fromStdString(text));
            }
            JsonReadResult read = readJson(QByteArray::fromStdString(text), lineLimits());
            if (read.status != JsonReadResult::Status::Ok || !read.value.isObject())
                unreadable = true;
            else
                runReply = std::move(read.value);
            return true;
        };
        httplib::Request req;
        req.method = "POST";
        req.path = path.toStdString();
        req.headers.emplace("Content-Type", "application/json; charset=utf-8");
        req.headers.emplace("Accept-Encoding", "gzip");
        // Compressed: the run's arguments repeat from one leg-day to the next and shrink some
        // twentyfold, and the server starts only once the whole body is in.
        req.headers.emplace("Content-Encoding", "gzip");
        req.body = GzipStream::compress(bodies.at(at)).toStdString();
        bodies[at] = QByteArray();
        req.content_receiver = [&](const char* data, size_t length, uint64_t, uint64_t) {
            buffer.append(data, length);
            size_t nl;
            while ((nl = buffer.find('\n')) != std::string::npos) {
                const std::string line = buffer.substr(0, nl);
                buffer.erase(0, nl + 1);
                if (!take(line))
                    return false;
            }
            return true;
        };
        httplib::Response res;
        httplib::Error error = httplib::Error::Success;
        const bool ok = client->send(req, res, error);
        {
            const std::lock_guard lock(m_mutex);
            if (m_stopping) {
                m_client = nullptr;
                m_ended = true;
                return;
            }
        }
        if (!ok) {
            end(m_lost(int(error), 0), false);
            return;
        }
        if (!buffer.empty())
            take(buffer); // a reply without a line end: an older server's refusal
        if (res.status == 401) {
            end(m_lost(0, 401), false);
            return;
        }
        // A server without the run refuses it whole, before any leg-day: the plan calls one
        // by one instead.
        if (at == 0 && !anyLine) {
            const JsonValue* failure = runReply ? runReply->member(u"error"_s) : nullptr;
            const JsonValue* code = failure ? failure->member(u"code"_s) : nullptr;
            const qint64 c =
                code && code->kind() == JsonValue::Kind::Integer ? code->toInteger() : 0;
            if ((res.status >= 400 && res.status < 500) || c == JsonRpc::MethodNotFound ||
                c == JsonRpc::InvalidRequest || c == JsonRpc::InvalidParams) {
                end(nullptr, true);
                return;
            }
        }
        if (unreadable) {
            end(std::make_exception_ptr(RemoteError(
                    JsonRpc::ServerFailure,
                    u"Resposta inválida do servidor de aplicação: linha ilegível nos ciclos do "
                    u"plano."_s)),
                false);
            return;
        }
        if (!runReply) {
            // Cut short without its end: the server went away mid-stream.
            end(m_lost(int(httplib::Error::Read), 0), false);
            return;
        }
        try {
            QVariantList none;
            const QVariant run = JsonRpc::replyValue(*runReply, runId, none, {});
            if (run.toLongLong() != lines)
                throw RemoteError(JsonRpc::ServerFailure,
                                  u"Resposta inválida do servidor de aplicação: os ciclos do "
                                  u"plano não trazem todos os trechos."_s);
        } catch (...) {
            end(std::current_exception(), false);
            return;
        }
        // A run the server stopped (a failed call) ends here: its last leg-day says why.
        if (lines < sent)
            break;
        {
            const std::lock_guard lock(m_mutex);
            if (m_draining)
                break;
        }
    }
    end(nullptr, false);
}

void CycleStream::drain()
{
    std::unique_lock lock(m_mutex);
    m_draining = true;
    m_lines.clear();
    m_queuedBytes = 0;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_ended; });
}

CycleStream::Next CycleStream::next(JsonValue& legDay)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_lines.empty() || m_ended; });
    if (!m_lines.empty()) {
        const QByteArray text = std::move(m_lines.front());
        m_queuedBytes -= text.size();
        m_lines.pop_front();
        lock.unlock();
        m_changed.notify_all();
        JsonReadResult read = readJson(text, lineLimits());
        if (read.status != JsonReadResult::Status::Ok || !read.value.isArray())
            throw RemoteError(JsonRpc::ServerFailure,
                              u"Resposta inválida do servidor de aplicação: linha ilegível nos "
                              u"ciclos do plano."_s);
        legDay = std::move(read.value);
        return Next::LegDay;
    }
    if (m_unsupported)
        return Next::Unsupported;
    if (m_failure)
        std::rethrow_exception(m_failure);
    throw HostError(u"Os ciclos do plano no servidor terminaram antes do trecho pedido."_s);
}
