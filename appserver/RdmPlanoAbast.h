#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>

// The remote data module "Kiv33000.rdmPlanoAbast": its seven methods, called by name with
// positional arguments, dispatched from one table (name, arity, whether it writes, handler). Both
// transports end here with the same variant values.
//
// Failures: RemoteError -32601 for an unknown method, -32602 for wrong arguments;
// DBEngineError for a database failure. Refusals are replies with a non-zero status.
class RdmPlanoAbast
{
public:
    static QString serverName(); // "Kiv33000.rdmPlanoAbast"

    explicit RdmPlanoAbast(QSqlDatabase db) : m_db(std::move(db)) {}
    // `retryLost` false: a call whose database connection is lost fails instead of running
    // again on a new one (a server-side run whose scratch rows were on the lost session).
    RdmPlanoAbast(QSqlDatabase db, bool retryLost) : m_db(std::move(db)), m_retryLost(retryLost) {}

    // `params` stays as sent: no method changes its by-reference arguments.
    QVariant call(const QString& method, QVariantList& params);

private:
    QSqlDatabase m_db;
    bool m_retryLost = true;
};
