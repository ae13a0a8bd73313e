#pragma once

#include "import/ImportProblem.h"
#include "importer/ImportOptions.h"
#include "importer/StagedChanges.h"

#include <QList>
#include <QSqlDatabase>
#include <cstdio>

class ImportProgress;

// One run of kiv33000-importar over the files of its command line: each file's kind found
// from its content (or --tipo), the files staged in dependency order whatever order they were
// given in, everything checked, and then one transaction that applies it all (or, with
// --simular, rolls it all back). Any problem and nothing of the server's tables changes:
// the problems are listed as FILE:LINE[:COLUMN]: reason, at most `maxProblems`.
class ImportRun
{
public:
    ImportRun(const ImportOptions& options, ImportProgress& progress, FILE* out, FILE* err);

    // The program's exit status: 0 imported (or simulated), 1 any problem in the files or
    // the database, 2 a command line that names no table a file holds.
    int run();

    const QList<TableChanges>& changes() const { return m_changes; }

    static constexpr int maxProblems = 100;

private:
    struct File;
    bool stageFiles(QSqlDatabase& db);
    void apply(QSqlDatabase& db);
    void printProblems();
    void printSummary();
    void say(const QString& text, FILE* to = nullptr);

    const ImportOptions& m_options;
    ImportProgress& m_progress;
    FILE* m_out; // the summary
    FILE* m_err; // the problems
    QList<ImportProblem> m_problems;
    qint64 m_beyond = 0;
    qint64 m_legsLeftOut = 0;
    QStringList m_staged; // tables with staged rows, in dependency order
    QList<TableChanges> m_changes;
};
