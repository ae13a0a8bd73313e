#include "importer/ImportRun.h"

#include "appserver/DatabaseLocation.h"
#include "appserver/SchemaMigrator.h"
#include "appserver/ServerDatabase.h"
#include "appserver/SetupLock.h"
#include "base/ConsoleLine.h"
#include "base/HostError.h"
#include "importer/FileKinds.h"
#include "importer/ImportProgress.h"
#include "importer/StagedChecks.h"
#include "importer/StagingArea.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Whether a SQLite file holds the server's schema, looked at on a read-only connection of its
// own: the server's session set-up (its journal mode) would already write into another
// program's file.
bool serversSqliteFile(const QString& file)
{
    const QString connection = u"kiv_importer_probe"_s;
    bool ours = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
        db.setDatabaseName(file);
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000"_s);
        if (db.open()) {
            QSqlQuery q(db);
            ours = q.exec(u"SELECT 1 FROM sqlite_master WHERE type = 'table' AND "
                          u"upper(name) = 'VERSAOESQUEMA'"_s) &&
                   q.next();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ours;
}

} // namespace

ImportRun::ImportRun(const ImportOptions& options, ImportProgress& progress, FILE* out, FILE* err)
    : m_options(options), m_progress(progress), m_out(out), m_err(err)
{
}

void ImportRun::say(const QString& text, FILE* to)
{
    ::say(to ? to : m_out, text);
}

int ImportRun::run()
{
    const DatabaseLocation location = DatabaseLocation::parse(m_options.database);
    if (!location.isPostgres() && !QFileInfo(m_options.database).isFile())
        throw HostError(u"O banco %1 não existe. Crie-o com kiv33000-server --criar-banco %1 "
                        u"(ou --gerar-demo)."_s.arg(m_options.database));
    if (!location.isPostgres() && !serversSqliteFile(m_options.database))
        throw HostError(u"O banco %1 não tem as tabelas do servidor. Crie-o com kiv33000-server "
                        u"--criar-banco %1."_s.arg(location.displayName()));
    QSqlDatabase db = ServerDatabase::connection(m_options.database);
    if (ServerDatabase::isPostgres(db)) {
        // "table does not exist, skipping" and the like are not the administrator's business.
        QSqlQuery quiet(db);
        quiet.exec(u"SET client_min_messages = warning"_s);
    }
    if (!db.tables().contains(u"VERSAOESQUEMA"_s, Qt::CaseInsensitive))
        throw HostError(u"O banco %1 não tem as tabelas do servidor. Crie-o com kiv33000-server "
                        u"--criar-banco %1."_s.arg(location.displayName()));
    {
        // A database of an older version gets the tables the files may fill.
        SetupLock lock(m_options.database);
        SchemaMigrator::migrate(db);
    }
    int status = 0;
    {
        StagingArea staging(db);
        FileKinds files(db, m_options, staging, m_progress);
        if (!files.open(m_problems)) {
            m_progress.finish();
            printProblems();
            return 1;
        }
        for (const QString& table : std::as_const(m_options.replaced))
            if (!files.tables().contains(table)) {
                say(u"kiv33000-importar: --substituir %1: nenhum arquivo traz %1 (nada seria "
                    u"importado, tudo removido)."_s.arg(table),
                    m_err);
                return 2;
            }
        files.stage(m_problems, maxProblems, m_beyond);
        m_legsLeftOut = files.legsLeftOut();
        m_progress.step(u"ordenando"_s);
        staging.finish();
        for (const QString& table : files.tables())
            if (staging.holds(table))
                m_staged.append(table);
        for (const StagingArea::Duplicate& d : staging.duplicates()) {
            const QString where = d.firstFile == d.file
                                      ? u"linha %1"_s.arg(d.firstLine)
                                      : u"%1:%2"_s.arg(files.name(d.firstFile)).arg(d.firstLine);
            const ImportCatalog::Table& t = *ImportCatalog::find(d.table);
            m_problems.append({files.name(d.file), d.line, 0,
                               u"chave repetida de %1 (%2 %3): já dada na %4"_s.arg(
                                   d.table, t.key.join(u'/'), d.key.join(u'/'), where)});
        }
        if (m_problems.size() > maxProblems) {
            m_beyond += m_problems.size() - maxProblems;
            m_problems.resize(maxProblems);
        }
        if (m_problems.isEmpty()) {
            m_progress.step(u"conferindo as referências"_s);
            StagedChecks checks(
                db, [&files](int n) { return files.name(n); },
                [&files](int n, const QString& c) { return files.columnOf(n, c); });
            for (const QString& table : std::as_const(m_staged))
                checks.check(*ImportCatalog::find(table), m_staged, m_problems, maxProblems);
        }
        m_progress.finish();
        if (!m_problems.isEmpty()) {
            printProblems();
            status = 1;
        } else {
            apply(db);
            printSummary();
        }
    }
    return status;
}

void ImportRun::apply(QSqlDatabase& db)
{
    const bool postgres = ServerDatabase::isPostgres(db);
    QSqlQuery begin(db);
    // SQLite: the write lock from the start, so the transaction queues on the busy timeout
    // instead of failing on a read lock it cannot upgrade (a plan wrote meanwhile).
    if (!begin.exec(postgres ? u"BEGIN"_s : u"BEGIN IMMEDIATE"_s))
        throwDatabaseError(begin.lastError(), u"Não foi possível iniciar a importação."_s);
    try {
        if (postgres) {
            // Two imports at once would count each other's rows as their own changes.
            QSqlQuery lock(db);
            if (!lock.exec(u"SELECT pg_advisory_xact_lock(33000002)"_s))
                throwDatabaseError(lock.lastError(), u"Não foi possível obter a trava da "
                                                     u"importação."_s);
        }
        QList<StagedChanges> steps;
        for (const ImportCatalog::Table& table : ImportCatalog::tables()) {
            ReplacedScope scope;
            scope.whole = m_options.replaced.contains(table.name);
            if (!table.dateColumn.isEmpty()) {
                scope.from = m_options.forecastFrom;
                scope.to = m_options.forecastTo;
            }
            const bool staged = m_staged.contains(table.name);
            if (!staged && !scope.any())
                continue;
            steps.append(StagedChanges(db, table, staged, scope));
        }
        m_progress.step(u"comparando com o banco"_s);
        for (StagedChanges& s : steps)
            m_changes.append(s.count());
        m_progress.step(m_options.simulate ? u"simulando"_s : u"gravando"_s);
        for (auto it = steps.rbegin(); it != steps.rend(); ++it)
            it->remove();
        for (StagedChanges& s : steps)
            s.upsert();
        QSqlQuery end(db);
        if (!end.exec(m_options.simulate ? u"ROLLBACK"_s : u"COMMIT"_s))
            throwDatabaseError(end.lastError(), u"Não foi possível concluir a importação."_s);
    } catch (...) {
        QSqlQuery rollback(db);
        rollback.exec(u"ROLLBACK"_s);
        throw;
    }
    if (postgres && !m_options.simulate) {
        // Statistics for the plans' joins now, not when autovacuum first comes by.
        for (const TableChanges& c : std::as_const(m_changes))
            if (c.added + c.changed + c.removed > 0) {
                QSqlQuery analyze(db);
                analyze.exec(u"ANALYZE "_s + c.table);
            }
    }
}

void ImportRun::printProblems()
{
    for (const ImportProblem& p : std::as_const(m_problems))
        say(p.text(), m_err);
    if (m_beyond > 0)
        say(u"e mais %1"_s.arg(m_beyond), m_err);
    say(u"Nada foi importado: %1 erro(s)."_s.arg(m_problems.size() + m_beyond), m_err);
}

void ImportRun::printSummary()
{
    say(m_options.simulate ? u"Simulação (nada foi gravado):"_s : u"Importado:"_s);
    say(u"%1 %2 %3 %4 %5"_s.arg(u"TABELA"_s, -14)
            .arg(u"ADICIONADAS"_s, 12)
            .arg(u"ALTERADAS"_s, 10)
            .arg(u"REMOVIDAS"_s, 10)
            .arg(u"IGUAIS"_s, 10));
    for (const TableChanges& c : std::as_const(m_changes))
        say(u"%1 %2 %3 %4 %5"_s.arg(c.table, -14)
                .arg(c.added, 12)
                .arg(c.changed, 10)
                .arg(c.removed, 10)
                .arg(c.unchanged, 10));
    if (m_legsLeftOut > 0)
        say(u"Trechos do SSIM de estações que nenhuma filial atende (FILIALBASE), deixados de "
            u"fora: %1"_s.arg(m_legsLeftOut));
}
