#include "hostapp/HostSettings.h"

#include "hostapp/HostCommandLine.h"
#include "hostapp/HostSetting.h"
#include "hostapp/ModuleLoader.h"

#include "base/HostError.h"
#include "base/SecretFile.h"
#include "dataset/dtmDBGeral.h"
#include "host/Zelkor.h"
#include "reportscreen/TfrmDadosGerRel.h"
#include "screen/ScreenLifecycle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

std::optional<bool> parseHostFlag(const QString& text)
{
    const QString t = text.trimmed().toLower();
    if (t == u"s"_s || t == u"sim"_s || t == u"true"_s || t == u"1"_s)
        return true;
    if (t == u"n"_s || t == u"não"_s || t == u"nao"_s || t == u"false"_s || t == u"0"_s)
        return false;
    return std::nullopt;
}

QString HostSettings::defaultFile()
{
    const QString org = QCoreApplication::organizationName();
    const QString app = QCoreApplication::applicationName();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
           (org.isEmpty() ? app : org) + u'/' + app + u".ini"_s;
}

QStringList HostSettings::keys()
{
    QStringList keys;
    for (const HostSetting& row : hostSettingsTable())
        keys << row.key;
    return keys;
}

QString HostSettings::systemFile()
{
    const QString name = QCoreApplication::organizationName() + u'/' +
                         QCoreApplication::applicationName() + u".ini"_s;
    const QStringList dirs =
        QString::fromLocal8Bit(qgetenv("XDG_CONFIG_DIRS")).split(u':', Qt::SkipEmptyParts);
    for (const QString& dir : dirs) {
        if (QFileInfo::exists(dir + u'/' + name))
            return dir + u'/' + name;
    }
    if (!dirs.isEmpty())
        return dirs.first() + u'/' + name;
    return QSettings(QSettings::IniFormat, QSettings::SystemScope,
                     QCoreApplication::organizationName(), QCoreApplication::applicationName())
        .fileName();
}

std::optional<HostSettings> HostSettings::load(const QString& userFile, const QString& systemFile,
                                               const QList<std::pair<QString, QString>>& overrides,
                                               QString* error)
{
    HostSettings s;
    s.userFile = userFile;
    s.plan.criteriaFile = userFile;
    QString dummy;
    if (!error)
        error = &dummy;
    const auto readFile = [&](const QString& file, Origin origin) {
        if (file.isEmpty() || !QFileInfo::exists(file))
            return true;
        const QFileInfo info(file);
        QSettings ini(file, QSettings::IniFormat);
        if (!info.isFile() || !info.isReadable() || ini.status() != QSettings::NoError) {
            *error =
                u"%1: não foi possível ler as configurações."_s.arg(QDir::toNativeSeparators(file));
            return false;
        }
        for (const HostSetting& row : hostSettingsTable()) {
            if (!ini.contains(row.key))
                continue;
            if (!row.assign(s, ini.value(row.key).toString(), error)) {
                *error = u"%1: %2"_s.arg(QDir::toNativeSeparators(file), *error);
                return false;
            }
            s.origins.insert(row.key, origin);
        }
        return true;
    };
    if (!readFile(systemFile, Origin::System) || !readFile(userFile, Origin::User))
        return std::nullopt;

    for (const auto& [name, value] : overrides) {
        const HostSetting* row = findHostSetting(name);
        if (!row) {
            *error = u"Opção desconhecida: --%1."_s.arg(name);
            return std::nullopt;
        }
        // A command line is visible to every local user (ps, /proc); the value is not echoed.
        if (row->from == HostSetting::From::FilesOnly) {
            *error = u"%1 não é aceito na linha de comando, onde outros usuários o veem; "
                     u"use --WebTokenArquivo=ARQUIVO (só legível pelo dono)."_s.arg(row->key);
            return std::nullopt;
        }
        if (!row->assign(s, value, error))
            return std::nullopt;
        s.origins.insert(row->key, Origin::CommandLine);
    }
    if (!s.webTokenFile.isEmpty()) {
        if (!s.host.web.token.isEmpty()) {
            *error = u"WebToken e WebTokenArquivo: use só um dos dois."_s;
            return std::nullopt;
        }
        try {
            s.host.web.token = SecretFile::read(s.webTokenFile);
        } catch (const HostError& e) {
            *error = u"WebTokenArquivo: %1"_s.arg(e.message());
            return std::nullopt;
        }
    }
    // A local database named but absent would be created empty, without its branch table.
    if (!s.localDatabase.isEmpty() && !QFileInfo(s.localDatabase).isFile()) {
        *error = u"BancoLocal: arquivo não encontrado: '%1'."_s.arg(
            QDir::toNativeSeparators(s.localDatabase));
        return std::nullopt;
    }
    return s;
}

std::optional<HostSettings> HostSettings::load(const QString& file, const QStringList& arguments,
                                               QString* error)
{
    const std::optional<HostCommandLine> line = HostCommandLine::parse(arguments, error);
    if (!line)
        return std::nullopt;
    return load(file, QString(), line->overrides, error);
}

QString HostSettings::text(const QString& key) const
{
    const HostSetting* row = findHostSetting(key);
    return row ? row->text(*this) : QString();
}

QString HostSettings::report() const
{
    static const QMap<Origin, QString> names = {{Origin::Default, u"padrão"_s},
                                                {Origin::System, u"sistema"_s},
                                                {Origin::User, u"usuário"_s},
                                                {Origin::CommandLine, u"linha de comando"_s}};
    QString out;
    for (const HostSetting& row : hostSettingsTable())
        out += u"%1 = %2  (%3)\n"_s.arg(row.key, row.text(*this), names.value(origin(row.key)));
    return out;
}

void HostSettings::save(const QString& file) const
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSettings ini(file, QSettings::IniFormat);
    // The secret itself is never written: only the file that holds it. A flag is written as
    // true/false, the form every reader of a QSettings Boolean understands.
    for (const HostSetting& row : hostSettingsTable()) {
        if (row.kind != HostSetting::Kind::Secret)
            ini.setValue(row.key, row.stored(*this));
    }
    ini.sync();
}

void HostSettings::apply() const
{
    Zelkor::Environment& environment = Zelkor::environment();
    environment = host;
    environment.web.url = host.web.url.trimmed();
    if (!localDatabase.isEmpty())
        dtmDBGeral::useSqliteFile(localDatabase);
    TfrmDadosGerRel::setReportsDirectory(reportsDirectory);
}

void HostSettings::applyTo(ModuleLoader& module) const
{
    if (const auto hand =
            reinterpret_cast<PlanSettingsEntry>(module.optionalEntry(planSettingsEntryName)))
        hand(&plan);
}
