#pragma once

#include <QSqlDatabase>
#include <QStringList>

// Brings a database to the current schema. The schema lives in numbered SQL files
// (appserver/sql/NNN_name.sql, built in as resources); table VERSAOESQUEMA records which
// numbers were applied, so each file runs once, in order, inside a transaction.
class SchemaMigrator
{
public:
    static void migrate(QSqlDatabase& db);

    // The statements of one SQL file: split at ";" ending a line, comments dropped.
    static QStringList statements(const QString& sql);

    static int latestVersion();
};
