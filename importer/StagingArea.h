#pragma once

#include "importer/ImportCatalog.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantList>
#include <memory>

// The rows of an import held beside the real tables until the whole import is known good:
// one temporary table per table imported (IMP_<table>, the table's columns plus where each
// row came from), in the importer's own session only. Nothing of the server's tables is
// written while files are read and checked, so on SQLite the import takes the write lock only
// for its last step (apply()), and a failed import leaves the database file untouched.
// Rows go in in batches of one multi-row INSERT: one statement per row costs a round trip each
// on PostgreSQL. The rows go first into a table without a key, in the files' order (cheap to
// append), then once, sorted, into one with the table's primary key: the checks, the counts and
// the writing then go through the rows in key order, as the server's tables store them.
class StagingArea
{
public:
    explicit StagingArea(QSqlDatabase& db);
    ~StagingArea();

    // One row of `table` read from file number `file` at `line`; `values` in the order of the
    // table's columns, already converted (QString, qint64, double, "yyyy-MM-dd").
    void add(const ImportCatalog::Table& table, int file, qint64 line, const QVariantList& values);
    // Sends the rows still in the batches.
    void flush();
    // After the last row: each table's rows in the order of its key, a key given twice kept
    // once (duplicates() says where).
    void finish();

    bool holds(const QString& table) const;

    // A row whose key an earlier row of the files already gave: the staging table keeps the
    // first, and this says where both came from.
    struct Duplicate
    {
        QString table;
        QStringList key;
        int file = 0;
        qint64 line = 0;
        int firstFile = 0;
        qint64 firstLine = 0;
    };
    const QList<Duplicate>& duplicates() const { return m_duplicates; }
    // The staging table's name (keyed, filled by finish()).
    static QString stageName(const QString& table);
    // The table the rows go to as they are read, before finish().
    static QString rawName(const QString& table);

private:
    struct Batch;
    Batch& batchFor(const ImportCatalog::Table& table);
    void send(Batch& batch, int rows);
    void findDuplicates(const ImportCatalog::Table& table);
    qint64 rowCount(const QString& stage);

    QSqlDatabase& m_db;
    std::map<QString, std::unique_ptr<Batch>> m_batches;
    QList<Duplicate> m_duplicates;
};
