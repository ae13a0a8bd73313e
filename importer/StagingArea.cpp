#include "importer/StagingArea.h"

#include "appserver/ServerDatabase.h"
#include "appserver/SqlValues.h"

using namespace Qt::Literals::StringLiterals;
using ImportCatalog::Kind;

namespace {

constexpr int batchRows = 100;

QString columnType(const ImportCatalog::Column& c)
{
    switch (c.kind) {
    case Kind::Integer:
        return u"INTEGER"_s;
    case Kind::Decimal:
        return u"DOUBLE PRECISION"_s;
    case Kind::Date:
        return u"DATE"_s;
    case Kind::Text:
        break;
    }
    return (c.fixed ? u"CHAR(%1)"_s : u"VARCHAR(%1)"_s).arg(c.size);
}

} // namespace

struct StagingArea::Batch
{
    const ImportCatalog::Table* table = nullptr;
    QVariantList values;
    int rows = 0;
    std::unique_ptr<QSqlQuery> full; // the statement for a whole batch
    bool finished = false;
};

StagingArea::StagingArea(QSqlDatabase& db) : m_db(db) {}

StagingArea::~StagingArea()
{
    // The statements go before their tables; the tables go with the session, or here when the
    // session lives on (tests run several imports on one connection).
    for (auto& [name, batch] : m_batches) {
        batch->full.reset();
        QSqlQuery drop(m_db);
        drop.exec(u"DROP TABLE IF EXISTS %1"_s.arg(stageName(name)));
        drop.exec(u"DROP TABLE IF EXISTS %1"_s.arg(rawName(name)));
    }
}

QString StagingArea::stageName(const QString& table)
{
    return u"IMP_"_s + table;
}

bool StagingArea::holds(const QString& table) const
{
    return m_batches.count(table) > 0;
}

StagingArea::Batch& StagingArea::batchFor(const ImportCatalog::Table& table)
{
    auto it = m_batches.find(table.name);
    if (it != m_batches.end())
        return *it->second;
    QStringList columns;
    for (const ImportCatalog::Column& c : table.columns)
        columns.append(c.name + u' ' + columnType(c));
    columns.append(u"NRARQUIVO INTEGER NOT NULL"_s);
    columns.append(u"NRLINHA BIGINT NOT NULL"_s);
    QSqlQuery create(m_db);
    const QString name = stageName(table.name);
    const QString raw = rawName(table.name);
    create.exec(u"DROP TABLE IF EXISTS %1"_s.arg(name));
    create.exec(u"DROP TABLE IF EXISTS %1"_s.arg(raw));
    // SQLite: the rows kept in key order, no second b-tree beside them.
    const QString rowid = ServerDatabase::isPostgres(m_db) ? QString() : u" WITHOUT ROWID"_s;
    if (!create.exec(u"CREATE TEMPORARY TABLE %1 (%2)"_s.arg(raw, columns.join(u", "_s))) ||
        !create.exec(u"CREATE TEMPORARY TABLE %1 (%2, PRIMARY KEY (%3))%4"_s.arg(
            name, columns.join(u", "_s), table.key.join(u", "_s), rowid)))
        throwDatabaseError(create.lastError(),
                           u"Não foi possível preparar a importação de %1."_s.arg(table.name));
    auto batch = std::make_unique<Batch>();
    batch->table = &table;
    Batch& result = *batch;
    m_batches.emplace(table.name, std::move(batch));
    return result;
}

void StagingArea::add(const ImportCatalog::Table& table, int file, qint64 line,
                      const QVariantList& values)
{
    Batch& batch = batchFor(table);
    batch.values.append(values);
    batch.values.append(file);
    batch.values.append(line);
    if (++batch.rows == batchRows)
        send(batch, batch.rows);
}

void StagingArea::send(Batch& batch, int rows)
{
    if (rows == 0)
        return;
    const int width = int(batch.table->columns.size()) + 2;
    const QString one = u'(' + QStringList(width, u"?"_s).join(u", "_s) + u')';
    const QString sql = u"INSERT INTO %1 VALUES %2"_s.arg(rawName(batch.table->name),
                                                          QStringList(rows, one).join(u", "_s));
    std::unique_ptr<QSqlQuery> partial;
    QSqlQuery* q = nullptr;
    if (rows == batchRows) {
        if (!batch.full) {
            batch.full = std::make_unique<QSqlQuery>(m_db);
            prepareOrThrow(*batch.full, sql);
        }
        q = batch.full.get();
    } else {
        partial = std::make_unique<QSqlQuery>(m_db);
        prepareOrThrow(*partial, sql);
        q = partial.get();
    }
    for (int i = 0; i < batch.values.size(); ++i)
        q->bindValue(i, batch.values[i]);
    execOrThrow(*q, u"Não foi possível guardar as linhas de %1."_s.arg(batch.table->name));
    batch.values.clear();
    batch.rows = 0;
}

void StagingArea::flush()
{
    for (auto& [name, batch] : m_batches)
        send(*batch, batch->rows);
}

void StagingArea::finish()
{
    flush();
    for (auto& [name, batch] : m_batches) {
        if (batch->finished)
            continue;
        batch->finished = true;
        batch->full.reset();
        const ImportCatalog::Table& table = *batch->table;
        const QString key = table.key.join(u", "_s);
        const QString raw = rawName(table.name);
        QSqlQuery q(m_db);
        // One sort, then the keyed table filled in its own order; the first row of a key kept.
        if (!q.exec(u"INSERT INTO %1 SELECT * FROM %2 ORDER BY %3, NRARQUIVO, NRLINHA ON "
                    u"CONFLICT DO NOTHING"_s.arg(stageName(table.name), raw, key)))
            throwDatabaseError(q.lastError(),
                               u"Não foi possível ordenar as linhas de %1."_s.arg(table.name));
        if (q.numRowsAffected() != rowCount(raw))
            findDuplicates(table);
        q.exec(u"DROP TABLE %1"_s.arg(raw));
    }
}

qint64 StagingArea::rowCount(const QString& stage)
{
    QSqlQuery q(m_db);
    if (!q.exec(u"SELECT COUNT(*) FROM %1"_s.arg(stage)) || !q.next())
        throwDatabaseError(q.lastError(), u"Não foi possível contar as linhas de %1."_s.arg(stage));
    return q.value(0).toLongLong();
}

void StagingArea::findDuplicates(const ImportCatalog::Table& table)
{
    // The rows the keyed table did not take, with the row of the same key that it did.
    QStringList terms;
    QStringList key;
    for (const QString& k : table.key) {
        terms.append(u"r.%1 = s.%1"_s.arg(k));
        key.append(u"r."_s + k);
    }
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.exec(u"SELECT r.NRARQUIVO, r.NRLINHA, s.NRARQUIVO, s.NRLINHA, %1 FROM %2 r JOIN %3 s "
                u"ON %4 WHERE r.NRARQUIVO <> s.NRARQUIVO OR r.NRLINHA <> s.NRLINHA ORDER BY "
                u"r.NRARQUIVO, r.NRLINHA LIMIT 1000"_s.arg(key.join(u", "_s), rawName(table.name),
                                                           stageName(table.name),
                                                           terms.join(u" AND "_s))))
        throwDatabaseError(q.lastError(),
                           u"Não foi possível conferir as chaves de %1."_s.arg(table.name));
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < table.key.size(); ++i)
            values.append(SqlValues::chars(q.value(4 + i)));
        m_duplicates.append({table.name, values, q.value(0).toInt(), q.value(1).toLongLong(),
                             q.value(2).toInt(), q.value(3).toLongLong()});
    }
}

QString StagingArea::rawName(const QString& table)
{
    return u"IMPB_"_s + table;
}
