#include "hostapp/HostSettings.h"

#include "host/TADOIBQuery.h"
#include "host/Zelkor.h"
#include "host/widgets/TfrmDadosGerRel.h"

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
const QString KeyServerDb = u"BancoServidor"_s;
const QString KeyLocalDb = u"BancoLocal"_s;
const QString KeyReports = u"Relatorios"_s;
const QString KeyModules = u"Modulos"_s;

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
            s.webPort = 0;
        } else if (!ok || port < 0 || port > 65535) {
            *error = u"WebPort deve ser um número de porta (0 a 65535), não '%1'."_s.arg(text);
            return false;
        } else {
            s.webPort = port;
        }
    } else if (key == KeyServerDb) {
        s.serverDatabase = text;
    } else if (key == KeyLocalDb) {
        s.localDatabase = text;
    } else if (key == KeyReports) {
        s.reportsDirectory = text;
    } else if (key == KeyModules) {
        s.moduleDirectory = text;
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
    return {KeyFiliProc, KeyModuFili, KeyWebURL,  KeyWebPort,
            KeyServerDb, KeyLocalDb,  KeyReports, KeyModules};
}

std::optional<HostSettings> HostSettings::load(const QString& file, const QStringList& arguments,
                                               QString* error)
{
    HostSettings s;
    QString dummy;
    if (!error)
        error = &dummy;
    if (QFileInfo::exists(file)) {
        QSettings ini(file, QSettings::IniFormat);
        for (const QString& key : keys()) {
            if (ini.contains(key) && !assign(s, key, ini.value(key).toString(), error)) {
                *error = u"%1: %2"_s.arg(QDir::toNativeSeparators(file), *error);
                return std::nullopt;
            }
        }
    } else {
        s.save(file);
    }

    for (int i = 0; i < arguments.size(); ++i) {
        const QString arg = arguments.at(i);
        if (!arg.startsWith(u"--"_s)) {
            *error = u"Argumento desconhecido: '%1'."_s.arg(arg);
            return std::nullopt;
        }
        QString name = arg.mid(2);
        QString value;
        const qsizetype eq = name.indexOf(u'=');
        if (eq >= 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
        } else if (i + 1 < arguments.size()) {
            value = arguments.at(++i);
        } else {
            *error = u"Falta o valor de --%1."_s.arg(name);
            return std::nullopt;
        }
        const QString key = canonicalKey(name);
        if (key.isEmpty()) {
            *error =
                u"Opção desconhecida: --%1 (opções: --%2)."_s.arg(name, keys().join(u", --"_s));
            return std::nullopt;
        }
        if (!assign(s, key, value, error))
            return std::nullopt;
    }
    // A local database named but absent would be created empty, without its branch table.
    if (!s.localDatabase.isEmpty() && !QFileInfo(s.localDatabase).isFile()) {
        *error = u"BancoLocal: arquivo não encontrado: '%1'."_s.arg(
            QDir::toNativeSeparators(s.localDatabase));
        return std::nullopt;
    }
    return s;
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
    ini.setValue(KeyServerDb, serverDatabase);
    ini.setValue(KeyLocalDb, localDatabase);
    ini.setValue(KeyReports, reportsDirectory);
    ini.setValue(KeyModules, moduleDirectory);
    ini.sync();
}

void HostSettings::apply() const
{
    Zelkor::setFiliProc(filiProc);
    Zelkor::setModuFili(moduFili);
    Zelkor::setWebURL(webURL.trimmed());
    Zelkor::setWebPort(webPort);
    if (!localDatabase.isEmpty())
        dtmDBGeral::useSqliteFile(localDatabase);
    TfrmDadosGerRel::setReportsDirectory(reportsDirectory);
}
