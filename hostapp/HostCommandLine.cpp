#include "hostapp/HostCommandLine.h"

#include "hostapp/HostSetting.h"
#include "hostapp/HostSettings.h"

#include <QCommandLineParser>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {
// The requests answered without a window: their names (the first one shown first) and help.
struct Request
{
    QStringList names;
    QString help;
    bool HostCommandLine::*flag;
};

const QList<Request>& requests()
{
    static const QList<Request> rows = {
        {{u"configuracoes"_s},
         u"mostra o valor de cada chave e de onde ele vem"_s,
         &HostCommandLine::showSettings},
        {{u"ajuda"_s, u"help"_s, u"h"_s}, u"mostra este texto"_s, &HostCommandLine::help},
        {{u"versao"_s, u"version"_s}, u"mostra a versão do programa"_s, &HostCommandLine::version},
    };
    return rows;
}

bool isRequest(const QString& name)
{
    return std::any_of(requests().cbegin(), requests().cend(),
                       [&](const Request& r) { return r.names.contains(name); });
}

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

// The lines of a list in --ajuda, each an option and its help (lines joined by '\n'): the
// help from the column after the names; a run of names too long for it shares a column two
// spaces after the longest of them.
QString listLines(const QList<std::pair<QString, QString>>& entries)
{
    constexpr int column = 19;
    const auto width = [&](qsizetype i) { return int(2 + entries.at(i).first.size() + 2); };
    QString out;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        int at = column;
        for (qsizetype j = i; j < entries.size() && width(j) > column; ++j)
            at = std::max(at, width(j));
        for (qsizetype j = i - 1; at > column && j >= 0 && width(j) > column; --j)
            at = std::max(at, width(j));
        const auto& [option, help] = entries.at(i);
        out += (u"  "_s + option).leftJustified(at, u' ') +
               QString(help).replace(u'\n', u'\n' + QString(column, u' ')) + u'\n';
    }
    return out;
}

// The settings as --ajuda lists them; one without a help text is not listed.
QString keyLines()
{
    QList<std::pair<QString, QString>> entries;
    for (const HostSetting& row : hostSettingsTable()) {
        if (!row.help.isEmpty())
            entries.append({u"--"_s + row.key, row.help.contains(u"%1"_s)
                                                   ? row.help.arg(row.defaultText())
                                                   : row.help});
    }
    return listLines(entries);
}

QString requestLines()
{
    QList<std::pair<QString, QString>> entries;
    for (const Request& request : requests()) {
        QStringList shown;
        for (const QString& name : request.names)
            shown << (name.size() == 1 ? u"-"_s : u"--"_s) + name;
        entries.append({shown.join(u", "_s), request.help});
    }
    return listLines(entries);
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
        } else if (isRequest(name) || qtFlags().contains(name)) {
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
    for (const Request& request : requests())
        parser.addOption(QCommandLineOption(request.names));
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
    for (const Request& request : requests())
        line.*request.flag = parser.isSet(request.names.first());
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
           u"%4"_s.arg(HostSettings::defaultFile(), HostSettings::systemFile(), keyLines(),
                       requestLines());
}

QString HostCommandLine::usageHint()
{
    return u"Use \"kivhost --ajuda\" para ver as opções.\n"_s;
}
