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
// on PostgreSQL.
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

    bool holds(const QString& table) const;
    // The staging table's name.
    static QString stageName(const QString& table);

private:
    struct Batch;
    Batch& batchFor(const ImportCatalog::Table& table);
    void send(Batch& batch, int rows);

    QSqlDatabase& m_db;
    std::map<QString, std::unique_ptr<Batch>> m_batches;
};
