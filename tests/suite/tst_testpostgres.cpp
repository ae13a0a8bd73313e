#include "TestPostgres.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <vector>

using namespace Qt::Literals::StringLiterals;

// The suite's PostgreSQL cluster: each test gets databases of its own, reachable through QPSQL.
class TestTestPostgres : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QString reason;
        if (!TestPostgres::available(&reason))
            QSKIP(qPrintable(reason));
    }

    void databasesAreSeparate()
    {
        const QString a = TestPostgres::createDatabase(u"separate"_s);
        const QString b = TestPostgres::createDatabase(u"separate"_s);
        QVERIFY(!a.isEmpty() && !b.isEmpty());
        QVERIFY(a != b);
        QString error;
        QVERIFY2(TestPostgres::exec(a, u"CREATE TABLE LEG (CODE CHAR(4))"_s, &error),
                 qPrintable(error));
        QVERIFY2(TestPostgres::exec(a, u"INSERT INTO LEG VALUES ('0001')"_s, &error),
                 qPrintable(error));
        QVERIFY2(TestPostgres::exec(a, u"SELECT CODE FROM LEG"_s, &error), qPrintable(error));
        QVERIFY(!TestPostgres::exec(b, u"SELECT CODE FROM LEG"_s, &error));
        QVERIFY(error.contains(u"leg"_s, Qt::CaseInsensitive));
    }

    void namesAreSafe_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::newRow("plain") << u"methods"_s;
        QTest::newRow("upper case and dots") << u"AppServer.Methods"_s;
        QTest::newRow("quote and space") << u"x'; DROP DATABASE postgres; --"_s;
        QTest::newRow("leading digit") << u"9lives"_s;
        QTest::newRow("longer than a name may be") << QString(90, u'n');
    }

    void namesAreSafe()
    {
        QFETCH(QString, prefix);
        const QString url = TestPostgres::createDatabase(prefix);
        static const QRegularExpression form(
            u"^postgresql://kiv@127\\.0\\.0\\.1:\\d+/[a-z][a-z0-9_]*$"_s);
        QVERIFY2(form.match(url).hasMatch(), qPrintable(url));
        QVERIFY(QUrl(url).path().size() - 1 <= 63);
        QString error;
        QVERIFY2(TestPostgres::exec(url, u"SELECT 1"_s, &error), qPrintable(error));
    }

    // Many tests create their databases at the same moment.
    void createdInParallel()
    {
        constexpr int threads = 8;
        std::vector<QString> urls(threads);
        std::vector<std::unique_ptr<QThread>> workers;
        for (int i = 0; i < threads; ++i)
            workers.emplace_back(QThread::create(
                [&urls, i] { urls[i] = TestPostgres::createDatabase(u"parallel"_s); }));
        for (auto& w : workers)
            w->start();
        for (auto& w : workers)
            QVERIFY(w->wait(60000));
        QSet<QString> distinct;
        for (const QString& url : urls) {
            QVERIFY(!url.isEmpty());
            distinct.insert(url);
        }
        QCOMPARE(distinct.size(), threads);
    }

    // What the restart tests stand on: the cluster goes away and comes back with its data.
    void stopAndStartKeepTheData()
    {
        const QString url = TestPostgres::createDatabase(u"restart"_s);
        QString error;
        QVERIFY2(TestPostgres::exec(url, u"CREATE TABLE KEPT (CODE CHAR(4))"_s, &error),
                 qPrintable(error));
        QVERIFY(TestPostgres::stop());
        QVERIFY(!TestPostgres::exec(url, u"SELECT 1"_s));
        QVERIFY(TestPostgres::start());
        QVERIFY2(TestPostgres::exec(url, u"SELECT CODE FROM KEPT"_s, &error), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestTestPostgres)
#include "tst_testpostgres.moc"
