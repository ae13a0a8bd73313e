#pragma once

#include <QString>

// Holds off every other server readying the same database while this one does: servers
// started together on a new database would otherwise each create its schema (or its demo
// file) and all but one fail. SQLite: an exclusive flock on "<file>.lock" beside the file,
// released by the kernel if the process dies. PostgreSQL: a session advisory lock on the
// calling thread's connection. Throws HostError / DBEngineError when it cannot be taken.
class SetupLock
{
public:
    explicit SetupLock(const QString& databaseName);
    ~SetupLock();
    SetupLock(const SetupLock&) = delete;
    SetupLock& operator=(const SetupLock&) = delete;

    // The advisory lock's key on PostgreSQL; also taken, for its transaction only, by the
    // writing of a demo database.
    static constexpr qint64 postgresKey = 33000001;

private:
    QString m_name;
    bool m_postgres = false;
    int m_fd = -1;
};
