#include "TestPostgres.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// The cluster script on a state folder of the test's own; its output on a failure.
bool clusterScript(const QStringList& arguments, QString* output)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral(KIV_TEST_POSTGRES_SCRIPT), arguments);
    const bool done = script.waitForFinished(180000);
    *output = QString::fromLocal8Bit(script.readAll());
    return done && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
}

QString infoValue(const QString& state, const QString& key)
{
    QFile info(state + u"/info"_s);
    if (!info.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : info.readAll().split('\n'))
        if (line.startsWith(key.toUtf8() + '='))
            return QString::fromUtf8(line.mid(key.size() + 1));
    return {};
}

} // namespace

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

    // The suite's cluster trades durability for speed; the benchmarks' (--defaults) keeps
    // PostgreSQL's own, and a halted cluster resumes with the settings it was started with.
    void durabilitySettings_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the suite's") << QStringList() << u"off"_s;
        QTest::newRow("PostgreSQL's defaults") << QStringList{u"--defaults"_s} << u"on"_s;
    }

    void durabilitySettings()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, expected);
        QTemporaryDir state;
        QVERIFY(state.isValid());
        QString output;
        QVERIFY2(clusterScript(QStringList{u"start"_s, state.path()} + options, &output),
                 qPrintable(output));
        const auto stop = qScopeGuard([&] { clusterScript({u"stop"_s, state.path()}, &output); });
        QCOMPARE(infoValue(state.path(), u"available"_s), u"1"_s);
        const QString url = infoValue(state.path(), u"url"_s);
        for (const QString& phase : {u"started"_s, u"resumed"_s}) {
            if (phase == u"resumed"_s) {
                QVERIFY2(clusterScript({u"halt"_s, state.path()}, &output), qPrintable(output));
                QVERIFY2(clusterScript({u"resume"_s, state.path()}, &output), qPrintable(output));
            }
            for (const QString& setting :
                 {u"fsync"_s, u"synchronous_commit"_s, u"full_page_writes"_s}) {
                QString error;
                const QVariant value = TestPostgres::value(url, u"SHOW "_s + setting, &error);
                QVERIFY2(value.isValid(), qPrintable(error));
                QVERIFY2(value.toString() == expected,
                         qPrintable(u"%1 %2: %3"_s.arg(phase, setting, value.toString())));
            }
        }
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
