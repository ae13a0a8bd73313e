#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// The desktop host's settings. Each value comes from the first place that has it: the
// command line (--Key=value or --Key value), the user's INI file, the system-wide INI file an
// administrator sets for every user of the machine, the built-in default.
//
//   FiliProc       the user's current branch code (Zelkor)
//   ModuFili       true when the user may not change the branch (Zelkor)
//   WebURL         application server host; empty: the embedded server in this process
//   WebPort        application server port (empty: 8089, the server's default)
//   WebTLS         S: HTTPS to the application server, its certificate and name checked
//   WebCA          the certificate authority (PEM) trusted over TLS; empty: the system's
//   WebToken       the application server's shared secret itself (discouraged: a settings
//                  file is seldom kept from other users; never accepted on the command line,
//                  where every local user sees it)
//   WebTokenArquivo  a file holding that secret, refused when its group or others may
//                  read it; its content becomes webToken
//   BancoServidor  the embedded server's database file (empty: its demo database)
//   BancoLocal     the local database of dtmDBGeral, an existing SQLite file (empty: the
//                  default one, created with the demo branches on first use)
//   Relatorios     the reports directory (empty: the report engine's default)
//   Modulos        where the modules are looked for first (empty: beside the program)
//   LembrarCriterios  true: the plan screen opens with the criteria last generated with,
//                  kept in the user's file (group UltimosCriterios); default false (Zelkor)
//   HistoricoPlanos  plans the plan history keeps per branch and reference date, 1 to 1000,
//                  default 30 (Zelkor)
struct HostSettings
{
    // Where a value came from, in rising precedence.
    enum class Origin { Default, System, User, CommandLine };

    // The first branch of the embedded local database, so a fresh installation opens on a
    // branch that has data; a real installation sets the user's own.
    QString filiProc = QStringLiteral("0001");
    bool moduFili = false;
    QString webURL;
    int webPort = 8089; // kiv33000-server's own default port
    bool webTls = false;
    QString webCa;
    QByteArray webToken; // never shown: --configuracoes says "(definido)"
    QString webTokenFile;
    QString serverDatabase;
    QString localDatabase;
    QString reportsDirectory;
    QString moduleDirectory;
    bool lembrarCriterios = false;
    int historicoPlanos = 30;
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
    bool usesEmbeddedServer() const { return webURL.trimmed().isEmpty(); }
};

// "S"/"N", "sim"/"não", "true"/"false", "1"/"0" (any case); nothing for another text.
std::optional<bool> parseHostFlag(const QString& text);
