// What the real program tells systemd (Type=notify), read from a notification socket the test
// binds as systemd would: READY=1 only once the port answers, WATCHDOG=1 at half the interval
// WATCHDOG_USEC gives, STOPPING=1 at SIGTERM; and no READY=1 from a server that does not start.
#include "FixtureDatabase.h"
#include "FreePort.h"
#include "RawHttp.h"
#include "ServerProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// systemd's side: a datagram socket at a path, as NOTIFY_SOCKET names it.
class NotifySocket
{
public:
    explicit NotifySocket(const QString& path) : m_path(path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::copy(name.begin(), name.end(), a.sun_path);
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~NotifySocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isOpen() const { return m_fd >= 0; }

    // The next message, or empty after `ms` without one.
    QByteArray next(int ms)
    {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0)
            return {};
        char buffer[4096];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        return n > 0 ? QByteArray(buffer, n) : QByteArray();
    }
    // Waits up to `ms` for a message that holds `line`; the messages before it go to `seen`.
    bool waitFor(const QByteArray& line, int ms, QList<QByteArray>* seen = nullptr)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            const QByteArray message = next(int(ms - clock.elapsed()));
            if (message.split('\n').contains(line))
                return true;
            if (seen && !message.isEmpty())
                seen->append(message);
        }
        return false;
    }

private:
    QString m_path;
    int m_fd = -1;
};

QProcessEnvironment underSystemd(const QString& socket)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"NOTIFY_SOCKET"_s, socket);
    env.insert(u"WATCHDOG_USEC"_s, u"300000"_s);
    return env;
}

} // namespace

class TestSystemdNotify : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readyOnceServingThenStopping()
    {
        QTemporaryDir dir;
        const QString database = newDatabase(dir, u"notify"_s);
        createFixtureDatabase(database);
        NotifySocket systemd(dir.filePath(u"notify"_s));
        QVERIFY(systemd.isOpen());
        const int port = freePort();
        QProcess server;
        server.setProcessEnvironment(underSystemd(dir.filePath(u"notify"_s)));
        server.start(ServerProcess::binary(),
                     {u"--porta"_s, QString::number(port), u"--banco"_s, database});
        QVERIFY(server.waitForStarted());
        QList<QByteArray> before;
        QVERIFY2(systemd.waitFor("READY=1", 30000, &before),
                 qPrintable(QString::fromUtf8(server.readAllStandardError())));
        QVERIFY2(before.isEmpty(), before.value(0).constData());
        // Told ready: its port is bound and answers a call at once.
        RawHttp http(port);
        QVERIFY(http.isOpen());
        QCOMPARE(http.post("/Kiv33000.rdmPlanoAbast",
                           "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"GetCountClasse\","
                           "\"params\":[\"Trip.\"]}")
                     .status,
                 200);
        // The watchdog pinged while it serves (every 150 ms here).
        for (int i = 0; i < 3; ++i)
            QVERIFY(systemd.waitFor("WATCHDOG=1", 10000));
        server.terminate();
        QVERIFY(systemd.waitFor("STOPPING=1", 10000));
        QVERIFY(server.waitForFinished(15000));
        QCOMPARE(server.exitCode(), 0);
    }

    void noReadyFromAServerThatDoesNotStart()
    {
        QTemporaryDir dir;
        NotifySocket systemd(dir.filePath(u"notify"_s));
        QVERIFY(systemd.isOpen());
        QProcess server;
        server.setProcessEnvironment(underSystemd(dir.filePath(u"notify"_s)));
        server.start(ServerProcess::binary(),
                     {u"--porta"_s, u"0"_s, u"--banco"_s, dir.filePath(u"falta.sqlite"_s)});
        QVERIFY(server.waitForFinished(20000));
        QCOMPARE(server.exitCode(), 2);
        QCOMPARE(systemd.next(200), QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestSystemdNotify)
#include "tst_systemdnotify.moc"
