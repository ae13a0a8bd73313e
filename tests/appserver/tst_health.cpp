// GET /saude on the real program: 200 with nothing in the body while the database answers,
// without the token a server asks of its calls; 503 when the database cannot be read.
#include "HttpGet.h"
#include "RawHttp.h"
#include "ServedFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestHealth : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_tokenFile = ServerProcess::writeTokenFile(m_dir.filePath(u"token"_s),
                                                    "saude-do-servidor-0123456789abcdefgh");
        QVERIFY(!m_tokenFile.isEmpty());
    }

    void answersWithoutTokenNorData()
    {
        ServedFixture fx;
        QString error;
        QVERIFY2(fx.start(&error, {u"--token-arquivo"_s, m_tokenFile}), qPrintable(error));
        const HttpGet health = HttpGet::fetch(fx.port(), "/saude");
        QCOMPARE(health.status, 200);
        QCOMPARE(health.body, QByteArray());
        // Nothing else opens without the token: the calls, another path, another method.
        QCOMPARE(RawHttp(fx.port()).post("/Kiv33000.rdmPlanoAbast", "{}").status, 401);
        QCOMPARE(HttpGet::fetch(fx.port(), "/saude/x").status, 405);
        QCOMPARE(RawHttp(fx.port()).post("/saude", "{}").status, 401);
    }

    // The check's first query finds the file gone (moved away, as a restore in progress
    // leaves it): 503, and 200 again once it is back.
    void databaseGoneIsUnhealthy()
    {
        if (qEnvironmentVariable("KIV_TEST_ENGINE") == u"postgresql"_s)
            QSKIP("the file database only: tests/deploy stops PostgreSQL under the servers");
        ServedFixture fx;
        QString error;
        QVERIFY2(fx.start(&error), qPrintable(error));
        const QString away = fx.file() + u".fora"_s;
        QVERIFY(QFile::rename(fx.file(), away));
        QCOMPARE(HttpGet::fetch(fx.port(), "/saude").status, 503);
        QVERIFY(QFile::rename(away, fx.file()));
        QCOMPARE(HttpGet::fetch(fx.port(), "/saude").status, 200);
    }

private:
    QTemporaryDir m_dir;
    QString m_tokenFile;
};

QTEST_GUILESS_MAIN(TestHealth)
#include "tst_health.moc"
