#include "appserver/ReferenceCache.h"

#include <QHash>
#include <chrono>
#include <mutex>

namespace {

// A reply and the moment its read began, so that its age counts from the data it holds.
struct KeptReply
{
    QVariant value;
    qint64 readAtMs = 0;
};

std::mutex cacheMutex;
QHash<QString, QHash<QString, KeptReply>>& kept() // by database (databaseKey), then by key
{
    static QHash<QString, QHash<QString, KeptReply>> byFile;
    return byFile;
}
ReferenceCache::Clock& testClock()
{
    static ReferenceCache::Clock c;
    return c;
}

// Called with the lock held.
qint64 nowMs()
{
    if (testClock())
        return testClock()();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The database a connection reaches: its file, or its server and name (two PostgreSQL
// servers may each hold a database of the same name).
QString databaseKey(const QSqlDatabase& db)
{
    return db.driverName() + u'|' + db.hostName() + u'|' + QString::number(db.port()) + u'|' +
           db.databaseName();
}

} // namespace

QVariant ReferenceCache::reply(const QSqlDatabase& db, const QString& key, const Loader& load)
{
    qint64 now;
    {
        std::lock_guard lock(cacheMutex);
        now = nowMs();
        const QHash<QString, KeptReply>& replies = kept()[databaseKey(db)];
        const auto found = replies.constFind(key);
        if (found != replies.cend() && now - found->readAtMs < timeToLiveMs)
            return found->value;
    }
    // Read outside the lock, so that the workers do not queue behind one query.
    const QVariant value = load();
    std::lock_guard lock(cacheMutex);
    QHash<QString, KeptReply>& replies = kept()[databaseKey(db)];
    if (replies.size() >= maxKeysPerDatabase && !replies.contains(key))
        replies.clear();
    KeptReply& slot = replies[key];
    if (slot.readAtMs <= now) // a slower worker's older read does not replace a newer one
        slot = KeptReply{value, now};
    return value;
}

void ReferenceCache::setClock(Clock clock)
{
    std::lock_guard lock(cacheMutex);
    testClock() = std::move(clock);
}

void ReferenceCache::forget(const QSqlDatabase& db)
{
    std::lock_guard lock(cacheMutex);
    kept().remove(databaseKey(db));
}
