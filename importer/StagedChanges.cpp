#include "importer/StagedChanges.h"

#include "appserver/ServerDatabase.h"
#include "appserver/SqlValues.h"
#include "importer/StagingArea.h"

#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace {

QString matching(const QStringList& columns, const QString& a, const QString& b)
{
    QStringList terms;
    for (const QString& c : columns)
        terms.append(u"%1.%3 = %2.%3"_s.arg(a, b, c));
    return terms.join(u" AND "_s);
}

} // namespace

StagedChanges::StagedChanges(QSqlDatabase& db, const ImportCatalog::Table& table, bool staged,
                             ReplacedScope scope)
    : m_db(db), m_table(table), m_staged(staged), m_scope(scope)
{
}

qint64 StagedChanges::scalar(const QString& sql)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.exec(sql) || !q.next())
        throwDatabaseError(q.lastError(), u"Falha ao comparar %1 com o banco."_s.arg(m_table.name));
    return q.value(0).toLongLong();
}

QString StagedChanges::scopeCondition(const QString& alias) const
{
    QStringList terms;
    if (!m_scope.whole) {
        if (m_scope.from.isValid())
            terms.append(u"%1.%2 >= '%3'"_s.arg(alias, m_table.dateColumn,
                                                SqlValues::dateText(m_scope.from)));
        if (m_scope.to.isValid())
            terms.append(
                u"%1.%2 <= '%3'"_s.arg(alias, m_table.dateColumn, SqlValues::dateText(m_scope.to)));
    }
    return terms.isEmpty() ? u"1 = 1"_s : terms.join(u" AND "_s);
}

TableChanges StagedChanges::count()
{
    TableChanges changes;
    changes.table = m_table.name;
    const QString stage = StagingArea::stageName(m_table.name);
    if (m_staged) {
        const qint64 total = scalar(u"SELECT COUNT(*) FROM %1"_s.arg(stage));
        changes.added =
            scalar(u"SELECT COUNT(*) FROM %1 s WHERE NOT EXISTS (SELECT 1 FROM %2 t "
                   u"WHERE %3)"_s.arg(stage, m_table.name, matching(m_table.key, u"t"_s, u"s"_s)));
        changes.unchanged =
            scalar(u"SELECT COUNT(*) FROM %1 s WHERE EXISTS (SELECT 1 FROM %2 t WHERE %3)"_s.arg(
                stage, m_table.name, matching(m_table.columnNames(), u"t"_s, u"s"_s)));
        changes.changed = total - changes.added - changes.unchanged;
    }
    if (m_scope.any())
        changes.removed = scalar(
            m_staged ? u"SELECT COUNT(*) FROM %1 t WHERE %2 AND NOT EXISTS (SELECT 1 FROM %3 s "
                       u"WHERE %4)"_s.arg(m_table.name, scopeCondition(u"t"_s), stage,
                                          matching(m_table.key, u"t"_s, u"s"_s))
                     : u"SELECT COUNT(*) FROM %1 t WHERE %2"_s.arg(m_table.name,
                                                                   scopeCondition(u"t"_s)));
    return changes;
}

void StagedChanges::remove()
{
    if (!m_scope.any())
        return;
    const QString stage = StagingArea::stageName(m_table.name);
    // No alias on the target: SQLite takes none in a DELETE.
    const QString sql =
        m_staged ? u"DELETE FROM %1 WHERE %2 AND NOT EXISTS (SELECT 1 FROM %3 s WHERE %4)"_s.arg(
                       m_table.name, scopeCondition(m_table.name), stage,
                       matching(m_table.key, m_table.name, u"s"_s))
                 : u"DELETE FROM %1 WHERE %2"_s.arg(m_table.name, scopeCondition(m_table.name));
    QSqlQuery q(m_db);
    if (!q.exec(sql))
        throwDatabaseError(q.lastError(),
                           u"Não foi possível remover as linhas de %1 que os arquivos não "
                           u"trazem (outra tabela ainda as usa?)."_s.arg(m_table.name));
}

void StagedChanges::upsert()
{
    if (!m_staged)
        return;
    const QStringList columns = m_table.columnNames();
    QStringList others;
    for (const QString& c : columns)
        if (!m_table.key.contains(c))
            others.append(u"%1 = excluded.%1"_s.arg(c));
    const QString stage = StagingArea::stageName(m_table.name);
    QStringList selected;
    for (const QString& c : columns)
        selected.append(u"s."_s + c);
    const QString sql =
        u"INSERT INTO %1 (%2) SELECT %3 FROM %4 s WHERE NOT EXISTS (SELECT 1 FROM %1 t WHERE %5) "
        u"ON CONFLICT (%6) DO %7"_s.arg(
            m_table.name, columns.join(u", "_s), selected.join(u", "_s), stage,
            matching(columns, u"t"_s, u"s"_s), m_table.key.join(u", "_s),
            others.isEmpty() ? u"NOTHING"_s : u"UPDATE SET "_s + others.join(u", "_s));
    QSqlQuery q(m_db);
    if (!q.exec(sql))
        throwDatabaseError(q.lastError(),
                           u"Não foi possível gravar as linhas de %1."_s.arg(m_table.name));
}
