/*
 * Hands out one SQL connection per calling thread, opened from settings that the whole process
 * shares. configure closes what is open and stores new settings; database copies them, finds or
 * registers the thread's connection by name and opens it; closeAll closes and unregisters the
 * recorded names. One mutex guards both the settings and the set of names. With no driver set, the
 * connection goes to the default SQLite file, which gets its table and demo rows if it has none.
 */
#include "dataset/dtmDBGeral.h"

#include "base/HostError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>

using namespace Qt::Literals::StringLiterals;

namespace {

// The chosen database; empty driver means the embedded SQLite default.
struct DatabaseSettings
{
    QString driver;
    QString databaseName;
    QString host;
    int port = 0;
    QString user;
    QString password;
};

QMutex& settingsMutex()
{
    static QMutex mutex;
    return mutex;
}

DatabaseSettings& settings()
{
    static DatabaseSettings s;
    return s;
}

QSet<QString>& connectionNames()
{
    static QSet<QString> names;
    return names;
}

const QString connectionPrefix = u"kiv_dtmDBGeral_"_s;

// The demo branches of the embedded database; the application server's demo data uses the
// same list.
void createEmbeddedSchema(QSqlDatabase& db)
{
    if (db.tables().contains(u"FILIAL"_s, Qt::CaseInsensitive))
        return;
    QSqlQuery q(db);
    const auto run = [&q](const QString& sql) {
        if (!q.exec(sql))
            throw HostError(
                u"Falha ao criar o banco de dados local: %1"_s.arg(q.lastError().text()));
    };
    // SQLite rolls back CREATE TABLE too, so a failed insert leaves no FILIAL behind that the
    // check above would take for a complete schema.
    db.transaction();
    try {
        run(u"CREATE TABLE FILIAL (CDFILIAL VARCHAR(4) NOT NULL PRIMARY KEY, NMFILIAL VARCHAR(30))"_s);
        const QList<QPair<QString, QString>> branches{
            {u"0001"_s, u"São Paulo - Guarulhos"_s},
            {u"0002"_s, u"Rio de Janeiro - Galeão"_s},
            {u"0003"_s, u"Brasília"_s},
            {u"0004"_s, u"Recife"_s},
            {u"0005"_s, u"Porto Alegre"_s},
        };
        if (!q.prepare(u"INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES (:CD, :NM)"_s))
            throw HostError(q.lastError().text());
        for (const auto& [code, name] : branches) {
            q.bindValue(u":CD"_s, code);
            q.bindValue(u":NM"_s, name);
            if (!q.exec())
                throw HostError(
                    u"Falha ao criar o banco de dados local: %1"_s.arg(q.lastError().text()));
        }
        db.commit();
    } catch (...) {
        db.rollback();
        throw;
    }
}

} // namespace

QString dtmDBGeral::defaultDatabaseFile()
{
    QString dir;
    // Without an application name the per-application location has no folder of its own, so a
    // fixed one is used.
    if (QCoreApplication::applicationName().isEmpty())
        dir =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/kiv33000"_s;
    else
        dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return dir + u"/kivlocal.sqlite"_s;
}

void dtmDBGeral::configure(const QString& driver, const QString& databaseName, const QString& host,
                           int port, const QString& user, const QString& password)
{
    // closeAll locks the same non-recursive mutex, so it must run before the lock below is taken;
    // under it the call would deadlock.
    closeAll();
    QMutexLocker lock(&settingsMutex());
    settings() = DatabaseSettings{driver, databaseName, host, port, user, password};
}

void dtmDBGeral::useSqliteFile(const QString& file)
{
    configure(u"QSQLITE"_s, file);
}

QSqlDatabase dtmDBGeral::database()
{
    // A Qt SQL connection is tied to the thread that created it, so the thread id is part of its
    // name.
    const QString name =
        connectionPrefix + QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()));
    DatabaseSettings s;
    {
        // Copying the settings keeps the mutex free while the database opens. The name is recorded
        // before the connection exists, so closeAll has to test contains.
        QMutexLocker lock(&settingsMutex());
        s = settings();
        connectionNames().insert(name);
    }
    // Decided before the driver is filled in: a QSQLITE driver set through configure opens its
    // file but gets no demo table.
    const bool embedded = s.driver.isEmpty();
    if (embedded) {
        s.driver = u"QSQLITE"_s;
        s.databaseName = defaultDatabaseFile();
    }
    // The false argument stops Qt from opening a known but closed connection before the current
    // settings are applied below.
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(s.driver, name);
    if (db.isOpen())
        return db;
    if (!db.isValid())
        throw HostError(u"Driver de banco de dados '%1' indisponível."_s.arg(s.driver));
    if (embedded || s.driver == u"QSQLITE"_s) {
        // SQLite creates a missing file but not its directory.
        const QFileInfo file(s.databaseName);
        if (!s.databaseName.isEmpty() && s.databaseName != u":memory:"_s)
            QDir().mkpath(file.absolutePath());
    }
    db.setDatabaseName(s.databaseName);
    db.setHostName(s.host);
    // Port 0 leaves the driver's own default.
    if (s.port > 0)
        db.setPort(s.port);
    db.setUserName(s.user);
    db.setPassword(s.password);
    if (!db.open())
        throw HostError(u"Banco de dados '%1' não pôde ser aberto: %2"_s.arg(
            s.databaseName, db.lastError().text()));
    if (embedded)
        createEmbeddedSchema(db);
    return db;
}

void dtmDBGeral::closeAll()
{
    QSet<QString> names;
    {
        QMutexLocker lock(&settingsMutex());
        names.swap(connectionNames());
    }
    for (const QString& name : names) {
        if (QSqlDatabase::contains(name)) {
            {
                // This handle must be destroyed before removeDatabase runs, since Qt requires that
                // no copy of the connection is still in use.
                QSqlDatabase db = QSqlDatabase::database(name, false);
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        }
    }
}
