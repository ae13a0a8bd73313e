#pragma once

#include <QLibrary>
#include <QString>
#include <QStringList>

// Loads a screen module (a shared library such as Pkg_Kiv33000) into the host's process and
// calls its entry. The module stays loaded for the life of the loader, so the module's state
// outlives its screens, as the screens rely on.
class ModuleLoader
{
public:
    explicit ModuleLoader(QString moduleName = QStringLiteral("Pkg_Kiv33000"));

    QString moduleName() const { return m_name; }
    void setModuleName(const QString& name); // before the module is loaded
    // Directories looked in, in order. Default: the configured module directory (when set),
    // then, relative to the program, ../lib/<multiarch>/kiv, ../lib/kiv, ../lib and its own.
    void setSearchDirectories(const QStringList& dirs) { m_dirs = dirs; }
    QStringList searchDirectories() const { return m_dirs; }
    static QStringList defaultSearchDirectories(const QString& configured = QString());

    // Loads the module when not loaded yet; a module found nowhere is a HostError naming it
    // and the places searched.
    void load();
    bool isLoaded() const { return m_library.isLoaded(); }
    QString fileName() const { return m_library.fileName(); }

    // Loads when needed and calls the exported entry (C linkage, no arguments, no result);
    // a failure of the entry reaches the caller. A module without it is a HostError.
    void callEntry(const char* entry = "IniProc");
    // Loads when needed and returns the exported entry, for an entry of another signature; a
    // module without it is a HostError.
    QFunctionPointer entry(const char* name);
    // The same, null for a module that does not export it.
    QFunctionPointer optionalEntry(const char* name);

private:
    QString m_name;
    QStringList m_dirs;
    QLibrary m_library;
};
