// The printed plan at scale: datasets shaped like the demo plan (17 fixed columns, four
// class groups, 20 to 40 service lines per leg) laid out and written to PDF, and the peak
// memory of a process that writes the PDF of 5,000 legs (measured in a child process, so
// the benchmarks' own datasets stay out of it). Also "Salvar como" to a workbook (.xlsx)
// beside the CSV writer on the same path, and the workbook's peak at 500 and 5,000 legs.
// Last, the plan kept as a file (`kivhost batch --dados`): written, and read back as a
// comparison (--comparar-com) reads it, beside a bare QJsonDocument parse of the same text.

#include "batch/DatasetJsonWriter.h"
#include "dataset/ClientDataset.h"
#include "plan/PlanDataFile.h"
#include "plan/ProductionSummarySource.h"
#include "report/ReportCatalog.h"
#include "report/ReportLayout.h"
#include "report/ReportOutput.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <map>
#include <random>
#include <string>

using namespace Qt::Literals::StringLiterals;

namespace {

const QStringList classCodes{u"0000"_s, u"0001"_s, u"0002"_s, u"0003"_s};
const QStringList classNames{u"TRIP"_s, u"EXEC"_s, u"PREM"_s, u"ECON"_s};
const QStringList days{u"Diário"_s,       u"Domingo"_s,      u"Segunda-Feira"_s, u"Terça-Feira"_s,
                       u"Quarta-Feira"_s, u"Quinta-Feira"_s, u"Sexta-Feira"_s,   u"Sábado"_s};
const QStringList meals{
    u"Refeição quente"_s, u"Café da manhã"_s,       u"Lanche frio"_s,   u"Bebidas não alcoólicas"_s,
    u"Kit talheres"_s,    u"Sobremesa de frutas"_s, u"Pão de queijo"_s, u"Água mineral 500 ml"_s};

DataPacket planPacket(int rows)
{
    DataPacket p;
    for (const QString& code : classCodes) {
        p.fields.append({u"SGCLASERV"_s + code, FieldType::String, 20});
        for (const QString& prefix : {u"CDSERV"_s, u"DSSERV"_s, u"QTPAXSERV"_s, u"IDCICLO"_s})
            p.fields.append({prefix + code, FieldType::String, 0});
    }
    const QList<std::pair<QString, FieldType>> fixed{
        {u"DTREF"_s, FieldType::Date},        {u"NRSEQSERV"_s, FieldType::Integer},
        {u"INDPERIODO"_s, FieldType::String}, {u"CDPERIODO"_s, FieldType::String},
        {u"DSPERIODO"_s, FieldType::String},  {u"CDCIA"_s, FieldType::String},
        {u"SGCIA"_s, FieldType::String},      {u"DTPREV"_s, FieldType::Date},
        {u"NMCIA"_s, FieldType::String},      {u"NRVOO"_s, FieldType::String},
        {u"HRPOUSOVOO"_s, FieldType::String}, {u"HRDECOLVOO"_s, FieldType::String},
        {u"SGEQUIP"_s, FieldType::String},    {u"QTTOTPAX"_s, FieldType::Float},
        {u"SGTRECHO"_s, FieldType::String},   {u"CDTRECHO"_s, FieldType::String},
        {u"CDFILIAL"_s, FieldType::String}};
    for (const auto& [name, type] : fixed)
        p.fields.append({name, type, type == FieldType::String ? 20 : 0});

    std::mt19937 random(330);
    const QDate reference(2024, 3, 6);
    const QString crlf = u"\r\n"_s;
    for (int r = 0; r < rows; ++r) {
        QVariantList v;
        const int lines = 20 + int(random() % 21); // services of the leg, over its classes
        QList<int> perClass(4, 0);
        for (int k = 0; k < lines; ++k)
            ++perClass[int(random() % 4)];
        for (int c = 0; c < 4; ++c) {
            v << classNames[c];
            QStringList codes, descriptions, quantities, cycles;
            for (int k = 0; k < perClass[c]; ++k) {
                const int m = int(random() % meals.size());
                codes << u"S%1%2"_s.arg(c).arg(m * 7 + k, 3, 10, QLatin1Char('0'));
                descriptions << meals[m];
                quantities << QString::number(10 + int(random() % 200));
                cycles << (k % 2 ? u"I"_s : u"V"_s);
            }
            for (const QStringList* list : {&codes, &descriptions, &quantities, &cycles})
                v << (list->isEmpty() ? QVariant() : QVariant(list->join(crlf)));
        }
        const int day = r % 8;
        v << reference << QVariant() << QString::number(day + 1) << u"1111111"_s << days[day]
          << u"C%1"_s.arg(r % 12) << u"C%1"_s.arg(r % 12) << reference.addDays(day)
          << u"COMPANHIA %1"_s.arg(r % 12) << QString::number(1000 + r) << u"1145"_s << u"0930"_s
          << u"A320"_s << double(120 + r % 60) << u"GRU"_s << QString::number(r % 3 + 1)
          << u"0001"_s;
        p.rows << v;
    }
    return p;
}

ReportDefinition planDefinition()
{
    return ReportCatalog(defaultReportsDirectory(), u"Kiv330"_s)
        .load(u"Plano de Abastecimento Global"_s);
}

std::map<int, double> secondsPerRow;
std::map<int, int> pagesOf;

void BM_LayoutAndPdf(benchmark::State& state)
{
    const int rows = int(state.range(0));
    ClientDataset data;
    data.loadPacket(planPacket(rows));
    const ReportDefinition definition = planDefinition();
    const ReportContext context{u"0001"_s, u"CENTRAL"_s, QDate(2024, 3, 6),
                                QDateTime(QDate(2024, 3, 6), QTime(8, 0))};
    int pages = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        // What "save as PDF" does: count the pages, then lay out and paint them one by one.
        const ReportOutput output(definition, data, context);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        output.writePdf(out);
        pages = output.pageCount();
        bytes = out.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["pages"] = pages;
    state.counters["pdf_MB"] = double(bytes) / 1e6;
    state.counters["per_row"] = benchmark::Counter(
        double(rows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    pagesOf[rows] = pages;
}

// The layout alone, to tell its share from the PDF writer's.
void BM_Layout(benchmark::State& state)
{
    const int rows = int(state.range(0));
    ClientDataset data;
    data.loadPacket(planPacket(rows));
    const ReportDefinition definition = planDefinition();
    for (auto _ : state) {
        // Both passes of an output: the count, then the pages, each dropped when made.
        const ReportLayout layout(definition, data, ReportContext());
        qsizetype items = 0;
        layout.run([&items](int, ReportPage&& page) {
            items += page.items.size();
            return true;
        });
        benchmark::DoNotOptimize(items);
    }
    state.counters["per_row"] = benchmark::Counter(
        double(rows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

std::map<int, double> xlsxSecondsPerRow;
std::map<int, double> csvSecondsPerRow;

// "Salvar como" to a workbook, the real path: ReportOutput::writeFile through its save file
// to disk; beside it the bare CSV writer on the same path, as the reference.
void saveAs(benchmark::State& state, const QString& suffix)
{
    const int rows = int(state.range(0));
    ClientDataset data;
    data.loadPacket(planPacket(rows));
    const ReportDefinition definition = planDefinition();
    const ReportContext context{u"0001"_s, u"CENTRAL"_s, QDate(2024, 3, 6),
                                QDateTime(QDate(2024, 3, 6), QTime(8, 0))};
    QTemporaryDir dir;
    const QString path = dir.filePath(u"plano."_s + suffix);
    for (auto _ : state)
        ReportOutput(definition, data, context).writeFile(path);
    state.counters["file_MB"] = double(QFileInfo(path).size()) / 1e6;
    state.counters["per_row"] = benchmark::Counter(
        double(rows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Xlsx(benchmark::State& state)
{
    saveAs(state, u"xlsx"_s);
}

void BM_CsvReference(benchmark::State& state)
{
    saveAs(state, u"csv"_s);
}

// Keeps each run's time per row for the closing ratio.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            // "BM_LayoutAndPdf/500/..." : the argument is the number of rows.
            const std::string name = run.benchmark_name();
            std::map<int, double>* target = name.rfind("BM_LayoutAndPdf/", 0) == 0 ? &secondsPerRow
                                            : name.rfind("BM_Xlsx/", 0) == 0 ? &xlsxSecondsPerRow
                                            : name.rfind("BM_CsvReference/", 0) == 0
                                                ? &csvSecondsPerRow
                                                : nullptr;
            if (!target)
                continue;
            const size_t slash = name.find('/');
            if (slash == std::string::npos)
                continue;
            const int count = std::atoi(name.c_str() + slash + 1);
            if (count <= 0)
                continue;
            const double seconds = run.real_accumulated_time / double(run.iterations);
            (*target)[count] = seconds / count;
        }
    }
};

// A PDF going to disk: the bytes leave the process, as they do through QSaveFile.
class DiscardDevice : public QIODevice
{
protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override { return size; }
};

double statusMiB(const char* key)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// The child's run: the plan's dataset, then the PDF; prints the resident size before the
// report and the peak while it was written.
int peakChild(int rows, bool xlsx)
{
    ClientDataset data;
    data.loadPacket(planPacket(rows));
    malloc_trim(0); // the packet is gone: its pages should not count as the report's
    const double before = statusMiB("VmRSS:");
    // Restarts the peak from the current size (Linux 4.0 and later).
    QFile clear(u"/proc/self/clear_refs"_s);
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    const ReportContext context{u"0001"_s, u"CENTRAL"_s, QDate(2024, 3, 6),
                                QDateTime(QDate(2024, 3, 6), QTime(8, 0))};
    if (xlsx) {
        QTemporaryDir dir;
        ReportOutput(planDefinition(), data, context).writeFile(dir.filePath(u"plano.xlsx"_s));
    } else {
        DiscardDevice out;
        out.open(QIODevice::WriteOnly);
        ReportOutput(planDefinition(), data, context).writePdf(out);
    }
    std::printf("%.1f %.1f\n", statusMiB("VmHWM:"), before);
    return 0;
}

void reportPeak(int rows, bool xlsx)
{
    const char* what = xlsx ? "xlsx" : "report";
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {(xlsx ? u"--peak-child-xlsx=%1"_s : u"--peak-child=%1"_s).arg(rows)});
    if (!child.waitForFinished(600000) || child.exitCode() != 0) {
        std::printf("%s peak MiB %d: not measured\n", what, rows);
        return;
    }
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    if (figures.size() != 2)
        return;
    std::printf("%s peak MiB %d: %s (process with the dataset before the report: %s)\n", what, rows,
                figures[0].constData(), figures[1].constData());
}

std::map<int, double> summarySecondsPerRow;

// The production summary as "Salvar como" makes it: the source over the plan's dataset, then
// the "Resumo de Produção" report written to a PDF file. Timed here rather than by the
// reporter, so the time per leg of both sizes can be compared at the end.
void BM_Summary(benchmark::State& state)
{
    const int rows = int(state.range(0));
    ClientDataset data;
    data.loadPacket(planPacket(rows));
    const ReportDefinition definition =
        ReportCatalog(defaultReportsDirectory(), u"Kiv330"_s).load(u"Resumo de Produção"_s);
    const ReportContext context{u"0001"_s, u"CENTRAL"_s, QDate(2024, 3, 6),
                                QDateTime(QDate(2024, 3, 6), QTime(8, 0))};
    QTemporaryDir dir;
    const QString path = dir.filePath(u"resumo.pdf"_s);
    int lines = 0;
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        const std::unique_ptr<ClientDataset> summary = ProductionSummarySource::dataset(data);
        lines = summary->recordCount();
        ReportOutput(definition, *summary, context).writeFile(path);
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (state.iterations() > 0)
        summarySecondsPerRow[rows] = seconds / double(state.iterations()) / rows;
    state.counters["summary_lines"] = lines;
    state.counters["per_row"] = benchmark::Counter(
        double(rows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The kept file of a plan: its writing, its reading back into a packet, and the reference.
void BM_KeptFileWrite(benchmark::State& state)
{
    const DataPacket packet = planPacket(int(state.range(0)));
    qsizetype bytes = 0;
    for (auto _ : state)
        bytes = DatasetJsonWriter::toJson(packet).size();
    state.counters["file_MB"] = double(bytes) / 1e6;
}

void BM_KeptFileRead(benchmark::State& state)
{
    const QByteArray json = DatasetJsonWriter::toJson(planPacket(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(PlanDataFile::parse(json, u"dados.json"_s).rows.size());
}

void BM_KeptFileReference(benchmark::State& state)
{
    const QByteArray json = DatasetJsonWriter::toJson(planPacket(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(json).isObject());
}

} // namespace

BENCHMARK(BM_KeptFileWrite)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_KeptFileRead)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_KeptFileReference)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);
BENCHMARK(BM_Summary)
    ->Arg(500)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);
BENCHMARK(BM_Layout)
    ->Arg(500)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);
BENCHMARK(BM_LayoutAndPdf)
    ->Arg(500)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_Xlsx)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CsvReference)
    ->Arg(500)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    const QByteArray childFlag = "--peak-child=";
    const QByteArray xlsxChildFlag = "--peak-child-xlsx=";
    if (argc > 1 && QByteArray(argv[1]).startsWith(childFlag))
        return peakChild(QByteArray(argv[1]).mid(childFlag.size()).toInt(), false);
    if (argc > 1 && QByteArray(argv[1]).startsWith(xlsxChildFlag))
        return peakChild(QByteArray(argv[1]).mid(xlsxChildFlag.size()).toInt(), true);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const auto& [rows, perRow] : secondsPerRow)
        std::printf("rows %d: pages %d, time per row %.3f ms\n", rows, pagesOf[rows], perRow * 1e3);
    if (secondsPerRow.count(500) && secondsPerRow.count(5000))
        std::printf("ratio 5000/500: %.3f\n", secondsPerRow[5000] / secondsPerRow[500]);
    for (const auto& [rows, perRow] : xlsxSecondsPerRow)
        std::printf("xlsx rows %d: time per row %.3f ms (csv reference %.3f ms, %.1fx)\n", rows,
                    perRow * 1e3, csvSecondsPerRow[rows] * 1e3,
                    csvSecondsPerRow[rows] > 0 ? perRow / csvSecondsPerRow[rows] : 0.0);
    if (xlsxSecondsPerRow.count(500) && xlsxSecondsPerRow.count(5000))
        std::printf("xlsx ratio 5000/500: %.3f\n",
                    xlsxSecondsPerRow[5000] / xlsxSecondsPerRow[500]);
    for (const auto& [rows, perRow] : summarySecondsPerRow)
        std::printf("summary rows %d: time per row %.3f ms\n", rows, perRow * 1e3);
    if (summarySecondsPerRow.count(500) && summarySecondsPerRow.count(5000))
        std::printf("summary ratio 5000/500: %.3f\n",
                    summarySecondsPerRow[5000] / summarySecondsPerRow[500]);
    reportPeak(5000, false);
    // The workbook in constant-memory mode: its peak should not grow with the plan.
    reportPeak(500, true);
    reportPeak(5000, true);
    return 0;
}
