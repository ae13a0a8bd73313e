#include "importer/StagingArea.h"

#include "appserver/ServerDatabase.h"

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
    create.exec(u"DROP TABLE IF EXISTS %1"_s.arg(name));
    if (!create.exec(u"CREATE TEMPORARY TABLE %1 (%2)"_s.arg(name, columns.join(u", "_s))))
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
    const QString sql = u"INSERT INTO %1 VALUES %2"_s.arg(stageName(batch.table->name),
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
