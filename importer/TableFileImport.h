#pragma once

#include "import/ImportProblem.h"
#include "import/TableReader.h"
#include "importer/ImportCatalog.h"

#include <QList>
#include <functional>

class StagingArea;

// One CSV file or sheet staged as rows of the table its header names: the header's columns
// matched to the table's in any case and order, each cell converted (CellValues), each row
// staged (StagingArea). A row with a bad cell is listed and left out; reading goes on, so the
// administrator sees every fault of the file at once.
class TableFileImport
{
public:
    TableFileImport(TableReader& reader, QString fileName, int fileNumber);

    // The table the header names, or the one `forced` (--tipo) when set; nullptr with a problem
    // when the header names no table's columns.
    const ImportCatalog::Table* recognise(const ImportCatalog::Table* forced,
                                          QList<ImportProblem>& problems);
    // Stages every row; problems appended (at most `limit` in all, the rest counted).
    void stage(StagingArea& staging, QList<ImportProblem>& problems, int limit, qint64& beyond,
               const std::function<void()>& progress);

    // The position in the file (from 1) of `column`, 0 when absent.
    int columnOf(const QString& column) const;
    qint64 rows() const { return m_rows; }

private:
    TableReader& m_reader;
    QString m_fileName;
    int m_fileNumber;
    const ImportCatalog::Table* m_table = nullptr;
    QList<int> m_positions; // for each column of the table, its cell in the file (from 0)
    qint64 m_rows = 0;
};
