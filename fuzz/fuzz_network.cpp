// Bytes as a route file, loaded, then every question the program asks of a network: the stop
// table, the route list and its texts, the routes through a few stops, trips between a few
// pairs of stops by both searches, and requests outside the network. Each answer is checked
// against the network (a plain rebuilding of the answer, or the rules it must obey).
//
// Input: eight header bytes, then the text. Header 0 (flags): bits 0-1 the mode (FuzzSupport.h);
// bit 2 loads the text as two files one after the other; bit 3 loads another city first and
// searches it, so that the load must replace all of it. Headers 1-7 pick stops and routes.
#include "base/StringOps.h"
#include "fuzz/FuzzSupport.h"
#include "network/BusGraph.h"
#include "network/RouteList.h"
#include "testing/NetworkChecks.h"
#include "trip/TripSearch.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <list>
#include <set>
#include <string>
#include <vector>

namespace {

using BUS::BusGraph;
using BUS::BusPath;
using fuzz::Fail;
using fuzz::Require;
using fuzz::Show;

// A one-change answer lists every pair of lines through the two stops, so its size grows with
// the product of their route counts; beyond this product the two-route search is not asked
// (the fuzzer would spend its time printing, and the explosion is measured elsewhere).
constexpr std::size_t kMaxRoutePairs = 4096;
// Route texts are built for the first entries only; each one walks the whole route list.
constexpr std::size_t kMaxRouteTexts = 256;

CString Num(long long v) {
    return text::FromAscii(std::to_string(v));
}

void SameText(const CString& expected, const CString& actual, const std::string& what) {
    if (expected != actual) {
        Fail(what, "expected: " + Show(expected) + "\nactual:   " + Show(actual));
    }
}

// ---- The route list ----

void CheckRouteList(const BusGraph& graph, CStringView oddEntry) {
    const std::vector<BUS::RouteEntry> entries = BUS::RouteListEntries(graph);
    std::set<int> numbers;
    for (const auto& line : graph.m_paths) {
        numbers.insert(line->m_nNumber);
    }
    Require(entries.size() == numbers.size(), "one route list entry per route number");
    auto number = numbers.begin();
    for (const BUS::RouteEntry& entry : entries) {
        Require(entry.number == *number++, "route list entries ascend by number");
        const BusPath* first = nullptr;
        for (const auto& line : graph.m_paths) {
            if (line->m_nNumber == entry.number) {
                first = line.get();
                break;
            }
        }
        CString expected = Num(entry.number) + u": ";
        if (!first->m_stops.empty()) {
            expected += CString(first->m_stops.front()) + u"-" + CString(first->m_stops.back());
        } else {
            expected += u"-";
        }
        SameText(expected, entry.text, "route list entry of the first line of its number");
    }

    for (std::size_t i = 0; i < entries.size() && i < kMaxRouteTexts; ++i) {
        const BUS::RouteEntry& entry = entries[i];
        CString expected = u"Tuyến" + entry.text + u": \n";
        bool firstLine = true;
        for (const auto& line : graph.m_paths) {
            if (line->m_nNumber != entry.number) {
                continue;
            }
            expected += firstLine ? u"Chiều đi:\n" : u"Chiều về:\n";
            firstLine = false;
            for (const CStringView stop : line->m_stops) {
                expected += CString(stop) + u",";
            }
            expected += u"\n";
        }
        SameText(expected, BUS::RouteText(graph, entry.text), "route text of an entry");
    }

    // A text that is no entry at all still gives the header and whatever lines its number has.
    const CString odd(oddEntry);
    const CString text = BUS::RouteText(graph, odd);
    Require(text.rfind(u"Tuyến" + odd + u": \n", 0) == 0, "route text of any text starts alike");
}

// ---- Routes through a stop, and trips over at most two routes ----

CString ExpectedServing(const BusGraph& graph, const CString& stop) {
    std::vector<int> seen;
    CString out;
    for (const auto& line : graph.m_paths) {
        bool serves = false;
        for (const CStringView name : line->m_stops) {
            serves = serves || name == stop;
        }
        if (serves && std::find(seen.begin(), seen.end(), line->m_nNumber) == seen.end()) {
            out += (seen.empty() ? u"" : u",") + Num(line->m_nNumber);
            seen.push_back(line->m_nNumber);
        }
    }
    return out;
}

std::vector<int> ReadRoutes(const CString& routes) {
    std::vector<CString> pieces;
    Split(routes, pieces, u",");
    std::vector<int> numbers;
    for (const CString& piece : pieces) {
        numbers.push_back(text::ParseInt(piece));
    }
    return numbers;
}

int FirstAt(const BusPath* line, const CString& name) {
    if (line == nullptr) {
        return -1;
    }
    for (std::size_t i = 0; i < line->m_stops.size(); ++i) {
        if (line->m_stops[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void Directions(const BusGraph& graph, int number, const BusPath*& first, const BusPath*& second) {
    first = nullptr;
    second = nullptr;
    for (const auto& line : graph.m_paths) {
        if (line->m_nNumber == number) {
            (first == nullptr ? first : second) = line.get();
            if (second != nullptr) {
                return;
            }
        }
    }
}

CString Stops(const BusPath* line, int from, int to) {
    CString out;
    for (int i = from; i <= to; ++i) {
        out += CString(line->m_stops[static_cast<std::size_t>(i)]) + (i < to ? u"," : u"");
    }
    return out;
}

// The two-route search as plainly as it can be written: a direct trip on the first common route
// that has a line with the start before the end, else one block per pair of lines that meet.
CString ExpectedTwoRoute(const BusGraph& graph, const CString& startRoutes,
                         const CString& endRoutes, const CString& start, const CString& end) {
    const std::vector<int> a = ReadRoutes(startRoutes);
    const std::vector<int> b = ReadRoutes(endRoutes);
    for (const int r : a) {
        if (r == -1 || std::find(b.begin(), b.end(), r) == b.end()) {
            continue;
        }
        for (const auto& line : graph.m_paths) {
            if (line->m_nNumber != r || line->m_stops.empty()) {
                continue;
            }
            const int s = FirstAt(line.get(), start);
            const int e = FirstAt(line.get(), end);
            if (s != -1 && s < e) {
                return u"Tuyến: " + Num(r) + u"\r\n" + Stops(line.get(), 0, e);
            }
        }
    }
    CString answer;
    for (const int ra : a) {
        const BusPath* p[2];
        Directions(graph, ra, p[0], p[1]);
        const int sp[2] = {FirstAt(p[0], start), FirstAt(p[1], start)};
        if (sp[0] == -1 && sp[1] == -1) {
            continue;
        }
        for (const int rb : b) {
            const BusPath* q[2];
            Directions(graph, rb, q[0], q[1]);
            const int eq[2] = {FirstAt(q[0], end), FirstAt(q[1], end)};
            for (int i = 0; i < 2; ++i) {
                for (int j = 0; j < 2; ++j) {
                    if (sp[i] == -1 || eq[j] == -1) {
                        continue;
                    }
                    bool found = false;
                    const auto pSize = static_cast<int>(p[i]->m_stops.size());
                    for (int l = sp[i]; l < pSize && !found; ++l) {
                        for (int m = 0; m <= eq[j] && !found; ++m) {
                            if (p[i]->m_stops[static_cast<std::size_t>(l)] ==
                                q[j]->m_stops[static_cast<std::size_t>(m)]) {
                                found = true;
                                answer += u"Lộ trình:\r\nTuyến: " + Num(ra) + u"\r\n" +
                                          Stops(p[i], sp[i], l) + u"\r\nChuyển tuyến: " + Num(rb) +
                                          u"\r\n" + Stops(q[j], m, eq[j]) + u"\r\n";
                            }
                        }
                    }
                }
            }
        }
    }
    return answer;
}

void CheckTwoRoute(const BusGraph& graph, const CString& startRoutes, const CString& endRoutes,
                   const CString& start, const CString& end) {
    const std::size_t pairs = ReadRoutes(startRoutes).size() * ReadRoutes(endRoutes).size();
    if (pairs > kMaxRoutePairs) {
        return;
    }
    SameText(ExpectedTwoRoute(graph, startRoutes, endRoutes, start, end),
             FindTwoRouteTrip(graph, startRoutes, endRoutes, start, end), "two-route trip");
}

// ---- Trips through the stop graph ----

struct Tree {
    std::vector<int> dist;
    std::vector<int> prev;
    int lastStart;
};

Tree TreeOf(const BusGraph& graph) {
    return {graph.m_dijkstra.dist, graph.m_dijkstra.prev, graph.m_dijkstra.lastStart};
}

bool operator==(const Tree& a, const Tree& b) {
    return a.dist == b.dist && a.prev == b.prev && a.lastStart == b.lastStart;
}

const Path::CEdge* FirstEdge(const BusGraph& graph, int from, int to) {
    for (const Path::CEdge& e : graph.m_dijkstra.edges) {
        if (e.from == from && e.to == to) {
            return &e;
        }
    }
    return nullptr;
}

// A path must be a chain of edges from the start, each record carrying the route of the first
// edge that makes its hop, with no stop twice; the end's distance is the cost of that chain, and
// it stops short of the end only when the end is unreached, saying so.
void CheckPath(const BusGraph& graph, const Path::CNode& start, int end,
               const std::list<Path::CNode>& path, int count, std::size_t messagesBefore,
               const std::vector<CString>& messages) {
    const auto& d = graph.m_dijkstra;
    const auto n = static_cast<int>(d.nodes.size());
    Require(count == static_cast<int>(path.size()) && count >= 1, "count is the path's length");
    Require(path.front().number == start.number && path.front().route == start.route,
            "a path begins with the start record");
    Require(d.lastStart == start.number, "the tree kept is the start's");
    Require(d.dist.size() == d.nodes.size() && d.prev.size() == d.nodes.size(),
            "one tree entry per stop");
    std::set<int> seen;
    long long cost = 0;
    int at = start.number;
    for (auto it = std::next(path.begin()); it != path.end(); ++it) {
        Require(it->number >= 1 && it->number <= n, "path records are stops");
        const Path::CEdge* edge = FirstEdge(graph, at, it->number);
        Require(edge != nullptr, "consecutive path records are joined by an edge");
        Require(it->route == edge->route && it->weight == 1.0,
                "a record carries the route of the first edge of its hop");
        cost += edge->route == start.route ? 1 : 10;
        Require(seen.insert(it->number).second && it->number != start.number,
                "no stop twice on a path");
        at = it->number;
    }
    const bool reached = at == end;
    const bool said =
        messages.size() == messagesBefore + 1 && messages.back() == u"There is no path!";
    if (reached) {
        Require(messages.size() == messagesBefore, "a path found says nothing");
        Require(d.dist[static_cast<std::size_t>(end - 1)] == cost,
                "the end's distance is the path's cost");
    } else {
        Require(count == 1 && said, "an unreached end gives the start alone and says so");
        Require(end == 0 || d.dist[static_cast<std::size_t>(end - 1)] == INT_MAX,
                "an end left unreached has no distance");
    }
}

void CheckGraphTrips(BusGraph& graph, const std::vector<int>& picks,
                     std::vector<CString>& messages) {
    const auto n = static_cast<int>(graph.m_stopNames.size());
    for (std::size_t i = 0; n > 0 && i + 1 < picks.size(); ++i) {
        const int startPos = picks[i] % n;
        // Position -1 (no selection) and every stop are ends.
        const int endPos = picks[i + 1] % (n + 1) - 1;
        const std::size_t before = messages.size();
        const CString answer = FindGraphTrip(graph, startPos, endPos);
        const std::size_t after = messages.size();

        // The same request again reuses the tree and must give the same path; it is printed
        // record by record.
        Path::CNode start;
        start.number = startPos + 1;
        start.route = 2;
        std::list<Path::CNode> path;
        const Tree tree = TreeOf(graph);
        const int count = graph.m_dijkstra.FindPath(start, endPos + 1, path);
        Require(TreeOf(graph) == tree, "a request from the same start keeps the tree");
        CheckPath(graph, start, endPos + 1, path, count, after, messages);
        Require(messages.size() - after == after - before, "the same request says the same");
        CString expected;
        for (const Path::CNode& record : path) {
            expected += CString(graph.m_stopNames[static_cast<std::size_t>(record.number - 1)]) +
                        u"(" + Num(record.route) + u"),";
        }
        SameText(expected, answer, "graph trip text");
    }
}

// Requests outside the network are refused and change nothing, whatever was searched before.
void CheckRefusals(BusGraph& graph, std::vector<CString>& messages) {
    const auto n = static_cast<int>(graph.m_stopNames.size());
    const Tree tree = TreeOf(graph);
    const std::size_t before = messages.size();
    const int badPositions[][2] = {
        {-1, 0},      {n, 0},       {0, n},       {-2, -1},           {INT_MIN, 0},
        {0, INT_MIN}, {INT_MAX, 0}, {0, INT_MAX}, {INT_MIN, INT_MAX}, {INT_MAX - 1, INT_MAX - 1}};
    for (const auto& bad : badPositions) {
        Require(FindGraphTrip(graph, bad[0], bad[1]).empty(),
                "a graph trip outside the stop table is empty");
    }
    const int badStarts[] = {0, -1, n + 1, INT_MIN, INT_MAX};
    const int badEnds[] = {-1, n + 1, INT_MIN, INT_MAX};
    std::list<Path::CNode> path(1, Path::CNode(42));
    auto untouched = [&] { return path.size() == 1 && path.front().number == 42; };
    for (const int s : badStarts) {
        Path::CNode start(s);
        start.route = 2;
        Require(graph.m_dijkstra.FindPath(start, n > 0 ? 1 : 0, path) == 0 && untouched(),
                "a start outside the graph is refused");
    }
    for (const int e : badEnds) {
        Path::CNode start(n > 0 ? 1 : 0);
        Require(graph.m_dijkstra.FindPath(start, e, path) == 0 && untouched(),
                "an end outside the graph is refused");
    }
    Require(TreeOf(graph) == tree, "refused requests keep the tree");
    Require(messages.size() == before, "refused requests say nothing");
    Require(!graph.m_dijkstra.HasEdge(0, 1) && !graph.m_dijkstra.HasEdge(n + 1, 1) &&
                graph.m_dijkstra.EdgeCost(-1, INT_MAX) == 0.0,
            "nodes outside the graph have no edges");
}

void CheckDirections(const BusGraph& graph, int number) {
    const BusPath* first = nullptr;
    const BusPath* second = nullptr;
    const BusPath* expectedFirst = nullptr;
    const BusPath* expectedSecond = nullptr;
    graph.GetDirections(number, first, second);
    Directions(graph, number, expectedFirst, expectedSecond);
    Require(first == expectedFirst && second == expectedSecond,
            "directions are the first two lines of the number");
    Require(graph.FindStop(nullptr, u"") == -1, "no stop on no line");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::Input input(data, size, 8);
    static fuzz::MemoryFile memory;
    static fuzz::MemoryFile other;
    memory.Write(input.File());

    BusGraph graph;
    std::vector<CString> messages;
    graph.m_dijkstra.SetNotifier([&messages](const CString& m) { messages.push_back(m); });
    if ((input.Flags() & 8) != 0) {
        // P -2-> Q -2-> R
        other.Write("2\tP-Q-R\n");
        graph.Load(other.Path());
        std::list<Path::CNode> path;
        Path::CNode start(1);
        graph.m_dijkstra.FindPath(start, 3, path);
    }
    if ((input.Flags() & 4) != 0) {
        graph.LoadFiles({memory.Path(), memory.Path()});
    } else {
        graph.Load(memory.Path());
    }
    if (const auto loaded = testsupport::NetworkInvariantsHold(graph); !loaded) {
        Fail("network invariants", loaded.message());
    }

    const auto n = static_cast<int>(graph.m_stopNames.size());
    std::vector<int> picks;
    for (std::size_t i = 1; i < 8; ++i) {
        picks.push_back(input.Header(i));
    }

    // A text of the input's own: its first line, up to 64 units, as an entry or a stop name.
    CString own = text::FromUtf8(input.Text().substr(0, input.Text().find('\n')));
    own.resize(std::min<std::size_t>(own.size(), 64));
    CheckRouteList(graph, own);

    std::vector<CString> names = {own, u""};
    for (std::size_t i = 0; n > 0 && i < 4; ++i) {
        names.emplace_back(graph.m_stopNames[static_cast<std::size_t>(picks[i] % n)]);
    }
    std::vector<CString> serving;
    for (const CString& name : names) {
        serving.push_back(ListStopRoutes(graph, name));
        SameText(ExpectedServing(graph, name), serving.back(), "routes through a stop");
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::size_t j = (i + 1 + picks[4]) % names.size();
        CheckTwoRoute(graph, serving[i], serving[j], names[i], names[j]);
        CheckTwoRoute(graph, serving[i], serving[i], names[i], names[i]);
    }
    // Route texts no stop would give: the reading of numbers is all the search relies on.
    const CString oddRoutes[] = {u"-1,-1", u",,", u"99999999999,-99999999999,0", u" 7x,+3", own};
    for (const CString& odd : oddRoutes) {
        CheckTwoRoute(graph, odd, serving.back(), names.back(), names.front());
        CheckTwoRoute(graph, serving.back(), odd, names.back(), names.back());
    }

    // The numbers of a few lines, the first picked by header 6.
    for (std::size_t i = static_cast<std::size_t>(picks[5]); i < graph.m_paths.size(); i += 7) {
        CheckDirections(graph, graph.m_paths[i]->m_nNumber);
    }
    CheckDirections(graph, -1);

    CheckGraphTrips(graph, picks, messages);
    CheckRefusals(graph, messages);
    return 0;
}
