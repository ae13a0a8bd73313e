// The server's shared-secret token, on the real program: requests with the right token are
// served, a wrong or missing one gets HTTP 401 with a JSON-RPC error and one log line without
// the token; a token file others can read, a short token, or an address beyond this machine
// without a token stop the server at start.
#include "RawHttp.h"
#include "ServedFixture.h"

#include "rpc/TNetConnection.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray path = "/Kiv33000.rdmPlanoAbast";
const QByteArray call =
    R"({"jsonrpc":"2.0","id":1,"method":"PrxCodigo","params":["K"],"byref":[1]})";
const QByteArray secret = "s3gredo-do-servidor-0123456789abcdef";

// `content` in `name` under `dir` with `mode`; gives the path.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content,
                  QFile::Permissions mode)
{
    const QString file = dir.filePath(name);
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(content) != content.size())
        return QString();
    out.close();
    QFile::setPermissions(file, mode);
    return file;
}

constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;

} // namespace

class TestAuth : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_tokenFile = writeFile(m_dir, u"token"_s, secret + '\n', ownerOnly);
        QVERIFY(!m_tokenFile.isEmpty());
        QString error;
        QVERIFY2(m_fx.start(&error, {u"--token-arquivo"_s, m_tokenFile}), qPrintable(error));
    }

    void requests_data()
    {
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<int>("status");
        QTest::newRow("right token") << "Authorization: Bearer " + secret + "\r\n" << 200;
        QTest::newRow("scheme in another case") << "Authorization: bearer " + secret + "\r\n"
                                                << 200;
        QTest::newRow("no token") << QByteArray() << 401;
        QTest::newRow("wrong token") << "Authorization: Bearer " + secret.toUpper() + "\r\n" << 401;
        QTest::newRow("token cut short") << "Authorization: Bearer " + secret.chopped(1) + "\r\n"
                                         << 401;
        QTest::newRow("token and more") << "Authorization: Bearer " + secret + "x\r\n" << 401;
        QTest::newRow("another scheme") << "Authorization: Basic " + secret + "\r\n" << 401;
    }

    void requests()
    {
        QFETCH(QByteArray, headers);
        QFETCH(int, status);
        m_fx.server().errorOutput();
        RawHttp http(m_fx.port());
        const RawHttp::Reply reply = http.post(path, call, headers);
        QCOMPARE(reply.status, status);
        if (status == 200) {
            QVERIFY2(reply.body.contains("\"result\""), reply.body.constData());
            return;
        }
        QCOMPARE(reply.body, QByteArray(R"({"jsonrpc":"2.0","id":null,"error":)"
                                        R"({"code":-32001,"message":"Não autorizado."}})"));
        // The refused connection is closed: nobody tries tokens on it in a loop.
        QCOMPARE(http.post(path, call, headers).status, 0);
    }

    // One line per refused connection, with the client's address and never the token.
    void refusalLogged()
    {
        ServerProcess server;
        QString error;
        QVERIFY2(server.start(m_fx.file(), &error, 0, {u"--token-arquivo"_s, m_tokenFile}),
                 qPrintable(error));
        for (int i = 0; i < 2; ++i) {
            RawHttp http(server.port());
            QCOMPARE(http.post(path, call, "Authorization: Bearer " + secret + "-outro\r\n").status,
                     401);
        }
        QByteArray log;
        QTRY_VERIFY((log += server.errorOutput()).count('\n') >= 2);
        QCOMPARE(log.count('\n'), 2);
        QCOMPARE(log.count("pedido de 127.0.0.1:"), 2);
        QVERIFY2(log.contains("recusado (HTTP 401): token errado"), log.constData());
        QVERIFY2(!log.contains(secret), log.constData());
    }

    void clientConnection_data()
    {
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<QString>("failure");
        QTest::newRow("right token") << secret << QString();
        QTest::newRow("wrong token")
            << QByteArray(40, 'x') << u"recusou a autenticação: o token não é o do servidor"_s;
        QTest::newRow("no token") << QByteArray()
                                  << u"recusou a autenticação: o servidor exige um token"_s;
    }

    void clientConnection()
    {
        QFETCH(QByteArray, token);
        QFETCH(QString, failure);
        TNetConnection net;
        ServedFixture::aim(net, m_fx.port());
        net.Token = token;
        QString message;
        try {
            QString key = u"K"_s;
            net.AppServer().call(u"PrxCodigo"_s, {byRef(key)});
        } catch (const HostError& e) {
            message = e.message();
        }
        QVERIFY2(failure.isEmpty() ? message.isEmpty() : message.contains(failure),
                 qPrintable(message));
        QVERIFY(!message.contains(QString::fromLatin1(secret)));
    }

    void refusedAtStart_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        const int open = int(ownerOnly | QFile::ReadGroup | QFile::ReadOther);
        QTest::newRow("token file others can read")
            << secret << open << QStringList{u"--token-arquivo"_s, u"@"_s}
            << u"o grupo ou outros usuários têm acesso a ele (modo 0644)"_s;
        QTest::newRow("token file the group can read")
            << secret << int(ownerOnly | QFile::ReadGroup)
            << QStringList{u"--token-arquivo"_s, u"@"_s} << u"(modo 0640)"_s;
        QTest::newRow("short token")
            << secret.left(31) << int(ownerOnly) << QStringList{u"--token-arquivo"_s, u"@"_s}
            << u"menos que os 32 exigidos"_s;
        QTest::newRow("missing token file")
            << QByteArray() << 0 << QStringList{u"--token-arquivo"_s, u"@ausente"_s}
            << u"arquivo de token"_s;
        QTest::newRow("beyond loopback without token")
            << QByteArray() << 0 << QStringList{u"--endereco"_s, u"0.0.0.0"_s}
            << u"Use --token-arquivo ARQUIVO"_s;
        QTest::newRow("a LAN address without token")
            << QByteArray() << 0 << QStringList{u"--endereco"_s, u"192.0.2.1"_s}
            << u"--sem-autenticacao"_s;
    }

    void refusedAtStart()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, mode);
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString file = writeFile(dir, u"token"_s, content, QFile::Permissions(mode));
        for (QString& argument : arguments) {
            if (argument.startsWith(u'@'))
                argument = argument == u"@"_s ? file : dir.filePath(argument.mid(1));
        }
        QProcess server;
        server.start(ServerProcess::binary(),
                     QStringList{u"--porta"_s, u"0"_s, u"--banco"_s, m_fx.file()} + arguments);
        QVERIFY(server.waitForFinished(20000));
        const QString err = QString::fromUtf8(server.readAllStandardError());
        // A configuration no restart mends: systemd's unit stops on status 2.
        QCOMPARE(server.exitCode(), 2);
        QVERIFY2(err.contains(message), qPrintable(err));
        if (!content.isEmpty())
            QVERIFY2(!err.contains(QString::fromLatin1(content)), qPrintable(err));
    }

    // --sem-autenticacao: served beyond loopback, with a warning at the start.
    void withoutAuthenticationWarned()
    {
        ServerProcess server;
        QString error;
        QVERIFY2(server.start(m_fx.file(), &error, 0,
                              {u"--endereco"_s, u"0.0.0.0"_s, u"--sem-autenticacao"_s}),
                 qPrintable(error));
        QByteArray err;
        QTRY_VERIFY2((err += server.errorOutput()).contains("aviso: sem autenticação"),
                     err.constData());
        RawHttp http(server.port());
        QCOMPARE(http.post(path, call).status, 200);
    }

private:
    QTemporaryDir m_dir;
    QString m_tokenFile;
    ServedFixture m_fx;
};

QTEST_GUILESS_MAIN(TestAuth)
#include "tst_auth.moc"
