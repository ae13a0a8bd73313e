// Connection failures as the user meets them: a refused connection, a server stopped in
// the middle of a session, the same server started again; plus the idle connection the
// server dropped, clean shutdown and the failure log; and the program's command line.
#include "FixtureDatabase.h"
#include "FreePort.h"
#include "ServedFixture.h"

#include "rpc/TNetConnection.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace Qt::Literals::StringLiterals;

namespace {

QString prefix(int port)
{
    return u"Não foi possível conectar ao servidor de aplicação em 127.0.0.1:%1: "_s.arg(port);
}

} // namespace

class TestLifecycle : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_file;

    static void aim(TNetConnection& net, int port) { ServedFixture::aim(net, port); }
    static QVariant classes(TNetConnection& net)
    {
        return net.AppServer().call(u"GetCountClasse"_s, {u"Trip."_s});
    }

private Q_SLOTS:
    void initTestCase()
    {
        REQUIRE_TEST_ENGINE();
        m_file = newDatabase(m_dir, u"fixture"_s);
        QVERIFY(!m_file.isEmpty());
        createFixtureDatabase(m_file);
    }

    void refusedConnection()
    {
        const int port = freePort();
        TNetConnection net;
        aim(net, port);
        try {
            net.Open();
            QFAIL("opened");
        } catch (const ConnectionError& e) {
            QCOMPARE(e.message(), prefix(port) + u"conexão recusada"_s);
        }
    }

    void serverStoppedMidSessionThenStartedAgain()
    {
        auto server = std::make_unique<ServerProcess>(m_file);
        const int port = server->port();
        QVERIFY(port > 0);
        TNetConnection net;
        aim(net, port);
        net.Open();
        QCOMPARE(classes(net).toList().value(0), QVariant(0));

        QCOMPARE(server->stop(), 0); // SIGTERM: a clean shutdown
        try {
            classes(net);
            QFAIL("a stopped server answered");
        } catch (const ConnectionError& e) {
            QVERIFY2(e.message().startsWith(prefix(port)), qPrintable(e.message()));
        }

        server = std::make_unique<ServerProcess>(m_file, port);
        QCOMPARE(server->port(), port);
        TNetConnection fresh;
        aim(fresh, port);
        fresh.Open();
        QCOMPARE(classes(fresh).toList().value(0), QVariant(0));
        // The connection that saw the failure reaches the new server as well.
        QCOMPARE(classes(net).toList().value(0), QVariant(0));
    }

    void idleConnectionDroppedByTheServer()
    {
        ServerProcess server(m_file);
        TNetConnection net;
        aim(net, server.port());
        net.Open();
        classes(net);
        QThread::msleep(2600); // past the server's keep-alive of 2 s
        QCOMPARE(classes(net).toList().value(0), QVariant(0));
    }

    void oneLogLinePerFailedCallWithoutArguments()
    {
        ServerProcess server(m_file);
        TNetConnection net;
        aim(net, server.port());
        QVERIFY_THROWS_EXCEPTION(RemoteError,
                                 net.AppServer().call(u"GetCompanhia"_s, {u"segredo-123"_s}));
        classes(net);
        QCOMPARE(server.stop(), 0);
        const QString log = QString::fromUtf8(server.errorOutput());
        const QStringList lines = log.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines[0].contains(u"GetCompanhia"_s));
        QVERIFY(lines[0].contains(u"-32602"_s));
        QVERIFY(!log.contains(u"segredo"_s));
    }

    void logLineStaysOneLineWhateverTheClientSends()
    {
        // The method name comes from the client: line breaks in it must not split the line.
        ServerProcess server(m_file);
        TNetConnection net;
        aim(net, server.port());
        QVERIFY_THROWS_EXCEPTION(RemoteError, net.AppServer().call(u"Get\nCount\r\nClasse"_s, {}));
        QCOMPARE(server.stop(), 0);
        const QStringList lines =
            QString::fromUtf8(server.errorOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].contains(u"-32601"_s), qPrintable(lines[0]));
        QVERIFY2(!lines[0].contains(u'\r'), qPrintable(lines[0]));
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("firstLine"); // of the output for 0, of the errors for 2
        const QString usage = u"uso: kiv33000-server [--endereco 127.0.0.1] [--porta 8089] "
                              u"[--banco BANCO]"_s;
        QTest::newRow("--versao") << QStringList{u"--versao"_s} << 0
                                  << u"kiv33000-server " KIV_VERSION ""_s;
        QTest::newRow("--version")
            << QStringList{u"--version"_s} << 0 << u"kiv33000-server " KIV_VERSION ""_s;
        QTest::newRow("--ajuda") << QStringList{u"--ajuda"_s} << 0 << usage;
        QTest::newRow("-h") << QStringList{u"-h"_s} << 0 << usage;
        QTest::newRow("unknown") << QStringList{u"--bando"_s, u"x"_s} << 2
                                 << u"kiv33000-server: opção desconhecida: --bando"_s;
        QTest::newRow("no value") << QStringList{u"--porta"_s} << 2
                                  << u"kiv33000-server: a opção --porta exige um valor"_s;
        QTest::newRow("port out of range") << QStringList{u"--porta"_s, u"70000"_s} << 2
                                           << u"kiv33000-server: --porta espera um número"_s;
        QTest::newRow("legs not a number")
            << QStringList{u"--gerar-demo"_s, u"f"_s, u"--trechos=dez"_s} << 2
            << u"kiv33000-server: --trechos espera um número"_s;
        QTest::newRow("no workers") << QStringList{u"--trabalhadores"_s, u"0"_s} << 2
                                    << u"kiv33000-server: --trabalhadores espera um número"_s;
        QTest::newRow("password in the database name")
            << QStringList{u"--banco"_s, u"postgresql://kiv:segredo@127.0.0.1/plano"_s} << 2
            << u"kiv33000-server: Banco do servidor inválido: a senha não vai no nome do banco; "
               u"use PGPASSWORD ou ~/.pgpass."_s;
        QTest::newRow("demo into another engine")
            << QStringList{u"--gerar-demo"_s, u"mysql://kiv@127.0.0.1/plano"_s} << 2
            << u"kiv33000-server: Banco do servidor inválido: só arquivos SQLite"_s;
        QTest::newRow("positional")
            << QStringList{u"banco.sqlite"_s} << 2 << u"kiv33000-server: argumento inesperado"_s;
    }

    void commandLine()
    {
        // Answered with no display and no platform: the server never needs either.
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, firstLine);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(u"DISPLAY"_s);
        process.setProcessEnvironment(env);
        process.start(ServerProcess::binary(), arguments);
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), status);
        const QStringList out = QString::fromUtf8(status == 0 ? process.readAllStandardOutput()
                                                              : process.readAllStandardError())
                                    .split(u'\n', Qt::SkipEmptyParts);
        QVERIFY(!out.isEmpty());
        QVERIFY2(out.first().startsWith(firstLine), qPrintable(out.first()));
        // A wrong command line: one line and the hint, not the whole usage.
        if (status != 0) {
            QCOMPARE(out.size(), 2);
            QCOMPARE(out.last(), u"Use \"kiv33000-server --ajuda\" para ver as opções."_s);
        }
    }
};

QTEST_GUILESS_MAIN(TestLifecycle)
#include "tst_lifecycle.moc"
