// The plan as a planner waits for it: each measurement is one whole `kivhost batch` process
// (offscreen, a fresh home, the embedded server on a demo database, the PDF and the work
// report dataset written), timed from its start to its end, with the peak memory of the
// process. Beside it the reference: one set-based query over the same tables folded into the
// same report rows and their texts written on a bare PDF writer. Before the reference is
// timed, its rows are checked row for row and field for field against the run's dataset.
//
//   batch_bench [--grande] [benchmark options]
//
// Demos of 500 and 5,000 legs (KIV_BENCH_TRECHOS=50,200 for quick runs; --grande adds
// 20,000), generated once into a temporary directory with `kiv33000-server --gerar-demo`.
// KIV_BENCH_VEZES runs per size (default 3; the fastest stands, the peak is the highest),
// KIV_BENCH_DATA the reference date (default today), KIV_BENCH_LIMITE_S one run's deadline.
// Last lines, after the figures of each size:
//   e2e/limit: run wall time / reference time at 5,000 legs (goal <= 3)
//   e2e ratio 5000/500: run time per report row at 5,000 legs / at 500 (goal <= 1.15)
//   peak MiB 5000: the run's peak memory (goal <= 120)
//   peak MiB 20000: with --grande (goal <= 150)

#include "BenchSupport.h"
#include "DatasetComparison.h"
#include "PlanReference.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>

using namespace Qt::Literals::StringLiterals;
using namespace BenchSupport;

namespace {

const QString branch = u"0001"_s;
constexpr int largeDemo = 20000;

struct Figures
{
    int legs = 0;
    int rows = 0;
    int planRows = 0;
    double wallMs = 0;  // fastest run
    double peakMiB = 0; // highest peak over the runs
    double referenceMs = 0;
    double foldMs = 0; // the query and fold of the reference, without its PDF
    int runPages = 0;
    int referencePages = 0;
};

std::map<int, Figures> figures; // by demo size
QTemporaryDir* workDir = nullptr;
QDate planDay;
bool failed = false;

QString demoFor(int legs)
{
    return workDir->filePath(u"demo-%1.sqlite"_s.arg(legs));
}

QByteArray readFile(const QString& file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// Pages of a PDF written by Qt: its page objects.
int pdfPages(const QString& file)
{
    const QByteArray pdf = readFile(file);
    int pages = 0;
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0;
         at = pdf.indexOf("/Type /Page", at + 1))
        if (pdf.mid(at + 11, 1) != "s")
            ++pages;
    return pages;
}

void fail(benchmark::State& state, const QString& why)
{
    failed = true;
    std::fprintf(stderr, "batch_bench: %s\n", why.toLocal8Bit().constData());
    state.SkipWithError(why.toLocal8Bit().constData());
}

// The reference, timed whole: connection, query, fold and PDF; the fastest of five (of
// two, once twenty seconds are spent), with the share of the query and fold in it.
double timeReference(const QString& database, const QString& pdf, double* foldMs, QString* error)
{
    double best = 0;
    double spent = 0;
    for (int i = 0; i < 5 && (i < 2 || spent < 20000); ++i) {
        QElapsedTimer clock;
        clock.start();
        PlanReference reference(database, branch, planDay);
        if (!reference.build(error))
            return -1;
        const double fold = double(clock.nsecsElapsed()) / 1e6;
        if (!reference.writePdf(pdf, error))
            return -1;
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        spent += ms;
        if (i == 0 || ms < best) {
            best = ms;
            *foldMs = fold;
        }
    }
    return best;
}

void BM_BatchRun(benchmark::State& state)
{
    const int legs = int(state.range(0));
    const QString dir = workDir->filePath(u"run-%1"_s.arg(legs));
    QDir().mkpath(dir);
    Figures f;
    QString error;

    // The expected plan, made before any timing.
    PlanReference reference(demoFor(legs), branch, planDay);
    if (!reference.build(&error) || (f.legs = reference.countLegs(&error)) < 0)
        return fail(state, u"reference of %1 legs: %2"_s.arg(legs).arg(error));
    if (reference.rowCount() == 0)
        return fail(state, u"the %1-leg demo gives no plan for %2: no measurement"_s.arg(legs).arg(
                               planDay.toString(u"dd/MM/yyyy"_s)));
    const QByteArray expected = reference.toJson();
    f.rows = reference.rowCount();
    f.planRows = reference.planRowCount();

    QByteArray firstDataset;
    for (auto _ : state) {
        const BatchRun run =
            runBatch(dir, {u"--banco-servidor"_s, demoFor(legs)}, planDay, childTimeoutMs());
        state.SetIterationTime(run.child.wallMs / 1e3);
        if (!run.child.succeeded())
            return fail(state,
                        u"kivhost batch on %1 legs: %2"_s.arg(legs).arg(run.child.describe()));
        const QByteArray dataset = readFile(run.dataFile);
        if (!QFileInfo::exists(run.pdfFile) || QFileInfo(run.pdfFile).size() == 0)
            return fail(state, u"kivhost batch on %1 legs wrote no PDF"_s.arg(legs));
        if (firstDataset.isEmpty()) {
            const QString difference = DatasetComparison::firstDifference(
                dataset, expected, u"the run"_s, u"the reference"_s);
            if (!difference.isEmpty())
                return fail(
                    state,
                    u"%1 legs, the run's dataset differs from the reference: %2"_s.arg(legs).arg(
                        difference));
            firstDataset = dataset;
            f.runPages = pdfPages(run.pdfFile);
        } else if (dataset != firstDataset) {
            return fail(state, u"%1 legs, two runs gave different datasets: %2"_s.arg(legs).arg(
                                   DatasetComparison::firstDifference(
                                       firstDataset, dataset, u"the first run"_s, u"this run"_s)));
        }
        f.wallMs = f.wallMs == 0 ? run.child.wallMs : std::min(f.wallMs, run.child.wallMs);
        f.peakMiB = std::max(f.peakMiB, run.child.peakMiB);
        // Each run, for the notes that quote min, median and max.
        std::printf("run on %d legs: wall %.1f ms, peak %.1f MiB\n", legs, run.child.wallMs,
                    run.child.peakMiB);
    }

    const QString referencePdf = dir + u"/referencia.pdf"_s;
    f.referenceMs = timeReference(demoFor(legs), referencePdf, &f.foldMs, &error);
    if (f.referenceMs < 0)
        return fail(state, u"reference of %1 legs: %2"_s.arg(legs).arg(error));
    f.referencePages = pdfPages(referencePdf);

    state.counters["legs"] = f.legs;
    state.counters["rows"] = f.rows;
    state.counters["peak_MiB"] = f.peakMiB;
    state.counters["reference_ms"] = f.referenceMs;
    figures[legs] = f;
}

} // namespace

int main(int argc, char** argv)
{
    bool grande = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--grande") == 0) {
            grande = true;
            std::memmove(argv + i, argv + i + 1, sizeof(char*) * size_t(argc - i));
            --argc;
            --i;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // the reference's PDF needs fonts, no screen
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    workDir = &dir;
    planDay = planDate();
    const QList<int> sizes = demoSizes({500, 5000});
    QList<int> all = sizes;
    if (grande && !all.contains(largeDemo))
        all.append(largeDemo);
    for (int legs : std::as_const(all)) {
        QString error;
        if (!generateDemo(demoFor(legs), legs, &error)) {
            std::fprintf(stderr, "batch_bench: %s\n", error.toLocal8Bit().constData());
            return 1;
        }
    }
    std::printf("plans of branch %s for %s; demos in %s\n", branch.toLatin1().constData(),
                planDay.toString(u"dd/MM/yyyy"_s).toLatin1().constData(),
                dir.path().toLocal8Bit().constData());
    // The peak depends on the heap's settings: the runs get the bench's own environment.
    std::printf("heap: %s; %d cores\n",
                qEnvironmentVariableIsSet("GLIBC_TUNABLES")
                    ? ("GLIBC_TUNABLES=" + qgetenv("GLIBC_TUNABLES")).constData()
                    : "glibc's defaults (GLIBC_TUNABLES unset), as the installed kivhost runs",
                QThread::idealThreadCount());

    auto* bench = benchmark::RegisterBenchmark("BM_BatchRun", BM_BatchRun);
    for (int legs : std::as_const(all))
        bench->Arg(legs);
    bench->Iterations(runsPerMeasurement())->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    for (const auto& [legs, f] : figures)
        std::printf(
            "demo %d legs: legs %d, report rows %d, plan rows %d, wall %.1f ms, "
            "reference %.1f ms (query and fold %.1f ms), peak %.1f MiB, pages %d (reference %d)\n",
            legs, f.legs, f.rows, f.planRows, f.wallMs, f.referenceMs, f.foldMs, f.peakMiB,
            f.runPages, f.referencePages);
    const int small = sizes.first(), large = sizes.last();
    if (figures.count(large)) {
        const Figures& l = figures[large];
        std::printf("e2e/limit: %.2f (goal <= 3)\n", l.wallMs / l.referenceMs);
        if (small != large && figures.count(small)) {
            const Figures& s = figures[small];
            std::printf("e2e ratio %d/%d: %.3f (goal <= 1.15)\n", large, small,
                        (l.wallMs / l.rows) / (s.wallMs / s.rows));
        }
        std::printf("peak MiB %d: %.1f (goal <= 120)\n", large, l.peakMiB);
    }
    if (grande && figures.count(largeDemo))
        std::printf("peak MiB %d: %.1f (goal <= 150)\n", largeDemo, figures[largeDemo].peakMiB);
    return failed ? 1 : 0;
}
