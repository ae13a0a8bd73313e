#include "appserver/DatabaseFileCheck.h"

#include "base/HostError.h"

#include <QFile>
#include <QSqlDriver>
#include <QVariant>

#include <cstring>
#include <sqlite3.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The sqlite3 handle behind Qt's QSQLITE connection (the same library: Debian's Qt plugin
// links the system's libsqlite3, as this program does).
sqlite3* handleOf(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

} // namespace

void DatabaseFileCheck::beforeWriting(const QSqlDatabase& db)
{
    const QString file = db.databaseName();
    static constexpr char magic[] = "SQLite format 3"; // with its NUL: the file's first 16 bytes
    char head[sizeof magic] = {};
    // The header is read through the descriptor SQLite itself holds (its VFS's xRead, a pread
    // on it), which sees the very file the connection writes to, even one renamed or replaced
    // under it, and neither opens nor closes anything. A short read leaves zeros, as a cut file
    // would.
    bool readable = false;
    if (sqlite3* handle = handleOf(db)) {
        sqlite3_file* main = nullptr;
        if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &main) == SQLITE_OK &&
            main && main->pMethods)
            readable = main->pMethods->xRead(main, head, int(sizeof head), 0) == SQLITE_OK;
    }
    if (!readable || std::memcmp(head, magic, sizeof magic) != 0)
        throw HostError(
            u"O arquivo do banco do servidor está danificado ou não é mais um banco SQLite (%1)."_s
                .arg(file));
    // access() opens nothing either, and also answers EPERM for an immutable file, which root
    // could otherwise write.
    if (::access(QFile::encodeName(file).constData(), W_OK) != 0)
        throw HostError(u"O banco do servidor não aceita escrita (o arquivo %1 está somente para "
                        u"leitura)."_s.arg(file));
}
