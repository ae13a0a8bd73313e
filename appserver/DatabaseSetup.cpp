#include "appserver/DatabaseSetup.h"

#include "appserver/DatabaseLocation.h"
#include "appserver/DemoDatabase.h"
#include "appserver/PlanScratch.h"
#include "appserver/ReferenceCache.h"
#include "appserver/SchemaMigrator.h"
#include "appserver/ServerDatabase.h"
#include "appserver/SetupLock.h"
#include "base/HostError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace {

// The tables that tell a database of this server from another program's.
const QStringList ourTables = {u"VERSAOESQUEMA"_s, u"FILIAL"_s, u"COMPANHIA"_s};

bool hasAny(const QStringList& tables, const QStringList& wanted)
{
    for (const QString& table : wanted)
        if (tables.contains(table, Qt::CaseInsensitive))
            return true;
    return false;
}

// A file that must be a SQLite database, looked at without opening it: the driver would
// accept a missing file (creating it) or garbage (failing only at the first statement).
void refuseUnlessSqliteFile(const QString& file)
{
    const QFileInfo info(file);
    if (!info.exists()) {
        const QString folder = info.absolutePath();
        if (!QFileInfo(folder).isDir())
            throw HostError(u"O banco %1 não existe (nem a pasta %2). Crie-o com --criar-banco "
                            u"ou --gerar-demo."_s.arg(file, folder));
        throw HostError(
            u"O banco %1 não existe. Crie-o com --criar-banco ou --gerar-demo."_s.arg(file));
    }
    if (info.isDir())
        throw HostError(u"%1 é uma pasta, não um banco SQLite."_s.arg(file));
    if (info.size() == 0)
        throw HostError(
            u"O arquivo %1 está vazio (0 bytes): não é um banco do servidor."_s.arg(file));
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw HostError(u"Não foi possível ler o banco %1: %2."_s.arg(file, f.errorString()));
    static const QByteArray magic("SQLite format 3\0", 16);
    if (f.read(magic.size()) != magic)
        throw HostError(u"O arquivo %1 não é um banco SQLite."_s.arg(file));
}

// The tables of a SQLite file, read on a read-only connection of its own: setting up a
// session (its journal mode) would already write into another program's file.
QStringList sqliteTables(const QString& file)
{
    const QString connection = u"kiv_appserver_probe"_s;
    QStringList tables;
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
        db.setDatabaseName(file);
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000"_s);
        if (!db.open()) {
            failure = db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (!q.exec(u"SELECT name FROM sqlite_master WHERE type = 'table'"_s))
                failure = q.lastError().text();
            while (q.next())
                tables.append(q.value(0).toString());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    if (!failure.isEmpty())
        throw HostError(
            u"O arquivo %1 não é um banco SQLite legível (%2)."_s.arg(file, failure.trimmed()));
    return tables;
}

bool tableHasRows(QSqlDatabase& db, const QString& table)
{
    QSqlQuery q(db);
    if (!q.exec(u"SELECT 1 FROM %1 LIMIT 1"_s.arg(table)))
        throwDatabaseError(q.lastError(), u"Não foi possível ler a tabela %1."_s.arg(table));
    return q.next();
}

// A database with our schema but nothing to plan: the planner would only see "Companhia deve
// ser informada.".
void refuseUnlessFilled(QSqlDatabase& db, const QString& shown)
{
    const bool branches = tableHasRows(db, u"FILIAL"_s);
    const bool companies = tableHasRows(db, u"COMPANHIA"_s);
    if (branches && companies)
        return;
    const QString lacks = !branches && !companies ? u"sem filiais nem companhias"_s
                          : !branches             ? u"sem filiais"_s
                                                  : u"sem companhias"_s;
    throw HostError(u"O banco %1 está %2: um banco criado e nunca preenchido? Preencha as "
                    u"tabelas FILIAL e COMPANHIA (ou grave a demonstração com --gerar-demo)."_s.arg(
                        shown, lacks));
}

QString notOurs(const QString& shown)
{
    return u"O banco %1 é de outro programa: não tem as tabelas do servidor (VERSAOESQUEMA, "
           u"FILIAL, COMPANHIA)."_s.arg(shown);
}

} // namespace

void DatabaseSetup::prepare(const QString& name, bool withDemoData)
{
    const DatabaseLocation location = DatabaseLocation::parse(name);
    if (!location.isPostgres())
        QDir().mkpath(QFileInfo(name).absolutePath()); // a URL is no path: nothing to create
    SetupLock lock(name);
    // Looked at under the lock: a server that waited finds the file the first one wrote.
    if (!location.isPostgres() && withDemoData && !QFileInfo::exists(name))
        generateDemoDatabase(name);
    QSqlDatabase db = ServerDatabase::connection(name);
    ReferenceCache::forget(db);
    SchemaMigrator::migrate(db);
    PlanScratch(db).removeStale();
}

void DatabaseSetup::openExisting(const QString& name)
{
    const DatabaseLocation location = DatabaseLocation::parse(name);
    const QString shown = location.displayName();
    if (!location.isPostgres()) {
        refuseUnlessSqliteFile(name);
        if (!hasAny(sqliteTables(name), ourTables))
            throw HostError(notOurs(shown));
    }
    SetupLock lock(name);
    QSqlDatabase db = ServerDatabase::connection(name);
    if (location.isPostgres() && !hasAny(db.tables(), ourTables))
        throw HostError(notOurs(shown) +
                        u" Crie o esquema com --criar-banco ou grave a demonstração com "
                        u"--gerar-demo."_s);
    ReferenceCache::forget(db);
    SchemaMigrator::migrate(db);
    refuseUnlessFilled(db, shown);
    PlanScratch(db).removeStale();
}

void DatabaseSetup::createEmpty(const QString& name)
{
    const DatabaseLocation location = DatabaseLocation::parse(name);
    const QString shown = location.displayName();
    if (location.isPostgres()) {
        SetupLock lock(name);
        QSqlDatabase db = ServerDatabase::connection(name);
        if (hasAny(db.tables(), ourTables))
            throw HostError(
                u"O banco %1 já tem as tabelas do servidor; --criar-banco só cria um banco "
                u"novo."_s.arg(shown));
        // PostgreSQL's DDL is transactional: the schema is made whole or not at all.
        if (!db.transaction())
            throwDatabaseError(db.lastError(), u"Não foi possível iniciar a criação do banco."_s);
        try {
            SchemaMigrator::migrate(db, false);
            if (!db.commit())
                throwDatabaseError(db.lastError(),
                                   u"Não foi possível concluir a criação do banco."_s);
        } catch (...) {
            db.rollback();
            throw;
        }
        return;
    }
    const QFileInfo info(name);
    if (info.exists() || info.isSymLink())
        throw HostError(u"%1 já existe; --criar-banco só cria um banco novo (nunca substitui "
                        u"um arquivo)."_s.arg(name));
    if (!QFileInfo(info.absolutePath()).isDir())
        throw HostError(u"A pasta %1 não existe; crie-a antes do banco: mkdir -p %1"_s.arg(
            info.absolutePath()));
    try {
        SetupLock lock(name);
        QSqlDatabase db = ServerDatabase::connection(name);
        SchemaMigrator::migrate(db);
    } catch (...) {
        ServerDatabase::closeConnection(name);
        QFile::remove(name);
        QFile::remove(name + u"-wal"_s);
        QFile::remove(name + u"-shm"_s);
        throw;
    }
}
