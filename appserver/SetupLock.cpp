#include "appserver/SetupLock.h"

#include "appserver/DatabaseLocation.h"
#include "appserver/ServerDatabase.h"
#include "base/HostError.h"

#include <QFile>
#include <QSqlQuery>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

SetupLock::SetupLock(const QString& databaseName) : m_name(databaseName)
{
    const DatabaseLocation location = DatabaseLocation::parse(databaseName);
    m_postgres = location.isPostgres();
    if (m_postgres) {
        QSqlQuery q(ServerDatabase::connection(databaseName));
        if (!q.exec(u"SELECT pg_advisory_lock(%1)"_s.arg(postgresKey)))
            throwDatabaseError(q.lastError(),
                               u"Não foi possível obter a trava de preparação do banco."_s);
        return;
    }
    const QByteArray path = QFile::encodeName(location.databaseName() + u".lock"_s);
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0)
        throw HostError(u"Não foi possível criar a trava %1: %2."_s.arg(
            QFile::decodeName(path), QString::fromLocal8Bit(strerror(errno))));
    while (::flock(m_fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            const int error = errno;
            ::close(m_fd);
            throw HostError(u"Não foi possível obter a trava %1: %2."_s.arg(
                QFile::decodeName(path), QString::fromLocal8Bit(strerror(error))));
        }
    }
}

SetupLock::~SetupLock()
{
    if (m_fd >= 0) {
        ::close(m_fd); // releases the flock
        return;
    }
    if (m_postgres) {
        try {
            QSqlQuery q(ServerDatabase::connection(m_name));
            q.exec(u"SELECT pg_advisory_unlock(%1)"_s.arg(postgresKey));
        } catch (const HostError&) {
            // A connection that is gone has released its session locks with it.
        }
    }
}
