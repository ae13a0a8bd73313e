#pragma once

#include <QString>

class QSqlDatabase;

// Where the server's database lives, read from its name: a file path (SQLite) or
// postgresql://user@host:port/dbname (PostgreSQL through QPSQL). The name never carries a
// password: libpq takes it from PGPASSWORD or ~/.pgpass, so it stays off command lines and
// logs.
class DatabaseLocation
{
public:
    // Throws HostError for an empty name, a URL of another engine, a PostgreSQL URL without a
    // database, with a password, or with a parameter other than the few allowed (sslmode,
    // sslrootcert, sslcert, sslkey, target_session_attrs, host for a socket folder).
    static DatabaseLocation parse(const QString& name);

    bool isPostgres() const { return m_postgres; }
    // The name as it may be shown and logged (never with a password).
    QString displayName() const;
    // The Qt SQL driver: QSQLITE or QPSQL.
    QString driverName() const;

    // SQLite: the file. PostgreSQL: the database's name.
    const QString& databaseName() const { return m_database; }
    // PostgreSQL only; empty / -1 when libpq's default applies.
    const QString& host() const { return m_host; }
    int port() const { return m_port; }
    const QString& userName() const { return m_user; }
    // The driver's connect options for this engine (QSqlDatabase::setConnectOptions).
    QString connectOptions() const;
    // Points a connection of driverName() here: the database, PostgreSQL's host, port and
    // user, and connectOptions().
    void applyTo(QSqlDatabase& db) const;

    // Seconds a PostgreSQL connection attempt may take before it fails.
    static constexpr int connectTimeoutSeconds = 10;

private:
    bool m_postgres = false;
    QString m_database;
    QString m_host;
    int m_port = -1;
    QString m_user;
    QString m_options; // "key=value;..." of the allowed URL parameters, already checked
};

// The user's demo database: AppDataLocation + "/kiv33000-demo.sqlite" (application name
// "kiv33000" when none is set); the directory is created.
QString defaultServerDatabaseFile();
