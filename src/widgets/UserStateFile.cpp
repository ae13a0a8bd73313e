#include "widgets/UserStateFile.h"

#include <QCoreApplication>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace {
QString& slot()
{
    static QString path;
    return path;
}
} // namespace

QString UserStateFile::path()
{
    if (!slot().isEmpty())
        return slot();
    const QString org = QCoreApplication::organizationName();
    const QString app = QCoreApplication::applicationName();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
           (org.isEmpty() ? app : org) + u'/' + app + u".ini"_s;
}

void UserStateFile::setPath(const QString& path)
{
    slot() = path;
}
