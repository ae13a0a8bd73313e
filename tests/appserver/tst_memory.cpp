// The server's resident memory under bursts of large requests, read from /proc: strangers'
// bodies are never held (the token is checked before a body is read), and what a burst of a
// token holder's large batches took comes back within seconds.
#include "ServedFixture.h"

#include <QFile>
#include <QTest>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray secret = "s3gredo-da-memoria-0123456789abcdefghij";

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

// Sends `request` whole on a new connection and reads until the server closes or 20 s pass.
void sendAndRead(int port, const QByteArray& request)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval tv{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        qsizetype sent = 0;
        ssize_t n = 0;
        while (sent < request.size() &&
               (n = ::send(fd, request.constData() + sent, size_t(request.size() - sent),
                           MSG_NOSIGNAL)) > 0)
            sent += n;
        char buffer[65536];
        while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
        }
    }
    ::close(fd);
}

} // namespace

class TestMemory : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    ServedFixture m_fx;
    long m_idleKiB = 0; // the server's, once started

private Q_SLOTS:
    void initTestCase()
    {
#if defined(__SANITIZE_ADDRESS__)
        // Built with AddressSanitizer (scripts/test --sanitize), the server allocates through
        // ASan's allocator, which holds freed memory in quarantine: what glibc gives back is
        // not what is measured here.
        QSKIP("the server's memory is AddressSanitizer's allocator in this build");
#endif
        QVERIFY(m_dir.isValid());
        const QString tokenFile = m_dir.filePath(u"token"_s);
        QFile token(tokenFile);
        QVERIFY(token.open(QIODevice::WriteOnly) && token.write(secret) == secret.size());
        token.close();
        QFile::setPermissions(tokenFile, QFile::ReadOwner | QFile::WriteOwner);
        QString error;
        QVERIFY2(
            m_fx.start(&error, {u"--token-arquivo"_s, tokenFile, u"--trabalhadores"_s, u"64"_s}),
            qPrintable(error));
        m_idleKiB = residentKiB(m_fx.server().processId());
        QVERIFY(m_idleKiB > 0);
    }

    // 64 requests at once; VmRSS before, at the peak and 10 s after. `peakBoundKiB`: what
    // the peak may exceed the size before by (0: unbounded); after 10 s, at most 64 MiB over
    // the idle size.
    void burstGivenBack_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<long>("peakBoundKiB");
        const QByteArray body(8 * 1024 * 1024, ' ');
        QTest::newRow("8 MiB bodies without a token")
            << "POST /Kiv33000.rdmPlanoAbast HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                   QByteArray::number(body.size()) + "\r\n\r\n" + body
            << 32L * 1024;
        // The largest batch the server runs: 16,666 calls of 6 values each, 99,997 in all.
        QByteArray batch = "[";
        for (int i = 0; i < 16666; ++i)
            batch += (i ? "," : "") + R"({"jsonrpc":"2.0","id":)"_ba + QByteArray::number(i) +
                     R"(,"method":"GetCountClasse","params":["Trip."]})";
        batch += ']';
        QTest::newRow("batches of 100,000 values with the token")
            << "POST /Kiv33000.rdmPlanoAbast HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " +
                   secret + "\r\nContent-Length: " + QByteArray::number(batch.size()) + "\r\n\r\n" +
                   batch
            << 0L;
    }
    void burstGivenBack()
    {
        QFETCH(QByteArray, request);
        QFETCH(long, peakBoundKiB);
        const qint64 pid = m_fx.server().processId();
        const long before = residentKiB(pid);
        QVERIFY(before > 0);
        long peak = before;
        std::atomic<int> done = 0;
        std::vector<std::thread> clients;
        for (int i = 0; i < 64; ++i)
            clients.emplace_back([&] {
                sendAndRead(m_fx.port(), request);
                ++done;
            });
        // Waiting with the event loop running, which reads the server's log.
        while (done < 64) {
            peak = std::max(peak, residentKiB(pid));
            QTest::qWait(20);
        }
        for (std::thread& t : clients)
            t.join();
        QTest::qWait(10000);
        const long after = residentKiB(pid);
        qInfo("VmRSS %ld KiB idle, %ld KiB before, %ld KiB at the peak, %ld KiB 10 s after",
              m_idleKiB, before, peak, after);
        if (peakBoundKiB > 0)
            QVERIFY2(peak - before <= peakBoundKiB, qPrintable(u"peak %1 KiB"_s.arg(peak)));
        QVERIFY2(after - m_idleKiB <= 64 * 1024, qPrintable(u"after %1 KiB"_s.arg(after)));
    }
};

QTEST_GUILESS_MAIN(TestMemory)
#include "tst_memory.moc"
