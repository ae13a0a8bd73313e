// What the network costs a plan: the same whole `kivhost batch` run on the 500-leg demo
// against `kiv33000-server` on loopback, against the same server behind a proxy that adds
// 1 ms each way to every message (a round trip of 2 ms, a server across a campus), and on
// the embedded server. The three work report datasets must be identical.
//
//   latency_bench [benchmark options]
//
// KIV_BENCH_TRECHOS the demo size (default 500), KIV_BENCH_VEZES runs per measurement
// (default 3, the fastest stands), KIV_BENCH_DATA the reference date, KIV_BENCH_LIMITE_S
// one child's deadline. Last lines:
//   remote/embedded: loopback server time / embedded time (goal <= 1.5)
//   rtt2ms/embedded: time behind the proxy / embedded time (goal <= 4)

#include "BenchSupport.h"
#include "DatasetComparison.h"
#include "DelayProxy.h"
#include "wire/JsonValue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace BenchSupport;

namespace {

enum Mode { Embedded, Remote, Delayed };
const char* const modeNames[] = {"embedded", "remote", "remote, 1 ms each way"};
const char* const modeBenchmarks[] = {"BM_Plan/embedded", "BM_Plan/remote",
                                      "BM_Plan/remote_rtt2ms"};

struct Figures
{
    double wallMs = 0;
    double peakMiB = 0;
    QByteArray dataset;
};

std::map<int, Figures> figures; // by mode
QTemporaryDir* workDir = nullptr;
QString demo;
QDate planDay;
int serverPort = 0;
int proxyPort = 0;
bool failed = false;

void BM_Plan(benchmark::State& state, Mode mode)
{
    const QString dir = workDir->filePath(u"run-%1"_s.arg(int(mode)));
    QDir().mkpath(dir);
    const QStringList server =
        mode == Embedded
            ? QStringList{u"--banco-servidor"_s, demo}
            : QStringList{u"--servidor"_s,
                          u"127.0.0.1:%1"_s.arg(mode == Remote ? serverPort : proxyPort)};
    Figures f;
    for (auto _ : state) {
        const BatchRun run = runBatch(dir, server, planDay, childTimeoutMs());
        state.SetIterationTime(run.child.wallMs / 1e3);
        if (!run.child.succeeded()) {
            failed = true;
            const QString why = u"kivhost batch (%1): %2"_s.arg(QLatin1StringView(modeNames[mode]),
                                                                run.child.describe());
            std::fprintf(stderr, "latency_bench: %s\n", why.toLocal8Bit().constData());
            state.SkipWithError(why.toLocal8Bit().constData());
            return;
        }
        QFile in(run.dataFile);
        if (f.dataset.isEmpty() && in.open(QIODevice::ReadOnly))
            f.dataset = in.readAll();
        f.wallMs = f.wallMs == 0 ? run.child.wallMs : std::min(f.wallMs, run.child.wallMs);
        f.peakMiB = std::max(f.peakMiB, run.child.peakMiB);
    }
    state.counters["peak_MiB"] = f.peakMiB;
    figures[mode] = f;
}

int rowsOf(const QByteArray& dataset)
{
    const JsonValue* rows = readJsonFile(dataset).value.member(u"rows"_s);
    return rows ? int(rows->items().size()) : 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    workDir = &dir;
    planDay = planDate();
    const int legs = demoSizes({500}).first();
    demo = dir.filePath(u"demo-%1.sqlite"_s.arg(legs));
    QString error;
    if (!generateDemo(demo, legs, &error)) {
        std::fprintf(stderr, "latency_bench: %s\n", error.toLocal8Bit().constData());
        return 1;
    }

    // The server child goes with this object at the end of main, and with the bench if it
    // dies first (the parent-death signal).
    serverPort = freeLoopbackPort();
    ChildProcess server(serverPath(),
                        {u"--endereco"_s, u"127.0.0.1"_s, u"--porta"_s, QString::number(serverPort),
                         u"--banco"_s, demo},
                        childEnvironment(dir.path()), dir.filePath(u"servidor.log"_s));
    if (serverPort <= 0 || !server.start(&error) || !waitForPort(serverPort, 30000)) {
        std::fprintf(stderr, "latency_bench: kiv33000-server did not listen on port %d: %s\n",
                     serverPort, server.wait(1000).describe().toLocal8Bit().constData());
        return 1;
    }
    DelayProxy proxy(serverPort, std::chrono::milliseconds(1));
    proxyPort = proxy.start(&error);
    if (proxyPort < 0) {
        std::fprintf(stderr, "latency_bench: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    std::printf("plans of branch 0001 for %s on the %d-leg demo; server on port %d, proxy on "
                "port %d\n",
                planDay.toString(u"dd/MM/yyyy"_s).toLatin1().constData(), legs, serverPort,
                proxyPort);

    for (Mode mode : {Embedded, Remote, Delayed})
        benchmark::RegisterBenchmark(modeBenchmarks[mode], BM_Plan, mode)
            ->Iterations(runsPerMeasurement())
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    proxy.stop();
    server.kill();

    for (const auto& [mode, f] : figures)
        std::printf("%s: wall %.1f ms, peak %.1f MiB\n", modeNames[mode], f.wallMs, f.peakMiB);
    std::printf("proxy passed %lld chunks to the server and %lld back\n", proxy.chunksUp(),
                proxy.chunksDown());
    if (figures.size() != 3)
        return 1;
    const Figures& embedded = figures[Embedded];
    for (Mode mode : {Remote, Delayed}) {
        if (figures[mode].dataset == embedded.dataset)
            continue;
        const QString difference =
            DatasetComparison::firstDifference(embedded.dataset, figures[mode].dataset,
                                               u"embedded"_s, QString::fromLatin1(modeNames[mode]));
        std::fprintf(stderr, "latency_bench: the datasets differ: %s\n",
                     difference.isEmpty() ? "same rows, other bytes"
                                          : difference.toLocal8Bit().constData());
        return 1;
    }
    std::printf("datasets: identical, %d report rows\n", rowsOf(embedded.dataset));
    std::printf("remote/embedded: %.3f (goal <= 1.5)\n", figures[Remote].wallMs / embedded.wallMs);
    std::printf("rtt2ms/embedded: %.3f (goal <= 4)\n", figures[Delayed].wallMs / embedded.wallMs);
    return failed ? 1 : 0;
}
