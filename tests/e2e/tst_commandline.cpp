#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// kivhost and kivhost batch as a terminal or a script meets them: --ajuda, --versao and
// --configuracoes answered with no display and no window system, a wrong option told in one
// line and a hint, with the exit status of a wrong command line.
class TestCommandLine : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    struct Run
    {
        int status = -1;
        QString out;
        QString err;
    };

    // No display, no platform chosen (unless `platform`): anything that opened the window
    // system would abort.
    Run kivhost(const QStringList& arguments, const QString& platform = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CONFIG_HOME"})
            env.remove(QString::fromLatin1(name));
        if (!platform.isEmpty())
            env.insert(u"QT_QPA_PLATFORM"_s, platform);
        env.insert(u"HOME"_s, m_dir.filePath(u"home"_s));
        env.insert(u"XDG_CONFIG_DIRS"_s, m_dir.filePath(u"etc-xdg"_s));
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(KIVHOST_PATH), arguments);
        if (!process.waitForFinished(60000))
            process.kill();
        Run run;
        run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        run.err = QString::fromLocal8Bit(process.readAllStandardError());
        return run;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QSettings system(m_dir.filePath(u"etc-xdg/Kiv/kivhost.ini"_s), QSettings::IniFormat);
        system.setValue(u"WebURL"_s, u"servidor.empresa"_s);
        system.setValue(u"FiliProc"_s, u"0002"_s);
        QSettings user(m_dir.filePath(u"home/.config/Kiv/kivhost.ini"_s), QSettings::IniFormat);
        user.setValue(u"FiliProc"_s, u"0003"_s);
    }

    void answered_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("output"); // lines the standard output has
        const QStringList version{u"kivhost " KIV_VERSION ""_s};
        QTest::newRow("--versao") << QStringList{u"--versao"_s} << version;
        QTest::newRow("--version") << QStringList{u"--version"_s} << version;
        QTest::newRow("--ajuda") << QStringList{u"--ajuda"_s}
                                 << QStringList{u"Uso: kivhost [--Chave=valor ...]"_s};
        QTest::newRow("-h") << QStringList{u"-h"_s}
                            << QStringList{u"Uso: kivhost [--Chave=valor ...]"_s};
        QTest::newRow("--configuracoes")
            << QStringList{u"--configuracoes"_s, u"--webport=81"_s}
            << QStringList{u"FiliProc = 0003  (usuário)"_s,
                           u"WebURL = servidor.empresa  (sistema)"_s,
                           u"WebPort = 81  (linha de comando)"_s, u"Modulos =   (padrão)"_s};
        QTest::newRow("batch --versao") << QStringList{u"batch"_s, u"--versao"_s} << version;
        QTest::newRow("batch --ajuda") << QStringList{u"batch"_s, u"--ajuda"_s}
                                       << QStringList{u"Código de saída: 0 ação concluída; 1 "
                                                      u"ação terminada por falha; 2 linha de "
                                                      u"comando errada;"_s};
    }

    void answered()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, output);
        const Run run = kivhost(arguments);
        QCOMPARE(run.status, 0);
        const QStringList lines = run.out.split(u'\n');
        for (const QString& line : output)
            QVERIFY2(lines.contains(line), qPrintable(run.out + run.err));
    }

    void wrongOptionInOneLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("hint");
        const QString desktop = u"Use \"kivhost --ajuda\" para ver as opções."_s;
        const QString batch = u"Use \"kivhost batch --ajuda\" para ver as opções."_s;
        QTest::newRow("unknown") << QStringList{u"--Filial=1"_s}
                                 << u"kivhost: Opção desconhecida: --Filial"_s << desktop;
        QTest::newRow("no value") << QStringList{u"--WebPort"_s}
                                  << u"kivhost: Falta o valor de --WebPort."_s << desktop;
        QTest::newRow("wrong value, settings shown")
            << QStringList{u"--configuracoes"_s, u"--ModuFili=talvez"_s}
            << u"kivhost: ModuFili deve ser S ou N, não 'talvez'."_s << QString();
        QTest::newRow("batch unknown")
            << QStringList{u"batch"_s, u"--filiais"_s, u"1"_s}
            << u"kivhost batch: opção desconhecida: --filiais"_s << batch;
        QTest::newRow("batch combination")
            << QStringList{u"batch"_s} << u"kivhost batch: --acao salvar exige --saida"_s << batch;
    }

    void wrongOptionInOneLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, reason);
        QFETCH(QString, hint);
        const Run run = kivhost(arguments);
        QCOMPARE(run.status, 2);
        QVERIFY(run.out.isEmpty());
        const QStringList lines = run.err.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), hint.isEmpty() ? 1 : 2);
        QVERIFY2(lines.first().startsWith(reason), qPrintable(run.err));
        if (!hint.isEmpty())
            QCOMPARE(lines.last(), hint);
    }

    // The desktop program where there is no display: one line that says so and names the
    // batch mode, status 1, instead of Qt's abort.
    void desktopWithoutDisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM
        QTest::addColumn<QString>("locale");
        QTest::newRow("no platform, pt_BR") << QStringList() << QString() << u"pt_BR.UTF-8"_s;
        QTest::newRow("no platform, C") << QStringList() << QString() << u"C.UTF-8"_s;
        QTest::newRow("xcb") << QStringList() << u"xcb"_s << u"C.UTF-8"_s;
        QTest::newRow("wayland, then xcb") << QStringList() << u"wayland;xcb"_s << u"C.UTF-8"_s;
        QTest::newRow("-platform xcb, with a setting")
            << QStringList{u"-platform"_s, u"xcb"_s, u"--FiliProc=0002"_s} << QString()
            << u"pt_BR.UTF-8"_s;
    }
    void desktopWithoutDisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, platform);
        QFETCH(QString, locale);
        qputenv("LC_ALL", locale.toUtf8());
        const Run run = kivhost(arguments, platform);
        qunsetenv("LC_ALL");
        QCOMPARE(run.status, 1);
        QVERIFY(run.out.isEmpty());
        QCOMPARE(run.err,
                 u"kivhost: sem tela (nem DISPLAY nem WAYLAND_DISPLAY): o programa de mesa precisa "
                 u"de uma; para um plano sem janela use \"kivhost batch\" (kivhost batch "
                 u"--ajuda).\n"_s);
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
