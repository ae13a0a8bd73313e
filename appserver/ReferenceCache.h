#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <functional>

// Replies of the read-only methods over reference data (the service classes), kept in memory
// for the whole process and shared by the workers, so that a plan's thousands of identical
// requests do not each run a query. A reply is served from memory only while the database is
// known to be unchanged since it was read; otherwise it is read again.
//
// Why change marks and not a time to live: the check is one small statement on the
// worker's own connection that reads no table page (PRAGMA data_version, which moves when
// another connection commits, and total_changes(), which moves when this one writes), and it
// is exact: a class edited by the back office shows in the very next reply, not seconds
// later. Any write moves a mark, scratch rows included, so a plan's worker reads the classes
// again once per leg and day (after SetaSTP) and serves the other calls from memory; under
// concurrent plans more replies are read again, but none is ever served stale.
class ReferenceCache
{
public:
    using Loader = std::function<QVariant()>;

    // The reply known under `key` for the database of `db`, or `load()`'s, which is then
    // kept. `db` is the calling thread's connection. Throws DBEngineError (from the check or
    // from `load`); a failed load keeps nothing.
    static QVariant reply(const QSqlDatabase& db, const QString& key, const Loader& load);

    static constexpr int maxKeysPerDatabase = 16; // the replies differ only by a short text
};
