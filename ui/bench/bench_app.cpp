// The application's speed as the traveller feels it: from start to the first painted main
// window, and opening the find-trip dialog (both lists filled, both route texts built, the window
// painted) on a city of about 4,000 stops, on the large network of 91,680 and on a million.
//
//   bench_app                 Google Benchmark runs of both, in one process
//   bench_app --first-paint   starts like nalvo, prints the wall clock (ns since the epoch) at
//                             the first paint of the main window and exits; scripts/measure-app.sh
//                             takes the whole start of a fresh process from it

#include "base/StringOps.h"
#include "testing/NetworkGenerator.h"
#include "ui/DlgFindBusPath.h"
#include "ui/MainFrm.h"
#include "ui/Nalvo.h"
#include "ui/NalvoResources.h"
#include "ui/NalvoView.h"
#include "ui/StopOrder.h"

#include <QApplication>
#include <QEvent>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <unistd.h>

namespace {

// Notes the first paint of a widget named `name` or of any widget inside a window of that name;
// it watches the whole application, since a window may paint while it is being shown.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(const char* name) : m_name(QString::fromLatin1(name)) {
        qApp->installEventFilter(this);
    }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            if (auto* widget = qobject_cast<QWidget*>(watched);
                widget != nullptr &&
                (widget->objectName() == m_name || widget->window()->objectName() == m_name)) {
                painted = true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString m_name;
};

void WaitForPaint(const PaintWatch& watch) {
    while (!watch.painted) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

void BM_StartToFirstPaint(benchmark::State& state) {
    for (auto _ : state) {
        PaintWatch watch("CNalvoView");
        CNalvoApp app;
        if (!app.InitInstance(QApplication::arguments())) {
            state.SkipWithError("start-up failed");
            return;
        }
        WaitForPaint(watch);
        state.PauseTiming();
        app.MainFrame()->close();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToFirstPaint)->Unit(benchmark::kMillisecond);

// The networks the find-trip dialog is opened on: the generated city (about 4,000 stops), the
// large network (91,680 stops) and one of about a million stops.
netgen::Options NetworkOptions(std::int64_t which) {
    switch (which) {
    case 0:
        return netgen::City();
    case 1:
        return netgen::Large();
    default:
        return netgen::Options{34000, 1500000, 50, true, 20261222};
    }
}

// Each network is written and loaded once per process.
BUS::BusGraph* LoadedNetwork(std::int64_t which) {
    static std::map<std::int64_t, std::unique_ptr<BUS::BusGraph>> loaded;
    std::unique_ptr<BUS::BusGraph>& graph = loaded[which];
    if (graph) {
        return graph.get();
    }
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("nalvo-bench-app-" + std::to_string(::getpid()) + ".txt"))
                                 .string();
    if (!netgen::WriteRouteFile(path, NetworkOptions(which))) {
        return nullptr;
    }
    graph = std::make_unique<BUS::BusGraph>();
    graph->LoadFiles({text::FromNativeBytes(path)});
    std::filesystem::remove(path);
    return graph.get();
}

// Opening the find-trip dialog until it is painted: both lists filled in Vietnamese order, the
// first two stops selected, both route texts built. Argument 0: the network (see NetworkOptions);
// argument 1: 0 for the first opening after a load (the dialog puts the stops in order), 1 for a
// later one (the view keeps the order from one opening to the next).
void BM_OpenFindTrip(benchmark::State& state) {
    BUS::BusGraph* graph = LoadedNetwork(state.range(0));
    if (graph == nullptr) {
        state.SkipWithError("cannot write the network");
        return;
    }
    const bool kept = state.range(1) != 0;
    ui::StopOrder order;
    if (kept) {
        order.Update(*graph);
    }
    for (auto _ : state) {
        PaintWatch watch("dialog102");
        DlgFindBusPath dlg;
        dlg.m_pGraph = graph;
        if (kept) {
            dlg.m_pStopOrder = &order;
        }
        if (!dlg.Create()) {
            state.SkipWithError("the dialog did not open");
            return;
        }
        WaitForPaint(watch);
        state.PauseTiming();
        dlg.EndDialog(IDCANCEL);
        state.ResumeTiming();
    }
    state.counters["stops"] = static_cast<double>(graph->m_stopNames.size());
}
BENCHMARK(BM_OpenFindTrip)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"network", "order_kept"})
    ->Unit(benchmark::kMillisecond);

// Putting a network's stops in Vietnamese order, what the first opening after a load adds.
void BM_VietnameseOrder(benchmark::State& state) {
    BUS::BusGraph* graph = LoadedNetwork(state.range(0));
    if (graph == nullptr) {
        state.SkipWithError("cannot write the network");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(ui::VietnameseOrder(graph->m_stopNames));
    }
    state.counters["stops"] = static_cast<double>(graph->m_stopNames.size());
}
BENCHMARK(BM_VietnameseOrder)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

int FirstPaint(int argc, char** argv) {
    QApplication qapp(argc, argv);
    InitNalvoApplication();
    PaintWatch watch("CNalvoView");
    CNalvoApp app;
    if (!app.InitInstance(QApplication::arguments())) {
        return 1;
    }
    WaitForPaint(watch);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    std::printf("%lld\n", static_cast<long long>(
                              std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (argc > 1 && std::strcmp(argv[1], "--first-paint") == 0) {
        return FirstPaint(argc, argv);
    }
    QApplication qapp(argc, argv);
    InitNalvoApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
