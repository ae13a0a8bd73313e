#include "hostapp/ModuleLoader.h"

#include "base/HostError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

ModuleLoader::ModuleLoader(QString moduleName)
    : m_name(std::move(moduleName)), m_dirs(defaultSearchDirectories())
{
}

void ModuleLoader::setModuleName(const QString& name)
{
    if (!m_library.isLoaded())
        m_name = name;
}

QStringList ModuleLoader::defaultSearchDirectories(const QString& configured)
{
    QStringList dirs;
    if (!configured.isEmpty())
        dirs << configured;
    if (QCoreApplication::instance()) {
        // Installed and in the build tree alike, the module sits in ../lib/<multiarch>/kiv.
        const QString bin = QCoreApplication::applicationDirPath();
#ifdef KIV_MULTIARCH
        dirs << bin + u"/../lib/"_s + QStringLiteral(KIV_MULTIARCH) + u"/kiv"_s;
#endif
        dirs << bin + u"/../lib/kiv"_s << bin + u"/../lib"_s << bin;
    }
    for (QString& dir : dirs)
        dir = QDir::cleanPath(dir);
    dirs.removeDuplicates();
    return dirs;
}

void ModuleLoader::load()
{
    if (m_library.isLoaded())
        return;
    QStringList tried;
    for (const QString& dir : std::as_const(m_dirs)) {
        if (!QFileInfo(dir).isDir())
            continue;
        // QLibrary tries the platform's prefixes and suffixes (Pkg_Kiv33000.so, lib...so).
        m_library.setFileName(QDir(dir).absoluteFilePath(m_name));
        if (m_library.load())
            return;
        tried << m_library.errorString();
    }
    throw HostError(u"Módulo %1 não encontrado ou não carregado (procurado em: %2).%3"_s.arg(
        m_name, QDir::toNativeSeparators(m_dirs.join(u"; "_s)),
        tried.isEmpty() ? QString() : u"\n"_s + tried.join(u"\n"_s)));
}

QFunctionPointer ModuleLoader::entry(const char* name)
{
    load();
    const QFunctionPointer function = m_library.resolve(name);
    if (!function)
        throw HostError(u"O módulo %1 não exporta %2."_s.arg(m_name, QString::fromLatin1(name)));
    return function;
}

QFunctionPointer ModuleLoader::optionalEntry(const char* name)
{
    load();
    return m_library.resolve(name);
}

void ModuleLoader::callEntry(const char* name)
{
    entry(name)();
}
