// The server's database: its name, schema migrations, the demo data other parts rely on,
// database failures with their entries, the removal of scratch rows left behind, and the
// class list kept in memory for two seconds.
#include "FixtureDatabase.h"

#include "appserver/DatabaseLocation.h"
#include "appserver/DatabaseSetup.h"
#include "appserver/DemoDatabase.h"
#include "appserver/EmbeddedAppServer.h"
#include "appserver/PlanScratch.h"
#include "appserver/ReferenceCache.h"
#include "appserver/SchemaMigrator.h"
#include "appserver/ServerDatabase.h"
#include "base/DataPacket.h"
#include "rpc/TNetConnection.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// A digest of every row of the tables that the demo generator fills.
QByteArray digest(const QString& file)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    {
        QSqlQuery q(ServerDatabase::connection(file));
        for (const char* table :
             {"FILIAL", "COMPANHIA", "CIAFILIAL", "VOO", "TRECHO", "TRECHOCLASSE", "CARGATRECHO",
              "PREVISAOPAX", "SERVICO", "CLASSE"}) {
            q.exec(u"SELECT * FROM %1 ORDER BY 1, 2, 3"_s.arg(QLatin1StringView(table)));
            while (q.next())
                for (int i = 0; i < 9 && q.value(i).isValid(); ++i)
                    hash.addData(q.value(i).toString().toUtf8() + '|');
        }
    }
    ServerDatabase::closeConnection(file);
    return hash.result();
}

QStringList column(const QString& file, const QString& sql)
{
    QStringList out;
    {
        QSqlQuery q(ServerDatabase::connection(file));
        q.exec(sql);
        while (q.next())
            out.append(q.value(0).toString());
    }
    ServerDatabase::closeConnection(file);
    return out;
}

// The schema's versions, each applied once: 1 to the latest.
QStringList everyVersion()
{
    QStringList versions;
    for (int v = 1; v <= SchemaMigrator::latestVersion(); ++v)
        versions.append(QString::number(v));
    return versions;
}

} // namespace

class TestDatabase : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString database(const QString& stem)
    {
        const QString name = newDatabase(m_dir, stem);
        if (name.isEmpty())
            qFatal("no test database");
        return name;
    }

private Q_SLOTS:
    void initTestCase() { REQUIRE_TEST_ENGINE(); }

    void locations_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<QString>("shown"); // empty: refused
        QTest::newRow("file") << u"/var/lib/kiv/banco.sqlite"_s << false
                              << u"/var/lib/kiv/banco.sqlite"_s;
        QTest::newRow("relative file") << u"banco.sqlite"_s << false << u"banco.sqlite"_s;
        QTest::newRow("full URL") << u"postgresql://kiv@db.example:5433/plano"_s << true
                                  << u"postgresql://kiv@db.example:5433/plano"_s;
        QTest::newRow("libpq defaults")
            << u"postgresql:///plano"_s << true << u"postgresql:///plano"_s;
        QTest::newRow("short scheme, sslmode")
            << u"postgres://kiv@db.example/plano?sslmode=require"_s << true
            << u"postgresql://kiv@db.example/plano"_s;
        QTest::newRow("socket folder") << u"postgresql://kiv@/plano?host=/run/postgresql"_s << true
                                       << u"postgresql://kiv@/plano?host=/run/postgresql"_s;
        QTest::newRow("password") << u"postgresql://kiv:segredo@db.example/plano"_s << true
                                  << QString();
        QTest::newRow("password parameter")
            << u"postgresql://kiv@db.example/plano?password=segredo"_s << true << QString();
        QTest::newRow("no database") << u"postgresql://kiv@db.example"_s << true << QString();
        QTest::newRow("parameter that adds a keyword")
            << u"postgresql://kiv@db/plano?sslmode=require%20password%3Dx"_s << true << QString();
        QTest::newRow("unknown parameter")
            << u"postgresql://kiv@db/plano?options=-c%20x"_s << true << QString();
        QTest::newRow("other engine") << u"mysql://kiv@db/plano"_s << false << QString();
        QTest::newRow("empty") << u""_s << false << QString();
    }
    void locations()
    {
        QFETCH(QString, name);
        QFETCH(bool, postgres);
        QFETCH(QString, shown);
        try {
            const DatabaseLocation location = DatabaseLocation::parse(name);
            QVERIFY2(!shown.isEmpty(), "accepted");
            QCOMPARE(location.isPostgres(), postgres);
            QCOMPARE(location.displayName(), shown);
            QCOMPARE(location.driverName(), postgres ? u"QPSQL"_s : u"QSQLITE"_s);
        } catch (const HostError& e) {
            QVERIFY2(shown.isEmpty(), qPrintable(e.message()));
            QVERIFY(!e.message().contains(u"segredo"_s));
            if (name.contains(u"segredo"_s))
                QVERIFY(e.message().contains(u"PGPASSWORD"_s));
        }
    }

    void migrationsRunOnce()
    {
        const QString file = database(u"migrated"_s);
        createFixtureDatabase(file);
        {
            QSqlDatabase db = ServerDatabase::connection(file);
            SchemaMigrator::migrate(db); // nothing left to apply
        }
        QCOMPARE(column(file, u"SELECT NRVERSAO FROM VERSAOESQUEMA ORDER BY 1"_s), everyVersion());
        QCOMPARE(countRows(file, u"COMPANHIA"_s), 5);
    }

    void sqlFilesSplitIntoStatements()
    {
        QCOMPARE(
            SchemaMigrator::statements(
                u"-- comment\nCREATE TABLE A (\n  X INTEGER\n);\n\nCREATE INDEX I ON A (X);\n"_s),
            (QStringList{u"CREATE TABLE A ( X INTEGER )"_s, u"CREATE INDEX I ON A (X)"_s}));
    }

    void demoDataIsDeterministicWithTheHostsBranches()
    {
        const QString a = database(u"demo_a"_s), b = database(u"demo_b"_s);
        const QDate today(2024, 3, 6);
        generateDemoDatabase(a, 150, today);
        generateDemoDatabase(b, 150, today);
        QCOMPARE(digest(a), digest(b));
        QCOMPARE(countRows(a, u"TRECHO"_s), 150);
        QCOMPARE(column(a, u"SELECT CDFILIAL || ' ' || NMFILIAL FROM FILIAL ORDER BY CDFILIAL"_s),
                 (QStringList{u"0001 São Paulo - Guarulhos"_s, u"0002 Rio de Janeiro - Galeão"_s,
                              u"0003 Brasília"_s, u"0004 Recife"_s, u"0005 Porto Alegre"_s}));
        QCOMPARE(column(a, u"SELECT COUNT(*) FROM COMPANHIA"_s), QStringList{u"12"_s});
        // Branch 0001: both kinds of company, daily and weekday legs, regular and extra flights.
        QCOMPARE(column(a, u"SELECT DISTINCT C.IDNACCIA FROM CIAFILIAL F JOIN COMPANHIA C ON "
                           u"C.CDCIA = F.CDCIA "
                           "WHERE F.CDFILIAL = '0001' ORDER BY 1"_s),
                 (QStringList{u"1"_s, u"2"_s}));
        QVERIFY(
            !column(a,
                    u"SELECT 1 FROM TRECHO WHERE CDFILIAL = '0001' AND PERIODICIDADE = '1111111'"_s)
                 .isEmpty());
        QVERIFY(
            !column(
                 a,
                 u"SELECT 1 FROM TRECHO WHERE CDFILIAL = '0001' AND PERIODICIDADE <> '1111111'"_s)
                 .isEmpty());
        QCOMPARE(column(a, u"SELECT DISTINCT IDTIPVOO FROM VOO ORDER BY 1"_s),
                 (QStringList{u"1"_s, u"2"_s}));
        QCOMPARE(column(a, u"SELECT DISTINCT IDTIPSERV FROM SERVICO ORDER BY 1"_s),
                 (QStringList{u"1"_s, u"2"_s, u"3"_s, u"5"_s}));
        // 20 to 40 loads on every leg.
        QVERIFY(column(a, u"SELECT 1 FROM CARGATRECHO GROUP BY CDFILIAL, CDCIA, NRVOO, CDTRECHO "
                          "HAVING COUNT(*) < 20 OR COUNT(*) > 40"_s)
                    .isEmpty());
        QCOMPARE(column(a, u"SELECT MIN(DTINIVALID) || ' ' || MAX(DTFIMVALID) FROM TRECHO"_s),
                 QStringList{u"2023-03-07 2025-03-06"_s});
        QCOMPARE(column(a, u"SELECT CDCLASSE || IDCLASSE FROM CLASSE ORDER BY 1"_s),
                 (QStringList{u"00004"_s, u"00011"_s, u"00022"_s, u"00033"_s}));
    }

    // A missing file is created with the demo data; a PostgreSQL database, made by its
    // administrator, gets its schema and no rows of its own.
    void embeddedStartReadiesANewDatabase()
    {
        const QString name = onPostgres() ? database(u"embedded"_s)
                                          : m_dir.filePath(u"new/dir/kiv33000-demo.sqlite"_s);
        startEmbeddedAppServer(name);
        TNetConnection net;
        net.ServerName = u"Kiv33000.rdmPlanoAbast"_s;
        const QVariantList reply =
            net.AppServer().call(u"GetCompanhia"_s, {u""_s, u""_s, u"0001"_s}).toList();
        stopEmbeddedAppServer();
        QCOMPARE(reply.value(0).toInt(), 0);
        QCOMPARE(reply.value(2).value<DataPacket>().rows.size(), onPostgres() ? 0 : 12);
        QCOMPARE(column(name, u"SELECT NRVERSAO FROM VERSAOESQUEMA ORDER BY 1"_s), everyVersion());
    }

    // --gerar-demo replaces a file, but writes into a PostgreSQL database only while it is
    // empty: there it may be a real one.
    void demoDataGoesOnlyIntoAnEmptyDatabase()
    {
        const QString name = database(u"demo_twice"_s);
        generateDemoDatabase(name, 10, QDate(2024, 3, 6));
        try {
            generateDemoDatabase(name, 20, QDate(2024, 3, 6));
            QVERIFY(!onPostgres());
            QCOMPARE(countRows(name, u"TRECHO"_s), 20);
        } catch (const HostError& e) {
            QVERIFY2(onPostgres(), qPrintable(e.message()));
            QVERIFY2(e.message().contains(u"vazio"_s), qPrintable(e.message()));
            QCOMPARE(countRows(name, u"TRECHO"_s), 10);
        }
    }

    void databaseFailureCarriesEntries()
    {
        const QString file = database(u"broken"_s);
        createFixtureDatabase(file);
        execOnFixture(file, u"DROP TABLE CONTADOR"_s);
        startEmbeddedAppServer(file);
        TNetConnection net;
        net.ServerName = u"Kiv33000.rdmPlanoAbast"_s;
        QString key = u"K"_s;
        try {
            net.AppServer().call(u"PrxCodigo"_s, {byRef(key)});
            QFAIL("no failure");
        } catch (const DBEngineError& e) {
            QVERIFY(e.entries().size() >= 2);
            QVERIFY2(e.entries()[1].message.contains(u"CONTADOR"_s),
                     qPrintable(e.entries()[1].message));
        }
        stopEmbeddedAppServer();
    }

    // Scratch rows are aged by the engine's clock (UTC), whatever the servers' clocks say.
    void staleScratchRowsGo()
    {
        const QString file = database(u"stale"_s);
        createFixtureDatabase(file);
        const QString insert =
            u"INSERT INTO RELPLANOVOO VALUES ('0001', '2024-03-06 00:00:00', '%1', '0101', "
            u"'100', '0001', '2024-03-06 08:00:00', '0003', 'REF001', '0001', 1, 0, 1, 1, 1, "
            u"'%2')"_s;
        const QString fmt = u"yyyy-MM-dd HH:mm:ss"_s;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const auto age = [&](const QString& code, qint64 seconds) {
            execOnFixture(file, insert.arg(code, now.addSecs(-seconds).toString(fmt)));
        };
        age(u"OLD"_s, 2 * 86400);
        age(u"NEW"_s, 3600);
        DatabaseSetup::prepare(file, false); // at start
        ServerDatabase::closeConnection(file);
        QCOMPARE(column(file, u"SELECT CDTRAB FROM RELPLANOVOO"_s), QStringList{u"NEW"_s});
        age(u"DAY"_s, 86400 + 120);
        {
            // The server's periodic sweep does what the start does.
            QCOMPARE(PlanScratch(ServerDatabase::connection(file)).removeStale(), 1);
        }
        ServerDatabase::closeConnection(file);
        QCOMPARE(column(file, u"SELECT CDTRAB FROM RELPLANOVOO"_s), QStringList{u"NEW"_s});
    }

    void classListIsKeptForTwoSeconds()
    {
        const QString file = database(u"classes"_s);
        createFixtureDatabase(file);
        startEmbeddedAppServer(file);
        qint64 now = 1000000;
        ReferenceCache::setClock([&now] { return now; });
        TNetConnection net;
        net.ServerName = u"Kiv33000.rdmPlanoAbast"_s;
        const auto abbreviations = [&net](const QString& trip) {
            const DataPacket p = net.AppServer()
                                     .call(u"GetCountClasse"_s, {trip})
                                     .toList()
                                     .value(2)
                                     .value<DataPacket>();
            QStringList out;
            for (const QVariantList& row : p.rows)
                out.append(row[2].toString());
            return out;
        };
        const QStringList before{u"Trip."_s, u"Primeira"_s, u"Executiva"_s, u"Econômica"_s};
        QCOMPARE(abbreviations(u"Trip."_s), before);
        // Another connection edits a class.
        execElsewhere(file, u"UPDATE CLASSE SET SGCLASSE = 'Premium' WHERE CDCLASSE = '0002'"_s);
        now += ReferenceCache::timeToLiveMs - 1;
        QCOMPARE(abbreviations(u"Trip."_s), before); // from memory
        const QStringList after{u"Trip."_s, u"Primeira"_s, u"Premium"_s, u"Econômica"_s};
        QCOMPARE(abbreviations(u"Crew"_s), // another text is another reply, read now
                 (QStringList{u"Crew"_s, u"Primeira"_s, u"Premium"_s, u"Econômica"_s}));
        now += 1;
        QCOMPARE(abbreviations(u"Trip."_s), after);
        ReferenceCache::setClock(nullptr);
        stopEmbeddedAppServer();
    }
};

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
