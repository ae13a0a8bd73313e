#pragma once

#include "import/ImportProblem.h"
#include "importer/ImportOptions.h"

#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <memory>

class ImportProgress;
class StagingArea;

// The files of one import: each one's kind found from its first bytes (an SSIM header record,
// a workbook's zip archive, else CSV) or named by --tipo, its table from its header row, and
// the files put in the order their tables depend on one another (branches before their
// stations, airlines before flights, legs before what they load), whatever order they came in.
class FileKinds
{
public:
    FileKinds(QSqlDatabase& db, const ImportOptions& options, StagingArea& staging,
              ImportProgress& progress);
    ~FileKinds();

    // Opens every file and recognises it; false with problems when any cannot be read.
    bool open(QList<ImportProblem>& problems);
    // Stages the rows of every file, in dependency order.
    void stage(QList<ImportProblem>& problems, int limit, qint64& beyond);

    // The tables the files hold, in dependency order.
    QStringList tables() const;
    QString name(int file) const;
    int columnOf(int file, const QString& column) const;
    qint64 legsLeftOut() const { return m_legsLeftOut; }

private:
    struct File;

    QSqlDatabase& m_db;
    const ImportOptions& m_options;
    StagingArea& m_staging;
    ImportProgress& m_progress;
    std::vector<std::unique_ptr<File>> m_files;
    qint64 m_legsLeftOut = 0;
};
