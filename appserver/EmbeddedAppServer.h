#pragma once

#include <QString>

// The application server inside the host's own process: the default when no server host
// is configured. Starting it readies its database and registers the embedded transport,
// through which connections call the data module directly on the callers' variant values.

// The user's demo database: AppDataLocation + "/kiv33000-demo.sqlite" (application name
// "kiv33000" when none is set); the directory is created.
QString defaultServerDatabaseFile();

// `databaseName`: a SQLite file or a postgresql:// URL (DatabaseLocation); empty: the default
// file. A file that does not exist is created with the schema and the demo data; a
// PostgreSQL database gets its schema. Throws HostError for a bad name, DBEngineError when
// the database cannot be readied.
void startEmbeddedAppServer(const QString& databaseName = QString());

void stopEmbeddedAppServer();
