// Series of calls (AppServerHandle::callSeries): a transport that makes calls one at a time
// keeps exactly the calls and order of single calls; the remote transport sends a series as
// one batch, and falls back to single calls on a server that refuses batches.
#include "StubServer.h"

#include "rpc/TNetConnection.h"
#include "wire/JsonRpc.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// An embedded stand-in that records every call it gets and answers its first argument with
// "!" appended; the argument "falha" fails.
class RecordingTransport : public Transport
{
public:
    // The log is static because the registered factory builds the transports and the tests never
    // hold one; it therefore outlives each test and has to be cleared in init().
    static inline QStringList calls;

    QVariant invoke(const QString&, const QString& method, QVariantList& params,
                    const QList<int>& byRef) override
    {
        QStringList args;
        for (const QVariant& p : std::as_const(params))
            args.append(p.toString());
        // One entry reads like "Outro(b)", and by-reference positions add " byref", so a
        // comparison with the plain text also proves that the arguments went by value. The entry
        // is written before the failure below, so a failing call still counts.
        calls.append(method + u'(' + args.join(u',') + u')' +
                     (byRef.isEmpty() ? QString() : u" byref"_s));
        if (params.value(0) == QVariant(u"falha"_s))
            throw RemoteError(JsonRpc::ServerFailure, u"falhou"_s);
        return params.value(0).toString() + u'!';
    }
};

// Makes one call with a single argument out of each value: numbers({5, 6}) gives two calls, not
// one call with two arguments.
QList<QList<CallArg>> numbers(const QVariantList& values)
{
    QList<QList<CallArg>> calls;
    for (const QVariant& v : values)
        calls.append({CallArg(v)});
    return calls;
}

} // namespace

class TestReplySeries : public QObject
{
    Q_OBJECT

    void openStub(TNetConnection& net, const StubServer& stub)
    {
        net.ServerName = u"Stub"_s;
        net.Host = u"127.0.0.1"_s;
        net.Port = stub.port();
        net.Open();
    }

private Q_SLOTS:
    void init()
    {
        RecordingTransport::calls.clear();
        // Connections that a test does not send through openStub() get their transport from this
        // factory; cleanup() withdraws it again.
        registerEmbeddedTransport([] { return std::make_unique<RecordingTransport>(); });
    }
    void cleanup() { registerEmbeddedTransport(nullptr); }

    void oneAtATimeKeepsTheCallsOfSingleCalls()
    {
        TNetConnection net;
        net.AppServer().call(u"GetRelPlanoVoo"_s, {u"a"_s});
        ReplySeries series =
            net.AppServer().callSeries(u"GetCountClasse"_s, {{u"1"_s}, {u"2"_s}, {u"3"_s}});
        // The size is known from the argument lists alone; the log compared next still holds only
        // the earlier single call.
        QCOMPARE(series.size(), 3);
        QCOMPARE(RecordingTransport::calls, QStringList{u"GetRelPlanoVoo(a)"_s}); // nothing yet
        QCOMPARE(series.next(), QVariant(u"1!"_s));
        // This call is logged between GetCountClasse(1) and GetCountClasse(2), which shows that
        // each call of the series is made by its own next() and not ahead of it.
        net.AppServer().call(u"Outro"_s, {u"b"_s});
        QCOMPARE(series.next(), QVariant(u"2!"_s));
        {
            // The unread third call goes away with the moved series, so GetCountClasse(3) must be
            // missing from the log below.
            ReplySeries moved = std::move(series); // ends with one reply unread
        }
        QCOMPARE(RecordingTransport::calls,
                 (QStringList{u"GetRelPlanoVoo(a)"_s, u"GetCountClasse(1)"_s, u"Outro(b)"_s,
                              u"GetCountClasse(2)"_s}));
    }

    void oneAtATimeFailureBelongsToItsCall()
    {
        TNetConnection net;
        ReplySeries series =
            net.AppServer().callSeries(u"GetCountClasse"_s, {{u"1"_s}, {u"falha"_s}, {u"3"_s}});
        QCOMPARE(series.next(), QVariant(u"1!"_s));
        // The error uses up its own place only: the next read goes on with the third call instead
        // of repeating the second.
        QVERIFY_THROWS_EXCEPTION(RemoteError, series.next());
        QCOMPARE(series.next(), QVariant(u"3!"_s));
        QVERIFY(series.atEnd());
        // Reading past the end throws HostError, not RemoteError, and reaches no transport, so the
        // log stays at three calls.
        QVERIFY_THROWS_EXCEPTION(HostError, series.next());
        QCOMPARE(RecordingTransport::calls.size(), 3);
    }

    void seriesTakesValuesOnly()
    {
        TNetConnection net;
        QString code = u"7"_s;
        // The by-reference argument sits in the second call, yet the first is not made either: the
        // series is refused as a whole when it is created, before any next().
        QVERIFY_THROWS_EXCEPTION(
            HostError, net.AppServer().callSeries(u"DelReg"_s, {{u"0001"_s}, {byRef(code)}}));
        QVERIFY(RecordingTransport::calls.isEmpty());
    }

    void remoteSeriesTravelsAsOneBatch()
    {
        StubServer stub;
        TNetConnection net;
        openStub(net, stub);
        // The stub doubles its argument, so the replies are 2, 4, a refusal for "x" and 8; the
        // text in the middle shows that one bad call leaves its neighbours in the batch intact.
        ReplySeries series = net.AppServer().callSeries(u"Dobro"_s, numbers({1, 2, u"x"_s, 4}));
        QVERIFY(stub.bodies().isEmpty()); // sent on the first read
        QCOMPARE(series.next(), QVariant(2));
        QCOMPARE(series.next(), QVariant(4));
        // Written out as try and catch because the error code is checked too, not just the
        // exception type.
        try {
            series.next();
            QFAIL("the refused call gave a reply");
        } catch (const RemoteError& e) {
            QCOMPARE(e.code(), int(JsonRpc::InvalidParams));
        }
        QCOMPARE(series.next(), QVariant(8));
        // Four reads, one of them a failure, cost one request: the refused entry is not sent again
        // alone.
        QCOMPARE(stub.bodies().size(), 1);
        QVERIFY(stub.lastBody().startsWith("[{\"jsonrpc\":\"2.0\",\"id\":"));

        // A series read in part: its other replies came with the batch and are dropped.
        {
            ReplySeries partly = net.AppServer().callSeries(u"Dobro"_s, numbers({5, 6, 7}));
            QCOMPARE(partly.next(), QVariant(10));
        }
        // The reply must be 42 and not the unread 12 or 14 of the series above. The three bodies
        // are the batch of four, the batch of three and this single call.
        QCOMPARE(net.AppServer().call(u"Dobro"_s, {QVariant(21)}), QVariant(42));
        QCOMPARE(stub.bodies().size(), 3);
    }

    void refusedBatchFallsBackToSingleCalls_data()
    {
        // Each row is another way for a server to turn down an array; the test below expects the
        // same outcome for all of them.
        QTest::addColumn<StubServer::Batches>("refusal");
        QTest::newRow("-32600 to an array") << StubServer::Batches::InvalidRequest;
        QTest::newRow("-32700 to an array") << StubServer::Batches::ParseError;
        QTest::newRow("HTTP 400") << StubServer::Batches::HttpRefusal;
        QTest::newRow("a single reply") << StubServer::Batches::NotAnArray;
    }
    void refusedBatchFallsBackToSingleCalls()
    {
        QFETCH(StubServer::Batches, refusal);
        StubServer stub(refusal);
        TNetConnection net;
        openStub(net, stub);
        ReplySeries first = net.AppServer().callSeries(u"Dobro"_s, numbers({1, 2, 3}));
        // The refusal never reaches the caller: the reads give the doubled values in order, as if
        // the batch had been accepted.
        QCOMPARE(first.next(), QVariant(2));
        QCOMPARE(first.next(), QVariant(4));
        QCOMPARE(first.next(), QVariant(6));
        QList<QByteArray> bodies = stub.bodies();
        QCOMPARE(bodies.size(), 4); // the refused batch, then each call alone
        QVERIFY(bodies[0].startsWith('['));
        for (int i = 1; i < 4; ++i)
            QVERIFY2(bodies[i].startsWith('{'), bodies[i].constData());

        // The connection remembers: no batch again.
        ReplySeries second = net.AppServer().callSeries(u"Dobro"_s, numbers({5, 6}));
        QCOMPARE(second.next(), QVariant(10));
        QCOMPARE(second.next(), QVariant(12));
        bodies = stub.bodies();
        // Four bodies from the first series plus two single calls make six; a second attempt at a
        // batch would make seven.
        QCOMPARE(bodies.size(), 6);
        QVERIFY(bodies[4].startsWith('{') && bodies[5].startsWith('{'));
    }
};

QTEST_GUILESS_MAIN(TestReplySeries)
#include "tst_replyseries.moc"
