// Remote calls over loopback: GetCountClasse and one SetaSTP + GetRelPlanoVoo + DelReg
// cycle, each against the floor of the transport (an unknown method, answered -32601 by
// the same server). The server runs in this process on a demo database of 150 legs.
//
// Client and server threads share one CPU: the calls are synchronous, so nothing runs in
// parallel anyway, and the figures then measure the work of a call instead of how fast an
// idle core wakes up (which swings the floor between 50 and 300 us on a shared machine).
//
// A leg's class lists (30 GetCountClasse, one per plan row) go once as a series, sent as
// one batch, and once as 30 single calls.
//
// Last lines: "cycle/floor: <n>" (one cycle over three floor calls),
// "classes/floor: <n>" (one GetCountClasse over one floor call) and
// "series30/single30: <n>" (the series over the 30 single calls).

#include "appserver/DatabaseSetup.h"
#include "appserver/DemoDatabase.h"
#include "appserver/HttpRpcServer.h"
#include "appserver/ServerDatabase.h"
#include "appserver/ServerStats.h"
#include "base/DataPacket.h"
#include "base/DayCount.h"
#include "rpc/TNetConnection.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <sched.h>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Setup
{
    TNetConnection net;
    QDateTime dtTrab;
    QString code;
    QString cia, voo, trecho;
    double day = 0;
};
Setup* setup = nullptr;

void BM_Floor(benchmark::State& state)
{
    for (auto _ : state) {
        try {
            setup->net.AppServer().call(u"Inexistente"_s, {});
        } catch (const RemoteError&) {
        }
    }
}

void BM_GetCountClasse(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(setup->net.AppServer().call(u"GetCountClasse"_s, {u"Trip."_s}));
}

void BM_Cycle(benchmark::State& state)
{
    ServerStats::reset();
    for (auto _ : state) {
        double d = setup->day;
        setup->net.AppServer().call(u"SetaSTP"_s,
                                    {u"0001"_s, byRef(setup->dtTrab), setup->cia, setup->voo,
                                     setup->trecho, byRef(d), byRef(setup->code)});
        benchmark::DoNotOptimize(setup->net.AppServer().call(
            u"GetRelPlanoVoo"_s,
            {byRef(setup->dtTrab), byRef(setup->code), u"1"_s, u"3"_s, u"2"_s, u"5"_s, u"0001"_s}));
        setup->net.AppServer().call(u"DelReg"_s,
                                    {byRef(setup->dtTrab), byRef(setup->code), u"0001"_s});
    }
    if (ServerStats::calls() > 0)
        state.counters["server_us_per_cycle"] =
            double(ServerStats::methodNanos()) / 1000.0 / double(state.iterations());
}

constexpr int legRows = 30;

void BM_Single30(benchmark::State& state)
{
    for (auto _ : state) {
        for (int i = 0; i < legRows; ++i)
            benchmark::DoNotOptimize(
                setup->net.AppServer().call(u"GetCountClasse"_s, {u"Trip."_s}));
    }
}

void BM_Series30(benchmark::State& state)
{
    const QList<QList<CallArg>> calls(legRows, QList<CallArg>{u"Trip."_s});
    for (auto _ : state) {
        ReplySeries series = setup->net.AppServer().callSeries(u"GetCountClasse"_s, calls);
        while (!series.atEnd())
            benchmark::DoNotOptimize(series.next());
    }
}

// Medians of three runs: loopback timings swing with the load of the machine.
BENCHMARK(BM_Floor)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_GetCountClasse)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_Cycle)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_Single30)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_Series30)->Repetitions(3)->ReportAggregatesOnly(true);

// Keeps each benchmark's time per iteration for the ratios printed at the end.
class Capture : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> nanos;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median")
                continue;
            const double unit = r.time_unit == benchmark::kMicrosecond   ? 1e3
                                : r.time_unit == benchmark::kMillisecond ? 1e6
                                                                         : 1.0;
            nanos[r.run_name.function_name] = r.GetAdjustedRealTime() * unit;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one); // before any thread starts, so all inherit it

    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir dir;
    const QString file = dir.filePath(u"bench.sqlite"_s);
    const QDate today = QDate::currentDate();
    generateDemoDatabase(file, 150, today);
    DatabaseSetup::prepare(file, false);

    HttpRpcServer::Options options;
    options.port = 0;
    options.databaseFile = file;
    options.logFailures = false; // the floor calls fail by design
    HttpRpcServer server(options);
    const int port = server.bind();
    if (port < 0)
        return 1;
    std::thread serving([&server] { server.serve(); });

    Setup s;
    setup = &s;
    s.net.ServerName = u"Kiv33000.rdmPlanoAbast"_s;
    s.net.Host = u"127.0.0.1"_s;
    s.net.Port = port;
    s.net.Open();
    s.dtTrab = today.startOfDay();
    s.day = DayCount::fromDate(today);
    QString key = u"RELPLANOVOORPSR_bench"_s;
    s.code = QString::number(s.net.AppServer().call(u"PrxCodigo"_s, {byRef(key)}).toInt());
    // A daily leg of branch 0001 with its full load.
    const QVariantList legs =
        s.net.AppServer()
            .call(u"GetVooTrecho"_s,
                  {u"_0101_0102_0103_0104_0105_0106_0201_0202_0203_0204_0205_0206"_s, u"%"_s,
                   u"1111111"_s, u"0001"_s})
            .toList();
    const DataPacket legPacket = legs.value(2).value<DataPacket>();
    if (legPacket.rows.isEmpty())
        return 1;
    s.cia = legPacket.rows[0][0].toString();
    s.voo = legPacket.rows[0][2].toString();
    s.trecho = legPacket.rows[0][3].toString();

    Capture reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    s.net.Close();
    server.stop();
    serving.join();

    const double floor = reporter.nanos["BM_Floor"];
    const double classes = reporter.nanos["BM_GetCountClasse"];
    const double cycle = reporter.nanos["BM_Cycle"];
    const double single30 = reporter.nanos["BM_Single30"];
    const double series30 = reporter.nanos["BM_Series30"];
    if (floor <= 0)
        return 0; // filtered run
    std::printf("floor calls per second: %.0f\n", 1e9 / floor);
    if (cycle > 0)
        std::printf("cycle/floor: %.2f\n", cycle / (3.0 * floor));
    if (classes > 0)
        std::printf("classes/floor: %.2f\n", classes / floor);
    if (single30 > 0 && series30 > 0)
        std::printf("series30/single30: %.2f\n", series30 / single30);
    return 0;
}
