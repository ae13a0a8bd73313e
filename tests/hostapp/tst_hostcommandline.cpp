#include "hostapp/HostCommandLine.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

using Overrides = QList<std::pair<QString, QString>>;

// kivhost's command line: the requests answered without a window, the settings given for a
// run, Qt's own options let through, and one line for each refusal.
class TestHostCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void accepted_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("help");
        QTest::addColumn<bool>("version");
        QTest::addColumn<bool>("showSettings");
        QTest::addColumn<Overrides>("overrides");
        QTest::newRow("nothing") << QStringList() << false << false << false << Overrides();
        QTest::newRow("--ajuda") << QStringList{u"--ajuda"_s} << true << false << false
                                 << Overrides();
        QTest::newRow("--help") << QStringList{u"--help"_s} << true << false << false
                                << Overrides();
        QTest::newRow("-h") << QStringList{u"-h"_s} << true << false << false << Overrides();
        QTest::newRow("--versao") << QStringList{u"--versao"_s} << false << true << false
                                  << Overrides();
        QTest::newRow("--version")
            << QStringList{u"--version"_s} << false << true << false << Overrides();
        QTest::newRow("--configuracoes with a setting")
            << QStringList{u"--configuracoes"_s, u"--webport=81"_s} << false << false << true
            << Overrides{{u"WebPort"_s, u"81"_s}};
        QTest::newRow("key=value and key value, any case")
            << QStringList{u"--filiproc=GRU1"_s, u"--WEBURL"_s, u""_s} << false << false << false
            << Overrides{{u"FiliProc"_s, u"GRU1"_s}, {u"WebURL"_s, QString()}};
        QTest::newRow("last one wins") << QStringList{u"--FiliProc=A"_s, u"--FiliProc=B"_s} << false
                                       << false << false << Overrides{{u"FiliProc"_s, u"B"_s}};
        QTest::newRow("Qt's options left to Qt")
            << QStringList{u"-platform"_s, u"offscreen"_s, u"-reverse"_s, u"--versao"_s} << false
            << true << false << Overrides();
    }

    void accepted()
    {
        QFETCH(QStringList, arguments);
        QString error;
        const auto line = HostCommandLine::parse(arguments, &error);
        QVERIFY2(line, qPrintable(error));
        QTEST(line->help, "help");
        QTEST(line->version, "version");
        QTEST(line->showSettings, "showSettings");
        QTEST(line->overrides, "overrides");
    }

    void refused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unknown") << QStringList{u"--Filial=1"_s}
                                 << u"Opção desconhecida: --Filial"_s;
        QTest::newRow("unknown short") << QStringList{u"-x"_s} << u"Opção desconhecida: -x"_s;
        QTest::newRow("no value") << QStringList{u"--WebPort"_s} << u"Falta o valor de --WebPort"_s;
        QTest::newRow("flag with value")
            << QStringList{u"--versao=1"_s} << u"--versao não recebe valor"_s;
        QTest::newRow("positional") << QStringList{u"batchx"_s} << u"'batchx'"_s;
    }

    void refused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, reason);
        QString error;
        QVERIFY(!HostCommandLine::parse(arguments, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY2(!error.contains(u'\n'), qPrintable(error));
    }

    void usageNamesEveryOption()
    {
        const QString usage = HostCommandLine::usage();
        for (const QString& option :
             {u"--FiliProc"_s, u"--ModuFili"_s, u"--WebURL"_s, u"--WebPort"_s, u"--BancoServidor"_s,
              u"--BancoLocal"_s, u"--Relatorios"_s, u"--Modulos"_s, u"--configuracoes"_s,
              u"--ajuda"_s, u"--versao"_s})
            QVERIFY2(usage.contains(option), qPrintable(option));
        QVERIFY(HostCommandLine::usageHint().contains(u"--ajuda"_s));
    }
};

QTEST_APPLESS_MAIN(TestHostCommandLine)
#include "tst_hostcommandline.moc"
