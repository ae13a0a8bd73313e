#pragma once

#include <QString>

class QTemporaryDir;

// The engine the application-server tests run on: PostgreSQL under
// KIV_TEST_ENGINE=postgresql (the <name>.pg registrations, on the suite's cluster), else SQLite.
bool onPostgres();
// False, with the reason, when the engine's server is missing (then the test skips).
bool engineAvailable(QString* why);
// Skips the test function when the engine cannot run, saying why.
#define REQUIRE_TEST_ENGINE()                                                                      \
    do {                                                                                           \
        QString why_;                                                                              \
        if (!engineAvailable(&why_))                                                               \
            QSKIP(qPrintable(why_));                                                               \
    } while (false)

// A new database's name on the test's engine: "<stem>.sqlite" in `dir` (not yet created), or
// a new empty database of the cluster. Empty when the cluster could not make one.
QString newDatabase(const QTemporaryDir& dir, const QString& stem);

// A small hand-made database for the method tests (branches 0001 and 0002, five
// companies, a handful of legs with known loads and forecasts around March 2024), written
// into `name` (a file is replaced; a PostgreSQL database is emptied first).
void createFixtureDatabase(const QString& name);

// Rows of a table counted through a fresh connection of the calling thread.
int countRows(const QString& file, const QString& table);

// Runs one statement on the database (for tests that break or age the data).
void execOnFixture(const QString& file, const QString& sql);

// The same, on a connection of its own (another thread's), as another program would.
void execElsewhere(const QString& name, const QString& sql);
