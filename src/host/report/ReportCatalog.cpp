#include "host/report/ReportCatalog.h"

#include "host/HostError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

namespace {
const QString suffix = u".json"_s;
}

ReportCatalog::ReportCatalog(QString reportsDirectory, QString reportCode)
    : m_directory(std::move(reportsDirectory)), m_code(std::move(reportCode))
{
}

QString ReportCatalog::folder() const
{
    // The report code is a fixed name of the screen, but it is made safe all the same.
    return QDir(m_directory).filePath(safeFileName(m_code));
}

QStringList ReportCatalog::names() const
{
    const QDir dir(folder());
    if (m_directory.isEmpty() || !dir.exists())
        return {};
    QStringList out;
    const QFileInfoList files = dir.entryInfoList({u"*.json"_s}, QDir::Files | QDir::Readable,
                                                  QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& f : files)
        out << f.fileName().chopped(suffix.size());
    return out;
}

bool ReportCatalog::contains(const QString& name) const
{
    const QString safe = safeFileName(name);
    return !safe.isEmpty() && QFileInfo::exists(filePath(safe));
}

QString ReportCatalog::filePath(const QString& name) const
{
    return QDir(folder()).filePath(safeFileName(name) + suffix);
}

ReportDefinition ReportCatalog::load(const QString& name) const
{
    const QString path = filePath(name);
    QFile file(path);
    if (safeFileName(name).isEmpty() || !file.open(QIODevice::ReadOnly))
        throw HostError(u"Não foi possível ler a definição de relatório '%1'."_s.arg(
            QDir::toNativeSeparators(path)));
    return ReportDefinition::fromJson(file.readAll(), QDir::toNativeSeparators(path));
}

QString ReportCatalog::save(const QString& name, const ReportDefinition& definition) const
{
    const QString safe = safeFileName(name);
    if (safe.isEmpty())
        throw HostError(u"O nome de relatório '%1' não serve como nome de arquivo."_s.arg(name));
    if (!QDir().mkpath(folder()))
        throw HostError(
            u"Não foi possível criar o diretório '%1'."_s.arg(QDir::toNativeSeparators(folder())));
    QSaveFile file(filePath(safe));
    if (!file.open(QIODevice::WriteOnly) || file.write(definition.toJson()) < 0 || !file.commit())
        throw HostError(u"Não foi possível gravar a definição de relatório '%1': %2"_s.arg(
            QDir::toNativeSeparators(filePath(safe)), file.errorString()));
    return safe;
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

QString defaultReportsDirectory()
{
    const QString installed = QDir(QCoreApplication::applicationDirPath())
                                  .absoluteFilePath(u"../share/kiv33000/reports"_s);
    if (QCoreApplication::instance() && QFileInfo(installed).isDir())
        return QDir::cleanPath(installed);
    return QStringLiteral(KIV_REPORTS_SOURCE_DIR);
}
