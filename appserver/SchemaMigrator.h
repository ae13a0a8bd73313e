#pragma once

#include <QSqlDatabase>
#include <QStringList>

// Brings a database to the current schema. The schema lives in numbered SQL files
// (appserver/sql/NNN_name.sql, built in as resources); table VERSAOESQUEMA records which
// numbers were applied, so each file runs once, in order, inside a transaction. Several
// servers starting at once must not migrate together: callers hold the set-up lock
// (SetupLock).
class SchemaMigrator
{
public:
    // `ownTransactions` false: the caller's transaction holds every file (PostgreSQL's DDL is
    // transactional, so a demo database is written all or nothing).
    static void migrate(QSqlDatabase& db, bool ownTransactions = true);

    // The statements of one SQL file: split at ";" ending a line, comments dropped.
    static QStringList statements(const QString& sql);

    static int latestVersion();
};
