#include "importer/StagedChecks.h"

#include "appserver/ServerDatabase.h"
#include "appserver/SqlValues.h"
#include "importer/StagingArea.h"

#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace {

QString matching(const QStringList& left, const QString& a, const QStringList& right,
                 const QString& b)
{
    QStringList terms;
    for (int i = 0; i < left.size(); ++i)
        terms.append(u"%1.%2 = %3.%4"_s.arg(a, left[i], b, right[i]));
    return terms.join(u" AND "_s);
}

QString prefixed(const QStringList& columns, const QString& alias)
{
    QStringList list;
    for (const QString& c : columns)
        list.append(alias + u'.' + c);
    return list.join(u", "_s);
}

} // namespace

StagedChecks::StagedChecks(QSqlDatabase& db, std::function<QString(int)> fileName,
                           std::function<int(int, const QString&)> columnOf)
    : m_db(db), m_fileName(std::move(fileName)), m_columnOf(std::move(columnOf))
{
}

void StagedChecks::check(const ImportCatalog::Table& table, const QStringList& stagedTables,
                         QList<ImportProblem>& problems, int limit)
{
    for (const ImportCatalog::Reference& ref : table.references)
        reference(table, ref, stagedTables.contains(ref.table), problems, limit);
}

void StagedChecks::reference(const ImportCatalog::Table& table, const ImportCatalog::Reference& ref,
                             bool parentStaged, QList<ImportProblem>& problems, int limit)
{
    if (problems.size() >= limit)
        return;
    const QString stage = StagingArea::stageName(table.name);
    QString sql = u"SELECT s.NRARQUIVO, s.NRLINHA, %1 FROM %2 s WHERE NOT EXISTS (SELECT 1 FROM "
                  u"%3 p WHERE %4)"_s.arg(prefixed(ref.columns, u"s"_s), stage, ref.table,
                                          matching(ref.targets, u"p"_s, ref.columns, u"s"_s));
    if (parentStaged)
        sql += u" AND NOT EXISTS (SELECT 1 FROM %1 q WHERE %2)"_s.arg(
            StagingArea::stageName(ref.table), matching(ref.targets, u"q"_s, ref.columns, u"s"_s));
    sql += u" ORDER BY s.NRARQUIVO, s.NRLINHA LIMIT %1"_s.arg(limit - problems.size());
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throwDatabaseError(q.lastError(), u"Falha ao conferir %1."_s.arg(table.name));
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < ref.columns.size(); ++i)
            values.append(SqlValues::chars(q.value(2 + i)));
        const int file = q.value(0).toInt();
        QString reason;
        if (ref.table == u"CIAFILIAL")
            reason = u"a companhia %1 não é atendida pela filial %2 (CIAFILIAL)"_s.arg(values[1],
                                                                                       values[0]);
        else if (ref.columns.size() == 1)
            reason = u"%1 %2 não existe em %3"_s.arg(ref.columns[0], values[0], ref.table);
        else
            reason = u"%1 %2 não existe em %3"_s.arg(ref.columns.join(u'/'), values.join(u'/'),
                                                     ref.table);
        problems.append({m_fileName(file), q.value(1).toLongLong(),
                         m_columnOf(file, ref.columns.last()), reason});
    }
    fetchedOrThrow(q, u"Falha ao conferir %1."_s.arg(table.name));
}
