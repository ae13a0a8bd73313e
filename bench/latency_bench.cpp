// What the network costs a plan, as a station waits for it: the same whole `kivhost batch` run
// on the embedded server (SQLite), against `kiv33000-server` over loopback, behind a proxy
// adding 1 ms each way (a server across a campus), and behind one adding 25 ms each way with
// 20 Mbit/s each way (a station about 2,000 km away, where bytes count), on SQLite and on
// PostgreSQL, at the 500- and 5,000-leg demos. The PostgreSQL cluster keeps PostgreSQL's
// default durability (bench/BenchPostgres). Every run's work report dataset must equal the
// embedded run's of the same demo.
//
//   latency_bench [benchmark options]
//
// KIV_BENCH_TRECHOS the demo sizes (default 500,5000), KIV_BENCH_VEZES runs per measurement
// (default 3, the fastest stands), KIV_BENCH_DATA the reference date, KIV_BENCH_LIMITE_S one
// child's deadline, KIV_BENCH_PG_RAPIDO=1 the tests' fast cluster, KIV_BENCH_POR_CHAMADA=1 the
// servers started with --sem-ciclos-no-servidor: the plan calls leg by leg, as before the
// server ran a plan's leg-day cycles itself (at 50 ms and 5,000 legs that is about 18 minutes
// a run: KIV_BENCH_TRECHOS=500 for a quick look). Without PostgreSQL's server
// its runs are skipped, saying why. Last lines (N: each demo size):
//   remote/embedded: loopback server time / embedded time, smallest demo (goal <= 1.5)
//   rtt2ms/embedded: 1 ms each way / embedded, smallest demo (goal <= 4)
//   rtt50/embedded N: SQLite server 25 ms each way, 20 Mbit/s / embedded (goal <= 1.5)
//   pg rtt50/embedded sqlite N: the same on PostgreSQL / embedded SQLite
//   pg remote/embedded sqlite N: PostgreSQL over loopback / embedded SQLite (goal <= 1.3)
//   bytes per plan N: both ways through the 50 ms proxy, SQLite (goal <= 3 MB at 500)

#include "BenchPostgres.h"
#include "BenchSupport.h"
#include "DatasetComparison.h"
#include "DelayProxy.h"
#include "wire/JsonValue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace BenchSupport;

namespace {

enum Engine { Sqlite, Postgres };
enum Path { Embedded, Loopback, Rtt2, Rtt50 };
const char* const engineNames[] = {"sqlite", "pg"};
const char* const pathNames[] = {"embedded", "loopback", "rtt2ms", "rtt50ms"};

constexpr double stationBitsPerSecond = 20e6;

struct Target
{
    int legs = 0;
    Engine engine = Sqlite;
    Path path = Embedded;
    auto key() const { return std::tuple(legs, int(engine), int(path)); }
    bool operator<(const Target& o) const { return key() < o.key(); }
    QString name() const
    {
        return path == Embedded ? u"embedded/%1"_s.arg(legs)
                                : u"%1_%2/%3"_s
                                      .arg(QLatin1StringView(engineNames[engine]),
                                           QLatin1StringView(pathNames[path]))
                                      .arg(legs);
    }
};

struct Figures
{
    QList<double> runsMs; // each run's wall time, in order
    double wallMs = 0;
    double peakMiB = 0;
    double bytesPerRun = 0; // through the proxy, both ways
    QByteArray dataset;
};

// One server over one database, with the proxies in front of it.
struct Server
{
    std::unique_ptr<ChildProcess> process;
    int port = 0;
    std::unique_ptr<DelayProxy> rtt2;
    std::unique_ptr<DelayProxy> rtt50;
};

std::map<Target, Figures> figures;
std::map<std::pair<int, Engine>, Server> servers; // by legs and engine
std::map<int, QString> sqliteDemos;               // by legs
QTemporaryDir* workDir = nullptr;
QDate planDay;
bool failed = false;

DelayProxy* proxyOf(const Target& t)
{
    Server& s = servers[{t.legs, t.engine}];
    return t.path == Rtt2 ? s.rtt2.get() : t.path == Rtt50 ? s.rtt50.get() : nullptr;
}

void BM_Plan(benchmark::State& state, Target t)
{
    const QString dir = workDir->filePath(t.name().replace(u'/', u'-'));
    QDir().mkpath(dir);
    DelayProxy* proxy = proxyOf(t);
    const int port = proxy ? -1 : servers[{t.legs, t.engine}].port;
    static std::map<DelayProxy*, int> proxyPorts;
    if (proxy && !proxyPorts.count(proxy)) {
        QString error;
        proxyPorts[proxy] = proxy->start(&error);
        if (proxyPorts[proxy] < 0) {
            failed = true;
            state.SkipWithError(error.toLocal8Bit().constData());
            return;
        }
    }
    const QStringList server =
        t.path == Embedded
            ? QStringList{u"--banco-servidor"_s, sqliteDemos[t.legs]}
            : QStringList{u"--servidor"_s, u"127.0.0.1:%1"_s.arg(proxy ? proxyPorts[proxy] : port)};
    Figures f;
    long long bytes = 0;
    int runs = 0;
    for (auto _ : state) {
        const long long before = proxy ? proxy->bytesUp() + proxy->bytesDown() : 0;
        const BatchRun run = runBatch(dir, server, planDay, childTimeoutMs());
        state.SetIterationTime(run.child.wallMs / 1e3);
        if (!run.child.succeeded()) {
            failed = true;
            const QString why = u"kivhost batch (%1): %2"_s.arg(t.name(), run.child.describe());
            std::fprintf(stderr, "latency_bench: %s\n", why.toLocal8Bit().constData());
            state.SkipWithError(why.toLocal8Bit().constData());
            return;
        }
        if (proxy)
            bytes += proxy->bytesUp() + proxy->bytesDown() - before;
        ++runs;
        QFile in(run.dataFile);
        if (f.dataset.isEmpty() && in.open(QIODevice::ReadOnly))
            f.dataset = in.readAll();
        f.runsMs << run.child.wallMs;
        f.wallMs = f.wallMs == 0 ? run.child.wallMs : std::min(f.wallMs, run.child.wallMs);
        f.peakMiB = std::max(f.peakMiB, run.child.peakMiB);
    }
    f.bytesPerRun = runs > 0 ? double(bytes) / runs : 0;
    state.counters["peak_MiB"] = f.peakMiB;
    if (proxy)
        state.counters["bytes_per_plan"] = f.bytesPerRun;
    figures[t] = f;
}

// min, median and max of the runs, for the notes that quote them.
QString runsText(QList<double> runs)
{
    std::sort(runs.begin(), runs.end());
    if (runs.isEmpty())
        return {};
    return u"runs min %1, median %2, max %3"_s.arg(runs.first(), 0, 'f', 1)
        .arg(runs[runs.size() / 2], 0, 'f', 1)
        .arg(runs.last(), 0, 'f', 1);
}

int rowsOf(const QByteArray& dataset)
{
    const JsonValue* rows = readJsonFile(dataset).value.member(u"rows"_s);
    return rows ? int(rows->items().size()) : 0;
}

bool startServer(int legs, Engine engine, const QString& database)
{
    Server& s = servers[{legs, engine}];
    s.port = freeLoopbackPort();
    QStringList arguments{u"--endereco"_s,         u"127.0.0.1"_s, u"--porta"_s,
                          QString::number(s.port), u"--banco"_s,   database};
    if (qEnvironmentVariableIntValue("KIV_BENCH_POR_CHAMADA") == 1)
        arguments << u"--sem-ciclos-no-servidor"_s;
    s.process = std::make_unique<ChildProcess>(
        serverPath(), arguments, childEnvironment(workDir->path()),
        workDir->filePath(
            u"servidor-%1-%2.log"_s.arg(QLatin1StringView(engineNames[engine])).arg(legs)));
    QString error;
    if (s.port <= 0 || !s.process->start(&error) || !waitForPort(s.port, 60000)) {
        std::fprintf(stderr, "latency_bench: kiv33000-server on %s did not listen: %s\n",
                     database.toLocal8Bit().constData(),
                     s.process->wait(1000).describe().toLocal8Bit().constData());
        return false;
    }
    s.rtt2 = std::make_unique<DelayProxy>(s.port, std::chrono::milliseconds(1));
    s.rtt50 =
        std::make_unique<DelayProxy>(s.port, std::chrono::milliseconds(25), stationBitsPerSecond);
    return true;
}

// Each run's dataset against the embedded run's of the same demo.
bool datasetsEqual()
{
    bool equal = true;
    for (const auto& [t, f] : figures) {
        const Target reference{t.legs, Sqlite, Embedded};
        if (t.path == Embedded || !figures.count(reference) ||
            f.dataset == figures[reference].dataset)
            continue;
        const Figures& embedded = figures[reference];
        const QString difference = DatasetComparison::firstDifference(embedded.dataset, f.dataset,
                                                                      u"embedded"_s, t.name());
        std::fprintf(stderr, "latency_bench: the datasets differ (%s): %s\n",
                     t.name().toLocal8Bit().constData(),
                     difference.isEmpty() ? "same rows, other bytes"
                                          : difference.toLocal8Bit().constData());
        equal = false;
    }
    return equal;
}

void ratio(const QByteArray& label, const Target& t, const Target& over, const char* goal)
{
    if (!figures.count(t) || !figures.count(over))
        return;
    std::printf("%s: %.3f%s\n", label.constData(), figures[t].wallMs / figures[over].wallMs, goal);
}

void printRatios(const QList<int>& sizes)
{
    const int small = sizes.first();
    const Target embeddedSmall{small, Sqlite, Embedded};
    ratio("remote/embedded", {small, Sqlite, Loopback}, embeddedSmall, " (goal <= 1.5)");
    ratio("rtt2ms/embedded", {small, Sqlite, Rtt2}, embeddedSmall, " (goal <= 4)");
    for (int legs : sizes) {
        const Target embedded{legs, Sqlite, Embedded};
        const QByteArray n = QByteArray::number(legs);
        ratio("rtt50/embedded " + n, {legs, Sqlite, Rtt50}, embedded, " (goal <= 1.5)");
        ratio("pg rtt50/embedded sqlite " + n, {legs, Postgres, Rtt50}, embedded, "");
        ratio("pg remote/embedded sqlite " + n, {legs, Postgres, Loopback}, embedded,
              legs == 5000 ? " (goal <= 1.3)" : "");
    }
    for (int legs : sizes) {
        for (Engine e : {Sqlite, Postgres}) {
            const Target t{legs, e, Rtt50};
            if (!figures.count(t))
                continue;
            std::printf("%sbytes per plan %d: %.2f MB%s\n", e == Sqlite ? "" : "pg ", legs,
                        figures[t].bytesPerRun / 1e6,
                        e == Sqlite && legs == 500 ? " (goal <= 3)" : "");
        }
    }
}

int run()
{
    planDay = planDate();
    const QList<int> sizes = demoSizes({500, 5000});
    QString error;
    for (int legs : sizes) {
        sqliteDemos[legs] = workDir->filePath(u"demo-%1.sqlite"_s.arg(legs));
        if (!generateDemo(sqliteDemos[legs], legs, &error) ||
            !startServer(legs, Sqlite, sqliteDemos[legs])) {
            std::fprintf(stderr, "latency_bench: %s\n", error.toLocal8Bit().constData());
            return 1;
        }
    }
    BenchPostgres postgres(workDir->path());
    // The servers go before the cluster, on every way out of this function.
    struct StopServers
    {
        ~StopServers() { servers.clear(); }
    } stopServers;
    bool missing = false;
    const bool withPostgres = postgres.start(&error, &missing);
    if (!withPostgres && !missing) {
        std::fprintf(stderr, "latency_bench: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    if (withPostgres) {
        std::printf("PostgreSQL cluster: %s\n", postgres.settings().toLocal8Bit().constData());
        for (int legs : sizes) {
            const QString url = postgres.demoDatabase(u"latency_%1"_s.arg(legs), legs, &error);
            if (url.isEmpty() || !startServer(legs, Postgres, url)) {
                std::fprintf(stderr, "latency_bench: %s\n", error.toLocal8Bit().constData());
                return 1;
            }
        }
    } else {
        std::printf("latency_bench: PostgreSQL skipped: %s\n", error.toLocal8Bit().constData());
    }
    QStringList sizesText;
    for (int legs : sizes)
        sizesText << QString::number(legs);
    std::printf("%s\n", qEnvironmentVariableIntValue("KIV_BENCH_POR_CHAMADA") == 1
                            ? "the plan calls leg by leg (servers with --sem-ciclos-no-servidor)"
                            : "the servers run each plan's leg-day cycles (CiclosPlano)");
    std::printf("plans of branch 0001 for %s on the demos of %s legs; 50 ms round trip with "
                "%.0f Mbit/s each way\n",
                planDay.toString(u"dd/MM/yyyy"_s).toLatin1().constData(),
                sizesText.join(u',').toLatin1().constData(), stationBitsPerSecond / 1e6);

    std::vector<Target> targets;
    for (int legs : sizes) {
        targets.push_back({legs, Sqlite, Embedded});
        targets.push_back({legs, Sqlite, Loopback});
        if (legs == sizes.first())
            targets.push_back({legs, Sqlite, Rtt2});
        targets.push_back({legs, Sqlite, Rtt50});
        if (withPostgres) {
            targets.push_back({legs, Postgres, Loopback});
            targets.push_back({legs, Postgres, Rtt50});
        }
    }
    for (const Target& t : targets)
        benchmark::RegisterBenchmark((u"BM_Plan/"_s + t.name()).toStdString().c_str(), BM_Plan, t)
            ->Iterations(runsPerMeasurement())
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    servers.clear();

    for (const auto& [t, f] : figures) {
        const QString bytes = t.path == Rtt2 || t.path == Rtt50
                                  ? u", %1 bytes per plan"_s.arg(f.bytesPerRun, 0, 'f', 0)
                                  : QString();
        std::printf("%s: wall %.1f ms (%s), peak %.1f MiB%s\n", t.name().toLocal8Bit().constData(),
                    f.wallMs, runsText(f.runsMs).toLatin1().constData(), f.peakMiB,
                    bytes.toLatin1().constData());
    }
    // A --benchmark_filter may leave some out: what ran is compared and its ratios printed.
    if (failed || !datasetsEqual())
        return 1;
    for (int legs : sizes)
        if (figures.count(Target{legs, Sqlite, Embedded}))
            std::printf("datasets %d: identical, %d report rows\n", legs,
                        rowsOf(figures[Target{legs, Sqlite, Embedded}].dataset));
    printRatios(sizes);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return benchMainInFolder(argc, argv, workDir, run);
}
