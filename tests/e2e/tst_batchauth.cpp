#include "BatchProcess.h"

#include "appserver/DemoDatabase.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray secret = "t0ken-do-lote-agendado-0123456789abcdef";
constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;

} // namespace

// A scheduled `kivhost batch` against a server that asks for its token, or serves HTTPS with
// a certificate made here: the same plan as on an open server, the token in no output, and a
// missing token or an untrusted certificate one `erro:` line with status 1.
class TestBatchAuth : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_fixture;
    QString m_tokenFile;
    QJsonObject m_reference; // the --dados of the plan on a server without token or TLS
    bool m_openssl = false;

    QString file(const QString& name) const { return m_dir.filePath(name); }

    static QByteArray contents(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString writeFile(const QString& name, const QByteArray& content, QFile::Permissions mode)
    {
        const QString path = file(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(content) != content.size())
            return QString();
        out.close();
        QFile::setPermissions(path, mode);
        return path;
    }
    QStringList plan(const ServerProcess& server, const QStringList& extra) const
    {
        return QStringList{u"--servidor"_s, server.address(), u"--filial"_s,
                           u"0001"_s,       u"--data"_s,      u"06/03/2024"_s} +
               extra;
    }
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
    QStringList serverArguments(const QString& kind) const
    {
        QStringList arguments;
        if (kind.contains(u"token"_s))
            arguments << u"--token-arquivo"_s << m_tokenFile;
        if (kind.contains(u"tls"_s))
            arguments << u"--certificado"_s << file(u"servidor.pem"_s) << u"--chave"_s
                      << file(u"servidor.key"_s);
        return arguments;
    }
    void needOpenssl(const QString& kind)
    {
        if (kind.contains(u"tls"_s) && !m_openssl)
            QSKIP("the openssl program (Debian package openssl) is not installed");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_fixture = file(u"servidor.sqlite"_s);
        generateDemoDatabase(m_fixture, 5, QDate(2024, 3, 6));
        m_tokenFile = writeFile(u"token"_s, secret + '\n', ownerOnly);
        QVERIFY(!m_tokenFile.isEmpty());

        ServerProcess open;
        QString error;
        QVERIFY2(open.start(m_fixture, &error), qPrintable(error));
        const QString data = file(u"aberto.json"_s);
        const BatchResult run =
            runBatch(plan(open, {u"--saida"_s, file(u"aberto.csv"_s), u"--dados"_s, data}));
        QVERIFY2(run.stderrLines.isEmpty(), qPrintable(run.stderrLines.join(u'\n')));
        QCOMPARE(run.exitCode, 0);
        m_reference = QJsonDocument::fromJson(contents(data)).object();
        QVERIFY(!m_reference.value(u"rows"_s).toArray().isEmpty());

        // The certificate of a private installation: self-signed, for this machine's names,
        // and trusted by the client through WebCA.
        m_openssl = !QStandardPaths::findExecutable(u"openssl"_s).isEmpty();
        if (m_openssl)
            QVERIFY(openssl({u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s,
                             u"-days"_s, u"1"_s, u"-subj"_s, u"/CN=localhost"_s, u"-addext"_s,
                             u"subjectAltName=DNS:localhost,IP:127.0.0.1"_s, u"-keyout"_s,
                             u"servidor.key"_s, u"-out"_s, u"servidor.pem"_s}));
    }

    void wholePlan_data()
    {
        QTest::addColumn<QString>("kind"); // what the server asks for: token, tls, both
        QTest::newRow("token") << u"token"_s;
        QTest::newRow("TLS") << u"tls"_s;
        QTest::newRow("TLS and token") << u"tls token"_s;
    }
    void wholePlan()
    {
        QFETCH(QString, kind);
        needOpenssl(kind);
        ServerProcess server;
        QString error;
        QVERIFY2(server.start(m_fixture, &error, 0, serverArguments(kind)), qPrintable(error));
        const QString data = file(u"dados.json"_s), csv = file(u"plano.csv"_s);
        QFile::remove(data);
        QFile::remove(csv);
        QStringList extra{u"--saida"_s, csv, u"--dados"_s, data};
        if (kind.contains(u"token"_s))
            extra << u"--token-arquivo"_s << m_tokenFile;
        const QByteArray settings =
            kind.contains(u"tls"_s)
                ? "[General]\nWebTLS=S\nWebCA=" + file(u"servidor.pem"_s).toUtf8() + '\n'
                : QByteArray();
        const BatchResult run = runBatch(plan(server, extra), QString(), settings);
        QVERIFY(!run.crashed);
        QVERIFY2(run.stderrLines.isEmpty(), qPrintable(run.stderrLines.join(u'\n')));
        QCOMPARE(run.exitCode, 0);
        const QByteArray dataset = contents(data);
        const QJsonObject got = QJsonDocument::fromJson(dataset).object();
        QCOMPARE(got.value(u"columns"_s), m_reference.value(u"columns"_s));
        QCOMPARE(got.value(u"rows"_s), m_reference.value(u"rows"_s));
        QCOMPARE(server.stop(), 0);
        // The secret is in no output of either program.
        const QList<std::pair<const char*, QByteArray>> outputs = {
            {"batch stderr", run.stderrLines.join(u'\n').toUtf8()},
            {"batch stdout", run.stdoutText},
            {"--dados", dataset},
            {"--saida", contents(csv)},
            {"server stderr", server.errorOutput()}};
        for (const auto& [name, text] : outputs)
            QVERIFY2(!text.contains(secret), name);
        QVERIFY(!contents(csv).isEmpty());
    }

    void refused_data()
    {
        QTest::addColumn<QString>("kind");   // the server's, as above
        QTest::addColumn<QString>("token");  // the batch's token file: none, right, other, open
        QTest::addColumn<QByteArray>("tls"); // the settings file
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("named"); // in the one error line
        const QByteArray plain;
        const QByteArray tlsNoCa = "[General]\nWebTLS=S\n";
        const QString refused = u"O servidor de aplicação recusou a autenticação"_s;
        QTest::newRow("no token") << u"token"_s << QString() << plain << 1
                                  << QStringList{refused, u"o servidor exige um token"_s};
        QTest::newRow("another token") << u"token"_s << u"other"_s << plain << 1
                                       << QStringList{refused, u"o token não é o do servidor"_s};
        QTest::newRow("token file others can read")
            << u"token"_s << u"open"_s << plain << 1 << QStringList{u"lido-por-todos"_s};
        QTest::newRow("self-signed certificate without WebCA")
            << u"tls"_s << QString() << tlsNoCa << 1
            << QStringList{u"certificado do servidor de aplicação"_s, u"não confiável"_s,
                           u"self-signed certificate"_s};
    }
    void refused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, token);
        QFETCH(QByteArray, tls);
        QFETCH(int, status);
        QFETCH(QStringList, named);
        needOpenssl(kind);
        ServerProcess server;
        QString error;
        QVERIFY2(server.start(m_fixture, &error, 0, serverArguments(kind)), qPrintable(error));
        QStringList extra;
        if (token == u"other")
            extra << u"--token-arquivo"_s
                  << writeFile(u"outro"_s, "outro-token-de-outro-servidor-0123456789", ownerOnly);
        else if (token == u"open")
            extra << u"--token-arquivo"_s
                  << writeFile(u"lido-por-todos"_s, secret,
                               ownerOnly | QFile::ReadGroup | QFile::ReadOther);
        const QString pdf = file(u"recusado.pdf"_s);
        const BatchResult run =
            runBatch(plan(server, extra + QStringList{u"--saida"_s, pdf}), QString(), tls);
        QVERIFY(!run.crashed);
        QCOMPARE(run.exitCode, status);
        QVERIFY2(run.stderrLines.size() == 1, qPrintable(run.stderrLines.join(u'\n')));
        const QString line = run.stderrLines.first();
        QVERIFY2(line.startsWith(u"erro: "_s), qPrintable(line));
        for (const QString& text : std::as_const(named))
            QVERIFY2(line.contains(text), qPrintable(line));
        QVERIFY(!line.contains(QString::fromUtf8(secret)));
        QVERIFY(!QFile::exists(pdf));
        QCOMPARE(server.stop(), 0);
        QVERIFY(!server.errorOutput().contains(secret));
    }
};

QTEST_GUILESS_MAIN(TestBatchAuth)
#include "tst_batchauth.moc"
