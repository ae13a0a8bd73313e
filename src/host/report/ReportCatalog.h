#pragma once

#include "host/report/ReportDefinition.h"

#include <QString>
#include <QStringList>

// The report definitions of one report code: the files <directory>/<code>/<name>.json.
// A name becomes a file name only through safeFileName, so no name can reach a file
// outside that folder.
class ReportCatalog
{
public:
    ReportCatalog() = default;
    ReportCatalog(QString reportsDirectory, QString reportCode);

    QString reportsDirectory() const { return m_directory; }
    QString reportCode() const { return m_code; }
    QString folder() const; // <directory>/<code>

    // The definition names (file names without ".json"), sorted; empty when the folder is
    // missing or holds none.
    QStringList names() const;
    bool contains(const QString& name) const;

    // Reads a definition; a missing file or a bad definition is a HostError naming the file.
    ReportDefinition load(const QString& name) const;
    // Writes a definition under `name` (made safe first; the folder is created when
    // missing); returns the name it was saved under. Failures are HostErrors.
    QString save(const QString& name, const ReportDefinition& definition) const;
    QString filePath(const QString& name) const; // of the safe name

    // `name` without path separators, control characters and characters that file systems
    // refuse; leading dots and blanks dropped; empty when nothing is left.
    static QString safeFileName(const QString& name);

private:
    QString m_directory;
    QString m_code;
};

// The reports directory when the host sets none: <bindir>/../share/kiv33000/reports when
// installed, else the source tree's reports/ (a build-tree run).
QString defaultReportsDirectory();
