#include "hostapp/HostCommandLine.h"

#include "hostapp/HostSettings.h"
#include "hostapp/HostSettingsTable.h"

#include <QCommandLineParser>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {
const QString OptHelp = u"ajuda"_s;
const QString OptVersion = u"versao"_s;
const QString OptSettings = u"configuracoes"_s;

// Qt's own options, which QApplication takes out of the arguments later: the command line is
// parsed before there is a QApplication, so that --ajuda and --versao need no display.
const QStringList& qtValueOptions()
{
    static const QStringList names = {u"platform"_s,        u"platformpluginpath"_s,
                                      u"platformtheme"_s,   u"plugin"_s,
                                      u"qwindowgeometry"_s, u"geometry"_s,
                                      u"qwindowicon"_s,     u"qwindowtitle"_s,
                                      u"title"_s,           u"display"_s,
                                      u"style"_s,           u"stylesheet"_s,
                                      u"session"_s,         u"qmljsdebugger"_s};
    return names;
}

const QStringList& qtFlags()
{
    static const QStringList names = {u"reverse"_s, u"widgetcount"_s, u"nograb"_s, u"dograb"_s,
                                      u"sync"_s};
    return names;
}

QString canonicalKey(const QString& name)
{
    const HostSetting* row = findHostSetting(name);
    return row ? row->key : QString();
}

// The keys' lines of --ajuda: the help from the column after the names; a run of names too
// long for it shares a column two spaces after the longest of them.
QString keyLines()
{
    constexpr int column = 19;
    const QList<HostSetting>& rows = hostSettingsTable();
    QString out;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i).help.isEmpty())
            continue;
        const auto width = [](const HostSetting& row) { return 2 + 2 + row.key.size() + 2; };
        // The run of long names this one belongs to.
        int at = column;
        for (qsizetype j = i; j < rows.size() && width(rows.at(j)) > column; ++j)
            at = std::max<int>(at, width(rows.at(j)));
        for (qsizetype j = i - 1; at > column && j >= 0 && width(rows.at(j)) > column; --j)
            at = std::max<int>(at, width(rows.at(j)));
        const HostSetting& row = rows.at(i);
        const QString help =
            row.help.contains(u"%1"_s) ? row.help.arg(row.defaultText()) : row.help;
        out += (u"  --"_s + row.key).leftJustified(at, u' ') +
               help.split(u'\n').join(u'\n' + QString(column, u' ')) + u'\n';
    }
    return out;
}

// Setting names are matched in any case, as the settings file's are: each one is given to
// the parser under its canonical spelling.
QStringList canonicalSpelling(const QStringList& arguments)
{
    QStringList out;
    for (const QString& argument : arguments) {
        if (!argument.startsWith(u"--"_s)) {
            out << argument;
            continue;
        }
        const qsizetype eq = argument.indexOf(u'=');
        const QString name = argument.mid(2, eq < 0 ? -1 : eq - 2);
        const QString key = canonicalKey(name);
        out << (key.isEmpty() ? argument : u"--"_s + key + (eq < 0 ? QString() : argument.mid(eq)));
    }
    return out;
}

// The parser refused the command line: names the first argument at fault.
QString whyRefused(const QStringList& arguments)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (!argument.startsWith(u'-'))
            continue;
        const qsizetype eq = argument.indexOf(u'=');
        const QString name = argument.left(eq).mid(argument.startsWith(u"--"_s) ? 2 : 1);
        if (HostSettings::keys().contains(name) || qtValueOptions().contains(name)) {
            if (eq < 0 && i + 1 >= arguments.size())
                return u"Falta o valor de %1."_s.arg(argument);
            if (eq < 0)
                ++i;
        } else if (name == OptHelp || name == u"help"_s || name == u"h"_s || name == OptVersion ||
                   name == u"version"_s || name == OptSettings || qtFlags().contains(name)) {
            if (eq >= 0)
                return u"A opção %1 não recebe valor."_s.arg(argument.left(eq));
        } else {
            return u"Opção desconhecida: %1 (opções: --%2)."_s.arg(
                argument.left(eq), HostSettings::keys().join(u", --"_s));
        }
    }
    return u"Linha de comando inválida."_s;
}
} // namespace

std::optional<HostCommandLine> HostCommandLine::parse(const QStringList& arguments, QString* error)
{
    QString dummy;
    if (!error)
        error = &dummy;
    QCommandLineParser parser;
    // Qt's options are single-dash words; so is -h.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(QCommandLineOption(QStringList{OptHelp, u"help"_s, u"h"_s}));
    parser.addOption(QCommandLineOption(QStringList{OptVersion, u"version"_s}));
    parser.addOption(QCommandLineOption(OptSettings));
    for (const QString& key : HostSettings::keys())
        parser.addOption(QCommandLineOption(key, QString(), u"valor"_s));
    for (const QString& name : qtValueOptions())
        parser.addOption(QCommandLineOption(name, QString(), u"valor"_s));
    for (const QString& name : qtFlags())
        parser.addOption(QCommandLineOption(name));

    const QStringList spelled = canonicalSpelling(arguments);
    if (!parser.parse(QStringList{u"kivhost"_s} + spelled)) {
        *error = whyRefused(spelled);
        return std::nullopt;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *error = u"Argumento desconhecido: '%1'."_s.arg(parser.positionalArguments().first());
        return std::nullopt;
    }
    HostCommandLine line;
    line.help = parser.isSet(OptHelp);
    line.version = parser.isSet(OptVersion);
    line.showSettings = parser.isSet(OptSettings);
    // The parser keeps each option's values apart; their order across options does not
    // matter, within one option the last one wins.
    for (const QString& key : HostSettings::keys()) {
        const QStringList values = parser.values(key);
        if (!values.isEmpty())
            line.overrides.append({key, values.last()});
    }
    return line;
}

QString HostCommandLine::usage()
{
    return u"Uso: kivhost [--Chave=valor ...]\n"
           u"       kivhost --configuracoes\n"
           u"       kivhost batch --ajuda\n\n"
           u"Chaves (também no arquivo %1,\n"
           u"e para todos os usuários em %2):\n"
           u"%3\n"
           u"Outras opções:\n"
           u"  --configuracoes  mostra o valor de cada chave e de onde ele vem\n"
           u"  --ajuda, --help, -h  mostra este texto\n"
           u"  --versao, --version  mostra a versão do programa\n"_s.arg(
               HostSettings::defaultFile(), HostSettings::systemFile(), keyLines());
}

QString HostCommandLine::usageHint()
{
    return u"Use \"kivhost --ajuda\" para ver as opções.\n"_s;
}
