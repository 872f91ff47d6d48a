// How many random requests the journey planner answers, by the number of changes allowed, with
// and without walks: the figures of the planner's note. Not a timing.
//
//   plan_coverage [PAIRS]   (default 10,000 pairs of different stops, the same ones every run)
#include "base/StringOps.h"
#include "network/BusGraph.h"
#include "network/StopCoordinates.h"
#include "search/Places.h"
#include "testing/NetworkGenerator.h"
#include "trip/JourneyPlanner.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The table header in Report spells out the columns for K = 0 to 3, so it has to change together
// with this value.
constexpr int kMaxChanges = 3;

struct Variant {
    const char* name;
    bool places;      // stops of one place joined by 0-m walks
    bool coordinates; // walks between platforms
    // In metres; it is given both to the network and to each Plan call.
    int radius;
};

void Report(const char* city, const std::filesystem::path& file, int pairs) {
    if (!std::filesystem::exists(file)) {
        std::printf("%s: %s is not here\n", city, file.string().c_str());
        return;
    }
    const std::vector<CString> files = {text::FromNativeBytes(file.string())};
    BUS::BusGraph graph;
    graph.LoadFiles(files);
    const BUS::StopCoordinates coordinates = BUS::StopCoordinates::Load(graph, files);
    const std::vector<int> places = search::PlaceTable(graph).PlaceOfStops();
    const int stops = static_cast<int>(graph.m_stopNames.size());
    std::vector<std::pair<int, int>> requests;
    netgen::Random random(20261222);
    // Equal pairs are thrown away and drawn again, so the loop needs a network of at least two
    // stops. Stop numbers start at 1, hence the 1 added to each draw. The pairs are drawn once,
    // before the variants, so that all rows of the table answer the same requests.
    while (static_cast<int>(requests.size()) < pairs) {
        const int from = 1 + random.Below(stops);
        const int to = 1 + random.Below(stops);
        if (from != to) {
            requests.emplace_back(from, to);
        }
    }
    std::printf("\n%s: %d stops, %zu platforms, %d random pairs of different stops\n\n", city,
                stops, coordinates.PlatformCount(), pairs);
    std::printf(
        "| walks | no change (K = 0) | K <= 1 | K <= 2 | K <= 3 |\n|---|---|---|---|---|\n");
    const std::vector<Variant> variants = {
        {"none", false, false, 0},
        {"one place only (0 m)", true, false, 0},
        {"<= 300 m", true, true, 300},
        {"<= 400 m", true, true, 400},
    };
    // The empty table stands in for the coordinates in the rows without walks between platforms.
    const BUS::StopCoordinates none;
    for (const Variant& v : variants) {
        // A city without platform coordinates gets just the first two rows.
        if (v.coordinates && coordinates.PlatformCount() == 0) {
            continue;
        }
        const trip::PlannerNetwork network(graph, v.coordinates ? coordinates : none,
                                           v.places ? places : std::vector<int>(), v.radius);
        std::vector<int> answered(kMaxChanges + 1, 0);
        // One search with the highest limit fills all four columns, as a trip with few changes
        // also counts under every higher limit. With 2 rides the count starts at k = 1 and adds to
        // K <= 1, 2 and 3. A trip on foot has 0 rides and counts from k = 0, like a single ride.
        for (const auto& [from, to] : requests) {
            const std::vector<trip::Option> options =
                trip::Plan(network, from, to, kMaxChanges, v.radius);
            if (options.empty()) {
                continue;
            }
            // The first option has the fewest rides of any trip.
            for (int k = options.front().rides > 0 ? options.front().rides - 1 : 0;
                 k <= kMaxChanges; ++k) {
                ++answered[static_cast<std::size_t>(k)];
            }
        }
        std::printf("| %s |", v.name);
        for (const int a : answered) {
            // The share is taken of all pairs, answered or not: 9,000 of 10,000 prints 90.0 %.
            std::printf(" %.1f %% |", 100.0 * a / pairs);
        }
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is not a number, so such an argument also ends in the usage
    // message.
    const int pairs = argc > 1 ? std::atoi(argv[1]) : 10000;
    if (pairs < 1) {
        std::fprintf(stderr, "usage: plan_coverage [PAIRS]\n");
        return 2;
    }
    const std::filesystem::path data = NALVO_SHARED_DATA;
    Report("Hồ Chí Minh", data / "real/HoChiMinh/HoChiMinh.txt", pairs);
    Report("Đà Nẵng", data / "real/DaNang/DaNang.txt", pairs);
    return 0;
}
