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

// What a thread's connection last read of its change marks, by connection name (the server
// gives every connection it opens a name of its own).
thread_local QHash<QString, QPair<qint64, qint64>> seenMarks;

// The connection's marks of change: PRAGMA data_version moves when another connection
// commits, total_changes() when this one writes.
QPair<qint64, qint64> changeMarks(const QSqlDatabase& db)
{
    Statement use(db);
    QSqlQuery& q = use.prepare(u"SELECT data_version, total_changes() FROM pragma_data_version()"_s);
    execOrThrow(q, u"Não foi possível verificar as alterações do banco."_s);
    if (!q.next())
        return {-1, -1};
    return {q.value(0).toLongLong(), q.value(1).toLongLong()};
}

} // namespace

QVariant ReferenceCache::reply(const QSqlDatabase& db, const QString& key, const Loader& load)
{
    const QPair<qint64, qint64> marks = changeMarks(db);
    quint64 epoch;
    {
        std::lock_guard lock(cacheMutex);
        FileReplies& file = files()[db.databaseName()];
        // A connection that has not looked before cannot tell how old the kept replies are:
        // it reads them again, as after a change.
        const auto seen = seenMarks.constFind(db.connectionName());
        if (seen == seenMarks.cend() || *seen != marks) {
            seenMarks.insert(db.connectionName(), marks);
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
