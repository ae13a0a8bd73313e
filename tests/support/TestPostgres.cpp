/*
 * Reads the key=value file named by KIV_TEST_PG_INFO afresh for each operation and uses its
 * entries to reach the cluster or to run its control script. SQL goes through a Session, which
 * opens a connection, runs one statement and drops the connection, so no session state carries
 * over between calls. createDatabase() checks available() first, then issues CREATE DATABASE
 * through the admin URL and hands back that URL with the new name as its path. stop() and start()
 * differ only in the command passed to the script.
 */
#include "TestPostgres.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QtDebug>

using namespace Qt::Literals::StringLiterals;

namespace {

// An empty hash is the failure result. Lines without a key before '=' are skipped, and the split
// is at the first '=', so a value may itself contain '='.
QHash<QString, QString> readInfo(QString* reason)
{
    const QString path = qEnvironmentVariable("KIV_TEST_PG_INFO");
    if (path.isEmpty()) {
        if (reason)
            *reason = u"KIV_TEST_PG_INFO not set: run the test through ctest, whose fixture "
                      u"'postgres' starts the cluster"_s;
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (reason)
            *reason = u"no PostgreSQL cluster: %1 missing (the fixture test postgres.start did "
                      u"not run or failed)"_s.arg(path);
        return {};
    }
    QHash<QString, QString> info;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            info.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    return info;
}

// Each call opens its own connection, named uniquely, so threads never share one.
class Session
{
public:
    // A failed open is not reported here: its text is kept in m_error until exec() hands it to the
    // caller.
    explicit Session(const QString& url)
        : m_name(u"kiv-test-postgres-%1"_s.arg(s_count.fetchAndAddRelaxed(1)))
    {
        const QUrl u(url);
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, m_name);
        db.setHostName(u.host());
        db.setPort(u.port(5432));
        db.setUserName(u.userName());
        // The URL path "/name" gives the database name "name".
        db.setDatabaseName(u.path().mid(1));
        m_open = db.open();
        if (!m_open)
            m_error = db.lastError().text();
    }
    ~Session()
    {
        // The false argument keeps the lookup from reopening the connection. The handle is a
        // temporary, gone before removeDatabase(), which warns when a connection is still in use.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }

    // The first value of the first row (true when there is no row); invalid on a failure.
    QVariant exec(const QString& sql, QString* error)
    {
        if (!m_open) {
            if (error)
                *error = m_error;
            return {};
        }
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        if (!q.exec(sql)) {
            if (error)
                *error = q.lastError().text();
            return {};
        }
        // Statements without a result set, and selects without rows, give true, so validity alone
        // tells success from failure.
        return q.isSelect() && q.next() ? q.value(0) : QVariant(true);
    }

private:
    static inline QAtomicInteger<int> s_count;
    QString m_name;
    QString m_error;
    bool m_open = false;
};

bool runScript(const QString& command)
{
    const QHash<QString, QString> info = readInfo(nullptr);
    if (info.value(u"available"_s) != u"1")
        return false;
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    // Drops the last path component: "/tmp/pg/info" becomes "/tmp/pg", the directory the script
    // receives.
    const QString stateDir = qEnvironmentVariable("KIV_TEST_PG_INFO").section(u'/', 0, -2);
    p.start(info.value(u"script"_s), {command, stateDir});
    // Blocks for up to 120000 ms. A script that cannot start, crashes or exits non-zero counts as
    // failure too.
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

bool TestPostgres::available(QString* reason)
{
    const QHash<QString, QString> info = readInfo(reason);
    if (info.isEmpty())
        return false;
    if (info.value(u"available"_s) != u"1") {
        if (reason)
            *reason = info.value(u"reason"_s, u"PostgreSQL cluster not available"_s);
        return false;
    }
    if (!QSqlDatabase::isDriverAvailable(u"QPSQL"_s)) {
        if (reason)
            *reason = u"Qt's PostgreSQL driver QPSQL missing (Debian package libqt6sql6-psql)"_s;
        return false;
    }
    return true;
}

QString TestPostgres::adminUrl()
{
    return readInfo(nullptr).value(u"url"_s);
}

QString TestPostgres::createDatabase(const QString& prefix)
{
    if (!available(nullptr))
        return {};
    static QAtomicInteger<int> counter;
    // Only lower-case letters, digits and '_' reach the statement, and the whole name stays
    // within PostgreSQL's 63 bytes.
    QString stem = prefix.toLower();
    stem.replace(QRegularExpression(u"[^a-z0-9_]"_s), u"_"_s);
    // "9lives" becomes "t_9lives", since an unquoted PostgreSQL name cannot begin with a digit.
    if (stem.isEmpty() || !stem.front().isLetter())
        stem.prepend(u"t_"_s);
    // A process id comes back in a long run: a name already taken is passed over.
    QString name, error;
    for (int attempt = 0;; ++attempt) {
        const QString suffix =
            u"_%1_%2"_s.arg(QCoreApplication::applicationPid()).arg(counter.fetchAndAddRelaxed(1));
        // The stem is cut, never the suffix that makes the name unique: "_12345_7" has 8
        // characters and leaves 55 for the stem.
        name = stem.left(63 - suffix.size()) + suffix;
        if (exec(adminUrl(), u"CREATE DATABASE %1"_s.arg(name), &error))
            break;
        // Only a name clash is retried, each time with the next counter value, for at most 101
        // attempts. Other errors end the loop at once.
        if (attempt == 100 || !error.contains(u"already exists"_s)) {
            qWarning().noquote() << u"TestPostgres: cannot create database %1: %2"_s.arg(name,
                                                                                         error);
            return {};
        }
    }
    QUrl url(adminUrl());
    url.setPath(u"/"_s + name);
    return url.toString();
}

bool TestPostgres::exec(const QString& url, const QString& sql, QString* error)
{
    return Session(url).exec(sql, error).isValid();
}

QVariant TestPostgres::value(const QString& url, const QString& sql, QString* error)
{
    return Session(url).exec(sql, error);
}

bool TestPostgres::stop()
{
    return runScript(u"halt"_s);
}

bool TestPostgres::start()
{
    return runScript(u"resume"_s);
}
