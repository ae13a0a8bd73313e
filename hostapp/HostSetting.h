#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <variant>

struct HostSettings;

// One row of the host's settings: its key, what kind of value it takes, where it may be
// given, its help line for kivhost --ajuda and the value of HostSettings it sets. The
// default is what a HostSettings holds before anything is read.
struct HostSetting
{
    enum class Kind {
        Text,     // trimmed
        Verbatim, // a file, folder or database name, taken as written
        Flag,     // S or N (parseHostFlag)
        Port,     // 0 to 65535; empty: the default
        Count,    // a whole number from `least` to `most`
        Secret,   // never shown, nor written to a file
    };
    // Where it may be given: a secret is not taken from the command line, which every
    // local user sees.
    enum class From { Anywhere, FilesOnly };
    using Field = std::variant<QString& (*)(HostSettings&), bool& (*)(HostSettings&),
                               int& (*)(HostSettings&), QByteArray& (*)(HostSettings&)>;

    QString key;
    Kind kind;
    From from;
    // The text after the key in kivhost --ajuda, lines joined by '\n'; %1 stands for the
    // default. Empty: the key is not listed there.
    QString help;
    Field field;
    int least = 0;
    int most = 0;

    // Sets the value from its text; false with a one-line `error` for a wrong one.
    bool assign(HostSettings& settings, const QString& text, QString* error) const;
    // The value as shown (a flag as S or N, a secret as "(definido)").
    QString text(const HostSettings& settings) const;
    QString defaultText() const;
    // The value as written to a settings file (a flag as true or false).
    QVariant stored(const HostSettings& settings) const;
};

// Every setting, in the order of kivhost --ajuda and --configuracoes.
const QList<HostSetting>& hostSettingsTable();
// The row of `key`, matched in any case as in the settings file; null for an unknown key.
const HostSetting* findHostSetting(const QString& key);
