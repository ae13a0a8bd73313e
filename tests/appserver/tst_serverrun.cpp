// A plan's leg-day cycles run by the server itself (CiclosPlano) against the same plan called
// leg by leg, with the real programs on the test's engine: the server makes the same calls
// with the same arguments, in the same order, with the same outcomes, and the planner gets the
// same plan, messages and status — for a whole plan, a failure at a chosen call, and a cancel
// at a chosen leg. The per-call runs go to a server that hides the capability and answers
// -32601, as an older one does. A server killed mid-stream is one line and status 1.
#include "BatchProcess.h"
#include "FixtureDatabase.h"
#include "RecordedRun.h"
#include "StreamingRun.h"

#include "LegDayCycles.h"
#include "appserver/DemoDatabase.h"
#include "base/DataPacket.h"
#include "base/DayCount.h"
#include "rpc/TNetConnection.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Legs of the demo: a plan of some hundred leg-days, quick on either engine.
constexpr int legs = 40;
const QString perCallServer = u"--sem-ciclos-no-servidor"_s;

// The count, among all GetCountClasse calls of a run, of the `nth` class list of leg `leg`
// (one leg-day per leg: the daily plan); 0 when the leg has fewer rows.
int classCallOfLeg(const QStringList& calls, int leg, int nth)
{
    int classes = 0;
    int setas = 0;
    int inLeg = 0;
    for (const QString& call : calls) {
        if (call.startsWith(u"SetaSTP "_s))
            ++setas;
        if (!call.startsWith(u"GetCountClasse "_s))
            continue;
        ++classes;
        if (setas == leg && ++inLeg == nth)
            return classes;
    }
    return 0;
}

// One leg-day's cycle of `leg` today under the work key (branch 0001, today, `code`), as the
// plan makes it; the plan rows it read.
int cycle(TNetConnection& net, const LegDayCycles::Leg& leg, const QString& code)
{
    const QString branch = u"0001"_s;
    QVariant workDate = QDate::currentDate().startOfDay();
    QVariant key = code;
    QVariant day = DayCount::fromDate(QDate::currentDate());
    net.AppServer().call(u"SetaSTP"_s, {branch, byRef(workDate), leg.cia, leg.voo, leg.trecho,
                                        byRef(day), byRef(key)});
    const QVariant rel = net.AppServer().call(
        u"GetRelPlanoVoo"_s, {byRef(workDate), byRef(key), u"1"_s, u"3"_s, u"2"_s, u"5"_s, branch});
    const int rows = int(rel.toList().value(2).value<DataPacket>().rows.size());
    ReplySeries classes = net.AppServer().callSeries(
        u"GetCountClasse"_s, QList<QList<CallArg>>(rows, QList<CallArg>{u"Trip."_s}));
    while (!classes.atEnd())
        classes.next();
    net.AppServer().call(u"DelReg"_s, {byRef(workDate), byRef(key), branch});
    return rows;
}

// The calls of that cycle as the plan plans them.
LegDayCalls plannedCycle(const LegDayCycles::Leg& leg, const QString& code)
{
    const QString branch = u"0001"_s;
    const QVariant workDate = QDate::currentDate().startOfDay();
    const QVariant key = code;
    const QVariant day = DayCount::fromDate(QDate::currentDate());
    return {{u"SetaSTP"_s, {branch, workDate, leg.cia, leg.voo, leg.trecho, day, key}, {2, 6, 7}},
            {u"GetRelPlanoVoo"_s, {workDate, key, u"1"_s, u"3"_s, u"2"_s, u"5"_s, branch}, {1, 2}},
            {u"Trip."_s},
            {u"DelReg"_s, {workDate, key, branch}, {1, 2}}};
}

} // namespace

class TestServerRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { REQUIRE_TEST_ENGINE(); }

    void sameCallsAsLegByLeg_data()
    {
        QTest::addColumn<QStringList>("serverArguments");
        QTest::addColumn<QStringList>("batchArguments");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("whole plan") << QStringList() << QStringList() << 0;
        // The daily plan: leg N's SetaSTP is the N-th.
        QTest::newRow("SetaSTP of leg 3 fails")
            << QStringList{u"--falhar-chamada"_s, u"SetaSTP:3"_s}
            << QStringList{u"--periodicidade"_s, u"diaria"_s} << 1;
        QTest::newRow("a GetCountClasse of leg 2 fails")
            << QStringList{u"--falhar-chamada"_s, u"GetCountClasse:LEG2"_s}
            << QStringList{u"--periodicidade"_s, u"diaria"_s} << 1;
    }
    void sameCallsAsLegByLeg()
    {
        QFETCH(QStringList, serverArguments);
        QFETCH(QStringList, batchArguments);
        QFETCH(int, exitCode);
        QString error;
        const qsizetype armed = serverArguments.indexOf(u"GetCountClasse:LEG2"_s);
        if (armed >= 0) {
            // The second class list of leg 2, found in a run without the fault.
            RecordedRun reference(legs);
            QVERIFY2(reference.run({perCallServer}, batchArguments, &error), qPrintable(error));
            const int n = classCallOfLeg(reference.calls, 2, 2);
            QVERIFY2(n > 0, "leg 2 of the demo has fewer than two plan rows");
            serverArguments[armed] = u"GetCountClasse:%1"_s.arg(n);
        }

        RecordedRun legByLeg(legs);
        QVERIFY2(legByLeg.run(QStringList{perCallServer} + serverArguments, batchArguments, &error),
                 qPrintable(error));
        RecordedRun onServer(legs);
        QVERIFY2(onServer.run(serverArguments, batchArguments, &error), qPrintable(error));

        // The older server refused the run once, and the plan called leg by leg.
        QCOMPARE(legByLeg.runLines, QStringList{u"CiclosPlano erro -32601 Método desconhecido em "
                                                u"Kiv33000.rdmPlanoAbast."_s});
        QCOMPARE(onServer.runLines, QStringList{u"CiclosPlano ok"_s});
        QVERIFY(legByLeg.count(u"SetaSTP"_s) > 0);

        QCOMPARE(onServer.calls, legByLeg.calls);
        QCOMPARE(onServer.outcomes, legByLeg.outcomes);
        QCOMPARE(onServer.batch.exitCode, exitCode);
        QCOMPARE(legByLeg.batch.exitCode, exitCode);
        QCOMPARE(onServer.batch.stderrLines, legByLeg.batch.stderrLines);
        QCOMPARE(onServer.batch.planCount, legByLeg.batch.planCount);
        QCOMPARE(onServer.dados, legByLeg.dados);
        if (exitCode == 0)
            QVERIFY(!onServer.dados.isEmpty());
        else
            QVERIFY2(onServer.batch.stderrLines.value(0).startsWith(u"erro: Falha provocada"_s),
                     qPrintable(onServer.batch.stderrLines.join(u'\n')));
        QCOMPARE(onServer.scratchRows, 0);
        QCOMPARE(legByLeg.scratchRows, 0);
    }

    // The screen's first activation announces its three calls to the connection, which sends
    // them together: the server sees each of them once, with the arguments the screen then
    // makes them with (a wrong guess would add a call, the one really made).
    void firstActivationCallsEachOnce()
    {
        RecordedRun run(legs);
        QString error;
        QVERIFY2(run.run({}, {}, &error), qPrintable(error));
        QCOMPARE(run.batch.exitCode, 0);
        QStringList methods;
        for (const QString& call : run.calls) {
            methods << call.section(u' ', 0, 0);
            if (methods.last() == u"GetVooTrecho"_s)
                break;
        }
        // After the activation, the batch leaves the branch field (its companies again) and
        // picks every company by the column's title.
        QCOMPARE(methods, (QStringList{u"GetCompanhia"_s, u"PrxCodigo"_s, u"GetCompanhia"_s,
                                       u"GetCountClasse"_s, u"GetCompanhia"_s, u"GetCompanhia"_s,
                                       u"GetVooTrecho"_s}));
    }

    // A leg-day the plan makes otherwise than it planned (the screen changed between two legs)
    // is called on its own, with its own replies, once the server's run of the same work key
    // is over; the leg-days before it were answered from the server's run, never called twice.
    void aLegDayCalledOtherwiseGoesOneByOne()
    {
        QTemporaryDir dir;
        const QString database = newDatabase(dir, u"outro"_s);
        QVERIFY(!database.isEmpty());
        generateDemoDatabase(database, legs, QDate::currentDate());
        const QString record = dir.filePath(u"chamadas.jsonl"_s);
        ServerProcess server;
        QString error;
        QVERIFY2(server.start(database, &error, 0, {u"--registro-chamadas"_s, record}),
                 qPrintable(error));
        const QList<LegDayCycles::Leg> daily = LegDayCycles::dailyLegs(server.port());
        QVERIFY(daily.size() >= 3);
        QVERIFY(daily[0].rows > 0 && daily[2].rows > 0);

        TNetConnection net;
        net.ServerName = u"Kiv33000.rdmPlanoAbast"_s;
        net.Host = u"127.0.0.1"_s;
        net.Port = server.port();
        net.Open();
        net.beginCycles({plannedCycle(daily[0], u"k"_s), plannedCycle(daily[1], u"k"_s)});
        QCOMPARE(cycle(net, daily[0], u"k"_s), daily[0].rows);
        QCOMPARE(cycle(net, daily[2], u"k"_s), daily[2].rows); // not leg 1, as planned
        net.endCycles();
        server.stop();

        QFile f(record);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray made = f.readAll();
        // The recorded SetaSTP of a leg today, up to its leg code.
        const auto seta = [](const LegDayCycles::Leg& leg) {
            return "\"SetaSTP\",\"params\":[\"0001\",{\"date\":" +
                   QByteArray::number(DayCount::fromDate(QDate::currentDate())) + ".0},\"" +
                   leg.cia.toUtf8() + "\",\"" + leg.voo.toUtf8() + "\",\"" + leg.trecho.toUtf8() +
                   "\",";
        };
        // Leg 0: once in dailyLegs' own cycle, once in the server's run, and not again by
        // the plan; leg 2 in dailyLegs' cycle and called by the plan on its own.
        QCOMPARE(made.count(seta(daily[0])), 2);
        QCOMPARE(made.count(seta(daily[2])), 2);
    }

    // "Cancelar" during leg 2: the planner sees what the per-call path shows; the server,
    // which runs ahead of the plan's reading, made whole cycles of the plan in its order and
    // stopped once the client closed the stream, leaving no scratch row.
    void cancelAtLeg2()
    {
        QString error;
        const QStringList cancel{u"--cancelar-no-trecho"_s, u"2"_s};
        RecordedRun whole(legs);
        QVERIFY2(whole.run({perCallServer}, {}, &error), qPrintable(error));
        RecordedRun legByLeg(legs);
        QVERIFY2(legByLeg.run({perCallServer}, cancel, &error), qPrintable(error));
        RecordedRun onServer(legs);
        QVERIFY2(onServer.run({}, cancel, &error), qPrintable(error));

        QCOMPARE(legByLeg.batch.exitCode, 3);
        QCOMPARE(onServer.batch.exitCode, 3);
        QCOMPARE(onServer.batch.stderrLines, legByLeg.batch.stderrLines);
        QCOMPARE(onServer.dados, legByLeg.dados);
        QCOMPARE(onServer.runLines.size(), 1);

        // The calls of legs 1 and 2 as leg by leg, then only whole cycles of the plan.
        const QStringList& made = onServer.calls;
        QCOMPARE(made.mid(0, legByLeg.calls.size()), legByLeg.calls);
        QVERIFY(made.size() <= whole.calls.size());
        QCOMPARE(made, whole.calls.mid(0, made.size()));
        QVERIFY2(made.last().startsWith(u"DelReg "_s), qPrintable(made.last()));
        QCOMPARE(onServer.scratchRows, 0);
        QCOMPARE(legByLeg.scratchRows, 0);
    }

    // The server killed while it streams the leg-days: one line naming it, status 1, and the
    // previous plan file as it was. Told to stop (SIGTERM), it ends the run after the leg-day
    // under way with a failure the plan reports, and exits 0 without waiting for the rest.
    void serverGoneMidStream_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("killed") << true;
        QTest::newRow("stopped") << false;
    }
    void serverGoneMidStream()
    {
        QFETCH(bool, killed);
        StreamingRun run;
        QString error;
        QVERIFY2(run.start(u"grande"_s, &error), qPrintable(error));
        ServerProcess& server = run.server();
        QProcess& batch = run.batch();
        if (killed)
            server.kill();
        else
            QCOMPARE(server.stop(), 0);
        QVERIFY(batch.waitForFinished(120000));
        const QByteArray logged = run.log();
        QVERIFY(!logged.isEmpty());
        if (killed)
            QVERIFY2(!logged.contains(" CiclosPlano "), "the run ended before the kill");
        else
            QVERIFY2(logged.contains(" CiclosPlano ") && logged.contains(" erro -32000 O servidor "
                                                                         "de aplicação foi "
                                                                         "encerrado"),
                     logged.right(300).constData());
        QCOMPARE(batch.exitStatus(), QProcess::NormalExit);
        QCOMPARE(batch.exitCode(), 1);
        const QStringList lines = errorLines(batch.readAllStandardError());
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith(u"erro: "_s), qPrintable(lines[0]));
        if (killed)
            QVERIFY2(lines[0].contains(server.address()), qPrintable(lines[0]));
        QCOMPARE(run.plan(), QByteArray("plano de ontem"));
    }
};

QTEST_GUILESS_MAIN(TestServerRun)
#include "tst_serverrun.moc"
