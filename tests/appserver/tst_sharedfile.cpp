// Other programs on the server's SQLite file while planners write through the server: the
// sqlite3 shell reading it, a second server opening it, a backup copying it. Every write
// succeeds and the work codes handed out stay distinct and without gaps.
#include "FixtureDatabase.h"
#include "RawHttp.h"
#include "ServerProcess.h"
#include "WorkCodes.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs the sqlite3 shell on `file` with `command`; false with its words when it failed.
bool shell(const QString& file, const QString& command, QString* why)
{
    QProcess p;
    p.start(u"sqlite3"_s, {file, command});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        *why = QString::fromUtf8(p.readAllStandardError());
        return false;
    }
    return true;
}

} // namespace

class TestSharedFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesBesideOtherPrograms_data()
    {
        QTest::addColumn<QString>("other");
        QTest::newRow("sqlite3 select") << u"select"_s;
        QTest::newRow("second server") << u"server"_s;
        QTest::newRow("sqlite3 .backup") << u"backup"_s;
    }

    void writesBesideOtherPrograms()
    {
        QFETCH(QString, other);
        if (onPostgres())
            QSKIP("other programs on the database file: SQLite only");
        if (QStandardPaths::findExecutable(u"sqlite3"_s).isEmpty())
            QSKIP("the sqlite3 program is missing (Debian package sqlite3)");
        QTemporaryDir dir;
        const QString file = dir.filePath(u"partilhado.sqlite"_s);
        createFixtureDatabase(file);
        ServerProcess server;
        QString error;
        QVERIFY2(server.start(file, &error), qPrintable(error));
        // The first write, before any other program: the server holds the file from here on.
        QCOMPARE(RawHttp(server.port()).post("/Kiv33000.rdmPlanoAbast", WorkCodes::request).status,
                 200);

        // Rounds of writes by several planners at once, the other program running once in each
        // round beside them, and so also between the rounds' writes.
        constexpr int planners = 4;
        constexpr int rounds = 6;
        constexpr int calls = 10; // per planner and round
        WorkCodes tally({1});
        QString otherFailure;
        for (int round = 0; round < rounds && otherFailure.isEmpty(); ++round) {
            std::vector<std::thread> threads;
            for (int p = 0; p < planners; ++p)
                threads.emplace_back([&, port = server.port()] {
                    RawHttp http(port);
                    for (int i = 0; i < calls; ++i)
                        tally.call(http);
                });
            if (other == u"select") {
                shell(file, u"select count(*) from CONTADOR"_s, &otherFailure);
            } else if (other == u"backup") {
                shell(file, u".backup '%1'"_s.arg(dir.filePath(u"copia.sqlite"_s)), &otherFailure);
            } else {
                ServerProcess second;
                if (second.start(file, &otherFailure))
                    second.stop();
            }
            for (std::thread& t : threads)
                t.join();
        }
        QVERIFY2(otherFailure.isEmpty(), qPrintable(otherFailure));
        const QStringList failures = tally.failures();
        QVERIFY2(failures.isEmpty(),
                 qPrintable(u"%1 of %2 writes failed, first: %3"_s.arg(failures.size())
                                .arg(planners * calls * rounds)
                                .arg(failures.value(0))));
        const QList<qint64> codes = tally.sortedCodes();
        QList<qint64> expected;
        for (int i = 1; i <= planners * calls * rounds + 1; ++i)
            expected.append(i);
        QCOMPARE(codes, expected);
        if (other == u"backup") {
            QString why;
            QVERIFY2(shell(dir.filePath(u"copia.sqlite"_s), u"pragma integrity_check"_s, &why),
                     qPrintable(why));
        }
        QCOMPARE(server.stop(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSharedFile)
#include "tst_sharedfile.moc"
