#include "appserver/DatabaseLocation.h"

#include "base/HostError.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::Literals::StringLiterals;

namespace {

bool isPostgresScheme(const QString& name)
{
    return name.startsWith(u"postgresql://"_s, Qt::CaseInsensitive) ||
           name.startsWith(u"postgres://"_s, Qt::CaseInsensitive);
}

// Parameter values reach libpq's connection string: only plain words and paths, so that a
// value cannot add a keyword of its own.
bool isPlainValue(const QString& value)
{
    static const QRegularExpression plain(u"^[A-Za-z0-9_./-]+$"_s);
    return plain.match(value).hasMatch();
}

[[noreturn]] void refuse(const QString& why)
{
    throw HostError(u"Banco do servidor inválido: %1"_s.arg(why));
}

} // namespace

DatabaseLocation DatabaseLocation::parse(const QString& name)
{
    DatabaseLocation location;
    if (name.trimmed().isEmpty())
        refuse(u"nome vazio."_s);
    if (!isPostgresScheme(name)) {
        // Any other scheme is an engine this server does not know, not a file name.
        static const QRegularExpression scheme(u"^[A-Za-z][A-Za-z0-9+.-]*://"_s);
        if (scheme.match(name).hasMatch())
            refuse(u"só arquivos SQLite e postgresql://... são aceitos."_s);
        location.m_database = name;
        return location;
    }
    location.m_postgres = true;
    const QString noPassword = u"a senha não vai no nome do banco; use PGPASSWORD ou ~/.pgpass."_s;
    const QUrl url(name, QUrl::StrictMode);
    if (!url.isValid())
        refuse(u"URL ilegível (%1)."_s.arg(url.errorString()));
    const QString authority = name.section(u"://"_s, 1).section(u'/', 0, 0);
    if (!url.password().isEmpty() ||
        (authority.contains(u'@') && authority.section(u'@', 0, -2).contains(u':')))
        refuse(noPassword);
    location.m_host = url.host();
    location.m_port = url.port(-1);
    location.m_user = url.userName();
    location.m_database = url.path().mid(1);
    if (location.m_database.isEmpty() || location.m_database.contains(u'/'))
        refuse(u"falta o nome do banco: postgresql://usuário@máquina:porta/banco."_s);

    static const QStringList allowed = {u"sslmode"_s, u"sslrootcert"_s,          u"sslcert"_s,
                                        u"sslkey"_s,  u"target_session_attrs"_s, u"host"_s};
    QStringList options;
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (key == u"password")
            refuse(noPassword);
        if (!allowed.contains(key))
            refuse(u"parâmetro desconhecido: %1."_s.arg(key));
        if (!isPlainValue(value))
            refuse(u"valor inválido para %1."_s.arg(key));
        if (key == u"host")
            location.m_host = value; // a socket folder, which a URL's host cannot hold
        else
            options.append(key + u'=' + value);
    }
    location.m_options = options.join(u';');
    return location;
}

QString DatabaseLocation::displayName() const
{
    if (!m_postgres)
        return m_database;
    QString text = u"postgresql://"_s;
    if (!m_user.isEmpty())
        text += m_user + u'@';
    text += m_host.startsWith(u'/') ? QString() : m_host;
    if (m_port >= 0)
        text += u':' + QString::number(m_port);
    text += u'/' + m_database;
    if (m_host.startsWith(u'/'))
        text += u"?host="_s + m_host;
    return text;
}

QString DatabaseLocation::driverName() const
{
    return m_postgres ? u"QPSQL"_s : u"QSQLITE"_s;
}

QString DatabaseLocation::connectOptions() const
{
    if (!m_postgres)
        return u"QSQLITE_BUSY_TIMEOUT=10000"_s; // writers wait for each other instead of failing
    QString options =
        u"connect_timeout=%1;application_name=kiv33000-server"_s.arg(connectTimeoutSeconds);
    if (!m_options.isEmpty())
        options += u';' + m_options;
    return options;
}

void DatabaseLocation::applyTo(QSqlDatabase& db) const
{
    db.setDatabaseName(m_database);
    if (m_postgres) {
        db.setHostName(m_host);
        db.setPort(m_port);
        db.setUserName(m_user);
    }
    db.setConnectOptions(connectOptions());
}

QString defaultServerDatabaseFile()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (QCoreApplication::applicationName().isEmpty() || dir.isEmpty()) {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        dir = base + u"/kiv33000"_s;
    }
    QDir().mkpath(dir);
    return dir + u"/kiv33000-demo.sqlite"_s;
}
