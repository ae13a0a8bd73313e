#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The tables a caterer's files fill, as the importer and the export see them: each column's
// kind and size (what a cell is checked against before anything is written), the primary key
// (rows are upserted by it), the references to other tables (checked against the database and
// the other files of the same import) and the order in which tables depend on one another.
// Kept in step with appserver/sql by a test that compares it with the schema of a new database.
namespace ImportCatalog {

enum class Kind { Text, Integer, Decimal, Date };

struct Column
{
    QString name;
    Kind kind = Kind::Text;
    int size = 0;       // Text: the most characters it holds
    bool fixed = false; // CHAR(n): exactly `size` characters
};

struct Reference
{
    QStringList columns; // of this table
    QString table;       // the table referred to
    QStringList targets; // its columns, in the same order
};

struct Table
{
    QString name;
    QList<Column> columns;
    QStringList key;
    QList<Reference> references;
    // What a forecast date range (--previsao-de/--previsao-ate) limits: the date column.
    QString dateColumn;

    int columnIndex(const QString& column) const;
    QStringList columnNames() const;
};

// Every importable table, parents before children.
const QList<Table>& tables();
// The table named (any case), or nullptr.
const Table* find(const QString& name);
// The table whose columns a file's header names (any case, any order), or nullptr.
const Table* forHeader(const QStringList& header);
// Position of a table in the dependency order.
int order(const QString& table);

} // namespace ImportCatalog
