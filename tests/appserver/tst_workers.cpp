// Workers serve requests, not connections: kiv33000-server with two workers serves a hundred
// keep-alive clients that call at intervals, answers a new client beside hundreds of idle
// connections and requests pipelined on one connection, and stops at once however many
// connections are open.
#include "RawHttp.h"
#include "ServedFixture.h"

#include <QTest>

#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray path = "/Kiv33000.rdmPlanoAbast";

QByteArray classesCall(int id)
{
    return "{\"jsonrpc\":\"2.0\",\"id\":" + QByteArray::number(id) +
           ",\"method\":\"GetCountClasse\",\"params\":[\"Trip.\"]}";
}

// An answer within RawHttp's 10 s, and the right one: status 0 for this call's id.
bool answered(const RawHttp::Reply& reply, int id)
{
    return reply.status == 200 &&
           reply.body.startsWith("{\"jsonrpc\":\"2.0\",\"id\":" + QByteArray::number(id) +
                                 ",\"result\":{\"value\":[0,");
}

std::vector<std::unique_ptr<RawHttp>> openConnections(int port, int count)
{
    std::vector<std::unique_ptr<RawHttp>> connections;
    for (int i = 0; i < count; ++i)
        connections.push_back(std::make_unique<RawHttp>(port));
    return connections;
}

} // namespace

class TestWorkers : public QObject
{
    Q_OBJECT

    static void startServer(ServedFixture& fx, int workers)
    {
        QString error;
        // All from 127.0.0.1: the bound per address raised over the hundreds opened here.
        QVERIFY2(fx.start(&error, {u"--trabalhadores"_s, QString::number(workers),
                                   u"--conexoes-por-endereco"_s, u"1024"_s}),
                 qPrintable(error));
    }

private Q_SLOTS:
    // Each client keeps its connection for the whole session and pauses between calls (less
    // than the keep-alive time, so the connection stays open): with a worker held per
    // connection, the third client would wait for a whole session of the first two.
    void moreClientsThanWorkersAllServed_data()
    {
        QTest::addColumn<bool>("threadPerClient");
        QTest::newRow("one thread, clients in turn") << false;
        QTest::newRow("a thread per client") << true;
    }
    void moreClientsThanWorkersAllServed()
    {
        QFETCH(bool, threadPerClient);
        constexpr int clients = 100;
        constexpr int calls = 4;
        constexpr auto pause = std::chrono::milliseconds(300);
        ServedFixture fx;
        startServer(fx, 2);
        auto connections = openConnections(fx.port(), clients);
        std::vector<int> served(clients, 0);
        const auto session = [&](int c, int call) {
            const int id = c * calls + call;
            if (answered(connections[size_t(c)]->post(path, classesCall(id)), id))
                ++served[size_t(c)];
        };
        if (threadPerClient) {
            std::vector<std::thread> threads;
            for (int c = 0; c < clients; ++c) {
                threads.emplace_back([&, c] {
                    for (int call = 0; call < calls; ++call) {
                        session(c, call);
                        std::this_thread::sleep_for(pause);
                    }
                });
            }
            for (std::thread& t : threads)
                t.join();
        } else {
            for (int call = 0; call < calls; ++call) {
                for (int c = 0; c < clients; ++c)
                    session(c, call);
                std::this_thread::sleep_for(pause);
            }
        }
        QCOMPARE(served, std::vector<int>(clients, calls));
        QCOMPARE(fx.server().stop(), 0);
    }

    // Connections that never send, and connections that called once and keep quiet: neither
    // holds a worker, so a new client is answered beside them.
    void idleConnectionsLeaveWorkersFree_data()
    {
        QTest::addColumn<bool>("calledOnce");
        QTest::newRow("connected, never sent") << false;
        QTest::newRow("called once, then idle") << true;
    }
    void idleConnectionsLeaveWorkersFree()
    {
        QFETCH(bool, calledOnce);
        ServedFixture fx;
        startServer(fx, 2);
        auto idle = openConnections(fx.port(), 200);
        if (calledOnce) {
            for (size_t i = 0; i < idle.size(); ++i)
                QVERIFY(answered(idle[i]->post(path, classesCall(int(i))), int(i)));
        }
        RawHttp newcomer(fx.port());
        QVERIFY(answered(newcomer.post(path, classesCall(7)), 7));
        QCOMPARE(fx.server().stop(), 0);
    }

    // Requests sent ahead on one connection wait in its stream, not in the socket: the
    // worker answers them all, in order, before the connection goes back to the watcher.
    void pipelinedRequestsAnsweredInOrder()
    {
        ServedFixture fx;
        startServer(fx, 2);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(fx.port()));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QCOMPARE(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        timeval tv{10, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        QByteArray requests;
        for (int id = 1; id <= 3; ++id) {
            const QByteArray body = classesCall(id);
            requests += "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                        QByteArray::number(body.size()) + "\r\n\r\n" + body;
        }
        QCOMPARE(::send(fd, requests.constData(), size_t(requests.size()), MSG_NOSIGNAL),
                 ssize_t(requests.size()));
        QByteArray replies;
        char buffer[65536];
        while (replies.count("\"result\"") < 3) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            replies.append(buffer, n);
        }
        ::close(fd);
        const qsizetype first = replies.indexOf("\"id\":1,\"result\"");
        const qsizetype second = replies.indexOf("\"id\":2,\"result\"");
        const qsizetype third = replies.indexOf("\"id\":3,\"result\"");
        QVERIFY2(first >= 0 && first < second && second < third, replies.constData());
        QCOMPARE(fx.server().stop(), 0);
    }

    // SIGTERM closes the idle connections at once instead of letting each wait out its
    // keep-alive time: the server exits cleanly (ServerProcess waits 15 s before it kills)
    // and every idle connection sees its end.
    void stopClosesIdleConnections()
    {
        ServedFixture fx;
        startServer(fx, 2);
        auto idle = openConnections(fx.port(), 200);
        for (size_t i = 0; i < idle.size(); i += 2)
            QVERIFY(answered(idle[i]->post(path, classesCall(int(i))), int(i)));
        QCOMPARE(fx.server().stop(), 0);
        int closed = 0;
        for (const auto& c : idle)
            closed += c->post(path, classesCall(1)).status == 0;
        QCOMPARE(closed, int(idle.size()));
    }
};

QTEST_GUILESS_MAIN(TestWorkers)
#include "tst_workers.moc"
