#pragma once

#include "host/Zelkor.h"
#include "plan/PlanSettings.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

class ModuleLoader;

// The desktop host's settings, read once into typed values: the host environment (Zelkor),
// the plan's settings and the host's own. Each value comes from the first place that has it:
// the command line (--Key=value or --Key value), the user's INI file, the system-wide INI
// file an administrator sets for every user of the machine, the built-in default. The keys,
// their kinds, defaults and help texts are one table (hostSettingsTable() in HostSetting.h).
struct HostSettings
{
    // Where a value came from, in rising precedence.
    enum class Origin { Default, System, User, CommandLine };

    // The first branch of the embedded local database, so a fresh installation opens on a
    // branch that has data; a real installation sets the user's own.
    Zelkor::Environment host{.filiProc = QStringLiteral("0001")};
    PlanSettings plan;
    QString webTokenFile; // the file the token was read from
    QString serverDatabase;
    QString localDatabase;
    QString reportsDirectory;
    QString moduleDirectory;
    // The user's file the values were read from: the plan screen keeps its criteria there.
    QString userFile;

    // Where each key's value came from; a key not in the map has its default.
    QMap<QString, Origin> origins;

    // <user configuration dir>/Kiv/kivhost.ini (the application's organization and name).
    static QString defaultFile();
    // The system-wide file, Kiv/kivhost.ini in the first directory of XDG_CONFIG_DIRS that
    // has it (without XDG_CONFIG_DIRS: QSettings' system scope, /etc/xdg/Kiv/kivhost.ini).
    static QString systemFile();
    // The keys, as written in the file and on the command line.
    static QStringList keys();

    // Reads the defaults, then `systemFile`, then `userFile` over them (an absent file, or an
    // empty name, adds nothing; no file is written, so a default or an administrator's value
    // stays in force until the user sets the key), then `overrides` (canonical key, text).
    // A file that cannot be read or a wrong value gives nothing and a one-line reason in
    // `error`.
    static std::optional<HostSettings> load(const QString& userFile, const QString& systemFile,
                                            const QList<std::pair<QString, QString>>& overrides,
                                            QString* error);
    // The user's `file` alone under the command line `arguments` (the program's arguments
    // without its name, parsed as HostCommandLine does).
    static std::optional<HostSettings> load(const QString& file, const QStringList& arguments,
                                            QString* error);
    void save(const QString& file) const;

    // The value of `key` as text (ModuFili as S or N), for showing.
    QString text(const QString& key) const;
    Origin origin(const QString& key) const { return origins.value(key, Origin::Default); }
    // One line per key, "Chave = valor  (origem)", for kivhost --configuracoes.
    QString report() const;

    // Hands the values to the host environment: Zelkor, the local database, the reports
    // directory of new report screens.
    void apply() const;
    // Hands the plan's settings to `module` (loaded), for the screens it opens; a module
    // that keeps none has no entry for them.
    void applyTo(ModuleLoader& module) const;
    bool usesEmbeddedServer() const { return host.web.url.trimmed().isEmpty(); }
};

// "S"/"N", "sim"/"não", "true"/"false", "1"/"0" (any case); nothing for another text.
std::optional<bool> parseHostFlag(const QString& text);
