#include "hostapp/HostSettings.h"

#include "hostapp/HostCommandLine.h"

#include "base/HostError.h"
#include "base/SecretFile.h"
#include "dataset/dtmDBGeral.h"
#include "host/Zelkor.h"
#include "reportscreen/TfrmDadosGerRel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace {
const QString KeyFiliProc = u"FiliProc"_s;
const QString KeyModuFili = u"ModuFili"_s;
const QString KeyWebURL = u"WebURL"_s;
const QString KeyWebPort = u"WebPort"_s;
const QString KeyWebTls = u"WebTLS"_s;
const QString KeyWebCa = u"WebCA"_s;
const QString KeyWebToken = u"WebToken"_s;
const QString KeyWebTokenFile = u"WebTokenArquivo"_s;
const QString KeyServerDb = u"BancoServidor"_s;
const QString KeyLocalDb = u"BancoLocal"_s;
const QString KeyReports = u"Relatorios"_s;
const QString KeyModules = u"Modulos"_s;
const QString KeyRemember = u"LembrarCriterios"_s;
const QString KeyHistory = u"HistoricoPlanos"_s;

// Sets one value by key from its text; false with `error` set for a wrong value.
bool assign(HostSettings& s, const QString& key, const QString& text, QString* error)
{
    if (key == KeyFiliProc) {
        s.filiProc = text.trimmed();
    } else if (key == KeyModuFili) {
        const std::optional<bool> flag = parseHostFlag(text);
        if (!flag) {
            *error = u"ModuFili deve ser S ou N, não '%1'."_s.arg(text);
            return false;
        }
        s.moduFili = *flag;
    } else if (key == KeyWebURL) {
        s.webURL = text.trimmed();
    } else if (key == KeyWebPort) {
        bool ok = false;
        const int port = text.trimmed().toInt(&ok);
        if (text.trimmed().isEmpty()) {
            s.webPort = HostSettings().webPort;
        } else if (!ok || port < 0 || port > 65535) {
            *error = u"WebPort deve ser um número de porta (0 a 65535), não '%1'."_s.arg(text);
            return false;
        } else {
            s.webPort = port;
        }
    } else if (key == KeyWebToken) {
        s.webToken = text.trimmed().toUtf8();
        const QString why = s.webToken.isEmpty() ? QString() : SecretFile::whyUnfit(s.webToken);
        if (!why.isEmpty()) {
            *error = u"WebToken: %1."_s.arg(why);
            return false;
        }
    } else if (key == KeyWebTokenFile) {
        s.webTokenFile = text.trimmed();
    } else if (key == KeyWebTls) {
        const std::optional<bool> flag = parseHostFlag(text);
        if (!flag) {
            *error = u"WebTLS deve ser S ou N, não '%1'."_s.arg(text);
            return false;
        }
        s.webTls = *flag;
    } else if (key == KeyWebCa) {
        s.webCa = text.trimmed();
    } else if (key == KeyServerDb) {
        s.serverDatabase = text;
    } else if (key == KeyLocalDb) {
        s.localDatabase = text;
    } else if (key == KeyReports) {
        s.reportsDirectory = text;
    } else if (key == KeyModules) {
        s.moduleDirectory = text;
    } else if (key == KeyRemember) {
        const std::optional<bool> flag = parseHostFlag(text);
        if (!flag) {
            *error = u"LembrarCriterios deve ser S ou N, não '%1'."_s.arg(text);
            return false;
        }
        s.lembrarCriterios = *flag;
    } else if (key == KeyHistory) {
        bool ok = false;
        const int count = text.trimmed().toInt(&ok);
        if (!ok || count < 1 || count > 1000) {
            *error = u"HistoricoPlanos deve ser um número de 1 a 1000, não '%1'."_s.arg(text);
            return false;
        }
        s.historicoPlanos = count;
    }
    return true;
}

QString canonicalKey(const QString& name)
{
    for (const QString& key : HostSettings::keys()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return key;
    }
    return QString();
}
} // namespace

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
    return {KeyFiliProc, KeyModuFili, KeyWebURL,       KeyWebPort,  KeyWebTls,
            KeyWebCa,    KeyWebToken, KeyWebTokenFile, KeyServerDb, KeyLocalDb,
            KeyReports,  KeyModules,  KeyRemember,     KeyHistory};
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
        for (const QString& key : keys()) {
            if (!ini.contains(key))
                continue;
            if (!assign(s, key, ini.value(key).toString(), error)) {
                *error = u"%1: %2"_s.arg(QDir::toNativeSeparators(file), *error);
                return false;
            }
            s.origins.insert(key, origin);
        }
        return true;
    };
    if (!readFile(systemFile, Origin::System) || !readFile(userFile, Origin::User))
        return std::nullopt;

    for (const auto& [name, value] : overrides) {
        const QString key = canonicalKey(name);
        if (key.isEmpty()) {
            *error = u"Opção desconhecida: --%1."_s.arg(name);
            return std::nullopt;
        }
        // A command line is visible to every local user (ps, /proc); the value is not echoed.
        if (key == KeyWebToken) {
            *error = u"WebToken não é aceito na linha de comando, onde outros usuários o veem; "
                     u"use --WebTokenArquivo=ARQUIVO (só legível pelo dono)."_s;
            return std::nullopt;
        }
        if (!assign(s, key, value, error))
            return std::nullopt;
        s.origins.insert(key, Origin::CommandLine);
    }
    if (!s.webTokenFile.isEmpty()) {
        if (!s.webToken.isEmpty()) {
            *error = u"WebToken e WebTokenArquivo: use só um dos dois."_s;
            return std::nullopt;
        }
        try {
            s.webToken = SecretFile::read(s.webTokenFile);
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
    if (key == KeyFiliProc)
        return filiProc;
    if (key == KeyModuFili)
        return moduFili ? u"S"_s : u"N"_s;
    if (key == KeyWebURL)
        return webURL;
    if (key == KeyWebPort)
        return QString::number(webPort);
    if (key == KeyWebToken)
        return webToken.isEmpty() ? QString() : u"(definido)"_s;
    if (key == KeyWebTokenFile)
        return webTokenFile;
    if (key == KeyWebTls)
        return webTls ? u"S"_s : u"N"_s;
    if (key == KeyWebCa)
        return webCa;
    if (key == KeyServerDb)
        return serverDatabase;
    if (key == KeyLocalDb)
        return localDatabase;
    if (key == KeyReports)
        return reportsDirectory;
    if (key == KeyModules)
        return moduleDirectory;
    if (key == KeyRemember)
        return lembrarCriterios ? u"S"_s : u"N"_s;
    if (key == KeyHistory)
        return QString::number(historicoPlanos);
    return QString();
}

QString HostSettings::report() const
{
    static const QMap<Origin, QString> names = {{Origin::Default, u"padrão"_s},
                                                {Origin::System, u"sistema"_s},
                                                {Origin::User, u"usuário"_s},
                                                {Origin::CommandLine, u"linha de comando"_s}};
    QString out;
    for (const QString& key : keys())
        out += u"%1 = %2  (%3)\n"_s.arg(key, text(key), names.value(origin(key)));
    return out;
}

void HostSettings::save(const QString& file) const
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSettings ini(file, QSettings::IniFormat);
    ini.setValue(KeyFiliProc, filiProc);
    // Written as true/false, the form every reader of a QSettings Boolean understands.
    ini.setValue(KeyModuFili, moduFili);
    ini.setValue(KeyWebURL, webURL);
    ini.setValue(KeyWebPort, webPort);
    ini.setValue(KeyWebTls, webTls);
    ini.setValue(KeyWebCa, webCa);
    // The secret itself is never written: only the file that holds it.
    ini.setValue(KeyWebTokenFile, webTokenFile);
    ini.setValue(KeyServerDb, serverDatabase);
    ini.setValue(KeyLocalDb, localDatabase);
    ini.setValue(KeyReports, reportsDirectory);
    ini.setValue(KeyModules, moduleDirectory);
    ini.setValue(KeyRemember, lembrarCriterios);
    ini.setValue(KeyHistory, historicoPlanos);
    ini.sync();
}

void HostSettings::apply() const
{
    Zelkor::setFiliProc(filiProc);
    Zelkor::setModuFili(moduFili);
    Zelkor::setWebURL(webURL.trimmed());
    Zelkor::setWebPort(webPort);
    Zelkor::setWebTLS(webTls);
    Zelkor::setWebCA(webCa);
    Zelkor::setWebToken(webToken);
    Zelkor::setLembrarCriterios(lembrarCriterios);
    Zelkor::setArquivoConfiguracoes(userFile);
    Zelkor::setHistoricoPlanos(historicoPlanos);
    if (!localDatabase.isEmpty())
        dtmDBGeral::useSqliteFile(localDatabase);
    TfrmDadosGerRel::setReportsDirectory(reportsDirectory);
}
