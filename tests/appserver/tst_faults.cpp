// Faults under a running kiv33000-server. Its database file (SQLite) made read-only or
// overwritten with garbage: the failing call gets -32000 with a message saying what happened,
// the server goes on answering, and a garbage file is refused at the next start. Its disk
// filled: the work codes stored or refused, never handed out twice. SIGTERM while
// a long request is being read: it is answered whole or not at all, the server exits 0, no row
// of a finished cycle remains, and the key reused after the restart starts empty.
#include "FixtureDatabase.h"
#include "RawHttp.h"
#include "ServerProcess.h"
#include "base/DayCount.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A call that writes (the next number of key "K").
const QByteArray writing =
    R"({"jsonrpc":"2.0","id":1,"method":"PrxCodigo","params":["K"],"byref":[1]})";
const QByteArray unknown = R"({"jsonrpc":"2.0","id":2,"method":"Nada","params":[]})";

// chattr +i / -i on `file`: as root, chmod does not stop the server's writes, the immutable
// flag does. False when the file system or the account cannot set it.
bool immutable(const QString& file, bool on)
{
    if (QStandardPaths::findExecutable(u"chattr"_s).isEmpty())
        return false;
    return QProcess::execute(u"chattr"_s, {on ? u"+i"_s : u"-i"_s, file}) == 0;
}

const QByteArray day = QByteArray::number(DayCount::fromDate(QDate(2024, 3, 6)));

// Prepares leg 0101/100/0001 on 6 March 2024 under work code `code`.
QByteArray seta(const QByteArray& code, int id)
{
    return R"({"jsonrpc":"2.0","id":)" + QByteArray::number(id) +
           R"(,"method":"SetaSTP","params":["0001",)" + day + R"(,"0101","100","0001",)" + day +
           R"(,")" + code + R"("]})";
}

QByteArray rel(const QByteArray& code, int id)
{
    return R"({"jsonrpc":"2.0","id":)" + QByteArray::number(id) +
           R"(,"method":"GetRelPlanoVoo","params":[)" + day + R"(,")" + code +
           R"(","1","3","2","5","0001"]})";
}

QByteArray delReg(const QByteArray& code, int id)
{
    return R"({"jsonrpc":"2.0","id":)" + QByteArray::number(id) +
           R"(,"method":"DelReg","params":[)" + day + R"(,")" + code + R"(","0001"]})";
}

QByteArray post(const QByteArray& body)
{
    return "POST /Kiv33000.rdmPlanoAbast HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    timeval tv{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fileFault_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("read-only") << u"read-only"_s << u"não aceita escrita"_s;
        QTest::newRow("garbage") << u"garbage"_s << u"danificado ou não é mais um banco"_s;
    }

    void fileFault()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        if (onPostgres())
            QSKIP("a database file's faults: SQLite only");
        QTemporaryDir dir;
        const QString file = dir.filePath(u"faltas.sqlite"_s);
        createFixtureDatabase(file);
        bool locked = false;
        // Before the folder goes: never leave a file nobody can remove.
        const auto unlock = qScopeGuard([&] {
            if (locked)
                immutable(file, false);
        });
        ServerProcess server;
        QString error;
        QVERIFY2(server.start(file, &error), qPrintable(error));
        RawHttp http(server.port());
        QCOMPARE(http.post("/Kiv33000.rdmPlanoAbast", writing).status, 200);

        if (fault == u"read-only") {
            if (getuid() != 0) {
                QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup);
            } else if (!immutable(file, true)) {
                server.stop();
                QSKIP("chattr +i does not work here (as root, chmod does not stop writes)");
            } else {
                locked = true;
            }
        } else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            const QByteArray junk(int(f.size()), 'x');
            QVERIFY(f.write(junk) == junk.size());
            f.close();
        }

        const RawHttp::Reply failed = http.post("/Kiv33000.rdmPlanoAbast", writing);
        QCOMPARE(failed.status, 200);
        QVERIFY2(failed.body.contains("\"code\":-32000"), failed.body.constData());
        QVERIFY2(QString::fromUtf8(failed.body).contains(message), failed.body.constData());
        // The server goes on answering.
        const RawHttp::Reply other =
            RawHttp(server.port()).post("/Kiv33000.rdmPlanoAbast", unknown);
        QVERIFY2(other.body.contains("\"code\":-32601"), other.body.constData());
        QCOMPARE(server.stop(), 0);

        if (fault == u"garbage") {
            ServerProcess again;
            QVERIFY(!again.start(file, &error));
            QVERIFY2(error.contains(u"não é um banco SQLite"_s), qPrintable(error));
        }
    }

    // The disk of the database fills while planners take work codes: each call either gets
    // the next code, stored, or fails saying the disk is full (the engine's words in the log,
    // not in the reply); once there is room again the codes go on without a repeat or a gap.
    void diskFull()
    {
        if (onPostgres())
            QSKIP("a database file's faults: SQLite only");
        if (getuid() != 0)
            QSKIP("a small file system of the test's own needs root (mount -t tmpfs)");
        QTemporaryDir dir;
        const QString mountPoint = dir.filePath(u"disco"_s);
        QVERIFY(QDir().mkpath(mountPoint));
        if (QProcess::execute(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=1m"_s, u"tmpfs"_s,
                                           mountPoint}) != 0)
            QSKIP("mount -t tmpfs does not work here");
        const auto unmount = qScopeGuard([&] {
            QProcess::execute(u"umount"_s, {u"-l"_s, mountPoint});
        });
        const QString file = mountPoint + u"/cheio.sqlite"_s;
        createFixtureDatabase(file);
        ServerProcess server;
        QString error;
        QVERIFY2(server.start(file, &error), qPrintable(error));
        RawHttp http(server.port());
        const auto next = [&](const QByteArray& key) {
            return http.post("/Kiv33000.rdmPlanoAbast",
                             R"({"jsonrpc":"2.0","id":1,"method":"PrxCodigo","params":[")" + key +
                                 R"("]})");
        };
        QCOMPARE(next("K").body, QByteArray(R"({"jsonrpc":"2.0","id":1,"result":{"value":1}})"));

        // The rest of the disk taken by another file, then keys of their own until it is full.
        QFile filler(mountPoint + u"/enchimento"_s);
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        int stored = 1;
        int full = 0;
        for (int i = 0; i < 5000 && full < 20; ++i) {
            const RawHttp::Reply reply =
                next("chave-" + QByteArray::number(i) + QByteArray(60, 'x'));
            if (reply.body.contains(R"("result":{"value":1})")) {
                ++stored;
                continue;
            }
            QVERIFY2(reply.body.contains(R"("message":"Não foi possível avançar o contador. O )"
                                         R"(disco do banco do servidor está cheio.")"),
                     reply.body.constData());
            ++full;
        }
        QCOMPARE(full, 20);
        QCOMPARE(next("K").body.contains("disco do banco do servidor está cheio"), true);

        filler.close();
        QVERIFY(QFile::remove(filler.fileName()));
        QCOMPARE(next("K").body, QByteArray(R"({"jsonrpc":"2.0","id":1,"result":{"value":2}})"));
        QCOMPARE(server.stop(), 0);
        QCOMPARE(countRows(file, u"CONTADOR"_s), stored);
        const QStringList lines = QString::fromUtf8(server.errorOutput())
                                      .split(u'\n', Qt::SkipEmptyParts)
                                      .filter(u"PrxCodigo falhou (-32000)"_s);
        QCOMPARE(lines.size(), full + 1);
        for (const QString& line : lines)
            QVERIFY2(line.contains(u"(banco: database or disk is full"_s), qPrintable(line));
    }

    void stopDuringLongRequest()
    {
        if (onPostgres())
            QSKIP("the same on either engine: SQLite only");
        QTemporaryDir dir;
        const QString file = dir.filePath(u"parada.sqlite"_s);
        createFixtureDatabase(file);
        ServerProcess server;
        QString error;
        QVERIFY2(server.start(file, &error), qPrintable(error));

        // 200 calls, a finished cycle (its DelReg last), in one body.
        QByteArray batch = "[";
        int id = 0;
        for (int i = 0; i < 100; ++i) {
            batch += seta("77", ++id) + ',';
            batch += rel("77", ++id) + ',';
        }
        batch += delReg("77", ++id) + ']';
        const QByteArray request = post(batch);
        const int fd = connectTo(server.port());
        QVERIFY(fd >= 0);
        // All but the last byte, so that a worker is reading the body when the signal comes
        // (the pause lets the server take the head; it measures nothing).
        const qsizetype most = request.size() - 1;
        QCOMPARE(::send(fd, request.constData(), size_t(most), MSG_NOSIGNAL), ssize_t(most));
        QTest::qWait(300);
        ::kill(pid_t(server.processId()), SIGTERM);
        ::send(fd, request.constData() + most, 1, MSG_NOSIGNAL);
        QByteArray reply;
        char buffer[65536];
        ssize_t n;
        while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
            reply.append(buffer, n);
        ::close(fd);
        // Answered whole (the body came within the grace) or closed unanswered.
        if (!reply.isEmpty()) {
            QVERIFY2(reply.startsWith("HTTP/1.1 200 "), reply.left(300).constData());
            QCOMPARE(reply.count("\"jsonrpc\""), id);
            QVERIFY2(!reply.contains("\"error\""), reply.left(2000).constData());
        }
        QCOMPARE(server.stop(), 0);
        QCOMPARE(countRows(file, u"RELPLANOVOO"_s), 0);

        // The key used again after the next start: SetaSTP empties it first.
        QVERIFY2(server.start(file, &error), qPrintable(error));
        RawHttp http(server.port());
        QCOMPARE(http.post("/Kiv33000.rdmPlanoAbast", seta("77", 1)).status, 200);
        QCOMPARE(http.post("/Kiv33000.rdmPlanoAbast", seta("77", 2)).status, 200);
        const int reused = countRows(file, u"RELPLANOVOO"_s);
        QCOMPARE(http.post("/Kiv33000.rdmPlanoAbast", delReg("77", 3)).status, 200);
        QCOMPARE(http.post("/Kiv33000.rdmPlanoAbast", seta("78", 4)).status, 200);
        QVERIFY(reused > 0);
        QCOMPARE(reused, countRows(file, u"RELPLANOVOO"_s));
        QCOMPARE(server.stop(), 0);
    }
};

QTEST_GUILESS_MAIN(TestFaults)
#include "tst_faults.moc"
