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
// Why PRAGMA data_version and not a time to live: the check costs one pragma step on the
// worker's own connection (no table page is read), and it is exact, so a class edited by
// the back office shows in the very next reply instead of some seconds later. The counter
// of a connection moves whenever any other connection commits; the methods never write the
// reference tables themselves, so the worker's own commits (scratch rows) need no check.
// Other users' scratch rows also move it: under concurrent plans some replies are read
// again, never served stale.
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
