// Requests that do not say unambiguously where they end, on the real program: never run (a
// work-code counter that must not move), answered 400 (405 for another method) and the
// connection closed, one line each in the access log.
#include "RawHttp.h"
#include "ServedFixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray secret = "s3gredo-do-enquadramento-0123456789abcdef";
const QByteArray bearer = "Authorization: Bearer " + secret + "\r\n";
const QByteArray next = R"({"jsonrpc":"2.0","id":1,"method":"PrxCodigo","params":["quadro"]})";
const QByteArray line = "POST /Kiv33000.rdmPlanoAbast HTTP/1.1\r\nHost: servidor\r\n";

QByteArray length(qsizetype n)
{
    return "Content-Length: " + QByteArray::number(n) + "\r\n";
}

// Sends `bytes` on a new connection (its writing side then shut when `close`) and gives the
// HTTP status of what comes back before the server closes, or 0 for nothing.
int statusOf(int port, const QByteArray& bytes, bool close)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval tv{15, 0}; // past the server's 5 s for a stalled body
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    QByteArray got;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size()) {
        if (close)
            ::shutdown(fd, SHUT_WR);
        char buffer[4096];
        ssize_t n;
        while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
            got.append(buffer, n);
    }
    ::close(fd);
    return got.startsWith("HTTP/1.1 ") ? got.mid(9, 3).toInt() : 0;
}

} // namespace

class TestFraming : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    ServedFixture m_fx;
    qint64 m_counter = 0; // the last value PrxCodigo gave

    // The next value of the counter, from a whole request.
    qint64 nextCode()
    {
        RawHttp http(m_fx.port());
        const RawHttp::Reply reply = http.post("/Kiv33000.rdmPlanoAbast", next, bearer);
        const QRegularExpressionMatch m =
            QRegularExpression(u"\"value\":(\\d+)"_s).match(QString::fromUtf8(reply.body));
        return reply.status == 200 && m.hasMatch() ? m.captured(1).toLongLong() : -1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString tokenFile = m_dir.filePath(u"token"_s);
        QFile token(tokenFile);
        QVERIFY(token.open(QIODevice::WriteOnly) && token.write(secret) == secret.size());
        token.close();
        QFile::setPermissions(tokenFile, QFile::ReadOwner | QFile::WriteOwner);
        QString error;
        QVERIFY2(m_fx.start(&error, {u"--token-arquivo"_s, tokenFile, u"--log-acessos"_s}),
                 qPrintable(error));
        m_counter = nextCode();
        QVERIFY(m_counter > 0);
        QByteArray log;
        QTRY_VERIFY2((log += m_fx.server().errorOutput()).contains("PrxCodigo"), log.constData());
    }

    void refusedWhole_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("close"); // the client shuts its writing side after them
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("runs"); // calls of the counter it may run
        const QByteArray head = line + bearer;
        QTest::newRow("whole request (control)")
            << head + length(next.size()) + "\r\n" + next << true << 200 << 1;
        QTest::newRow("body shorter, client closes")
            << head + length(next.size() + 10) + "\r\n" + next << true << 400 << 0;
        QTest::newRow("body shorter, client stalls")
            << head + length(next.size() + 10) + "\r\n" + next << false << 400 << 0;
        QTest::newRow("POST without Content-Length") << head + "\r\n" + next << true << 400 << 0;
        // The second request inside the longer body would run if the first length won.
        const QByteArray smuggled = head + length(next.size()) + "\r\n" + next;
        QTest::newRow("two different Content-Length")
            << head + length(next.size()) + length(next.size() + smuggled.size()) + "\r\n" + next +
                   smuggled
            << true << 400 << 0;
        const QByteArray chunked =
            QByteArray::number(next.size(), 16) + "\r\n" + next + "\r\n0\r\n\r\n";
        QTest::newRow("Content-Length and Transfer-Encoding")
            << head + length(next.size()) + "Transfer-Encoding: chunked\r\n\r\n" + chunked << true
            << 400 << 0;
        QTest::newRow("Transfer-Encoding other than chunked")
            << head + "Transfer-Encoding: gzip, chunked\r\n\r\n" + chunked << true << 400 << 0;
        QTest::newRow("chunked body cut short")
            << head + "Transfer-Encoding: chunked\r\n\r\n" + chunked.left(chunked.size() - 7)
            << true << 400 << 0;
        QTest::newRow("Content-Length with a sign")
            << head + "Content-Length: +" + QByteArray::number(next.size()) + "\r\n\r\n" + next
            << true << 400 << 0;
        QTest::newRow("two Authorization, the token first")
            << head + "Authorization: Bearer outro\r\n" + length(next.size()) + "\r\n" + next
            << true << 400 << 0;
        QTest::newRow("two Authorization, the token second")
            << line + "Authorization: Bearer outro\r\n" + bearer + length(next.size()) + "\r\n" +
                   next
            << true << 400 << 0;
        QTest::newRow("PUT") << "PUT /Kiv33000.rdmPlanoAbast HTTP/1.1\r\nHost: servidor\r\n" +
                                    bearer + length(next.size()) + "\r\n" + next
                             << true << 405 << 0;
    }
    void refusedWhole()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, close);
        QFETCH(int, status);
        QFETCH(int, runs);
        m_fx.server().errorOutput();
        QCOMPARE(statusOf(m_fx.port(), bytes, close), status);
        const qint64 code = nextCode();
        QCOMPARE(code, m_counter + runs + 1);
        m_counter = code;
        QByteArray log;
        QTRY_VERIFY((log += m_fx.server().errorOutput()).count('\n') >= runs + 1);
        QTest::qWait(200); // nothing more is said of the request
        log += m_fx.server().errorOutput();
        const QList<QByteArray> lines = log.trimmed().split('\n');
        QCOMPARE(lines.size(), runs + 1 + (status == 200 ? 0 : 1));
        if (status != 200)
            QVERIFY2(lines.first().contains(" - 0 ms recusado " + QByteArray::number(status)),
                     log.constData());
    }
};

QTEST_GUILESS_MAIN(TestFraming)
#include "tst_framing.moc"
