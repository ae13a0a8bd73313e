#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class SaveFile;

// A set of files written whole or not at all (the files of one plan, one per company): each
// file goes to a temporary file beside it, and only once every file of the set is complete
// are they all put in place. A failure on the way (a full disk, a file over the size limit,
// a report that cannot be made) drops every temporary file: no new file is kept and the
// files the folder held stay as they were. The failure is one HostError that names the file
// that failed and says that no file of the set was written.
class SaveFileSet
{
public:
    SaveFileSet();
    ~SaveFileSet(); // a set not committed leaves no temporary file behind
    SaveFileSet(const SaveFileSet&) = delete;
    SaveFileSet& operator=(const SaveFileSet&) = delete;

    // Writes the next file of the set, `path`, through `write`, to its temporary file, and
    // checks that the file took every byte.
    void add(const QString& path, const std::function<void(QIODevice&)>& write);
    // Puts every file in place. Should one of them fail to take its place (the folder made
    // read-only meanwhile), the files already put in place get their previous contents back.
    // Returns the files' paths, in the order added.
    QStringList commit();

private:
    [[noreturn]] void fail(const QString& path, const QString& reason);
    void drop();

    std::vector<std::unique_ptr<SaveFile>> m_files;
    QStringList m_paths;
};
