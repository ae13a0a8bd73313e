#pragma once

#include "appserver/DatabaseLocation.h"

#include <QString>

// The application server inside the host's own process: the default when no server host
// is configured. Starting it readies its database and registers the embedded transport,
// through which connections call the data module directly on the callers' variant values.

// How the embedded server takes the database it is given.
enum class EmbeddedDatabase {
    // A file that does not exist is created with the schema and the demo data; a PostgreSQL
    // database gets its schema.
    Ready,
    // Only the user's demo (an empty name) is made when missing. A database that is named,
    // and the demo once it exists, are taken as kiv33000-server --banco takes its database
    // (DatabaseSetup::openExisting): a missing, empty or foreign file, or one without
    // branches and companies, is refused before anything is written to it.
    Existing,
};

// `databaseName`: a SQLite file or a postgresql:// URL (DatabaseLocation); empty: the default
// file. Throws HostError for a bad name or a database refused, DBEngineError when the
// database cannot be readied.
void startEmbeddedAppServer(const QString& databaseName = QString(),
                            EmbeddedDatabase how = EmbeddedDatabase::Ready);

void stopEmbeddedAppServer();
