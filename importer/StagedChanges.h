#pragma once

#include "importer/ImportCatalog.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

// What an import does to one table, counted before it is done: rows the files add, rows whose
// values they change, rows of a replaced scope that they do not hold (removed) and rows they
// give exactly as stored. The summary of --simular and of every import.
struct TableChanges
{
    QString table;
    qint64 added = 0;
    qint64 changed = 0;
    qint64 removed = 0;
    qint64 unchanged = 0;
};

// Which rows of a table the files stand for whole: every row (--substituir TABELA), or the
// forecasts of a date range (--previsao-de/--previsao-ate); rows of the scope that no file
// holds are removed.
struct ReplacedScope
{
    bool whole = false;
    QDate from; // a null date: open
    QDate to;
    bool any() const { return whole || from.isValid() || to.isValid(); }
};

// Counts and applies the staged rows of one table (StagingArea) on the server's table:
// upserted by primary key, in one statement per kind of change, inside the caller's
// transaction.
class StagedChanges
{
public:
    StagedChanges(QSqlDatabase& db, const ImportCatalog::Table& table, bool staged,
                  ReplacedScope scope);

    TableChanges count();
    // Rows of the scope the files do not hold; run children first.
    void remove();
    // New and changed rows; run parents first.
    void upsert();

private:
    QString scopeCondition(const QString& alias) const;
    qint64 scalar(const QString& sql);

    QSqlDatabase& m_db;
    const ImportCatalog::Table& m_table;
    bool m_staged;
    ReplacedScope m_scope;
};
