#include "widgets/RecentFolder.h"

#include "widgets/UserStateFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace {
const QString group = u"Pastas"_s;
} // namespace

QString RecentFolder::startFolder(const QString& kind)
{
    QSettings ini(UserStateFile::path(), QSettings::IniFormat);
    ini.beginGroup(group);
    const QString last = ini.value(kind).toString();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void RecentFolder::remember(const QString& kind, const QString& filePath)
{
    if (filePath.isEmpty())
        return;
    QSettings ini(UserStateFile::path(), QSettings::IniFormat);
    ini.beginGroup(group);
    ini.setValue(kind, QFileInfo(filePath).absolutePath());
}
