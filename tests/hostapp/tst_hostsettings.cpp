#include "dataset/dtmDBGeral.h"
#include "host/Zelkor.h"
#include "hostapp/HostCommandLine.h"
#include "hostapp/HostSettings.h"
#include "reportscreen/TfrmDadosGerRel.h"

#include <QCoreApplication>
#include <QDir>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(HostSettings::Origin)

// The host's settings: the system-wide file, the user's over it, the command line over both,
// and where the values go.
class TestHostSettings : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    QString iniWith(const QList<std::pair<QString, QVariant>>& values)
    {
        const QString file = dir.filePath(u"kivhost-%1.ini"_s.arg(++m_files));
        QSettings ini(file, QSettings::IniFormat);
        for (const auto& [key, value] : values)
            ini.setValue(key, value);
        ini.sync();
        return file;
    }
    int m_files = 0;

private Q_SLOTS:
    void firstUseGivesTheDefaultsAndWritesNothing()
    {
        // A user file written with every default would hide the administrator's values
        // for good: the file holds only what the user set.
        const QString file = dir.filePath(u"new/kivhost.ini"_s);
        QString error;
        const auto s = HostSettings::load(file, {}, &error);
        QVERIFY2(s, qPrintable(error));
        QVERIFY(s->usesEmbeddedServer());
        QVERIFY(!s->host.moduFili);
        QVERIFY(!s->plan.rememberCriteria);
        QCOMPARE(s->plan.historyPlans, 30);
        QCOMPARE(s->host.filiProc, u"0001"_s);
        QVERIFY(!QFile::exists(file));
        for (const QString& key : HostSettings::keys())
            QCOMPARE(s->origin(key), HostSettings::Origin::Default);
    }

    void eachValueFromTheFirstPlaceThatHasIt_data()
    {
        using O = HostSettings::Origin;
        QTest::addColumn<QVariant>("system"); // FiliProc in the system file (null: absent)
        QTest::addColumn<QVariant>("user");   // FiliProc in the user's file (null: absent)
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("filiProc");
        QTest::addColumn<HostSettings::Origin>("origin");
        QTest::newRow("default") << QVariant() << QVariant() << QStringList() << u"0001"_s
                                 << O::Default;
        QTest::newRow("system") << QVariant(u"SYS"_s) << QVariant() << QStringList() << u"SYS"_s
                                << O::System;
        QTest::newRow("user over system")
            << QVariant(u"SYS"_s) << QVariant(u"USR"_s) << QStringList() << u"USR"_s << O::User;
        QTest::newRow("user alone")
            << QVariant() << QVariant(u"USR"_s) << QStringList() << u"USR"_s << O::User;
        QTest::newRow("command line over both")
            << QVariant(u"SYS"_s) << QVariant(u"USR"_s) << QStringList{u"--FiliProc=CMD"_s}
            << u"CMD"_s << O::CommandLine;
    }

    void eachValueFromTheFirstPlaceThatHasIt()
    {
        QFETCH(QVariant, system);
        QFETCH(QVariant, user);
        QFETCH(QStringList, arguments);
        // The system file also sets WebPort, which no other place overrides.
        QList<std::pair<QString, QVariant>> systemValues = {{u"WebPort"_s, 8090}};
        if (!system.isNull())
            systemValues.append({u"FiliProc"_s, system});
        const QString systemFile = iniWith(systemValues);
        const QString userFile =
            user.isNull() ? dir.filePath(u"absent.ini"_s) : iniWith({{u"FiliProc"_s, user}});
        QString error;
        const auto line = HostCommandLine::parse(arguments, &error);
        QVERIFY2(line, qPrintable(error));
        const auto s = HostSettings::load(userFile, systemFile, line->overrides, &error);
        QVERIFY2(s, qPrintable(error));
        QTEST(s->host.filiProc, "filiProc");
        QTEST(s->origin(u"FiliProc"_s), "origin");
        QCOMPARE(s->host.web.port, 8090);
        QCOMPARE(s->origin(u"WebPort"_s), HostSettings::Origin::System);
        QCOMPARE(s->origin(u"Modulos"_s), HostSettings::Origin::Default);
    }

    void reportSaysWhereEachValueCameFrom()
    {
        const auto s =
            HostSettings::load(iniWith({{u"ModuFili"_s, true}}), iniWith({{u"WebURL"_s, u"srv"_s}}),
                               {{u"WebPort"_s, u"81"_s}}, nullptr);
        QVERIFY(s);
        const QStringList lines = s->report().split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), HostSettings::keys().size());
        QVERIFY(lines.contains(u"FiliProc = 0001  (padrão)"_s));
        QVERIFY(lines.contains(u"ModuFili = S  (usuário)"_s));
        QVERIFY(lines.contains(u"WebURL = srv  (sistema)"_s));
        QVERIFY(lines.contains(u"WebPort = 81  (linha de comando)"_s));
    }

    void tokenNeverShown_data()
    {
        QTest::addColumn<QString>("fileKey");         // the user file's key holding the secret
        QTest::addColumn<QString>("argument");        // on the command line ({} the secret)
        QTest::addColumn<QFile::Permissions>("mode"); // of the token file
        QTest::addColumn<QString>("refusal");         // empty: loaded
        const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
        QTest::newRow("in the settings file") << u"WebToken"_s << QString() << owner << QString();
        QTest::newRow("from a token file")
            << QString() << u"--WebTokenArquivo={file}"_s << owner << QString();
        QTest::newRow("on the command line")
            << QString() << u"--WebToken={}"_s << owner << u"use --WebTokenArquivo"_s;
        QTest::newRow("on the command line, lower case")
            << QString() << u"--webtoken={}"_s << owner << u"linha de comando"_s;
        QTest::newRow("token file others can read")
            << QString() << u"--WebTokenArquivo={file}"_s << (owner | QFile::ReadOther)
            << u"WebTokenArquivo"_s;
    }
    // The token itself is neither echoed in a refusal nor shown by --configuracoes.
    void tokenNeverShown()
    {
        QFETCH(QString, fileKey);
        QFETCH(QString, argument);
        QFETCH(QFile::Permissions, mode);
        QFETCH(QString, refusal);
        const QString secret = u"segredo-das-estacoes-0123456789abcdef"_s;
        const QString tokenFile = dir.filePath(u"token-%1"_s.arg(++m_files));
        {
            QFile f(tokenFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(secret.toUtf8() + '\n');
        }
        QVERIFY(QFile::setPermissions(tokenFile, mode));
        QList<std::pair<QString, QVariant>> values;
        if (!fileKey.isEmpty())
            values.append({fileKey, secret});
        QStringList arguments;
        if (!argument.isEmpty())
            arguments << QString(argument).replace(u"{file}"_s, tokenFile).replace(u"{}"_s, secret);
        QString error;
        const auto s = HostSettings::load(iniWith(values), arguments, &error);
        QVERIFY(!error.contains(secret));
        if (!refusal.isEmpty()) {
            QVERIFY(!s);
            QVERIFY2(error.contains(refusal), qPrintable(error));
            return;
        }
        QVERIFY2(s, qPrintable(error));
        QCOMPARE(s->host.web.token, secret.toUtf8());
        const QString report = s->report();
        QVERIFY(!report.contains(secret));
        QVERIFY2(report.split(u'\n')
                     .filter(u"WebToken = "_s)
                     .value(0)
                     .startsWith(u"WebToken = (definido)"_s),
                 qPrintable(report));
    }

    void systemFileFollowsXdgConfigDirs()
    {
        QCoreApplication::setOrganizationName(u"Kiv"_s);
        QCoreApplication::setApplicationName(u"kivhost"_s);
        const QByteArray saved = qgetenv("XDG_CONFIG_DIRS");
        QDir(dir.path()).mkpath(u"second/Kiv"_s);
        QFile marker(dir.filePath(u"second/Kiv/kivhost.ini"_s));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();
        qputenv("XDG_CONFIG_DIRS",
                (dir.filePath(u"first"_s) + u':' + dir.filePath(u"second"_s)).toLocal8Bit());
        // The first directory that has the file.
        QCOMPARE(HostSettings::systemFile(), dir.filePath(u"second/Kiv/kivhost.ini"_s));
        qputenv("XDG_CONFIG_DIRS", dir.filePath(u"first"_s).toLocal8Bit());
        QCOMPARE(HostSettings::systemFile(), dir.filePath(u"first/Kiv/kivhost.ini"_s));
        qunsetenv("XDG_CONFIG_DIRS");
        QCOMPARE(HostSettings::systemFile(), u"/etc/xdg/Kiv/kivhost.ini"_s);
        if (!saved.isNull())
            qputenv("XDG_CONFIG_DIRS", saved);
    }

    void unreadableFileIsRefused_data()
    {
        QTest::addColumn<bool>("system");
        QTest::newRow("user's file") << false;
        QTest::newRow("system file") << true;
    }

    void unreadableFileIsRefused()
    {
        QFETCH(bool, system);
        // A directory where the file should be: unreadable whoever runs the test.
        const QString bad = dir.filePath(u"unreadable-%1.ini"_s.arg(system));
        QVERIFY(QDir().mkpath(bad));
        QString error;
        const QString other = dir.filePath(u"absent.ini"_s);
        QVERIFY(!HostSettings::load(system ? other : bad, system ? bad : other, {}, &error));
        QVERIFY2(error.contains(bad) && error.contains(u"não foi possível ler"_s),
                 qPrintable(error));
    }

    void commandLineOverridesTheFile_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("filiProc");
        QTest::addColumn<bool>("moduFili");
        QTest::addColumn<QString>("webURL");
        QTest::addColumn<int>("webPort");
        QTest::newRow("file only") << QStringList() << u"0001"_s << true << u"srv"_s << 8080;
        QTest::newRow("key=value") << QStringList{u"--FiliProc=GRU1"_s, u"--ModuFili=N"_s}
                                   << u"GRU1"_s << false << u"srv"_s << 8080;
        QTest::newRow("key value, any case")
            << QStringList{u"--weburl"_s, u""_s, u"--WEBPORT"_s, u"9000"_s} << u"0001"_s << true
            << QString() << 9000;
        QTest::newRow("last one wins") << QStringList{u"--FiliProc=A"_s, u"--FiliProc=B"_s}
                                       << u"B"_s << true << u"srv"_s << 8080;
    }

    void commandLineOverridesTheFile()
    {
        QFETCH(QStringList, arguments);
        const QString file = iniWith({{u"FiliProc"_s, u"0001"_s},
                                      {u"ModuFili"_s, true},
                                      {u"WebURL"_s, u"srv"_s},
                                      {u"WebPort"_s, 8080}});
        QString error;
        const auto s = HostSettings::load(file, arguments, &error);
        QVERIFY2(s, qPrintable(error));
        QTEST(s->host.filiProc, "filiProc");
        QTEST(s->host.moduFili, "moduFili");
        QTEST(s->host.web.url, "webURL");
        QTEST(s->host.web.port, "webPort");
    }

    void wrongValuesAreRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("unknown key") << QStringList{u"--Filial=1"_s} << u"--Filial"_s;
        QTest::newRow("no value") << QStringList{u"--WebPort"_s} << u"--WebPort"_s;
        QTest::newRow("bad port") << QStringList{u"--WebPort=http"_s} << u"WebPort"_s;
        QTest::newRow("port out of range") << QStringList{u"--WebPort=70000"_s} << u"WebPort"_s;
        QTest::newRow("bad flag") << QStringList{u"--ModuFili=talvez"_s} << u"ModuFili"_s;
        QTest::newRow("bad remember flag")
            << QStringList{u"--LembrarCriterios=talvez"_s} << u"LembrarCriterios"_s;
        QTest::newRow("plans kept: none")
            << QStringList{u"--HistoricoPlanos=0"_s} << u"HistoricoPlanos"_s;
        QTest::newRow("plans kept: no number")
            << QStringList{u"--HistoricoPlanos=muitos"_s} << u"HistoricoPlanos"_s;
        QTest::newRow("missing local database")
            << QStringList{u"--BancoLocal=/nonexistent/local.sqlite"_s} << u"BancoLocal"_s;
        QTest::newRow("not an option") << QStringList{u"batchx"_s} << u"batchx"_s;
    }

    void wrongValuesAreRefused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, mentions);
        QString error;
        QVERIFY(!HostSettings::load(iniWith({}), arguments, &error));
        QVERIFY2(error.contains(mentions), qPrintable(error));
    }

    void flags()
    {
        for (const QString& yes : {u"S"_s, u"sim"_s, u"TRUE"_s, u"1"_s})
            QCOMPARE(parseHostFlag(yes), std::optional<bool>(true));
        for (const QString& no : {u"n"_s, u"Não"_s, u"false"_s, u"0"_s})
            QCOMPARE(parseHostFlag(no), std::optional<bool>(false));
        QVERIFY(!parseHostFlag(u"x"_s));
    }

    void applyHandsTheValuesOver()
    {
        const QString local = dir.filePath(u"local.sqlite"_s);
        {
            QFile f(local); // an existing (empty) SQLite file
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const QString file = iniWith(
            {{u"FiliProc"_s, u"0002"_s}, {u"BancoLocal"_s, local}, {u"Relatorios"_s, dir.path()}});
        const auto s = HostSettings::load(file, {u"--ModuFili=S"_s, u"--WebPort=211"_s}, nullptr);
        QVERIFY(s);
        s->apply();
        QCOMPARE(Zelkor::FiliProc(), u"0002"_s);
        QVERIFY(Zelkor::ModuFili());
        QCOMPARE(Zelkor::WebURL(), QString());
        QCOMPARE(Zelkor::WebPort(), 211);
        QCOMPARE(TfrmDadosGerRel::reportsDirectory(), dir.path());
        QCOMPARE(dtmDBGeral::database().databaseName(), local);
        dtmDBGeral::closeAll();
    }
};

QTEST_GUILESS_MAIN(TestHostSettings)
#include "tst_hostsettings.moc"
