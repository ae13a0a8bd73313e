#include "hostapp/ModuleLoader.h"

#include "host/HostError.h"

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
        const QString bin = QCoreApplication::applicationDirPath();
        dirs << bin << bin + u"/../lib"_s << bin + u"/../lib/kiv"_s;
    }
#ifdef KIV_BUILD_LIB_DIR
    dirs << QStringLiteral(KIV_BUILD_LIB_DIR);
#endif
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

void ModuleLoader::callEntry(const char* name)
{
    entry(name)();
}
