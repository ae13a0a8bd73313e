#include "BatchProcess.h"

#include "appserver/DemoDatabase.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray secret = "t0ken-do-planejador-sob-ataque-0123456789";

// Strangers that open `count` connections to the server from 127.0.0.2 on (`perAddress` each)
// and trickle a request head on each, one byte every three seconds, without a token. A
// connection the server closes is opened again on the next round, so the pressure stays.
// Bounded: at most `rounds` rounds of a second each.
class SlowFlood
{
public:
    SlowFlood(int port, int count, int perAddress, int rounds) : m_port(port)
    {
        m_slots.resize(size_t(count));
        m_thread = std::thread([this, perAddress, rounds] {
            for (int round = 0; round < rounds && !m_stop; ++round) {
                // A third of the connections each second: one byte every three seconds.
                for (size_t i = size_t(round % 3); i < m_slots.size(); i += 3)
                    tend(m_slots[i], int(i) / perAddress);
                for (int t = 0; t < 10 && !m_stop; ++t)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }
    ~SlowFlood()
    {
        m_stop = true;
        m_thread.join();
        for (const Slot& s : m_slots) {
            if (s.fd >= 0)
                ::close(s.fd);
        }
    }
    int opened() const { return m_opened; }

private:
    struct Slot
    {
        int fd = -1;
        qsizetype at = 0; // the next byte of the head to send
    };

    void tend(Slot& s, int addressIndex)
    {
        if (s.fd >= 0 && closedByServer(s.fd)) {
            ::close(s.fd);
            s.fd = -1;
        }
        if (s.fd < 0) {
            s.fd = open(addressIndex);
            s.at = 0;
            if (s.fd < 0)
                return;
            ++m_opened;
        }
        static const QByteArray head = "POST /Kiv33000.rdmPlanoAbast HTTP/1.1\r\nHost: servidor\r\n"
                                       "Content-Type: application/json\r\n"
                                       "X-Preenchimento: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n";
        ::send(s.fd, head.constData() + s.at % head.size(), 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        ++s.at;
    }
    static bool closedByServer(int fd)
    {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0)
            return false;
        char byte;
        return ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0 || (p.revents & (POLLHUP | POLLERR));
    }
    int open(int addressIndex) const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return -1;
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1 + uint32_t(addressIndex));
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(uint16_t(m_port));
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
            (::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0 &&
             errno != EINPROGRESS)) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    int m_port;
    std::vector<Slot> m_slots;
    std::atomic<int> m_opened = 0;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

} // namespace

// A planner's remote plans while 2,000 slow strangers from 20 addresses hold connections to
// the server: every plan finishes, and none waits on a stranger (the bound is loose, twice the
// slowest plan alone and three seconds more, below the five seconds a stalled connection takes
// to give up: a plan of a few hundred milliseconds on a loaded machine varies by more than
// itself). The strangers are the first connections closed when the server's connections run short.
class TestBatchFlood : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_fixture;
    QString m_tokenFile;

    // One plan of the fixed day; its time in ms, or -1 when it failed.
    qint64 plan(const ServerProcess& server, bool token)
    {
        QStringList arguments{
            u"--servidor"_s, server.address(), u"--filial"_s, u"0001"_s,
            u"--data"_s,     u"06/03/2024"_s,  u"--saida"_s,  m_dir.filePath(u"plano.csv"_s)};
        if (token)
            arguments << u"--token-arquivo"_s << m_tokenFile;
        QElapsedTimer clock;
        clock.start();
        const BatchResult run = runBatch(arguments);
        if (run.crashed || run.exitCode != 0) {
            qWarning().noquote() << run.stderrLines.join(u'\n');
            return -1;
        }
        return clock.elapsed();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_fixture = m_dir.filePath(u"servidor.sqlite"_s);
        generateDemoDatabase(m_fixture, 150, QDate(2024, 3, 6));
        m_tokenFile = m_dir.filePath(u"token"_s);
        QFile out(m_tokenFile);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(secret) == secret.size());
        out.close();
        QFile::setPermissions(m_tokenFile, QFile::ReadOwner | QFile::WriteOwner);
        // The strangers' 2,000 descriptors: the soft limit raised to the hard one.
        rlimit limit{};
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &limit) == 0);
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < 2200)
            QSKIP("this process may not open 2,200 files (ulimit -Hn)");
    }

    void plansFinishUnderFlood_data()
    {
        QTest::addColumn<bool>("token");
        QTest::newRow("server with a token") << true;
        QTest::newRow("loopback server without a token") << false;
    }
    void plansFinishUnderFlood()
    {
        QFETCH(bool, token);
        ServerProcess server;
        QString error;
        QVERIFY2(
            server.start(m_fixture, &error, 0,
                         token ? QStringList{u"--token-arquivo"_s, m_tokenFile} : QStringList()),
            qPrintable(error));
        qint64 alone = 0;
        for (int i = 0; i < 3; ++i) {
            const qint64 ms = plan(server, token);
            QVERIFY(ms >= 0);
            alone = std::max(alone, ms);
        }
        qInfo("slowest of three plans alone: %lld ms", alone);
        SlowFlood flood(server.port(), 2000, 100, 120);
        // The strangers hold what they can before the planner starts.
        QTest::qWait(4000);
        QVERIFY2(flood.opened() >= 2000, qPrintable(QString::number(flood.opened())));
        for (int i = 0; i < 3; ++i) {
            const qint64 ms = plan(server, token);
            QVERIFY2(ms >= 0, "a plan failed under the flood");
            QVERIFY2(ms <= 2 * alone + 3000,
                     qPrintable(u"%1 ms under the flood, %2 ms alone"_s.arg(ms).arg(alone)));
            qInfo("plan %d: %lld ms under the flood, %lld ms alone (slowest)", i + 1, ms, alone);
        }
    }
};

QTEST_GUILESS_MAIN(TestBatchFlood)
#include "tst_batchflood.moc"
