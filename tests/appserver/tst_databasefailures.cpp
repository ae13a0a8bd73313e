// A database failure under a running kiv33000-server, on either engine: the planner's reply
// says what failed in its own terms, without the engine's raw words, and the server's log holds
// one line for the call with both, for the operator.
#include "FixtureDatabase.h"
#include "RawHttp.h"
#include "ServerProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestDatabaseFailures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { REQUIRE_TEST_ENGINE(); }

    void failureLoggedOnceWithItsRawWords_data()
    {
        QTest::addColumn<QString>("sqlite"); // what breaks the database, on each engine
        QTest::addColumn<QString>("postgres");
        QTest::addColumn<QByteArray>("call");
        QTest::addColumn<QString>("message"); // the reply's, whole
        QTest::addColumn<QString>("raw");     // the engine's words, in the log only
        const QString prepare = u"Não foi possível preparar a consulta do servidor de aplicação."_s;
        QTest::newRow("writing call, table gone")
            << u"DROP TABLE CONTADOR"_s << u"DROP TABLE CONTADOR"_s
            << QByteArray(R"({"jsonrpc":"2.0","id":1,"method":"PrxCodigo","params":["K"]})")
            << prepare << u"contador"_s;
        QTest::newRow("reading call, table gone")
            << u"DROP TABLE CIAFILIAL"_s << u"DROP TABLE CIAFILIAL"_s
            << QByteArray(R"({"jsonrpc":"2.0","id":1,"method":"GetCompanhia",)"
                          R"("params":["1","2","0001"]})")
            << prepare << u"ciafilial"_s;
        QTest::newRow("statement refused")
            << u"CREATE TRIGGER BLOQUEIO BEFORE INSERT ON CONTADOR "
               u"BEGIN SELECT RAISE(ABORT, 'contador bloqueado'); END"_s
            << u"CREATE FUNCTION BLOQUEIO() RETURNS trigger LANGUAGE plpgsql AS "
               u"$$BEGIN RAISE EXCEPTION 'contador bloqueado'; END$$; "
               u"CREATE TRIGGER BLOQUEIO BEFORE INSERT ON CONTADOR "
               u"FOR EACH ROW EXECUTE FUNCTION BLOQUEIO()"_s
            << QByteArray(R"({"jsonrpc":"2.0","id":1,"method":"PrxCodigo","params":["K"]})")
            << u"Não foi possível avançar o contador."_s << u"contador bloqueado"_s;
    }

    void failureLoggedOnceWithItsRawWords()
    {
        QFETCH(QString, sqlite);
        QFETCH(QString, postgres);
        QFETCH(QByteArray, call);
        QFETCH(QString, message);
        QFETCH(QString, raw);
        QTemporaryDir dir;
        const QString name = newDatabase(dir, u"falhas"_s);
        QVERIFY(!name.isEmpty());
        createFixtureDatabase(name);
        execOnFixture(name, onPostgres() ? postgres : sqlite);
        ServerProcess server;
        QString error;
        QVERIFY2(server.start(name, &error), qPrintable(error));
        const RawHttp::Reply reply = RawHttp(server.port()).post("/Kiv33000.rdmPlanoAbast", call);
        QCOMPARE(server.stop(), 0);

        const QJsonObject failure =
            QJsonDocument::fromJson(reply.body).object().value(u"error"_s).toObject();
        QCOMPARE(failure.value(u"code"_s).toInt(), -32000);
        QCOMPARE(failure.value(u"message"_s).toString(), message);
        const QStringList lines = QString::fromUtf8(server.errorOutput())
                                      .split(u'\n', Qt::SkipEmptyParts)
                                      .filter(u"falhou (-32000)"_s);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(message) &&
                     lines.first().contains(raw, Qt::CaseInsensitive),
                 qPrintable(lines.first()));
    }
};

QTEST_GUILESS_MAIN(TestDatabaseFailures)
#include "tst_databasefailures.moc"
