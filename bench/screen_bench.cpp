// The generation run with the plan screen as its view, offscreen, on the embedded application
// server with a demo database whose plan for branch 0001 has about 500 legs, beside the same
// run on a view that draws nothing (the reference). The screen's part is the busy panel: each
// leg's label and progress drawn as the leg starts, the service lines at the display's pace,
// an event dispatch per leg. Last it prints, each on a line of its own:
//   screen: run on the screen / run on the plain view (aim < 1.25)
//   per leg: the screen's cost per leg in microseconds
#include "PlainPlan.h"

#include "appserver/DemoDatabase.h"
#include "appserver/EmbeddedAppServer.h"
#include "companies/CompanyList.h"
#include "dataset/dtmDBGeral.h"
#include "host/MessageService.h"
#include "host/Zelkor.h"
#include "screen/ScreenLifecycle.h"
#include "screen/TfrmPlanoAbast.h"
#include "widgets/HostWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

const QDate today(2024, 3, 6);
const QString branch = u"0001"_s;
// Demo legs of all branches for a plan of branch 0001 of about 500 legs.
constexpr int demoLegs = 830;

TfrmPlanoAbast* screen = nullptr;

struct Figures
{
    double bestNs = 0;
    int legs = 0;
};
Figures onScreen, plain;

// Times `run` once per iteration; the fastest stands for the benchmark.
template <typename Run> void measure(benchmark::State& state, Figures& f, Run run)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        f.legs = run();
        const double ns = double(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now() - start)
                                     .count());
        state.SetIterationTime(ns / 1e9);
        if (f.bestNs == 0 || ns < f.bestNs)
            f.bestNs = ns;
    }
    state.counters["legs"] = f.legs;
}

void BM_RunOnScreen(benchmark::State& state)
{
    measure(state, onScreen, [] {
        screen->logic().run.generate();
        return screen->logic().run.cdsVooTrecho.recordCount();
    });
}

void BM_RunOnPlainView(benchmark::State& state)
{
    PlainPlan plan(branch, today);
    measure(state, plain, [&plan] {
        plan.run();
        return plan.plano.run.cdsVooTrecho.recordCount();
    });
}

BENCHMARK(BM_RunOnScreen)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunOnPlainView)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The host's window with the screen open and activated, every company picked.
bool openScreen()
{
    auto* mainWindow = new QMainWindow;
    auto* mdiArea = new QMdiArea(mainWindow);
    mainWindow->setCentralWidget(mdiArea);
    mainWindow->resize(900, 700);
    HostWindow::setMainWindow(mainWindow);
    HostWindow::setMdiArea(mdiArea);
    mainWindow->show();
    TfrmPlanoAbast::setToday([] { return today; });
    CriaPlanoAbast();
    screen = frmPlanoAbast;
    if (!screen)
        return false;
    QElapsedTimer waited;
    waited.start();
    while (mdiArea->activeSubWindow() != screen->subWindow() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
    boTodos = false; // the select-all picks every company
    screen->logic().companies.clickTitle(u"IDCHECK"_s);
    return screen->logic().cdsCompanhia.recordCount() > 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    // Whatever the screen remembers stays in the bench's own directory.
    qputenv("XDG_CONFIG_HOME", dir.filePath(u"config"_s).toLocal8Bit());
    qputenv("XDG_DATA_HOME", dir.filePath(u"data"_s).toLocal8Bit());
    QApplication app(argc, argv);
    MessageService::install(std::make_shared<RecordingMessageService>());

    const QString database = dir.filePath(u"plan-%1.sqlite"_s.arg(demoLegs));
    generateDemoDatabase(database, demoLegs, today);
    startEmbeddedAppServer(database);
    dtmDBGeral::useSqliteFile(database); // FILIAL for the branch check
    Zelkor::environment().filiProc = branch;
    Zelkor::environment().moduFili = false;
    if (!openScreen()) {
        std::fprintf(stderr, "the plan screen did not open\n");
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    screen->Close();
    QCoreApplication::processEvents();
    stopEmbeddedAppServer();
    if (onScreen.bestNs == 0 || plain.bestNs == 0 || onScreen.legs != plain.legs) {
        std::fprintf(stderr, "both runs are needed, over the same legs\n");
        return 1;
    }
    std::printf("run of %d legs: on the screen %.1f ms, on the plain view %.1f ms\n", onScreen.legs,
                onScreen.bestNs / 1e6, plain.bestNs / 1e6);
    std::printf("screen: %.3f\nper leg: %.1f us\n", onScreen.bestNs / plain.bestNs,
                (onScreen.bestNs - plain.bestNs) / onScreen.legs / 1e3);
    return 0;
}
