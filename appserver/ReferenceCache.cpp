#include "appserver/ReferenceCache.h"

#include "appserver/ServerDatabase.h"

#include <QHash>
#include <QSqlQuery>
#include <mutex>

using namespace Qt::Literals::StringLiterals;

namespace {

// The replies kept for one database file. `epoch` moves each time a worker sees that the
// database changed: a reply read before that moment is then neither served nor kept.
struct FileReplies
{
    quint64 epoch = 0;
    QHash<QString, QVariant> replies;
};

std::mutex cacheMutex;
QHash<QString, FileReplies>& files()
{
    static QHash<QString, FileReplies> byFile;
    return byFile;
}

// What a thread's connection last read of PRAGMA data_version, by connection name (the
// server gives every connection it opens a name of its own).
thread_local QHash<QString, qint64> seenVersion;

qint64 dataVersion(const QSqlDatabase& db)
{
    Statement use(db);
    QSqlQuery& q = use.prepare(u"PRAGMA data_version"_s);
    execOrThrow(q, u"Não foi possível verificar as alterações do banco."_s);
    return q.next() ? q.value(0).toLongLong() : -1;
}

} // namespace

QVariant ReferenceCache::reply(const QSqlDatabase& db, const QString& key, const Loader& load)
{
    const qint64 version = dataVersion(db);
    quint64 epoch;
    {
        std::lock_guard lock(cacheMutex);
        FileReplies& file = files()[db.databaseName()];
        // A connection that has not looked before cannot tell how old the kept replies are:
        // it reads them again, as after a change.
        const auto seen = seenVersion.constFind(db.connectionName());
        if (seen == seenVersion.cend() || *seen != version) {
            seenVersion.insert(db.connectionName(), version);
            ++file.epoch;
            file.replies.clear();
        }
        const auto found = file.replies.constFind(key);
        if (found != file.replies.cend())
            return *found;
        epoch = file.epoch;
    }
    // Read outside the lock, so that workers do not queue behind one query.
    const QVariant value = load();
    std::lock_guard lock(cacheMutex);
    FileReplies& file = files()[db.databaseName()];
    if (file.epoch == epoch) {
        if (file.replies.size() >= maxKeysPerDatabase)
            file.replies.clear();
        file.replies.insert(key, value);
    }
    return value;
}
