// How fast the pictures draw.
//
//   bench_pictures   Google Benchmark runs, on the offscreen platform unless QT_QPA_PLATFORM
//                    says otherwise
//
// The map: the large generated network (about 91,680 stops, 10,000 lines) with generated
// coordinates (netgen::StopPlaces), in a map of 800×600 and of 240×320 pixels.
// - BM_MapFullView draws one whole frame from nothing: every grey segment, the highlighted
//   route, its names, the scale bar (what the first frame and every settled zoom cost).
// - BM_MapPan drags the map 8 pixels a frame (480 pixels a second at 60 frames a second)
//   through the widget's own paint path, kept picture and all, at the whole-network zoom and at
//   a street zoom; it reports the mean and the worst frame ("worst_ms") over the run, the
//   worst including the frames that draw the kept picture anew. Smooth: the worst frame within
//   16.7 ms.
// The trip picture: BM_TripPicture lays out and paints the strip of a trip with walks and three
// rides (folded, and with every ride unfolded) at 240 pixels wide; BM_RoutePicture the same for a
// route line of 50 stops with the other routes' badges.

#include "base/StringOps.h"
#include "picture/Map.h"
#include "picture/RouteDiagram.h"
#include "picture/TripStrip.h"
#include "testing/NetworkGenerator.h"
#include "ui/MapWidget.h"
#include "ui/NalvoResources.h"
#include "ui/StripPainter.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

struct LargeCity {
    BUS::BusGraph graph;
    picture::StopPositions positions;
    std::unique_ptr<picture::MapNetwork> map;
    bool ok = false;
};

const LargeCity& Large() {
    static const std::unique_ptr<LargeCity> city = [] {
        auto c = std::make_unique<LargeCity>();
        const netgen::Options options = netgen::Large();
        const std::string path = (std::filesystem::temp_directory_path() /
                                  ("nalvo-bench-pictures-" + std::to_string(::getpid()) + ".txt"))
                                     .string();
        if (!netgen::WriteRouteFile(path, options)) {
            return c;
        }
        c->graph.LoadFiles({text::FromNativeBytes(path)});
        std::filesystem::remove(path);
        c->positions = picture::StopPositions(c->graph.m_stopNames.size());
        for (const netgen::StopPlace& place : netgen::StopPlaces(options)) {
            c->positions.Add(picture::StopNumberOf(c->graph, place.name), {place.lat, place.lon});
        }
        c->map = std::make_unique<picture::MapNetwork>(c->graph, c->positions);
        c->ok = c->map->SegmentCount() > 0;
        return c;
    }();
    return *city;
}

void Counters(benchmark::State& state, const LargeCity& city, const MapWidget& widget) {
    state.counters["stops"] = static_cast<double>(city.graph.m_stopNames.size());
    state.counters["segments"] = static_cast<double>(city.map->SegmentCount());
    state.counters["drawn"] = static_cast<double>(widget.LastFrame().segments);
}

void BM_MapNetworkBuild(benchmark::State& state) {
    const LargeCity& city = Large();
    if (!city.ok) {
        state.SkipWithError("no large network");
        return;
    }
    for (auto _ : state) {
        picture::MapNetwork map(city.graph, city.positions);
        benchmark::DoNotOptimize(map.SegmentCount());
    }
}
BENCHMARK(BM_MapNetworkBuild)->Unit(benchmark::kMillisecond);

void BM_MapFullView(benchmark::State& state) {
    const LargeCity& city = Large();
    if (!city.ok) {
        state.SkipWithError("no large network");
        return;
    }
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    MapWidget widget(*city.map, city.graph);
    widget.resize(width, height);
    widget.SetHighlight(picture::HighlightRoute(*city.map, city.graph, 1));
    widget.View().SetSize(width, height);
    // The whole network, as the map opens without a trip.
    widget.View().Fit(city.map->Bounds(), 12, 0);
    QImage image(width, height, QImage::Format_RGB32);
    for (auto _ : state) {
        widget.RenderFull(image);
    }
    Counters(state, city, widget);
}
BENCHMARK(BM_MapFullView)->Args({800, 600})->Args({240, 320})->Unit(benchmark::kMillisecond);

void BM_MapPan(benchmark::State& state) {
    const LargeCity& city = Large();
    if (!city.ok) {
        state.SkipWithError("no large network");
        return;
    }
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const bool street = state.range(2) != 0;
    MapWidget widget(*city.map, city.graph);
    widget.resize(width, height);
    widget.SetHighlight(picture::HighlightRoute(*city.map, city.graph, 1));
    widget.View().SetSize(width, height);
    widget.View().Fit(city.map->Bounds(), 12, 0);
    if (street) {
        // About 2 km across the view, in the middle of the city.
        const picture::WorldPoint centre = city.map->Bounds().Centre();
        const double metres = picture::MetresPerWorldUnit(picture::Unproject(centre).lat);
        widget.View().SetCentre(centre);
        widget.View().SetScale(width / (2000 / metres));
    }
    QImage image(width, height, QImage::Format_RGB32);
    widget.render(&image); // the first frame draws the kept picture
    double worst = 0;
    int frame = 0;
    for (auto _ : state) {
        // Back and forth, so that the run stays over the city whatever its length.
        const double step = (frame++ / 100) % 2 == 0 ? 8 : -8;
        const auto start = std::chrono::steady_clock::now();
        widget.View().Pan(step, step / 2);
        widget.render(&image);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        worst = std::max(worst, took.count());
    }
    Counters(state, city, widget);
    state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_MapPan)
    ->Args({800, 600, 0})
    ->Args({800, 600, 1})
    ->Args({240, 320, 0})
    ->Args({240, 320, 1})
    ->ArgNames({"w", "h", "street"})
    ->Unit(benchmark::kMillisecond);

// ---- The strips ----

void PaintRows(benchmark::State& state, const std::vector<picture::StripRow>& rows) {
    const QFont font = QApplication::font();
    const StripFonts fonts(font);
    const QtTextMeasure measure(fonts);
    QImage image(240, 4000, QImage::Format_RGB32);
    int height = 0;
    for (auto _ : state) {
        const picture::StripLayout layout =
            picture::LayOutStrip(rows, StripStyleFor(240, fonts), measure);
        QPainter painter(&image);
        painter.fillRect(QRect(0, 0, 240, layout.height), Qt::white);
        PaintStrip(painter, layout, fonts, QRect(0, 0, 240, layout.height));
        height = layout.height;
    }
    state.counters["rows"] = static_cast<double>(rows.size());
    state.counters["height"] = height;
}

void BM_TripPicture(benchmark::State& state) {
    const LargeCity& city = Large();
    if (!city.ok) {
        state.SkipWithError("no large network");
        return;
    }
    const BUS::BusGraph& g = city.graph;
    // A walk, three rides of twelve to twenty stops, a walk between the second and the third.
    const picture::TripLeg first = picture::RideLeg(g, 0, 0, 15);
    const picture::TripLeg second = picture::RideLeg(g, 2, 3, 15);
    const picture::TripLeg third = picture::RideLeg(g, 4, 10, 30);
    const picture::Trip trip{
        {picture::WalkLeg(g, 1, first.stops.front().stop, 240), first, second,
         picture::WalkLeg(g, second.stops.back().stop, third.stops.front().stop, 310), third}};
    const std::vector<bool> expanded(trip.legs.size(), state.range(0) != 0);
    PaintRows(state, picture::TripStripRows(trip, expanded));
}
BENCHMARK(BM_TripPicture)->Arg(0)->Arg(1)->ArgName("unfolded")->Unit(benchmark::kMillisecond);

void BM_RoutePicture(benchmark::State& state) {
    const LargeCity& city = Large();
    if (!city.ok) {
        state.SkipWithError("no large network");
        return;
    }
    static const picture::StopRoutes routes(city.graph);
    PaintRows(state, picture::RouteLineRows(city.graph, routes, 0));
}
BENCHMARK(BM_RoutePicture)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication qapp(argc, argv);
    InitNalvoApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
