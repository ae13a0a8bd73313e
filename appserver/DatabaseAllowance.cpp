#include "appserver/DatabaseAllowance.h"

#include "appserver/ServerDatabase.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

DatabaseAllowance DatabaseAllowance::read(const QString& name, int workers)
{
    QSqlQuery q(ServerDatabase::connection(name));
    q.setForwardOnly(true);
    // current_setting(..., true) is null for a setting this version lacks (reserved_connections
    // came with PostgreSQL 16).
    if (!q.exec(u"SELECT current_setting('max_connections')::int, "
                "current_setting('superuser_reserved_connections')::int, "
                "coalesce(current_setting('reserved_connections', true)::int, 0), "
                "(SELECT count(*) FROM pg_stat_activity "
                " WHERE backend_type = 'client backend' AND pid <> pg_backend_pid())"_s) ||
        !q.next())
        throwDatabaseError(q.lastError(),
                           u"Não foi possível ler quantas conexões o banco permite."_s);
    DatabaseAllowance a;
    a.maxConnections = q.value(0).toInt();
    a.reserved = q.value(1).toInt() + q.value(2).toInt();
    a.alreadyOpen = q.value(3).toInt();
    a.connections =
        std::clamp(a.maxConnections - a.reserved - a.alreadyOpen, 1, std::max(1, workers));
    return a;
}

QString DatabaseAllowance::line(int workers) const
{
    return u"kiv33000-server: o banco permite %1 conexões (%2 reservadas, %3 já abertas): "
           u"este servidor usa até %4 ao mesmo tempo para %5 trabalhadores; uma chamada sem "
           u"conexão livre espera por uma."_s.arg(maxConnections)
               .arg(reserved)
               .arg(alreadyOpen)
               .arg(connections)
               .arg(workers);
}
