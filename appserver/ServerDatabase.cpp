#include "appserver/ServerDatabase.h"

#include "appserver/ConnectionBudget.h"
#include "appserver/DatabaseLocation.h"
#include "base/HostError.h"

#include <QAtomicInteger>
#include <QHash>
#include <QThread>
#include <map>
#include <memory>
#include <mutex>
#include <string>

using namespace Qt::Literals::StringLiterals;

namespace {

// The connections opened by one thread, removed when the thread ends. Its prepared statements
// are the thread's own, except that another thread may forget those of an idle connection
// whose place it takes (ConnectionBudget): hence the mutex.
class ThreadConnections
{
public:
    ~ThreadConnections()
    {
        for (const QString& name : std::as_const(m_names))
            drop(name);
    }

    QSqlQuery* statement(const QString& connection, const QString& sql)
    {
        const std::lock_guard lock(m_statementsMutex);
        auto& cache = m_statements[connection.toStdString()];
        const auto it = cache.find(sql);
        return it == cache.end() ? nullptr : it->second.get();
    }
    void keep(const QString& connection, const QString& sql, std::unique_ptr<QSqlQuery> query)
    {
        const std::lock_guard lock(m_statementsMutex);
        m_statements[connection.toStdString()][sql] = std::move(query);
    }

    // Drops the prepared statements of `connection` (deallocated on its session, if open).
    void forget(const QString& connection)
    {
        const std::lock_guard lock(m_statementsMutex);
        m_statements.erase(connection.toStdString());
    }

    QString nameFor(const QString& file)
    {
        auto it = m_names.find(file);
        if (it != m_names.end())
            return *it;
        static QAtomicInteger<quint64> serial;
        const QString name = u"kiv_appserver_%1"_s.arg(serial.fetchAndAddRelaxed(1));
        m_names.insert(file, name);
        return name;
    }

    void close(const QString& file)
    {
        const QString name = m_names.take(file);
        if (!name.isEmpty())
            drop(name);
    }

    // Closes a connection that the engine dropped, keeping its name for the reopening; its
    // statements go first, since they belong to the dead session.
    void closeLost(const QString& name)
    {
        forget(name);
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }

private:
    void drop(const QString& name)
    {
        ConnectionBudget::instance().closed(name);
        forget(name);
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    QHash<QString, QString> m_names;
    std::mutex m_statementsMutex;
    // Prepared statements per connection name; dropped before their connection.
    std::map<std::string, std::map<QString, std::unique_ptr<QSqlQuery>>> m_statements;
};

// The engine's words of this thread's last database failure, for the call's log line.
thread_local QString t_rawFailure;

ThreadConnections& threadConnections()
{
    thread_local ThreadConnections connections;
    return connections;
}

// What every new session needs: SQLite's PRAGMAs (only there; other engines have none).
void configure(QSqlDatabase& db)
{
    if (ServerDatabase::isPostgres(db))
        return;
    QSqlQuery pragma(db);
    // Readers do not block the writer and the writer does not block readers.
    pragma.exec(u"PRAGMA journal_mode=WAL"_s);
    pragma.exec(u"PRAGMA synchronous=NORMAL"_s);
    pragma.exec(u"PRAGMA foreign_keys=ON"_s);
}

} // namespace

QSqlDatabase ServerDatabase::connection(const QString& name)
{
    ThreadConnections& connections = threadConnections();
    ConnectionBudget& budget = ConnectionBudget::instance();
    const QString connectionName = connections.nameFor(name);
    if (QSqlDatabase::contains(connectionName)) {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isOpen() && budget.resume(connectionName))
            return db;
        // Closed while idle for another call's sake, or opened before the budget was set:
        // opened again within the budget.
        if (db.isOpen())
            connections.closeLost(connectionName);
    }
    const DatabaseLocation location = DatabaseLocation::parse(name);
    const bool reopening = QSqlDatabase::contains(connectionName);
    QSqlDatabase db = reopening ? QSqlDatabase::database(connectionName, false)
                                : QSqlDatabase::addDatabase(location.driverName(), connectionName);
    location.applyTo(db);
    const auto outcome = budget.open(
        connectionName, [&db] { return db.open(); }, [&db] { return isOutOfSlots(db.lastError()); },
        [&connections, connectionName, copy = db]() mutable {
            connections.forget(connectionName);
            copy.close();
        });
    if (outcome == ConnectionBudget::Outcome::NoSlot) {
        t_rawFailure = db.lastError().text().simplified();
        throw DBEngineError(
            u"Não foi possível abrir o banco do servidor de aplicação (%1): as %2 conexões que "
            u"ele permite a este servidor seguem ocupadas após %3 s."_s.arg(location.displayName())
                .arg(budget.limit())
                .arg(ConnectionBudget::maxWait.count() / 1000),
            {{0, db.lastError().databaseText()}});
    }
    if (outcome == ConnectionBudget::Outcome::Failed)
        throwDatabaseError(db.lastError(),
                           (reopening ? u"Conexão com o banco de dados perdida: não foi possível "
                                        u"reabrir %1."_s
                                      : u"Não foi possível abrir o banco do servidor de aplicação "
                                        u"(%1)."_s)
                               .arg(location.displayName()));
    configure(db);
    return db;
}

void ServerDatabase::release(const QSqlDatabase& db)
{
    ConnectionBudget::instance().idle(db.connectionName());
}

bool ServerDatabase::isOutOfSlots(const QSqlError& error)
{
    // too_many_connections; at connection time Qt's driver gives no SQLSTATE, only libpq's
    // text, which the server writes in English unless its lc_messages says otherwise.
    if (error.nativeErrorCode() == u"53300"_s)
        return true;
    const QString text = error.databaseText() + u' ' + error.driverText();
    return text.contains(u"too many clients"_s) || text.contains(u"too many connections"_s) ||
           text.contains(u"remaining connection slots are reserved"_s);
}

void ServerDatabase::closeConnection(const QString& name)
{
    threadConnections().close(name);
}

bool ServerDatabase::dropIfLost(const QSqlDatabase& db)
{
    if (!db.isOpen())
        return true;
    // The failed statement says little about why (a refused statement and a dead session
    // both come back as statement errors), so ask the session itself.
    {
        QSqlQuery probe(db);
        if (probe.exec(u"SELECT 1"_s))
            return false;
    }
    threadConnections().closeLost(db.connectionName());
    return true;
}

bool ServerDatabase::reopen(QSqlDatabase& db)
{
    if (!db.open())
        return false;
    configure(db);
    return true;
}

bool ServerDatabase::isPostgres(const QSqlDatabase& db)
{
    return db.driverName() == u"QPSQL";
}

Statement::~Statement()
{
    if (m_query)
        m_query->finish();
}

QSqlQuery& Statement::prepare(const QString& sql)
{
    ThreadConnections& connections = threadConnections();
    m_query = connections.statement(m_db.connectionName(), sql);
    if (!m_query) {
        auto query = std::make_unique<QSqlQuery>(m_db);
        query->setForwardOnly(true);
        prepareOrThrow(*query, sql);
        m_query = query.get();
        connections.keep(m_db.connectionName(), sql, std::move(query));
    }
    return *m_query;
}

void prepareOrThrow(QSqlQuery& query, const QString& sql)
{
    if (!query.prepare(sql))
        throwDatabaseError(query.lastError(),
                           u"Não foi possível preparar a consulta do servidor de aplicação."_s);
}

void execOrThrow(QSqlQuery& query, const QString& what)
{
    if (!query.exec())
        throwDatabaseError(query.lastError(), what);
}

bool isConstraintViolation(const QSqlError& error)
{
    const QString native = error.nativeErrorCode();
    // PostgreSQL gives the five-character SQLSTATE; class 23 is integrity constraint violation.
    if (native.size() == 5)
        return native.startsWith(u"23"_s);
    // SQLITE_CONSTRAINT is 19; its extended codes keep it in the low byte.
    bool numeric = false;
    const int code = native.toInt(&numeric);
    return numeric && (code & 0xff) == 19;
}

namespace {

// What a SQLite failure means for the operator when the fault is the file itself (turned
// read-only, replaced or cut while the server runs): the engine's own words name no file.
QString sqliteFileFault(const QSqlError& error)
{
    const QString native = error.nativeErrorCode();
    bool numeric = false;
    const int code = native.toInt(&numeric);
    if (!numeric || native.size() == 5) // five characters: PostgreSQL's SQLSTATE
        return QString();
    switch (code & 0xff) { // an extended code keeps its primary code in the low byte
    case 8:                // SQLITE_READONLY
        return u"O banco do servidor não aceita escrita (o arquivo ou a sua pasta está somente "
               u"para leitura)."_s;
    case 10: // SQLITE_IOERR
        return u"Falha de leitura ou escrita no arquivo do banco do servidor."_s;
    case 11: // SQLITE_CORRUPT
    case 26: // SQLITE_NOTADB
        return u"O arquivo do banco do servidor está danificado ou não é mais um banco SQLite."_s;
    case 13: // SQLITE_FULL
        return u"O disco do banco do servidor está cheio."_s;
    default:
        return QString();
    }
}

} // namespace

QString takeRawFailure()
{
    return std::exchange(t_rawFailure, QString());
}

void fetchedOrThrow(const QSqlQuery& query, const QString& what)
{
    if (query.lastError().type() != QSqlError::NoError)
        throwDatabaseError(query.lastError(), what);
}

void throwDatabaseError(const QSqlError& error, const QString& failed)
{
    bool numeric = false;
    const int native = error.nativeErrorCode().toInt(&numeric);
    const int code = numeric ? native : 0;
    const QString fault = sqliteFileFault(error);
    const QString what = fault.isEmpty() ? failed : failed + u' ' + fault;
    QList<DBErrorEntry> entries;
    entries.append({code, what});
    entries.append({code, error.databaseText().isEmpty() ? what : error.databaseText()});
    if (!error.driverText().isEmpty())
        entries.append({0, error.driverText()});
    // The planner reads what failed; the engine's own words ("database or disk is full",
    // "relation ... does not exist") are for the operator, in the log line of the call.
    QString raw = error.text().simplified();
    if (!error.nativeErrorCode().isEmpty())
        raw += u" [%1]"_s.arg(error.nativeErrorCode());
    t_rawFailure = raw;
    throw DBEngineError(what, entries);
}
