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
    // set-up lock, so that several servers may start together on one new database. The
    // host's embedded server starts this way: its demo is made on first use.
    static void prepare(const QString& name, bool withDemoData);

    // The server's start on a database it was told to serve: nothing is created. A missing
    // file or folder, an empty file, a file that is no SQLite database, another program's
    // database (none of our tables) and one of ours with no branches or no companies are
    // refused with a HostError saying what the database lacks, before anything is written
    // to it. Then as prepare(): migrations and stale scratch rows.
    static void openExisting(const QString& name);

    // --criar-banco: the empty schema in a new file (its folder must exist; an existing file
    // is refused, never replaced) or in a PostgreSQL database holding none of our tables.
    // Throws HostError / DBEngineError; a file left half made is removed.
    static void createEmpty(const QString& name);
};
