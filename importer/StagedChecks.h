#pragma once

#include "import/ImportProblem.h"
#include "importer/ImportCatalog.h"

#include <QSqlDatabase>
#include <QStringList>
#include <functional>

// The checks an import can make only once every file is staged (StagingArea): a reference to a row
// that neither the database nor the files hold (a class code absent from CLASSE, a leg of an
// airline the branch does not serve). Set by set, in SQL, so a million forecasts are checked
// without holding them.
class StagedChecks
{
public:
    // `fileName(n)`: the name shown for file number n; `columnOf(n, column)`: the column's
    // position in that file (from 1), 0 when the file has no such column (an SSIM file).
    StagedChecks(QSqlDatabase& db, std::function<QString(int)> fileName,
                 std::function<int(int, const QString&)> columnOf);

    // Appends what is wrong with the staged rows of `table`, at most `limit` problems in all.
    void check(const ImportCatalog::Table& table, const QStringList& stagedTables,
               QList<ImportProblem>& problems, int limit);

private:
    void reference(const ImportCatalog::Table& table, const ImportCatalog::Reference& ref,
                   bool parentStaged, QList<ImportProblem>& problems, int limit);

    QSqlDatabase& m_db;
    std::function<QString(int)> m_fileName;
    std::function<int(int, const QString&)> m_columnOf;
};
