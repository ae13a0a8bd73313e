#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The desktop host's settings: an INI file in the user's configuration directory, every
// value of which the command line can override (--Key=value or --Key value, same names).
//
//   FiliProc       the user's current branch code (Zelkor)
//   ModuFili       true when the user may not change the branch (Zelkor)
//   WebURL         application server host; empty: the embedded server in this process
//   WebPort        application server port
//   BancoServidor  the embedded server's database file (empty: its demo database)
//   BancoLocal     the local database of dtmDBGeral, an existing SQLite file (empty: the
//                  default one, created with the demo branches on first use)
//   Relatorios     the reports directory (empty: the report engine's default)
//   Modulos        where the modules are looked for first (empty: beside the program)
struct HostSettings
{
    // The first branch of the embedded local database, so a fresh installation opens on a
    // branch that has data; a real installation sets the user's own.
    QString filiProc = QStringLiteral("0001");
    bool moduFili = false;
    QString webURL;
    int webPort = 0;
    QString serverDatabase;
    QString localDatabase;
    QString reportsDirectory;
    QString moduleDirectory;

    // <user configuration dir>/Kiv/kivhost.ini (the application's organization and name).
    static QString defaultFile();
    // The keys, as written in the file and on the command line.
    static QStringList keys();

    // Reads `file` (a missing file gives the defaults and is written with them, so the user
    // finds every key to edit), then applies the overrides of `arguments` (the program's
    // arguments without the program name; Qt's own options already removed). A wrong
    // command line or value gives nothing and a one-line reason in `error`.
    static std::optional<HostSettings> load(const QString& file, const QStringList& arguments,
                                            QString* error);
    void save(const QString& file) const;

    // Hands the values to the host environment: Zelkor, the local database, the reports
    // directory of new report screens.
    void apply() const;
    bool usesEmbeddedServer() const { return webURL.trimmed().isEmpty(); }
};

// "S"/"N", "sim"/"não", "true"/"false", "1"/"0" (any case); nothing for another text.
std::optional<bool> parseHostFlag(const QString& text);
