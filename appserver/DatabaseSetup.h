#pragma once

#include <QString>

// Readies a database for serving: the schema, its migrations, the demo data and the
// clean-up of stale scratch rows. Kept apart from the database helpers (connections,
// statements, errors) that the set-up and the methods both use.
class DatabaseSetup
{
public:
    // `name`: a SQLite file or a postgresql:// URL (DatabaseLocation). A file that does not
    // exist is created with its schema (and the demo data when `withDemoData`); a PostgreSQL
    // database gets its schema only (demo data only through --gerar-demo). Pending
    // migrations are applied and scratch rows older than a day removed, all under the
    // set-up lock, so that several servers may start together on one new database.
    static void prepare(const QString& name, bool withDemoData);
};
