// The server bounded by design: heads read on the watcher (a slow sender holds no worker),
// heads over the bounds refused with 431 and their memory given back, connections bounded
// per client address and strangers' connections the first closed, a shutdown that does not wait on
// slow senders, one server per port.
#include "ServedFixture.h"
#include "appserver/WatchedConnections.h"

#include "rpc/TNetConnection.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// A connection to the server on 127.0.0.1 from `from` (any address of 127/8 is this
// machine's): each source address is one client for the bound per address. -1 on failure.
int connectFrom(const char* from, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

// What the server sends before it closes (up to 64 KiB), within the 10 s receive timeout.
QByteArray readAll(int fd)
{
    QByteArray got;
    char buffer[4096];
    ssize_t n;
    while (got.size() < 65536 && (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
        got.append(buffer, n);
    return got;
}

const QByteArray call = "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"GetCountClasse\","
                        "\"params\":[\"Trip.\"]}";

QByteArray request(const QByteArray& extraHeaders = {})
{
    return "POST /Kiv33000.rdmPlanoAbast HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders +
           "Content-Length: " + QByteArray::number(call.size()) + "\r\n\r\n" + call;
}

long residentKiB(qint64 pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Connections that send `head` a byte at a time, one byte per connection every `pause`,
// from addresses 127.0.0.2 on (50 per address, under the bound), until stopped.
class SlowSenders
{
public:
    SlowSenders(int port, int count, QByteArray head) : m_head(std::move(head))
    {
        for (int i = 0; i < count; ++i) {
            const QByteArray from = "127.0.0." + QByteArray::number(2 + i / 50);
            m_fds.push_back(connectFrom(from.constData(), port));
        }
        m_thread = std::thread([this] {
            for (qsizetype at = 0; !m_stop && at < m_head.size(); ++at) {
                for (int fd : m_fds)
                    ::send(fd, m_head.constData() + at, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                for (int i = 0; i < 10 && !m_stop; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }
    ~SlowSenders()
    {
        m_stop = true;
        m_thread.join();
        for (int fd : m_fds)
            ::close(fd);
    }
    int opened() const
    {
        return int(std::count_if(m_fds.begin(), m_fds.end(), [](int fd) { return fd >= 0; }));
    }

private:
    QByteArray m_head;
    std::vector<int> m_fds;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

} // namespace

class TestBounds : public QObject
{
    Q_OBJECT

    static void startServer(ServedFixture& fx, const QStringList& arguments = {})
    {
        QString error;
        QVERIFY2(fx.start(&error, arguments), qPrintable(error));
    }

private Q_SLOTS:
    // 200 connections trickling their heads at a byte a second, with two workers: a planner's
    // cycle of calls is answered all the same.
    void slowSendersLeaveClientServed()
    {
        ServedFixture fx;
        startServer(fx, {u"--trabalhadores"_s, u"2"_s});
        SlowSenders slow(fx.port(), 200, request());
        QCOMPARE(slow.opened(), 200);
        TNetConnection net;
        fx.open(net);
        for (int i = 0; i < 20; ++i) {
            const QVariant reply = net.AppServer().call(u"GetCountClasse"_s, {u"Trip."_s});
            QCOMPARE(reply.toList().value(0), QVariant(0));
            QTest::qWait(100);
        }
        QCOMPARE(fx.server().stop(), 0);
    }

    // A head over the bounds is refused with 431, and what it took is given back: the
    // server's resident memory after the refusals stays within a bound of before.
    void headOverBoundsRefused_data()
    {
        QTest::addColumn<int>("fields");
        QTest::addColumn<int>("fieldBytes");
        QTest::newRow("100,000 headers") << 100000 << 10;
        QTest::newRow("101 headers") << 101 << 10;
        QTest::newRow("one header of 20 KiB") << 1 << 20 * 1024;
    }
    void headOverBoundsRefused()
    {
        QFETCH(int, fields);
        QFETCH(int, fieldBytes);
        ServedFixture fx;
        startServer(fx);
        QByteArray extra;
        for (int i = 0; i < fields; ++i)
            extra += "X-" + QByteArray::number(i) + ": " + QByteArray(fieldBytes, 'a') + "\r\n";
        const QByteArray sent = request(extra);
        const qint64 pid = fx.server().processId();
        const long before = residentKiB(pid);
        for (int round = 0; round < 5; ++round) {
            const int fd = connectFrom("127.0.0.1", fx.port());
            QVERIFY(fd >= 0);
            std::thread sender(
                [&] { ::send(fd, sent.constData(), size_t(sent.size()), MSG_NOSIGNAL); });
            const QByteArray reply = readAll(fd);
            sender.join();
            ::close(fd);
            QVERIFY2(reply.startsWith("HTTP/1.1 431 "), reply.left(200).constData());
            QVERIFY(reply.contains("\"code\":-32600"));
        }
        const long after = residentKiB(pid);
        QVERIFY2(before > 0 && after - before < 8 * 1024,
                 qPrintable(u"VmRSS %1 KiB -> %2 KiB"_s.arg(before).arg(after)));
        // A request within the bounds on a new connection is served as before.
        const int fd = connectFrom("127.0.0.1", fx.port());
        const QByteArray ok = request("Connection: close\r\n");
        ::send(fd, ok.constData(), size_t(ok.size()), MSG_NOSIGNAL);
        QVERIFY(readAll(fd).startsWith("HTTP/1.1 200 "));
        ::close(fd);
    }

    // 64 connections from one address are kept; the 65th is closed at once, said once in the
    // log however many follow; another address is served meanwhile.
    void connectionsBoundedPerAddress()
    {
        ServedFixture fx;
        startServer(fx);
        std::vector<int> held;
        for (int i = 0; i < 64; ++i)
            held.push_back(connectFrom("127.0.0.3", fx.port()));
        for (int round = 0; round < 3; ++round) {
            const int extra = connectFrom("127.0.0.3", fx.port());
            QVERIFY(extra >= 0); // accepted by the kernel, then closed by the server
            const QByteArray sent = request();
            ::send(extra, sent.constData(), size_t(sent.size()), MSG_NOSIGNAL);
            QCOMPARE(readAll(extra), QByteArray());
            ::close(extra);
        }
        const int other = connectFrom("127.0.0.4", fx.port());
        const QByteArray sent = request();
        ::send(other, sent.constData(), size_t(sent.size()), MSG_NOSIGNAL);
        char buffer[16];
        QCOMPARE(::recv(other, buffer, 12, MSG_WAITALL), ssize_t(12));
        QCOMPARE(QByteArray(buffer, 12), QByteArray("HTTP/1.1 200"));
        ::close(other);
        for (int fd : held)
            ::close(fd);
        QCOMPARE(fx.server().stop(), 0);
        const QByteArray log = fx.server().errorOutput();
        QCOMPARE(log.count("127.0.0.3 tem 64 conexões abertas"), 1);
    }

    // With room for 8 strangers, 8 silent connections fill it; a new connection is served all
    // the same and the oldest silent one is closed for it. Once it has had a request served
    // it is a known client's: the next new connection closes the next silent one, not it.
    void oldestStrangerClosedForNewConnection()
    {
        ServedFixture fx;
        startServer(fx, {u"--conexoes-anonimas"_s, u"8"_s});
        std::vector<int> silent;
        for (int i = 0; i < 8; ++i) {
            silent.push_back(connectFrom("127.0.0.5", fx.port()));
            QTest::qWait(20); // accepted in this order
        }
        const auto closedByServer = [](int fd) {
            char byte;
            return ::recv(fd, &byte, 1, 0) == 0; // within the 10 s receive timeout
        };
        const auto stillOpen = [](int fd) {
            pollfd p{fd, POLLIN, 0};
            return ::poll(&p, 1, 0) == 0;
        };
        // Past their grace (WatchedConnections::untrustedGrace), the silent ones may go.
        QTest::qWait(int(WatchedConnections::untrustedGrace.count()) + 200);
        const int planner = connectFrom("127.0.0.6", fx.port());
        const QByteArray sent = request();
        for (int round = 0; round < 2; ++round) {
            ::send(planner, sent.constData(), size_t(sent.size()), MSG_NOSIGNAL);
            char buffer[12];
            QCOMPARE(::recv(planner, buffer, sizeof buffer, MSG_WAITALL), ssize_t(12));
            QCOMPARE(QByteArray(buffer, 12), QByteArray("HTTP/1.1 200"));
            QVERIFY(closedByServer(silent[size_t(round)]));
            for (size_t i = size_t(round) + 1; i < silent.size(); ++i)
                QVERIFY2(stillOpen(silent[i]), qPrintable(QString::number(i)));
            char rest[4096];
            while (::recv(planner, rest, sizeof rest, MSG_DONTWAIT) > 0) {
            }
            if (round == 0) // a further stranger: the next silent one makes room for it
                silent.push_back(connectFrom("127.0.0.7", fx.port()));
        }
        for (int fd : silent)
            ::close(fd);
        ::close(planner);
        QCOMPARE(fx.server().stop(), 0);
        QCOMPARE(fx.server().errorOutput().count("as mais antigas são fechadas"), 1);
    }

    // SIGTERM with slow senders mid-head and mid-body: the server exits 0 (ServerProcess
    // waits 15 s before it kills).
    void stopDoesNotWaitOnSlowSenders()
    {
        ServedFixture fx;
        startServer(fx, {u"--trabalhadores"_s, u"2"_s});
        const QByteArray head = request().left(request().indexOf("\r\n\r\n") + 4);
        // Bodies promised long and sent a byte a second: each holds a worker as it reads.
        const QByteArray bodyLate = "POST /Kiv33000.rdmPlanoAbast HTTP/1.1\r\nHost: x\r\n"
                                    "Content-Length: 100000\r\n\r\n" +
                                    QByteArray(100, ' ');
        SlowSenders heads(fx.port(), 5, head);
        std::vector<int> bodies;
        for (int i = 0; i < 2; ++i) {
            bodies.push_back(connectFrom("127.0.0.9", fx.port()));
            const QByteArray first = bodyLate.left(bodyLate.indexOf("\r\n\r\n") + 5);
            ::send(bodies.back(), first.constData(), size_t(first.size()), MSG_NOSIGNAL);
        }
        QTest::qWait(500);
        QCOMPARE(fx.server().stop(), 0);
        for (int fd : bodies)
            ::close(fd);
    }

    // The port is one server's: a second one on it fails at start, naming port and address.
    void secondServerOnPortRefused()
    {
        ServedFixture fx;
        startServer(fx);
        QProcess second;
        second.start(ServerProcess::binary(),
                     {u"--endereco"_s, u"127.0.0.1"_s, u"--porta"_s, QString::number(fx.port()),
                      u"--banco"_s, fx.file()});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 1);
        const QString error = QString::fromUtf8(second.readAllStandardError());
        QVERIFY2(error.contains(u"erro: porta %1 em uso em 127.0.0.1"_s.arg(fx.port())),
                 qPrintable(error));
        TNetConnection net;
        fx.open(net);
        QCOMPARE(net.AppServer().call(u"GetCountClasse"_s, {u"Trip."_s}).toList().value(0),
                 QVariant(0));
    }
};

QTEST_GUILESS_MAIN(TestBounds)
#include "tst_bounds.moc"
