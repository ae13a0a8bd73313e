#include "rpc/PlannedReplies.h"

#include "base/HostError.h"
#include "wire/JsonRpc.h"

using namespace Qt::Literals::StringLiterals;

PlannedReplies::PlannedReplies(QList<LegDayCalls> legDays, std::unique_ptr<CycleStream> stream)
    : m_legDays(std::move(legDays)), m_stream(std::move(stream))
{
}

PlannedReplies::~PlannedReplies() = default;

void PlannedReplies::end()
{
    m_stream.reset();
}

void PlannedReplies::outOfStep(const QString& method)
{
    end();
    throw HostError(
        u"A chamada %1 não segue o ciclo do trecho que o servidor executou."_s.arg(method));
}

void PlannedReplies::legDayDone()
{
    ++m_legDay;
    m_at = -1;
    m_replies = JsonValue();
}

QVariant PlannedReplies::replyAt(qsizetype at, QVariantList& params, const QList<int>& byRef) const
{
    const JsonValue& reply = m_replies.items().at(at);
    const JsonValue* id = reply.member(u"id"_s);
    const qint64 n = id && id->kind() == JsonValue::Kind::Integer ? id->toInteger() : 0;
    return JsonRpc::replyValue(reply, n, params, byRef);
}

std::optional<QVariant> PlannedReplies::take(const QString& method, QVariantList& params,
                                             const QList<int>& byRef)
{
    if (!m_stream)
        return std::nullopt;
    const PlannedCall call{method, params, byRef};
    if (m_at < 0) {
        // A leg-day's first call: the server's, or the end of the planned replies.
        if (m_legDay >= m_legDays.size() || !(m_legDays.at(m_legDay).seta == call)) {
            // Called on its own from here, once the server's cycles of the work key are over.
            m_stream->drain();
            end();
            return std::nullopt;
        }
        if (m_stream->next(m_replies) == CycleStream::Next::Unsupported) {
            end();
            return std::nullopt;
        }
        if (!m_replies.isArray() || m_replies.items().size() < 2)
            outOfStep(method);
        m_at = 1;
        return replyAt(0, params, byRef);
    }
    const LegDayCalls& planned = m_legDays.at(m_legDay);
    const qsizetype last = m_replies.items().size() - 1;
    if (call == planned.rel && m_at == 1 && last >= 2) {
        m_at = 2;
        return replyAt(1, params, byRef);
    }
    if (call == planned.del) {
        // The clean-up comes last, also when the plan stopped before the server did.
        try {
            const QVariant value = replyAt(last, params, byRef);
            legDayDone();
            return value;
        } catch (...) {
            legDayDone();
            throw;
        }
    }
    outOfStep(method);
}

std::optional<QList<SeriesReply>> PlannedReplies::takeSeries(const QString& method,
                                                             const QList<QVariantList>& calls)
{
    if (!m_stream)
        return std::nullopt;
    if (m_at != 2 || method != u"GetCountClasse"_s)
        outOfStep(method);
    const LegDayCalls& planned = m_legDays.at(m_legDay);
    const qsizetype classes = m_replies.items().size() - 3;
    if (calls.size() != classes)
        outOfStep(method);
    for (const QVariantList& params : calls)
        if (params != planned.classes)
            outOfStep(method);
    QList<SeriesReply> replies;
    replies.reserve(calls.size());
    for (qsizetype i = 0; i < classes; ++i) {
        SeriesReply reply;
        try {
            QVariantList none;
            reply.value = replyAt(2 + i, none, {});
        } catch (...) {
            reply.failure = std::current_exception();
        }
        replies.append(std::move(reply));
    }
    m_at = 2 + classes;
    return replies;
}
