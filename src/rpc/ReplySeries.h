#pragma once

#include "rpc/Transport.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

class TNetConnection;

// Replies of a series of calls of one method, read in order. Calls whose reply is never
// read are dropped (and on the network their replies are read and discarded) when the
// series ends.
//
// The first next() asks the connection's transport to send the calls together (the remote
// one sends one JSON-RPC batch); a transport that makes calls one at a time makes each call
// when its reply is read instead, exactly as single calls would. A failure of the whole
// series (the connection lost) is the failure of the call being read; the later calls are
// then sent again when read.
class ReplySeries
{
public:
    ReplySeries(TNetConnection* connection, QString method, QList<QVariantList> calls);
    ReplySeries(ReplySeries&& other) noexcept;
    ReplySeries& operator=(ReplySeries&& other) noexcept;
    ~ReplySeries();

    qsizetype size() const { return m_calls.size(); }
    bool atEnd() const { return m_read >= m_calls.size(); }

    // The reply of the next call, or throws that call's failure (ConnectionError,
    // RemoteError, DBEngineError). Past the last call: HostError.
    QVariant next();

private:
    enum class Mode { Unsent, OneByOne, Together };

    QPointer<TNetConnection> m_connection;
    QString m_method;
    QList<QVariantList> m_calls;
    Mode m_mode = Mode::Unsent;
    QList<SeriesReply> m_replies; // Together: the replies of the calls from m_sentFrom on
    qsizetype m_sentFrom = 0;
    qsizetype m_read = 0;
};
