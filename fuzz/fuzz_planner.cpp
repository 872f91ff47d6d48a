// Bytes as the choices of the journey network generator (testing/JourneyCases.h): lines,
// same-place names, platforms around the walk radius. Every pair of stops is planned and
// compared with the literal planner: the same rides and seconds for every option, and every
// option a valid trip of the model.
//
// Input: every byte is one choice of the generator (a byte modulo the number of choices); when
// the bytes run out every further choice is 0.
#include "fuzz/FuzzSupport.h"
#include "network/BusGraph.h"
#include "network/StopCoordinates.h"
#include "testing/JourneyCases.h"
#include "testing/LiteralPlanner.h"
#include "trip/JourneyPlanner.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using fuzz::Fail;

std::string Costs(const std::vector<literal::Cost>& costs) {
    std::string out;
    for (const literal::Cost& c : costs) {
        out += std::to_string(c.rides) + " rides " + std::to_string(c.seconds) + " s; ";
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    const auto below = [&](int n) {
        const int choice = at < size ? data[at] % n : 0;
        ++at;
        return choice;
    };
    const journeycases::Case c = journeycases::Make(below);
    static fuzz::MemoryFile memory;
    memory.Write(c.routes);
    BUS::BusGraph graph;
    graph.Load(memory.Path());
    const BUS::StopCoordinates coordinates = BUS::StopCoordinates::Read(graph, {&c.coordinates});
    const std::vector<int> places = journeycases::AsciiPlaces(graph);
    const trip::PlannerNetwork network(graph, coordinates, places, c.radius);
    const literal::Links links(graph, coordinates, places, c.radius);
    const int stops = static_cast<int>(graph.m_stopNames.size());
    for (int from = 1; from <= stops; ++from) {
        const std::vector<std::vector<literal::Cost>> expected =
            literal::OptionsFrom(graph, links, from, c.maxChanges);
        for (int to = 1; to <= stops; ++to) {
            const std::vector<trip::Option> options =
                trip::Plan(network, from, to, c.maxChanges, c.radius);
            std::vector<literal::Cost> got;
            for (const trip::Option& o : options) {
                got.push_back({o.rides, o.seconds});
                const std::string fault = literal::OptionFault(graph, links, from, to, o);
                if (!fault.empty()) {
                    Fail("an option is no valid trip", "from " + std::to_string(from) + " to " +
                                                           std::to_string(to) + ": " + fault +
                                                           "\n" + c.routes);
                }
            }
            if (got != expected[static_cast<std::size_t>(to)]) {
                Fail("the planner and the literal planner differ",
                     "from " + std::to_string(from) + " to " + std::to_string(to) + ", K " +
                         std::to_string(c.maxChanges) + ", radius " + std::to_string(c.radius) +
                         "\nplanner: " + Costs(got) + "\nliteral: " +
                         Costs(expected[static_cast<std::size_t>(to)]) + "\n" + c.routes);
            }
        }
    }
    return 0;
}
