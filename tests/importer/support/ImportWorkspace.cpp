#include "ImportWorkspace.h"

#include "FixtureDatabase.h"
#include "ImporterRun.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

QString ImportWorkspace::databaseName(const QString& stem)
{
    return newDatabase(m_dir, stem + QString::number(++m_serial));
}

QString ImportWorkspace::folder()
{
    const QString path = m_dir.filePath(u"arquivos%1"_s.arg(++m_serial));
    QDir().mkpath(path);
    return path;
}

QString ImportWorkspace::emptyDatabase()
{
    const QString name = databaseName(m_stem);
    if (name.isEmpty() || ImporterRun::server({u"--criar-banco"_s, name}).status != 0)
        return {};
    return name;
}

QString ImportWorkspace::loadedDatabase(const QMap<QString, QString>& files)
{
    const QString name = emptyDatabase();
    if (name.isEmpty())
        return {};
    const ImporterRun run =
        ImporterRun::importer(QStringList{u"--banco"_s, name} + writeFiles(folder(), files));
    return run.status == 0 ? name : QString();
}
