#include "rpc/TNetConnection.h"

#include "rpc/CycleStream.h"
#include "rpc/PlannedReplies.h"

using namespace Qt::Literals::StringLiterals;

QVariant AppServerHandle::call(const QString& method, std::initializer_list<CallArg> args) const
{
    return m_connection->invoke(method, QList<CallArg>(args));
}

QVariant AppServerHandle::call(const QString& method, const QList<CallArg>& args) const
{
    return m_connection->invoke(method, args);
}

ReplySeries AppServerHandle::callSeries(const QString& method,
                                        const QList<QList<CallArg>>& calls) const
{
    QList<QVariantList> values;
    values.reserve(calls.size());
    for (const QList<CallArg>& args : calls) {
        QVariantList params;
        params.reserve(args.size());
        for (const CallArg& arg : args) {
            // A reply read later, or never, could not write a reference back in time.
            if (arg.isRef())
                throw HostError(
                    u"Uma série de chamadas de %1 leva só argumentos por valor."_s.arg(method));
            params.append(arg.value());
        }
        values.append(std::move(params));
    }
    return ReplySeries(m_connection, method, std::move(values));
}

TNetConnection::TNetConnection(QObject* parent) : QObject(parent) {}

TNetConnection::~TNetConnection()
{
    m_planned.reset();
}

void TNetConnection::Open()
{
    Close();
    // The handlers set Host and Port here, so the transport is chosen only afterwards.
    Q_EMIT BeforeConnect(this);
    std::unique_ptr<Transport> transport =
        Host.isEmpty() ? createEmbeddedTransport()
                       : createRemoteTransport(Host, Port, Token, {Tls, CaFile});
    transport->open();
    m_transport = std::move(transport);
}

void TNetConnection::Close()
{
    endAnnounced();
    m_planned.reset();
    m_transport.reset();
}

bool TNetConnection::Connected() const
{
    return bool(m_transport);
}

QVariant TNetConnection::invoke(const QString& method, const QList<CallArg>& args)
{
    if (!m_transport)
        Open();
    QVariantList params;
    QList<int> byRef;
    params.reserve(args.size());
    for (qsizetype i = 0; i < args.size(); ++i) {
        params.append(args[i].value());
        if (args[i].isRef())
            byRef.append(int(i + 1));
    }
    std::optional<QVariant> planned = takeAnnounced(method, params, byRef);
    if (!planned && m_planned) {
        planned = m_planned->take(method, params, byRef);
        if (m_planned->ended())
            m_planned.reset();
    }
    const QVariant result =
        planned ? std::move(*planned) : m_transport->invoke(ServerName, method, params, byRef);
    for (int at : byRef)
        args[at - 1].writeBack(params[at - 1]);
    return result;
}

QVariant TNetConnection::invokeByValue(const QString& method, QVariantList params)
{
    if (!m_transport)
        Open();
    endAnnounced();
    return m_transport->invoke(ServerName, method, params, {});
}

std::optional<QList<SeriesReply>> TNetConnection::invokeSeries(const QString& method,
                                                               const QList<QVariantList>& calls)
{
    if (!m_transport)
        Open();
    endAnnounced();
    if (m_planned) {
        std::optional<QList<SeriesReply>> planned = m_planned->takeSeries(method, calls);
        if (m_planned->ended())
            m_planned.reset();
        if (planned)
            return planned;
    }
    return m_transport->invokeSeries(ServerName, method, calls);
}

void TNetConnection::beginCycles(const QList<LegDayCalls>& legDays)
{
    m_planned.reset();
    endAnnounced();
    if (legDays.isEmpty())
        return;
    if (!m_transport)
        Open();
    std::unique_ptr<CycleStream> stream = m_transport->runCycles(ServerName, legDays);
    if (stream)
        m_planned = std::make_unique<PlannedReplies>(legDays, std::move(stream));
}

void TNetConnection::endCycles()
{
    m_planned.reset();
}

void TNetConnection::announceCalls(const QList<PlannedCall>& calls)
{
    endAnnounced();
    if (!m_transport || calls.isEmpty())
        return;
    std::optional<QList<AnsweredCall>> answers;
    try {
        answers = m_transport->invokeTogether(ServerName, calls);
    } catch (...) {
        // The batch got no reply (a lost connection, a refused token): the first call fails
        // with that when it is made, as it would alone; the others go as usual afterwards.
        m_announced = {calls.first()};
        m_answers = {AnsweredCall{calls.first().params, SeriesReply{{}, std::current_exception()}}};
        return;
    }
    if (!answers || answers->size() != calls.size())
        return;
    m_announced = calls;
    m_answers = std::move(*answers);
}

void TNetConnection::endAnnounced()
{
    m_announced.clear();
    m_answers.clear();
}

std::optional<QVariant> TNetConnection::takeAnnounced(const QString& method, QVariantList& params,
                                                      const QList<int>& byRef)
{
    if (m_announced.isEmpty())
        return std::nullopt;
    const PlannedCall next = m_announced.takeFirst();
    AnsweredCall answer = m_answers.takeFirst();
    if (next.method != method || next.params != params || next.byRef != byRef) {
        endAnnounced();
        return std::nullopt;
    }
    if (answer.reply.failure)
        std::rethrow_exception(answer.reply.failure);
    params = std::move(answer.params);
    return std::move(answer.reply.value);
}
