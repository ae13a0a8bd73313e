// The server over HTTPS and a client that checks it: certificates made here with the openssl
// program (a private authority, a self-signed one, one for another name, an expired one),
// real kiv33000-server processes on loopback, the client as the planner's connection.
#include "FixtureDatabase.h"
#include "ServedFixture.h"

#include "rpc/TNetConnection.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestTls : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_database;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    bool openssl(const QStringList& arguments)
    {
        QProcess p;
        p.setWorkingDirectory(m_dir.path());
        p.start(u"openssl"_s, arguments);
        const bool ok = p.waitForFinished(60000) && p.exitCode() == 0;
        if (!ok)
            qWarning() << arguments << p.readAllStandardError();
        return ok;
    }
    // A key and a self-signed certificate for `subject` and `names` (subjectAltName).
    bool selfSigned(const QString& name, const QString& subject, const QString& names)
    {
        return openssl({u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-days"_s,
                        u"1"_s, u"-subj"_s, subject, u"-addext"_s, u"subjectAltName="_s + names,
                        u"-keyout"_s, name + u".key"_s, u"-out"_s, name + u".pem"_s});
    }

    QVariant classes(const QString& host, int port, const QString& ca)
    {
        TNetConnection net;
        ServedFixture::aim(net, port);
        net.Host = host;
        net.Tls = true;
        net.CaFile = ca.isEmpty() ? QString() : path(ca);
        return net.AppServer().call(u"GetCountClasse"_s, {u"Trip."_s});
    }

private Q_SLOTS:
    void initTestCase()
    {
        REQUIRE_TEST_ENGINE();
        if (QStandardPaths::findExecutable(u"openssl"_s).isEmpty())
            QSKIP("the openssl program (Debian package openssl) is not installed");
        QVERIFY(m_dir.isValid());
        m_database = newDatabase(m_dir, u"fixture"_s);
        QVERIFY(!m_database.isEmpty());
        createFixtureDatabase(m_database);
        QVERIFY(selfSigned(u"local"_s, u"/CN=localhost"_s, u"DNS:localhost,IP:127.0.0.1"_s));
        QVERIFY(selfSigned(u"other"_s, u"/CN=outro.example"_s, u"DNS:outro.example"_s));
        // An expired certificate, signed by a private authority with dates in the past.
        QVERIFY(selfSigned(u"ca"_s, u"/CN=kiv-ca"_s, u"DNS:kiv-ca"_s));
        QFile cnf(path(u"ca.cnf"_s));
        QVERIFY(cnf.open(QIODevice::WriteOnly));
        cnf.write("[ca]\ndefault_ca = kiv\n[kiv]\ndir = .\ndatabase = index.txt\n"
                  "new_certs_dir = .\nserial = serial\ndefault_md = sha256\npolicy = any\n"
                  "copy_extensions = copy\n[any]\ncommonName = supplied\n");
        cnf.close();
        QFile(path(u"index.txt"_s)).open(QIODevice::WriteOnly);
        QFile serial(path(u"serial"_s));
        QVERIFY(serial.open(QIODevice::WriteOnly));
        serial.write("01\n");
        serial.close();
        QVERIFY(openssl({u"req"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-subj"_s,
                         u"/CN=localhost"_s, u"-addext"_s,
                         u"subjectAltName=DNS:localhost,IP:127.0.0.1"_s, u"-keyout"_s,
                         u"expired.key"_s, u"-out"_s, u"expired.csr"_s}));
        QVERIFY(openssl({u"ca"_s, u"-batch"_s, u"-config"_s, u"ca.cnf"_s, u"-cert"_s, u"ca.pem"_s,
                         u"-keyfile"_s, u"ca.key"_s, u"-in"_s, u"expired.csr"_s, u"-out"_s,
                         u"expired.pem"_s, u"-startdate"_s, u"20200101000000Z"_s, u"-enddate"_s,
                         u"20200102000000Z"_s, u"-notext"_s}));
    }

    void clientChecksTheServer_data()
    {
        QTest::addColumn<QString>("certificate"); // the server's
        QTest::addColumn<QString>("host");        // the name the client connects to
        QTest::addColumn<QString>("ca");          // WebCA; empty: the system's authorities
        QTest::addColumn<QString>("refusal");     // empty: the call works
        QTest::newRow("trusted by WebCA")
            << u"local"_s << u"localhost"_s << u"local.pem"_s << QString();
        QTest::newRow("trusted, by address")
            << u"local"_s << u"127.0.0.1"_s << u"local.pem"_s << QString();
        QTest::newRow("self-signed, no WebCA")
            << u"local"_s << u"localhost"_s << QString() << u"self-signed certificate"_s;
        QTest::newRow("another host name") << u"other"_s << u"localhost"_s << u"other.pem"_s
                                           << u"não é um certificado para o nome localhost"_s;
        QTest::newRow("expired") << u"expired"_s << u"localhost"_s << u"ca.pem"_s
                                 << u"certificate has expired"_s;
        QTest::newRow("another authority")
            << u"local"_s << u"localhost"_s << u"ca.pem"_s << u"self-signed certificate"_s;
    }
    void clientChecksTheServer()
    {
        QFETCH(QString, certificate);
        QFETCH(QString, host);
        QFETCH(QString, ca);
        QFETCH(QString, refusal);
        ServerProcess server;
        QString error;
        QVERIFY2(server.start(m_database, &error, 0,
                              {u"--certificado"_s, path(certificate + u".pem"_s), u"--chave"_s,
                               path(certificate + u".key"_s)}),
                 qPrintable(error));
        try {
            const QVariant reply = classes(host, server.port(), ca);
            QVERIFY2(refusal.isEmpty(), "the call worked");
            QVERIFY(reply.isValid());
        } catch (const ConnectionError& e) {
            QVERIFY2(!refusal.isEmpty(), qPrintable(e.message()));
            const QString expected =
                u"certificado do servidor de aplicação %1:%2 não confiável: "_s.arg(host).arg(
                    server.port());
            QVERIFY2(e.message().startsWith(expected) && e.message().contains(refusal),
                     qPrintable(e.message()));
        }
        QCOMPARE(server.stop(), 0);
        // The refused handshake is in the server's log, once, with the client's address.
        const QString log = QString::fromUtf8(server.errorOutput());
        const QStringList lines =
            log.split(u'\n', Qt::SkipEmptyParts).filter(u"negociação TLS com 127.0.0.1 falhou: "_s);
        QVERIFY2(lines.size() == (refusal.isEmpty() ? 0 : 1), qPrintable(log));
    }

    // Only forward-secret AEAD suites: a client offering nothing else is refused, and the
    // server says why.
    void suites_data()
    {
        QTest::addColumn<QStringList>("offer"); // openssl s_client's arguments
        QTest::addColumn<bool>("accepted");
        const QString tls12 = u"-tls1_2"_s;
        QTest::newRow("AES128-SHA") << QStringList{tls12, u"-cipher"_s, u"AES128-SHA"_s} << false;
        QTest::newRow("AES256-SHA256")
            << QStringList{tls12, u"-cipher"_s, u"AES256-SHA256"_s} << false;
        QTest::newRow("ECDHE CBC SHA-1")
            << QStringList{tls12, u"-cipher"_s, u"ECDHE-RSA-AES128-SHA"_s} << false;
        QTest::newRow("ECDHE CBC SHA-384")
            << QStringList{tls12, u"-cipher"_s, u"ECDHE-RSA-AES256-SHA384"_s} << false;
        QTest::newRow("ECDHE-RSA-AES128-GCM-SHA256")
            << QStringList{tls12, u"-cipher"_s, u"ECDHE-RSA-AES128-GCM-SHA256"_s} << true;
        QTest::newRow("ECDHE-RSA-AES256-GCM-SHA384")
            << QStringList{tls12, u"-cipher"_s, u"ECDHE-RSA-AES256-GCM-SHA384"_s} << true;
        QTest::newRow("ECDHE-RSA-CHACHA20-POLY1305")
            << QStringList{tls12, u"-cipher"_s, u"ECDHE-RSA-CHACHA20-POLY1305"_s} << true;
        QTest::newRow("TLS 1.3") << QStringList{u"-tls1_3"_s, u"-ciphersuites"_s,
                                                u"TLS_AES_128_GCM_SHA256"_s}
                                 << true;
    }

    void suites()
    {
        QFETCH(QStringList, offer);
        QFETCH(bool, accepted);
        ServerProcess server;
        QString error;
        QVERIFY2(server.start(m_database, &error, 0,
                              {u"--certificado"_s, path(u"local.pem"_s), u"--chave"_s,
                               path(u"local.key"_s)}),
                 qPrintable(error));
        QProcess client;
        client.start(u"openssl"_s, QStringList{u"s_client"_s, u"-connect"_s, server.address(),
                                               u"-CAfile"_s, path(u"local.pem"_s), u"-ign_eof"_s} +
                                       offer);
        QVERIFY(client.waitForStarted());
        // A request, so that an accepted session is no silent one.
        client.write("POST /Kiv33000.rdmPlanoAbast HTTP/1.1\r\nHost: localhost\r\n"
                     "Content-Length: 0\r\nConnection: close\r\n\r\n");
        client.closeWriteChannel();
        QVERIFY(client.waitForFinished(30000));
        const QString said = QString::fromUtf8(client.readAllStandardOutput());
        QCOMPARE(said.contains(u"HTTP/1.1 "_s), accepted);
        QCOMPARE(server.stop(), 0);
        const QStringList lines = QString::fromUtf8(server.errorOutput())
                                      .split(u'\n', Qt::SkipEmptyParts)
                                      .filter(u"negociação TLS com 127.0.0.1 falhou: "_s);
        if (accepted)
            QVERIFY2(lines.isEmpty(), qPrintable(lines.join(u'\n')));
        else
            QVERIFY2(lines.size() == 1 && lines.first().contains(u"no shared cipher"_s),
                     qPrintable(lines.join(u'\n')));
    }

    // A client without TLS gets a closed connection; the server logs one line and serves on.
    void plaintextClientRefused()
    {
        ServerProcess server;
        QString error;
        QVERIFY2(server.start(m_database, &error, 0,
                              {u"--certificado"_s, path(u"local.pem"_s), u"--chave"_s,
                               path(u"local.key"_s)}),
                 qPrintable(error));
        TNetConnection plain;
        ServedFixture::aim(plain, server.port());
        QVERIFY_THROWS_EXCEPTION(ConnectionError,
                                 plain.AppServer().call(u"GetCountClasse"_s, {u"Trip."_s}));
        QVERIFY(classes(u"localhost"_s, server.port(), u"local.pem"_s).isValid());
        QCOMPARE(server.stop(), 0);
        const QStringList lines = QString::fromUtf8(server.errorOutput())
                                      .split(u'\n', Qt::SkipEmptyParts)
                                      .filter(u"negociação TLS com 127.0.0.1 falhou"_s);
        QCOMPARE(lines.size(), 1);
    }

    void serverRefusesBadFiles_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("named"); // in the message
        QTest::newRow("no key") << QStringList{u"--certificado"_s, u"local.pem"_s} << 2
                                << u"--certificado exige --chave"_s;
        QTest::newRow("no certificate")
            << QStringList{u"--chave"_s, u"local.key"_s} << 2 << u"--chave exige --certificado"_s;
        QTest::newRow("missing certificate")
            << QStringList{u"--certificado"_s, u"nada.pem"_s, u"--chave"_s, u"local.key"_s} << 2
            << u"nada.pem"_s;
        QTest::newRow("key of another certificate")
            << QStringList{u"--certificado"_s, u"local.pem"_s, u"--chave"_s, u"other.key"_s} << 2
            << u"other.key"_s;
        QTest::newRow("not a certificate")
            << QStringList{u"--certificado"_s, u"ca.cnf"_s, u"--chave"_s, u"local.key"_s} << 2
            << u"ca.cnf"_s;
    }
    void serverRefusesBadFiles()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, named);
        QProcess p;
        p.setWorkingDirectory(m_dir.path());
        p.start(ServerProcess::binary(),
                QStringList{u"--banco"_s, m_database, u"--porta"_s, u"0"_s} + arguments);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), status);
        const QString out = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(out.contains(named), qPrintable(out));
    }
};

QTEST_GUILESS_MAIN(TestTls)
#include "tst_tls.moc"
