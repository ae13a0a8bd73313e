#pragma once

#include "report/ReportDefinition.h"

#include <QString>
#include <QStringList>

// The report definitions of one report code: the shared files <directory>/<code>/<name>.json
// and the user's own copies <user directory>/<code>/<name>.json. A user's copy stands in for
// the shared definition of the same name; saving always writes the user's copy, so a shared
// definition (installed, or tracked in a checkout) is never written. A name becomes a file
// name only through safeFileName, so no name can reach a file outside those folders.
class ReportCatalog
{
public:
    ReportCatalog() = default;
    ReportCatalog(QString reportsDirectory, QString reportCode,
                  QString userDirectory = defaultUserDirectory());

    QString reportsDirectory() const { return m_directory; }
    QString userDirectory() const { return m_userDirectory; }
    QString reportCode() const { return m_code; }
    QString folder() const;     // <directory>/<code>: the shared definitions
    QString userFolder() const; // <user directory>/<code>: the user's copies

    // The definition names (file names without ".json") of both folders, each once, sorted;
    // empty when neither holds any.
    QStringList names() const;
    bool contains(const QString& name) const;
    bool hasUserCopy(const QString& name) const;
    bool hasSharedCopy(const QString& name) const;

    // The class groups of the report code's dataset, for the definitions that do not say
    // (those written before "classGroups" existed); none unless set.
    void setClassGroups(const ReportClassGroups& classGroups) { m_classGroups = classGroups; }
    const ReportClassGroups& classGroups() const { return m_classGroups; }
    // The same for the data columns of a definition without "dataColumns".
    void setDataColumns(const ReportDataColumns& columns) { m_dataColumns = columns; }
    const ReportDataColumns& dataColumns() const { return m_dataColumns; }

    // Reads a definition, the user's copy when there is one; a missing file or a bad
    // definition is a HostError naming the file.
    ReportDefinition load(const QString& name) const;
    // Writes the user's copy of a definition under `name` (made safe first; the folder is
    // created when missing); returns the name it was saved under. Failures are HostErrors.
    QString save(const QString& name, const ReportDefinition& definition) const;
    // Drops the user's copy of `name`, so the shared definition is read again. False when
    // there was no copy; a copy that cannot be removed is a HostError.
    bool removeUserCopy(const QString& name) const;

    QString filePath(const QString& name) const;       // the file load reads
    QString sharedFilePath(const QString& name) const; // of the safe name
    QString userFilePath(const QString& name) const;   // of the safe name

    // `name` without path separators, control characters and characters that file systems
    // refuse; leading dots and blanks dropped; empty when nothing is left.
    static QString safeFileName(const QString& name);
    // Where a user's copies live: <the application's data folder>/reports.
    static QString defaultUserDirectory();

private:
    QString m_directory;
    QString m_code;
    QString m_userDirectory;
    ReportClassGroups m_classGroups;
    ReportDataColumns m_dataColumns;
};

// The shared reports directory when the host sets none: <bindir>/../share/kiv33000/reports,
// installed and in the build tree alike.
QString defaultReportsDirectory();
