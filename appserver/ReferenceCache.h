#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <functional>

// Replies of the read-only methods over reference data (the service classes), kept in memory
// for the whole process and shared by the workers, so that a plan's thousands of identical
// requests do not each run a query. A kept reply is read again once it is `timeToLiveMs` old.
//
// Why a time to live and not a check of the database: any check that sees other
// connections' commits (PRAGMA data_version, a version row) must open a read transaction,
// and on SQLite that transaction is what reading the four classes costs (about 9 us
// each, measured), so a checked cache would save nothing; on PostgreSQL the check is a round
// trip, the very cost the cache is there to save. Several servers on one database each keep
// their own copy, each at most the time to live behind. The classes are reference data
// edited by the back office now and then, and a plan fixes its class columns when the screen
// first opens; an edit seen at most 2 seconds late changes nothing a planner can notice.
class ReferenceCache
{
public:
    using Loader = std::function<QVariant()>;

    static constexpr qint64 timeToLiveMs = 2000;
    static constexpr int maxKeysPerDatabase = 16; // the replies differ only by a short text

    // The reply kept under `key` for the database of `db` while it is younger than the time
    // to live, else `load()`'s, which is then kept. Throws what `load` throws; a failed load
    // keeps nothing.
    static QVariant reply(const QSqlDatabase& db, const QString& key, const Loader& load);

    // Drops what is kept for the database of `db`: called when a database is readied for
    // serving, which may be a new file under an old name.
    static void forget(const QSqlDatabase& db);

    // Milliseconds of a steady clock; tests replace it to age the kept replies. Null
    // restores the real clock.
    using Clock = std::function<qint64()>;
    static void setClock(Clock clock);
};
