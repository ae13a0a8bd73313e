#include "rpc/ReplySeries.h"

#include "rpc/TNetConnection.h"

using namespace Qt::Literals::StringLiterals;

ReplySeries::ReplySeries(TNetConnection* connection, QString method, QList<QVariantList> calls)
    : m_connection(connection), m_method(std::move(method)), m_calls(std::move(calls))
{
}

ReplySeries::ReplySeries(ReplySeries&& other) noexcept = default;
ReplySeries& ReplySeries::operator=(ReplySeries&& other) noexcept = default;
ReplySeries::~ReplySeries() = default;

QVariant ReplySeries::next()
{
    if (atEnd())
        throw HostError(u"A série de chamadas de %1 não tem mais respostas."_s.arg(m_method));
    const qsizetype at = m_read++;
    if (!m_connection)
        throw ConnectionError(
            u"A conexão com o servidor de aplicação deixou de existir durante a série de chamadas."_s);
    if (m_mode == Mode::Unsent) {
        std::optional<QList<SeriesReply>> together =
            m_connection->invokeSeries(m_method, m_calls.mid(at));
        if (together) {
            m_mode = Mode::Together;
            m_replies = std::move(*together);
            m_sentFrom = at;
        } else {
            m_mode = Mode::OneByOne;
        }
    }
    if (m_mode == Mode::OneByOne)
        return m_connection->invokeByValue(m_method, m_calls[at]);
    if (at - m_sentFrom >= m_replies.size())
        throw RemoteError(-32600, u"Resposta inválida do servidor de aplicação: faltam respostas "
                                  "da série de chamadas."_s);
    const SeriesReply& reply = m_replies[at - m_sentFrom];
    if (reply.failure)
        std::rethrow_exception(reply.failure);
    return reply.value;
}
