// Whole generation runs on the embedded application server, with demo databases of 500 and
// 5,000 legs generated once into a temporary directory. For each size it prints the legs,
// leg-days, plan rows, server calls, wall time and time spent inside the server's methods,
// then the three ratios, each on a line of its own, last:
//   linearity: wall time per plan row at 5,000 legs / at 500 legs (the run is linear: < 1.3)
//   overhead:  wall time / server time at 5,000 legs (client and transport cost; aim < 1.3)
//   reference: client time per plan row / a plain fold of the same plan rows (aim < 3)
#include "PlainPlan.h"

#include "appserver/DemoDatabase.h"
#include "appserver/EmbeddedAppServer.h"
#include "appserver/ServerStats.h"
#include "host/MessageService.h"
#include "rpc/Transport.h"

#include <QCoreApplication>
#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// The one reference day of the bench: the demo databases are generated for it, and the plan gets
// it both as today and as the screen's date. A fixed day keeps the runs comparable and the
// generated legs in step with the plan.
const QDate today(2024, 3, 6);
const QString branch = u"0001"_s;

// What BM_Plan found for one demo size. The counts, wallNs and serverNs come from the same run,
// the fastest one; referenceNs is measured apart from it. Times are in nanoseconds.
struct Figures
{
    int legs = 0;
    int legDays = 0;
    qint64 planRows = 0;
    qint64 calls = 0;
    // Zero means that no iteration has been recorded yet.
    double wallNs = 0;
    double serverNs = 0;
    double referenceNs = 0;
};

QHash<int, Figures> figures; // by demo size
// Points at a local of main, which must set it before the first call of databaseFor.
QTemporaryDir* workDir = nullptr;

// The path depends on the size alone, so BM_Plan opens the very file that main generated for that
// size.
QString databaseFor(int size)
{
    return workDir->filePath(u"plan-%1.sqlite"_s.arg(size));
}

// One plan as the screen makes it, on a view that draws nothing.
struct Plan : PlainPlan
{
    Plan() : PlainPlan(branch, today) {}
};

// A transport that keeps each leg and day's plan-row packet, for the reference fold.
class CapturingTransport : public Transport
{
public:
    // The list is not owned: it must outlive each call made through this transport. The inner
    // transport is shared.
    CapturingTransport(std::shared_ptr<Transport> inner,
                       QList<std::pair<double, DataPacket>>* packets)
        : m_inner(std::move(inner)), m_packets(packets)
    {
    }
    QVariant invoke(const QString& serverName, const QString& method, QVariantList& params,
                    const QList<int>& byRef) override
    {
        // The day is read before the call is passed on, since params goes by non-const reference
        // and the callee may change it. With fewer than six parameters the day becomes 0.
        if (method == u"SetaSTP")
            m_day = params.value(5).toDouble();
        QVariant reply = m_inner->invoke(serverName, method, params, byRef);
        // The packet is filed under the day of the last SetaSTP seen by this same object, so the
        // pairing relies on SetaSTP coming before GetRelPlanoVoo. A reply of another shape is not
        // recorded, but still goes back to the caller unchanged.
        if (method == u"GetRelPlanoVoo") {
            const QVariantList items = reply.toList();
            if (items.size() > 2 && variantIsPacket(items[2]))
                m_packets->append({m_day, items[2].value<DataPacket>()});
        }
        return reply;
    }

private:
    std::shared_ptr<Transport> m_inner;
    QList<std::pair<double, DataPacket>>* m_packets;
    double m_day = 0;
};

// The work of the plan written plainly: a hash on the four key fields, string appends.
struct FoldRow
{
    QString fixed[11];
    double qtTotPax = 0;
    // One hash for each of the four values gathered per plan row (service, description, quantity,
    // cycle), keyed by class code.
    QHash<QString, QString> groups[4];
};

// Folds the captured packets into one FoldRow per key and returns the nanoseconds taken; rowsOut
// receives the number of plan rows read, not of rows produced.
qint64 referenceFold(const QList<std::pair<double, DataPacket>>& packets, int* rowsOut)
{
    const auto start = std::chrono::steady_clock::now();
    QHash<QString, FoldRow> rows;
    int planRows = 0;
    for (const auto& entry : packets) {
        // Named, not a structured binding: the lambda below captures it.
        const double day = entry.first;
        const DataPacket& packet = entry.second;
        const QString dayText = QString::number(day);
        const auto col = [&](const char16_t* name) {
            return packet.fieldIndex(QString::fromUtf16(name));
        };
        // Column positions are looked up once per packet, which leaves only indexing for the row
        // loop. They are used unchecked, so the packet must hold all of these fields.
        const int cia = col(u"CDCIARELP"), voo = col(u"NRVOOREL"), trecho = col(u"CDTRECHOREL"),
                  sgcia = col(u"SGCIA"), nmcia = col(u"NMCIA"), pouso = col(u"HRPOUSOVOO"),
                  decol = col(u"HRDECOLVOO"), equip = col(u"SGEQUIP"), base = col(u"SGBASE"),
                  pax = col(u"QTTOTPAX"), serv = col(u"CDSERVICORELP"), ds = col(u"DSSERVICO"),
                  qt = col(u"QTATUAPROREL"), ciclo = col(u"IDCICLO"), idcls = col(u"IDCLASSE"),
                  cdcls = col(u"CDCLASSEREL");
        for (const QVariantList& r : packet.rows) {
            ++planRows;
            // The separators keep neighbouring parts apart: 1 and 23 would otherwise give the same
            // key as 12 and 3. Case folding makes keys that differ only in letter case share a
            // row.
            const QString key = (dayText + QLatin1Char('|') + r[cia].toString() + QLatin1Char('|') +
                                 r[voo].toString() + QLatin1Char('|') + r[trecho].toString())
                                    .toCaseFolded();
            // Creates the row at the first sight of its key. Later plan rows with that key
            // overwrite the fixed columns and the passenger total, so the last one stands, and
            // only the group cells accumulate.
            FoldRow& row = rows[key];
            const int fixedCols[] = {cia, voo, trecho, sgcia, nmcia, pouso, decol, equip, base};
            for (int i = 0; i < 9; ++i)
                row.fixed[i] = r[fixedCols[i]].toString().left(20);
            row.qtTotPax = r[pax].toDouble();
            // Class id 4 goes to group 0000 whatever its class code; other ids use the code
            // itself.
            const QString g = r[idcls].toString() == u"4" ? u"0000"_s : r[cdcls].toString();
            // The quantity is written without trailing zeros: 2.0 becomes 2 and 1.5 stays 1.5.
            const QString values[4] = {r[serv].toString(), r[ds].toString().left(25),
                                       QString::number(r[qt].toDouble(), 'g', 15),
                                       r[ciclo].toString()};
            for (int i = 0; i < 4; ++i) {
                QString& cell = row.groups[i][g];
                // The line break goes between entries only: A1 followed by B2 gives A1, a break,
                // B2.
                if (!cell.isEmpty())
                    cell += u"\r\n"_s;
                cell += values[i];
            }
        }
    }
    // Nothing reads the rows afterwards; this keeps the optimizer from dropping the work being
    // timed.
    benchmark::DoNotOptimize(rows);
    *rowsOut = planRows;
    // The clock is read before rows is destroyed, so freeing the table is not counted.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                start)
        .count();
}

// Measures one size in two stages: timed runs against the embedded server, then one untimed run
// through CapturingTransport, whose packets feed the reference fold. The result goes into figures
// for main.
void BM_Plan(benchmark::State& state)
{
    const int size = int(state.range(0));
    startEmbeddedAppServer(databaseFor(size));
    Figures f;
    for (auto _ : state) {
        Plan plan;
        // Reset after the Plan is built, so the server's counters cover the run alone, as the wall
        // time does.
        ServerStats::reset();
        const auto start = std::chrono::steady_clock::now();
        plan.run();
        const double wall = double(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                       std::chrono::steady_clock::now() - start)
                                       .count());
        state.SetIterationTime(wall / 1e9);
        // The fastest iteration stands for the size.
        if (f.wallNs == 0 || wall < f.wallNs) {
            f.wallNs = wall;
            // Read before the next iteration resets the counters, so that server and wall time
            // belong to the same run.
            f.serverNs = double(ServerStats::methodNanos());
            f.calls = ServerStats::calls();
            ClientDataset& legs = plan.plano.cdsVooTrecho;
            f.legs = legs.recordCount();
            f.legDays = 0;
            for (int row = 0; row < legs.recordCount(); ++row) {
                // The text 1111111 counts as one leg-day; any other counts its ones, so 1010100
                // gives 3.
                const QString p = legs.valueAt(row, legs.fieldIndex(u"PERIODICIDADE"_s)).toString();
                f.legDays += p == u"1111111" ? 1 : int(p.count(QLatin1Char('1')));
            }
            // GetVooTrecho once, then SetaSTP, GetRelPlanoVoo, DelReg per leg-day and
            // GetCountClasse per plan row.
            f.planRows = f.calls - 1 - 3 * qint64(f.legDays);
        }
    }

    // The same plan rows, captured once outside the timing, folded plainly.
    std::shared_ptr<Transport> inner = createEmbeddedTransport();
    // Both the factory below and the transports it makes refer to this list, so it is declared
    // outside the block that runs the plan.
    QList<std::pair<double, DataPacket>> packets;
    // Each transport made here wraps the same inner one and appends to the same list.
    registerEmbeddedTransport(
        [inner, &packets] { return std::make_unique<CapturingTransport>(inner, &packets); });
    {
        // The inner block destroys this plan before the server is stopped.
        Plan plan;
        plan.run();
    }
    stopEmbeddedAppServer();
    int foldedRows = 0;
    qint64 best = 0;
    // The fastest of five folds stands, as the fastest iteration does for the plan; each starts
    // from an empty table.
    for (int i = 0; i < 5; ++i) {
        const qint64 ns = referenceFold(packets, &foldedRows);
        best = i == 0 ? ns : std::min(best, ns);
    }
    f.referenceNs = double(best);

    state.counters["legs"] = f.legs;
    state.counters["leg_days"] = f.legDays;
    state.counters["plan_rows"] = double(f.planRows);
    state.counters["server_calls"] = double(f.calls);
    state.counters["server_ms"] = f.serverNs / 1e6;
    // Counted from the captured packets, while plan_rows is derived from the number of calls: the
    // two should agree, and a difference means the calls per leg-day or per row have changed.
    state.counters["folded_rows"] = foldedRows;
    figures.insert(size, f);
}

// The sizes must match the databases generated in main and the entries it looks up afterwards.
// Manual time makes the library report the span of run() alone.
BENCHMARK(BM_Plan)->Arg(500)->Arg(5000)->Iterations(3)->UseManualTime()->Unit(
    benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    MessageService::install(std::make_shared<RecordingMessageService>());
    QTemporaryDir dir;
    workDir = &dir;
    // Both databases exist before any benchmark starts, so generating them is in no measurement.
    for (int size : {500, 5000})
        generateDemoDatabase(databaseFor(size), size, today);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // A benchmark filter on the command line can leave a size out, and the ratios need both.
    if (!figures.contains(500) || !figures.contains(5000))
        return 1;
    for (int size : {500, 5000}) {
        const Figures& f = figures[size];
        std::printf(
            "demo %d legs: legs %d, leg-days %d, plan rows %lld, server calls %lld, wall %.1f ms, "
            "server %.1f ms, reference fold %.1f ms\n",
            size, f.legs, f.legDays, static_cast<long long>(f.planRows),
            static_cast<long long>(f.calls), f.wallNs / 1e6, f.serverNs / 1e6, f.referenceNs / 1e6);
    }
    const Figures& small = figures[500];
    const Figures& large = figures[5000];
    // For example, 10 ms for 1,000 rows against 120 ms for 10,000 rows is 10 and 12 µs per row, a
    // linearity of 1.2.
    const double linearity =
        (large.wallNs / double(large.planRows)) / (small.wallNs / double(small.planRows));
    const double overhead = large.wallNs / large.serverNs;
    // Client time is wall less server time. Both sides cover the same plan rows, so the division
    // per row cancels out: 100 ms of client time over a 40 ms fold gives 2.5.
    const double reference = (large.wallNs - large.serverNs) / large.referenceNs;
    std::printf("linearity: %.3f\noverhead: %.3f\nreference: %.3f\n", linearity, overhead,
                reference);
    // The ratios are only printed: missing an aim does not change the exit code.
    return 0;
}
