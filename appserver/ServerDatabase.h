#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

// The application server's database, named as DatabaseLocation reads it (a SQLite file or a
// PostgreSQL URL), reached through one connection per thread (Qt SQL connections may not
// cross threads). A worker keeps its connection until the thread ends or the engine goes
// away: a lost connection is dropped with its prepared statements and the next call opens
// a new one. Where the database allows fewer connections than there are workers, the
// connections are shared out by ConnectionBudget.
class ServerDatabase
{
public:
    // The calling thread's open connection to the database `name`; throws HostError for a
    // bad name and DBEngineError when it cannot be opened.
    static QSqlDatabase connection(const QString& name);

    // A call on `db` (from connection()) is done: the connection may be lent to another
    // worker's call while this one is idle (ConnectionBudget).
    static void release(const QSqlDatabase& db);

    // Whether the database refused a connection for want of slots (max_connections and the
    // like), which a wait may cure.
    static bool isOutOfSlots(const QSqlError& error);

    // Closes the calling thread's connection to `name`, if it has one.
    static void closeConnection(const QString& name);

    // After a failed call on `db`: true when the connection itself is gone (the engine
    // restarted, the network dropped), in which case it is closed and its prepared
    // statements dropped, so that the thread's next connection() opens a new one.
    static bool dropIfLost(const QSqlDatabase& db);
    // Opens again a connection that dropIfLost closed; false when the engine is still away.
    static bool reopen(QSqlDatabase& db);

    static bool isPostgres(const QSqlDatabase& db);
};

// A prepared statement of the calling thread's connection, kept for reuse: compiling a
// join costs more than running it. The statement is finished (its read released) when this
// goes out of scope, so no lock outlives a call even when the call fails.
class Statement
{
public:
    explicit Statement(const QSqlDatabase& db) : m_db(db) {}
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // The cached query for `sql`, prepared and forward-only; throws DBEngineError.
    QSqlQuery& prepare(const QString& sql);

private:
    const QSqlDatabase& m_db;
    QSqlQuery* m_query = nullptr;
};

// Prepares `sql`; a failure (unknown table, syntax) becomes a DBEngineError with the engine's text.
void prepareOrThrow(QSqlQuery& query, const QString& sql);

// Runs a prepared query; a failure becomes a DBEngineError whose first entry says `what`.
void execOrThrow(QSqlQuery& query, const QString& what);

// After next() gave false: a row that could not be read (the engine failed mid-way, e.g. on a
// full disk) becomes a DBEngineError, rather than a reply cut short.
void fetchedOrThrow(const QSqlQuery& query, const QString& what);

// Whether the engine refused a statement for a violated key or constraint.
bool isConstraintViolation(const QSqlError& error);

// A DBEngineError from a Qt SQL error: its message says what failed in the planner's terms
// (`what`, and what became of the file where that is known), entry 1 the same, entry 2 the
// engine's message, entry 3 the driver's. The engine's raw words are kept for the server's
// log line of the call (takeRawFailure).
[[noreturn]] void throwDatabaseError(const QSqlError& error, const QString& what);

// The engine's raw words of the calling thread's last database failure (empty: none since the
// last take), for the log line of the failed call.
QString takeRawFailure();
