#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// The desktop host's command line: `kivhost [--Chave=valor ...]`, the settings overridden
// for this run (names in any case, `--Chave valor` as well), plus the requests answered
// without opening a window: --ajuda, --versao, --configuracoes. Qt's own options (-platform,
// -style, ...) are accepted and left to Qt.
struct HostCommandLine
{
    bool help = false;         // --ajuda, --help, -h
    bool version = false;      // --versao, --version
    bool showSettings = false; // --configuracoes
    // The settings given, by their canonical key, in the order given (the last one wins).
    QList<std::pair<QString, QString>> overrides;

    // Parses the arguments without the program name. A wrong command line gives nothing
    // and a one-line Portuguese reason in `error`.
    static std::optional<HostCommandLine> parse(const QStringList& arguments, QString* error);

    static QString usage();     // the text of --ajuda, ends with a newline
    static QString usageHint(); // the line after the reason of a wrong command line
};
