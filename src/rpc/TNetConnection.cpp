#include "rpc/TNetConnection.h"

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

TNetConnection::~TNetConnection() = default;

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
    const QVariant result = m_transport->invoke(ServerName, method, params, byRef);
    for (int at : byRef)
        args[at - 1].writeBack(params[at - 1]);
    return result;
}

QVariant TNetConnection::invokeByValue(const QString& method, QVariantList params)
{
    if (!m_transport)
        Open();
    return m_transport->invoke(ServerName, method, params, {});
}

std::optional<QList<SeriesReply>> TNetConnection::invokeSeries(const QString& method,
                                                               const QList<QVariantList>& calls)
{
    if (!m_transport)
        Open();
    return m_transport->invokeSeries(ServerName, method, calls);
}
