#pragma once

#include <QSqlDatabase>
#include <QString>

// The host's database module: the local database (branch table FILIAL and the like).
// The connection is a setting; the embedded default is a SQLite file in the user's data
// directory, created with table FILIAL and the demo branches the first time it is opened.
class dtmDBGeral
{
public:
    static QString defaultDatabaseFile(); // <app data dir>/kivlocal.sqlite
    // Chooses the database: a Qt SQL driver name ("QSQLITE", "QPSQL") and the database name
    // (the file for SQLite), plus host, port, user and password for a server database.
    // An empty driver name goes back to the embedded default. Open connections are closed.
    static void configure(const QString& driver, const QString& databaseName,
                          const QString& host = QString(), int port = 0,
                          const QString& user = QString(), const QString& password = QString());
    static void useSqliteFile(const QString& file);
    // The connection for the calling thread, opened (and for the embedded SQLite default,
    // created with its schema) on first use. Fails with a HostError naming the database.
    static QSqlDatabase database();
    static void closeAll();
};
