// What several servers on one PostgreSQL database buy: leg-day cycles (SetaSTP, GetRelPlanoVoo,
// DelReg, each planner under its own work key) from 64 planners at once against one SQLite
// server, one PostgreSQL server, and four PostgreSQL servers behind haproxy configured as
// docs/deploy/haproxy.cfg; and one whole plan of one planner on each engine, whose datasets
// must be identical. The PostgreSQL cluster is started by the tests' script in a temporary
// folder and removed at the end, with PostgreSQL's default durability (bench/BenchPostgres):
// each commit waits for the disk, as at a site.
//
//   scale_bench [benchmark options]
//
// KIV_BENCH_TRECHOS the demo size (default 500), KIV_BENCH_CICLOS cycles per planner (default
// 40), KIV_BENCH_VEZES runs per measurement (default 3, the fastest stands), KIV_BENCH_DATA the
// plan's date, KIV_BENCH_LIMITE_S one child's deadline, KIV_BENCH_PG_RAPIDO=1 the tests' fast
// cluster. Skips, saying why, without PostgreSQL's
// server or haproxy. Last lines:
//   pg4/sqlite1: cycles per second, four PostgreSQL servers / one SQLite server (goal >= 2.0)
//   pg1/sqlite1 single-client plan: plan time on PostgreSQL / on SQLite (goal <= 1.3)

#include "BenchPostgres.h"
#include "BenchSupport.h"
#include "DatasetComparison.h"
#include "HaproxyBalancer.h"
#include "LegDayCycles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace BenchSupport;

namespace {

constexpr int planners = 64;
enum Target { Sqlite1, Pg1, Pg4 };
const char* const targetNames[] = {"sqlite1", "pg1", "pg4"};
const char* const cycleBenchmarks[] = {"BM_Cycles/sqlite1", "BM_Cycles/pg1", "BM_Cycles/pg4"};
const char* const planBenchmarks[] = {"BM_Plan/sqlite1", "BM_Plan/pg1"};

QTemporaryDir* workDir = nullptr;
std::map<Target, int> ports;
QList<LegDayCycles::Leg> legs;
int cyclesPerPlanner = 40;
std::map<Target, double> cyclesPerSecond; // the best run
std::map<Target, double> planMs;          // the best run
std::map<Target, QByteArray> planDatasets;
bool failed = false;

void fail(benchmark::State& state, const QString& why)
{
    failed = true;
    std::fprintf(stderr, "scale_bench: %s\n", why.toLocal8Bit().constData());
    state.SkipWithError(why.toLocal8Bit().constData());
}

void BM_Cycles(benchmark::State& state, Target target)
{
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const LegDayCycles::Outcome outcome =
            LegDayCycles::run(ports[target], legs, planners, cyclesPerPlanner);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        if (!outcome.problems.isEmpty()) {
            fail(state,
                 u"%1: %2 problems, the first: %3"_s.arg(QLatin1StringView(targetNames[target]))
                     .arg(outcome.problems.size())
                     .arg(outcome.problems.first()));
            return;
        }
        cyclesPerSecond[target] = std::max(cyclesPerSecond[target], outcome.cycles / seconds);
        // Each run, for the notes that quote min, median and max.
        std::printf("%s run: %.0f cycles/s\n", targetNames[target], outcome.cycles / seconds);
    }
    state.counters["cycles_per_s"] = cyclesPerSecond[target];
}

void BM_Plan(benchmark::State& state, Target target)
{
    const QString dir = workDir->filePath(u"plan-%1"_s.arg(QLatin1StringView(targetNames[target])));
    QDir().mkpath(dir);
    for (auto _ : state) {
        const BatchRun run = runBatch(dir, {u"--servidor"_s, u"127.0.0.1:%1"_s.arg(ports[target])},
                                      planDate(), childTimeoutMs());
        state.SetIterationTime(run.child.wallMs / 1e3);
        if (!run.child.succeeded()) {
            fail(state, u"kivhost batch (%1): %2"_s.arg(QLatin1StringView(targetNames[target]),
                                                        run.child.describe()));
            return;
        }
        QFile in(run.dataFile);
        if (planDatasets[target].isEmpty() && in.open(QIODevice::ReadOnly))
            planDatasets[target] = in.readAll();
        std::printf("%s run: plan %.1f ms\n", targetNames[target], run.child.wallMs);
        double& best = planMs[target];
        best = best == 0 ? run.child.wallMs : std::min(best, run.child.wallMs);
    }
}

// A server on a free loopback port over `database`; null when it did not listen.
std::unique_ptr<ChildProcess> startServer(const QString& database, const QString& log, int* port)
{
    *port = freeLoopbackPort();
    auto server = std::make_unique<ChildProcess>(
        serverPath(),
        // The 64 planners all come from loopback, as behind a balancer.
        QStringList{u"--endereco"_s, u"127.0.0.1"_s, u"--porta"_s, QString::number(*port),
                    u"--banco"_s, database, u"--conexoes-por-endereco"_s, u"1024"_s},
        childEnvironment(workDir->path()), workDir->filePath(log));
    QString error;
    if (*port <= 0 || !server->start(&error) || !waitForPort(*port, 30000)) {
        std::fprintf(stderr, "scale_bench: kiv33000-server on %s did not listen: %s\n",
                     database.toLocal8Bit().constData(),
                     server->wait(1000).describe().toLocal8Bit().constData());
        return nullptr;
    }
    return server;
}

int run()
{
    QString reason;
    if (!HaproxyBalancer::available(&reason)) {
        std::printf("scale_bench: skipped: %s\n", reason.toLocal8Bit().constData());
        return 0;
    }
    BenchPostgres postgres(workDir->path());
    QString error;
    bool missing = false;
    if (!postgres.start(&reason, &missing)) {
        if (missing) {
            std::printf("scale_bench: skipped: %s\n", reason.toLocal8Bit().constData());
            return 0;
        }
        std::fprintf(stderr, "scale_bench: %s\n", reason.toLocal8Bit().constData());
        return 1;
    }

    const int demoLegs = demoSizes({500}).first();
    const QString sqlite = workDir->filePath(u"demo-%1.sqlite"_s.arg(demoLegs));
    if (!generateDemo(sqlite, demoLegs, &error)) {
        std::fprintf(stderr, "scale_bench: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    const QString pg = postgres.demoDatabase(u"scale_bench"_s, demoLegs, &error);
    if (pg.isEmpty()) {
        std::fprintf(stderr, "scale_bench: %s\n", error.toLocal8Bit().constData());
        return 1;
    }

    // The children go with these objects at the end, and with the bench if it dies first.
    std::vector<std::unique_ptr<ChildProcess>> servers;
    QList<int> pgPorts;
    for (int i = 0; i <= 4; ++i) {
        int port = 0;
        servers.push_back(startServer(i == 0 ? sqlite : pg, u"server-%1.log"_s.arg(i), &port));
        if (!servers.back())
            return 1;
        if (i > 0)
            pgPorts << port;
        else
            ports[Sqlite1] = port;
    }
    ports[Pg1] = pgPorts.first();
    HaproxyBalancer balancer;
    if (!balancer.start(pgPorts, &error)) {
        std::fprintf(stderr, "scale_bench: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    ports[Pg4] = balancer.port();
    try {
        legs = LegDayCycles::dailyLegs(ports[Sqlite1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "scale_bench: the daily legs: %s\n", e.what());
        return 1;
    }
    cyclesPerPlanner = qEnvironmentVariableIntValue("KIV_BENCH_CICLOS");
    if (cyclesPerPlanner <= 0)
        cyclesPerPlanner = 40;
    std::printf("PostgreSQL cluster: %s\n", postgres.settings().toLocal8Bit().constData());
    std::printf("%d planners x %d leg-day cycles over %lld daily legs of the %d-leg demo; "
                "plans of branch 0001 for %s; %d cores\n",
                planners, cyclesPerPlanner, qlonglong(legs.size()), demoLegs,
                planDate().toString(u"dd/MM/yyyy"_s).toLatin1().constData(),
                QThread::idealThreadCount());

    for (Target t : {Sqlite1, Pg1, Pg4})
        benchmark::RegisterBenchmark(cycleBenchmarks[t], BM_Cycles, t)
            ->Iterations(runsPerMeasurement())
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    for (Target t : {Sqlite1, Pg1})
        benchmark::RegisterBenchmark(planBenchmarks[t], BM_Plan, t)
            ->Iterations(runsPerMeasurement())
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    balancer.stop();
    servers.clear();

    for (const auto& [t, rate] : cyclesPerSecond)
        std::printf("%s: %.0f cycles/s\n", targetNames[t], rate);
    for (const auto& [t, ms] : planMs)
        std::printf("%s single-client plan: %.1f ms\n", targetNames[t], ms);
    if (failed || cyclesPerSecond.size() != 3 || planMs.size() != 2)
        return 1;
    if (planDatasets[Pg1] != planDatasets[Sqlite1]) {
        const QString difference = DatasetComparison::firstDifference(
            planDatasets[Sqlite1], planDatasets[Pg1], u"SQLite"_s, u"PostgreSQL"_s);
        std::fprintf(stderr, "scale_bench: the datasets differ: %s\n",
                     difference.isEmpty() ? "same rows, other bytes"
                                          : difference.toLocal8Bit().constData());
        return 1;
    }
    std::printf("datasets: identical on both engines\n");
    std::printf("pg1/sqlite1: %.3f\n", cyclesPerSecond[Pg1] / cyclesPerSecond[Sqlite1]);
    std::printf("pg4/sqlite1: %.3f (goal >= 2.0)\n",
                cyclesPerSecond[Pg4] / cyclesPerSecond[Sqlite1]);
    std::printf("pg1/sqlite1 single-client plan: %.3f (goal <= 1.3)\n",
                planMs[Pg1] / planMs[Sqlite1]);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return benchMainInFolder(argc, argv, workDir, run);
}
