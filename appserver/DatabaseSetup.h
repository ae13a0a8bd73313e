#pragma once

#include <QString>

// Readies a database file for serving: the schema, its migrations, the demo data and the
// clean-up of stale scratch rows. Kept apart from the database helpers (connections,
// statements, errors) that the set-up and the methods both use.
class DatabaseSetup
{
public:
    // Creates `file` with its schema (and the demo data when `withDemoData`) when it does
    // not exist, applies pending migrations, and removes scratch rows older than a day.
    static void prepare(const QString& file, bool withDemoData);
};
