#pragma once

#include <QString>

// The folder a kind of file was last saved in (a report's "Salvar como", a print to a file),
// kept in the user's settings file (UserStateFile, group "Pastas") so that the next dialog
// starts there. A dialog never starts in the process's working directory, which is "/" for
// a program started from the desktop's menu.
class RecentFolder
{
public:
    // The folder last used for `kind` while it still exists, else the user's documents
    // folder (QStandardPaths::DocumentsLocation) when there is one, else the home folder.
    static QString startFolder(const QString& kind);
    // Keeps the folder of `filePath` for `kind`.
    static void remember(const QString& kind, const QString& filePath);
};
