#include "report/ReportCatalog.h"

#include "base/HostError.h"
#include "base/SaveFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {
const QString suffix = u".json"_s;
}

ReportCatalog::ReportCatalog(QString reportsDirectory, QString reportCode, QString userDirectory)
    : m_directory(std::move(reportsDirectory)), m_code(std::move(reportCode)),
      m_userDirectory(std::move(userDirectory))
{
}

QString ReportCatalog::folder() const
{
    // The report code is a fixed name of the screen, but it is made safe all the same.
    return QDir(m_directory).filePath(safeFileName(m_code));
}

QString ReportCatalog::userFolder() const
{
    return QDir(m_userDirectory).filePath(safeFileName(m_code));
}

QStringList ReportCatalog::names() const
{
    QStringList out;
    for (const auto& [base, dir] :
         {std::pair{m_directory, folder()}, std::pair{m_userDirectory, userFolder()}}) {
        if (base.isEmpty() || !QDir(dir).exists())
            continue;
        const QFileInfoList files =
            QDir(dir).entryInfoList({u"*.json"_s}, QDir::Files | QDir::Readable);
        for (const QFileInfo& f : files)
            if (!out.contains(f.fileName().chopped(suffix.size())))
                out << f.fileName().chopped(suffix.size());
    }
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return out;
}

bool ReportCatalog::contains(const QString& name) const
{
    return hasUserCopy(name) || hasSharedCopy(name);
}

bool ReportCatalog::hasUserCopy(const QString& name) const
{
    return !m_userDirectory.isEmpty() && !safeFileName(name).isEmpty() &&
           QFileInfo::exists(userFilePath(name));
}

bool ReportCatalog::hasSharedCopy(const QString& name) const
{
    return !m_directory.isEmpty() && !safeFileName(name).isEmpty() &&
           QFileInfo::exists(sharedFilePath(name));
}

QString ReportCatalog::filePath(const QString& name) const
{
    return hasUserCopy(name) ? userFilePath(name) : sharedFilePath(name);
}

QString ReportCatalog::sharedFilePath(const QString& name) const
{
    return QDir(folder()).filePath(safeFileName(name) + suffix);
}

QString ReportCatalog::userFilePath(const QString& name) const
{
    return QDir(userFolder()).filePath(safeFileName(name) + suffix);
}

ReportDefinition ReportCatalog::load(const QString& name) const
{
    const QString path = filePath(name);
    QFile file(path);
    if (safeFileName(name).isEmpty() || !file.open(QIODevice::ReadOnly))
        throw HostError(u"Não foi possível ler a definição de relatório '%1'."_s.arg(
            QDir::toNativeSeparators(path)));
    return ReportDefinition::fromJson(file.readAll(), QDir::toNativeSeparators(path), m_classGroups,
                                      m_dataColumns);
}

QString ReportCatalog::save(const QString& name, const ReportDefinition& definition) const
{
    const QString safe = safeFileName(name);
    if (safe.isEmpty())
        throw HostError(u"O nome de relatório '%1' não serve como nome de arquivo."_s.arg(name));
    // A user folder that is the shared one would let the designer overwrite what every user
    // reads: refused, however writable the folder is.
    if (m_userDirectory.isEmpty() || QDir::cleanPath(QDir(userFolder()).absolutePath()) ==
                                         QDir::cleanPath(QDir(folder()).absolutePath()))
        throw HostError(
            u"Não há pasta do usuário para gravar a definição de relatório '%1'."_s.arg(safe));
    const QString dir = userFolder();
    if (!QDir().mkpath(dir))
        throw HostError(
            u"Não foi possível criar o diretório '%1'."_s.arg(QDir::toNativeSeparators(dir)));
    SaveFile file(userFilePath(safe));
    if (!file.open(QIODevice::WriteOnly) || file.write(definition.toJson()) < 0 || !file.commit())
        throw HostError(u"Não foi possível gravar a definição de relatório '%1': %2"_s.arg(
            QDir::toNativeSeparators(userFilePath(safe)), file.errorString()));
    return safe;
}

bool ReportCatalog::removeUserCopy(const QString& name) const
{
    if (!hasUserCopy(name))
        return false;
    QFile file(userFilePath(name));
    if (!file.remove())
        throw HostError(u"Não foi possível remover a definição de relatório '%1': %2"_s.arg(
            QDir::toNativeSeparators(userFilePath(name)), file.errorString()));
    return true;
}

QString ReportCatalog::safeFileName(const QString& name)
{
    // Separators and control characters go, and with them any way out of the folder; the
    // characters that Windows file systems refuse go too, so a definition travels.
    static const QString refused = u"/\\:*?\"<>|"_s;
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            refused.contains(c))
            continue;
        out += c;
    }
    // No leading dots (".." or hidden files) and no blanks at either end.
    out = out.trimmed();
    while (out.startsWith(u'.') || out.startsWith(u' '))
        out.remove(0, 1);
    return out.trimmed();
}

QString ReportCatalog::defaultUserDirectory()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return data.isEmpty() ? QString() : QDir(data).filePath(u"reports"_s);
}

QString defaultReportsDirectory()
{
    // Found beside the program, never through a path of the machine it was built on.
    if (!QCoreApplication::instance())
        return {};
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           u"/../share/kiv33000/reports"_s);
}
