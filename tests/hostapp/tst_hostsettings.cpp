#include "host/TADOIBQuery.h"
#include "host/Zelkor.h"
#include "host/widgets/TfrmDadosGerRel.h"
#include "hostapp/HostSettings.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The host's settings: the INI file, the command line over it, and where the values go.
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
    void firstUseWritesTheDefaults()
    {
        const QString file = dir.filePath(u"new/kivhost.ini"_s);
        QString error;
        const auto s = HostSettings::load(file, {}, &error);
        QVERIFY2(s, qPrintable(error));
        QVERIFY(s->usesEmbeddedServer());
        QVERIFY(!s->moduFili);
        QSettings ini(file, QSettings::IniFormat);
        QCOMPARE(ini.allKeys().size(), HostSettings::keys().size());
        QCOMPARE(ini.value(u"ModuFili"_s).toString(), u"false"_s);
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
        QTEST(s->filiProc, "filiProc");
        QTEST(s->moduFili, "moduFili");
        QTEST(s->webURL, "webURL");
        QTEST(s->webPort, "webPort");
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
