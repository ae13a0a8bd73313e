#include "appserver/DatabaseHealth.h"

#include "appserver/DatabaseLocation.h"
#include "base/HostError.h"

#include <QAtomicInteger>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

DatabaseHealth::DatabaseHealth(QString databaseName) : m_name(std::move(databaseName)) {}

DatabaseHealth::~DatabaseHealth()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool DatabaseHealth::check(std::chrono::milliseconds bound)
{
    std::unique_lock lock(m_mutex);
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
    // The query that answers is one begun after now: not one in flight since before.
    const quint64 mine = m_started + 1;
    if (m_wanted < mine) {
        m_wanted = mine;
        m_wake.notify_one();
    }
    const bool finished =
        m_done.wait_for(lock, bound, [&] { return m_finished >= mine || m_stopping; });
    return finished && m_finished >= mine && m_answered;
}

void DatabaseHealth::run()
{
    static QAtomicInteger<quint64> serial;
    const QString connection = u"kiv_health_%1"_s.arg(serial.fetchAndAddRelaxed(1));
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || m_wanted > m_started; });
            if (m_stopping)
                break;
            const quint64 number = ++m_started;
            lock.unlock();
            bool answered = false;
            try {
                QSqlDatabase db = QSqlDatabase::database(connection, false);
                if (!db.isValid()) {
                    const DatabaseLocation location = DatabaseLocation::parse(m_name);
                    db = QSqlDatabase::addDatabase(location.driverName(), connection);
                    location.applyTo(db);
                    // Never a write, nor a journal of its own, in the server's file.
                    if (!location.isPostgres())
                        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
                }
                if (db.isOpen() || db.open()) {
                    QSqlQuery q(db);
                    // On SQLite a query that reads the file, not only the library.
                    answered = q.exec(db.driverName() == u"QPSQL"_s
                                          ? u"SELECT 1"_s
                                          : u"SELECT count(*) FROM sqlite_master"_s) &&
                               q.next();
                    q.finish();
                    if (!answered) // a session the database dropped: a new one next time
                        db.close();
                }
            } catch (const HostError&) {
                answered = false; // a bad name: the server does not start with one
            }
            lock.lock();
            m_finished = number;
            m_answered = answered;
            m_done.notify_all();
        }
    }
    QSqlDatabase::removeDatabase(connection);
}
