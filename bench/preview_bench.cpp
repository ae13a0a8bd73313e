// "Visualizar" as the planner waits for it: the plan screen offscreen on the embedded server
// over a demo database, every company picked, the preview action run as its button runs it.
// Measured: the time from the action to the first page drawn on the preview window's surface,
// and the peak memory of the process, beside the same plan written to a PDF ("Salvar como")
// by the same program. Each measurement is a process of its own (this program, started again
// with --filho), so that its peak memory is its own.
//
//   preview_bench
//
// Demos of 500 and 5,000 legs (KIV_BENCH_TRECHOS=50,200 for quick runs), generated once with
// `kiv33000-server --gerar-demo`; KIV_BENCH_VEZES runs of each (default 3: min/median/max),
// KIV_BENCH_DATA the reference date (default today), KIV_BENCH_LIMITE_S one run's deadline.
// Last lines:
//   preview first page/pdf 500: first page drawn / whole PDF written, 500 legs (goal <= 0.5)
//   preview first page/pdf 500 after the plan: the same from the plan made, for both
//   preview first page 5000 s: the time to the first page at 5,000 legs
//   preview peak MiB 5000: the preview's peak memory (goal <= the PDF run's peak + 40 MiB)
#include "PreviewBenchChild.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

using namespace Qt::Literals::StringLiterals;
using namespace BenchSupport;

namespace {

// The figures of one size and mode over the runs.
struct Series
{
    QList<double> seconds;
    QList<double> afterPlan; // the same from the plan made (the window up, the PDF begun)
    QList<double> peakMiB;
    int pages = 0;
};

double minOf(QList<double> v)
{
    return *std::min_element(v.begin(), v.end());
}
double maxOf(QList<double> v)
{
    return *std::max_element(v.begin(), v.end());
}
double medianOf(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

QString spread(const QList<double>& v, const char* format)
{
    return QString::asprintf(format, minOf(v)) + u"–"_s + QString::asprintf(format, maxOf(v)) +
           u" ["_s + QString::asprintf(format, medianOf(v)) + u"]"_s;
}

// One child run: its time (seconds) and pages from its output, its peak from the kernel.
bool runOnce(const QString& work, const QString& database, const QString& mode, Series& into)
{
    QTemporaryDir home(work + u"/home-XXXXXX"_s);
    const QString log = work + u"/%1.log"_s.arg(mode);
    const ChildResult r =
        runChild(QCoreApplication::applicationFilePath(),
                 {u"--filho"_s, mode, database, planDate().toString(u"dd/MM/yyyy"_s)},
                 childEnvironment(home.path()), log, childTimeoutMs());
    if (!r.succeeded()) {
        std::fprintf(stderr, "%s run failed: %s\n", qPrintable(mode), qPrintable(r.describe()));
        return false;
    }
    double seconds = -1;
    double plan = -1;
    for (const QString& line : r.log.split(u'\n')) {
        const QStringList parts = line.split(u' ');
        if (parts.size() == 3 && parts.at(0) == u"resultado")
            seconds = parts.at(1).toDouble(), into.pages = parts.at(2).toInt();
        if (parts.size() == 2 && parts.at(0) == u"plano")
            plan = parts.at(1).toDouble();
    }
    if (seconds < 0) {
        std::fprintf(stderr, "%s run printed no result:\n%s\n", qPrintable(mode),
                     qPrintable(r.log));
        return false;
    }
    into.seconds << seconds;
    into.afterPlan << (plan >= 0 ? seconds - plan : seconds);
    into.peakMiB << r.peakMiB;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--filho") == 0)
        return runPreviewBenchChild(argc, argv);

    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    const int runs = runsPerMeasurement();
    std::map<int, std::map<QString, Series>> figures;
    for (int legs : demoSizes({500, 5000})) {
        const QString database = work.filePath(u"demo-%1.sqlite"_s.arg(legs));
        QString error;
        if (!generateDemo(database, legs, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        for (int run = 0; run < runs; ++run)
            for (const QString& mode : {u"pdf"_s, u"preview"_s})
                if (!runOnce(work.path(), database, mode, figures[legs][mode]))
                    return 1;
        const Series& pdf = figures[legs][u"pdf"_s];
        const Series& preview = figures[legs][u"preview"_s];
        std::printf("%d legs, %d pages: pdf %s s (%s after the plan), peak %s MiB; preview "
                    "first page %s s (%s after the plan), peak %s MiB\n",
                    legs, pdf.pages, qPrintable(spread(pdf.seconds, "%.3f")),
                    qPrintable(spread(pdf.afterPlan, "%.3f")),
                    qPrintable(spread(pdf.peakMiB, "%.1f")),
                    qPrintable(spread(preview.seconds, "%.3f")),
                    qPrintable(spread(preview.afterPlan, "%.3f")),
                    qPrintable(spread(preview.peakMiB, "%.1f")));
        std::fflush(stdout);
    }
    for (auto& [legs, modes] : figures) {
        const Series& pdf = modes[u"pdf"_s];
        const Series& preview = modes[u"preview"_s];
        if (legs == 500) {
            std::printf("preview first page/pdf 500: %.3f\n",
                        medianOf(preview.seconds) / medianOf(pdf.seconds));
            // Both wait for the same plan; the report's own part of each.
            std::printf("preview first page/pdf 500 after the plan: %.3f\n",
                        medianOf(preview.afterPlan) / medianOf(pdf.afterPlan));
        }
        if (legs == 5000) {
            std::printf("preview first page 5000 s: %.2f\n", medianOf(preview.seconds));
            std::printf("preview peak MiB 5000: %.1f (pdf %.1f)\n", maxOf(preview.peakMiB),
                        maxOf(pdf.peakMiB));
        }
    }
    return 0;
}
