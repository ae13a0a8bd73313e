// kiv33000-server --log-acessos, on the real program: one line per call (a batch one per
// call), one per refused request, in the form "time client method N ms outcome"; never a
// call's arguments, the token or a header.
#include "RawHttp.h"
#include "ServedFixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray secret = "s3gredo-do-registro-0123456789abcdef";
const QByteArray bearer = "Authorization: Bearer " + secret + "\r\n";
// An argument no line may carry.
const QByteArray argument = "Trip.segredo";

QByteArray call(const QByteArray& method, int id)
{
    return R"({"jsonrpc":"2.0","id":)" + QByteArray::number(id) + R"(,"method":")" + method +
           R"(","params":[")" + argument + R"("]})";
}

} // namespace

class TestAccessLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_tokenFile = m_dir.filePath(u"token"_s);
        QFile token(m_tokenFile);
        QVERIFY(token.open(QIODevice::WriteOnly) && token.write(secret) == secret.size());
        token.close();
        QFile::setPermissions(m_tokenFile, QFile::ReadOwner | QFile::WriteOwner);
        QString error;
        QVERIFY2(m_fx.start(&error, {u"--token-arquivo"_s, m_tokenFile, u"--log-acessos"_s}),
                 qPrintable(error));
    }

    void lines_data()
    {
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // One pattern per expected line, after "time client ".
        QTest::addColumn<QStringList>("lines");

        QTest::newRow("call") << bearer << call("GetCountClasse", 1) << 200
                              << QStringList{u"GetCountClasse \\d+ ms ok"_s};
        QTest::newRow("failed call")
            << bearer << call("Nada", 2) << 200 << QStringList{u"Nada \\d+ ms erro -32601 .*"_s};
        QTest::newRow("batch: a line per call")
            << bearer << "[" + call("GetCountClasse", 3) + "," + call("Nada", 4) + "]" << 200
            << QStringList{u"GetCountClasse \\d+ ms ok"_s, u"Nada \\d+ ms erro -32601 .*"_s};
        QTest::newRow("notification")
            << bearer << R"({"jsonrpc":"2.0","method":"GetCountClasse","params":["x"]})"_ba << 204
            << QStringList{u"GetCountClasse \\d+ ms ok"_s};
        QTest::newRow("no JSON") << bearer << "{nada"_ba << 200
                                 << QStringList{u"- \\d+ ms erro -32700 .*"_s};
        QTest::newRow("no token") << QByteArray() << call("GetCountClasse", 5) << 401
                                  << QStringList{u"- 0 ms recusado 401 sem token"_s};
        QTest::newRow("wrong token") << "Authorization: Bearer " + secret.toUpper() + "\r\n"
                                     << call("GetCountClasse", 6) << 401
                                     << QStringList{u"- 0 ms recusado 401 token errado"_s};
        QByteArray many;
        for (int i = 0; i < 200; ++i)
            many += "X-Campo-" + QByteArray::number(i) + ": " + secret + "\r\n";
        QTest::newRow("head over the bounds") << bearer + many << call("GetCountClasse", 7) << 431
                                              << QStringList{u"- 0 ms recusado 431 .*"_s};
    }

    void lines()
    {
        QFETCH(QByteArray, headers);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QStringList, lines);
        m_fx.server().errorOutput();
        RawHttp http(m_fx.port());
        QVERIFY(http.isOpen());
        QCOMPARE(http.post("/Kiv33000.rdmPlanoAbast", body, headers).status, status);

        QByteArray log;
        QTRY_VERIFY((log += m_fx.server().errorOutput()).count('\n') >= lines.size());
        const QList<QByteArray> got = log.trimmed().split('\n');
        QCOMPARE(got.size(), lines.size());
        for (int i = 0; i < lines.size(); ++i) {
            const QRegularExpression form(u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3} "
                                          "127\\.0\\.0\\.1:\\d+ "_s +
                                          lines[i] + u'$');
            QVERIFY2(form.match(QString::fromUtf8(got[i])).hasMatch(), got[i].constData());
        }
        QVERIFY2(!log.contains(argument), log.constData());
        QVERIFY2(!log.contains(secret) && !log.contains(secret.toUpper()), log.constData());
        QVERIFY2(!log.contains("Authorization"), log.constData());
    }

private:
    QTemporaryDir m_dir;
    QString m_tokenFile;
    ServedFixture m_fx;
};

QTEST_GUILESS_MAIN(TestAccessLog)
#include "tst_accesslog.moc"
