#include "appserver/ServerDatabase.h"

#include "host/HostError.h"

#include <QAtomicInteger>
#include <QHash>
#include <QThread>
#include <map>
#include <memory>
#include <string>

using namespace Qt::Literals::StringLiterals;

namespace {

// The connections opened by one thread, removed when the thread ends.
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
        auto& cache = m_statements[connection.toStdString()];
        const auto it = cache.find(sql);
        return it == cache.end() ? nullptr : it->second.get();
    }
    void keep(const QString& connection, const QString& sql, std::unique_ptr<QSqlQuery> query)
    {
        m_statements[connection.toStdString()][sql] = std::move(query);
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

private:
    void drop(const QString& name)
    {
        m_statements.erase(name.toStdString());
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    QHash<QString, QString> m_names;
    // Prepared statements per connection name; dropped before their connection.
    std::map<std::string, std::map<QString, std::unique_ptr<QSqlQuery>>> m_statements;
};

ThreadConnections& threadConnections()
{
    thread_local ThreadConnections connections;
    return connections;
}

} // namespace

QSqlDatabase ServerDatabase::connection(const QString& file)
{
    const QString name = threadConnections().nameFor(file);
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            return db;
    }
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
    db.setDatabaseName(file);
    // Writers wait for each other instead of failing at once.
    db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=10000"_s);
    if (!db.open())
        throwDatabaseError(db.lastError(),
                           u"Não foi possível abrir o banco do servidor de aplicação."_s);
    QSqlQuery pragma(db);
    // Readers do not block the writer and the writer does not block readers.
    pragma.exec(u"PRAGMA journal_mode=WAL"_s);
    pragma.exec(u"PRAGMA synchronous=NORMAL"_s);
    pragma.exec(u"PRAGMA foreign_keys=ON"_s);
    return db;
}

void ServerDatabase::closeConnection(const QString& file)
{
    threadConnections().close(file);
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
    // SQLITE_CONSTRAINT is 19; its extended codes keep it in the low byte.
    bool numeric = false;
    const int native = error.nativeErrorCode().toInt(&numeric);
    return numeric && (native & 0xff) == 19;
}

void throwDatabaseError(const QSqlError& error, const QString& what)
{
    bool numeric = false;
    const int native = error.nativeErrorCode().toInt(&numeric);
    const int code = numeric ? native : 0;
    QList<DBErrorEntry> entries;
    entries.append({code, what});
    entries.append({code, error.databaseText().isEmpty() ? what : error.databaseText()});
    if (!error.driverText().isEmpty())
        entries.append({0, error.driverText()});
    throw DBEngineError(what + u' ' + error.databaseText(), entries);
}
