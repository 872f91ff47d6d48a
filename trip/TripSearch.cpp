#include "trip/TripSearch.h"

#include "base/StringOps.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <list>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

using BUS::BusGraph;
using BUS::BusPath;

// Route numbers read back from a route text: "5,12" gives 5 and 12; the empty text none.
std::vector<int> ParseRouteText(const CString& routes) {
    std::vector<CString> pieces;
    Split(routes, pieces, u",");
    std::vector<int> numbers;
    numbers.reserve(pieces.size());
    for (const CString& piece : pieces) {
        numbers.push_back(text::ParseInt(piece));
    }
    return numbers;
}

// Appends stops[first..last] joined by ",".
void AppendStops(CString& out, const BUS::LineStops& stops, int first, int last) {
    for (int i = first; i <= last; ++i) {
        if (i > first) {
            out += u',';
        }
        out += stops[static_cast<std::size_t>(i)];
    }
}

// The lines of the route numbers one query asks about, in file order, from a single walk of the
// route list: a stop on many routes would otherwise walk the list once per route.
class LinesByNumber {
public:
    LinesByNumber(const BusGraph& network, const std::vector<int>& a, const std::vector<int>& b) {
        for (const int number : a) {
            m_lines.try_emplace(number);
        }
        for (const int number : b) {
            m_lines.try_emplace(number);
        }
        for (const auto& line : network.m_paths) {
            if (const auto it = m_lines.find(line->m_nNumber); it != m_lines.end()) {
                it->second.push_back(line.get());
            }
        }
    }
    const std::vector<const BusPath*>& Of(int number) const {
        static const std::vector<const BusPath*> none;
        const auto it = m_lines.find(number);
        return it == m_lines.end() ? none : it->second;
    }

private:
    std::unordered_map<int, std::vector<const BusPath*>> m_lines;
};

// The direct trip on route `number`: the first line of that number on which the start comes
// before the end. Nothing when no line does.
std::optional<TripRide> DirectTrip(const LinesByNumber& lines, int number, const CString& startName,
                                   const CString& endName) {
    for (const BusPath* line : lines.Of(number)) {
        if (line->m_stops.empty()) {
            continue;
        }
        int s = -1;
        int e = -1;
        const auto& stops = line->m_stops;
        for (std::size_t i = 0; i < stops.size() && (s < 0 || e < 0); ++i) {
            if (s < 0 && stops[i] == startName) {
                s = static_cast<int>(i);
            }
            if (e < 0 && stops[i] == endName) {
                e = static_cast<int>(i);
            }
        }
        if (s != -1 && s < e) {
            return TripRide{line, s, e};
        }
    }
    return std::nullopt;
}

// The answer text of a direct trip: the line from its first stop through the end.
void DirectText(CString& out, const TripRide& ride) {
    out.assign(u"Tuyến: ");
    out += text::FormatInt(ride.line->m_nNumber);
    out += u"\r\n";
    AppendStops(out, ride.line->m_stops, 0, ride.alight);
}

// The answer text of a trip with a change.
void ChangeText(CString& out, const TripRide& first, const TripRide& second) {
    out.assign(u"Lộ trình:\r\nTuyến: ");
    out += text::FormatInt(first.line->m_nNumber);
    out += u"\r\n";
    AppendStops(out, first.line->m_stops, first.board, first.alight);
    out += u"\r\nChuyển tuyến: ";
    out += text::FormatInt(second.line->m_nNumber);
    out += u"\r\n";
    AppendStops(out, second.line->m_stops, second.board, second.alight);
    out += u"\r\n";
}

// Stop names of the lines of one query as small numbers, so that finding a change stop compares
// numbers instead of names.
class NameIds {
public:
    const std::vector<int>& Of(const BusPath* line) {
        auto [it, added] = m_lines.try_emplace(line);
        if (added) {
            it->second.reserve(line->m_stops.size());
            for (const CStringView name : line->m_stops) {
                const auto [id, fresh] = m_ids.try_emplace(name, Count());
                it->second.push_back(id->second);
            }
        }
        return it->second;
    }
    int Count() const { return static_cast<int>(m_ids.size()); }

private:
    std::unordered_map<CStringView, int> m_ids;
    std::unordered_map<const BusPath*, std::vector<int>> m_lines;
};

// A route line with the position of the stop that matters on it (the start for a boarding line,
// the end for an alighting one); -1 when the line is missing or does not serve that stop.
struct Leg {
    const BusPath* line = nullptr;
    int at = -1;
};

struct RouteLegs {
    int number = 0;
    Leg legs[2];
};

// The route's first two lines (its directions, as BusGraph::GetDirections gives them) with the
// position of `name` on each.
RouteLegs LegsOf(const BusGraph& network, const LinesByNumber& lines, int number,
                 const CString& name) {
    RouteLegs r;
    r.number = number;
    const std::vector<const BusPath*>& all = lines.Of(number);
    const BusPath* first = all.empty() ? nullptr : all[0];
    const BusPath* second = all.size() < 2 ? nullptr : all[1];
    r.legs[0] = {first, network.FindStop(first, name)};
    r.legs[1] = {second, network.FindStop(second, name)};
    return r;
}

} // namespace

CString ListStopRoutes(const BusGraph& network, const CString& stopName) {
    // A set, not a list: a stop may be on a great many routes, and each line asks it.
    std::unordered_set<int> listed;
    CString out;
    for (const auto& line : network.m_paths) {
        const auto& stops = line->m_stops;
        if (std::find(stops.begin(), stops.end(), stopName) == stops.end()) {
            continue;
        }
        if (!listed.insert(line->m_nNumber).second) {
            continue;
        }
        if (listed.size() > 1) {
            out += u',';
        }
        out += text::FormatInt(line->m_nNumber);
    }
    return out;
}

CString FindTwoRouteTrip(const BusGraph& network, const CString& startRoutes,
                         const CString& endRoutes, const CString& startName,
                         const CString& endName) {
    return FindTwoRouteTripUpTo(network, startRoutes, endRoutes, startName, endName,
                                std::numeric_limits<std::size_t>::max())
        .text;
}

TwoRouteTrip FindTwoRouteTripUpTo(const BusGraph& network, const CString& startRoutes,
                                  const CString& endRoutes, const CString& startName,
                                  const CString& endName, std::size_t maxBlocks) {
    TwoRouteTrip trip;
    WriteTwoRouteTrip(network, startRoutes, endRoutes, startName, endName,
                      [&](const TripBlock& block) {
                          if (!block.direct) {
                              if (trip.blocks == maxBlocks) {
                                  trip.complete = false;
                                  return false;
                              }
                              ++trip.blocks;
                          }
                          trip.text += block.text;
                          return true;
                      });
    return trip;
}

bool WriteTwoRouteTrip(const BusGraph& network, const CString& startRoutes,
                       const CString& endRoutes, const CString& startName, const CString& endName,
                       const std::function<bool(const TripBlock& block)>& sink) {
    const std::vector<int> a = ParseRouteText(startRoutes);
    const std::vector<int> b = ParseRouteText(endRoutes);
    const LinesByNumber lines(network, a, b);
    const std::unordered_set<int> inB(b.begin(), b.end());

    // A direct trip on any route common to both stops wins, tried in the start stop's order.
    for (const int number : a) {
        if (number == -1 || inB.count(number) == 0) {
            continue;
        }
        if (const std::optional<TripRide> direct = DirectTrip(lines, number, startName, endName)) {
            CString text;
            DirectText(text, *direct);
            return sink(TripBlock{text, true, {*direct, TripRide{}}});
        }
    }

    // Otherwise every pair of a line boarded at the start and a line left at the end that meet
    // at a change stop gives one trip.
    std::vector<RouteLegs> alighting;
    alighting.reserve(b.size());
    for (const int number : b) {
        alighting.push_back(LegsOf(network, lines, number, endName));
    }

    NameIds ids;
    std::vector<std::uint32_t> seenIn; // stamp of the alighting leg whose prefix holds the name
    std::vector<int> firstAt;          // first position of the name on that leg
    std::uint32_t stamp = 0;

    CString block;
    for (const int number : a) {
        const RouteLegs boarding = LegsOf(network, lines, number, startName);
        if (boarding.legs[0].at == -1 && boarding.legs[1].at == -1) {
            continue;
        }
        for (const RouteLegs& to : alighting) {
            for (const Leg& p : boarding.legs) {
                for (const Leg& q : to.legs) {
                    if (p.at == -1 || q.at == -1) {
                        continue;
                    }
                    const std::vector<int>& pIds = ids.Of(p.line);
                    const std::vector<int>& qIds = ids.Of(q.line);
                    const auto known = static_cast<std::size_t>(ids.Count());
                    if (seenIn.size() < known) {
                        seenIn.resize(known, 0);
                        firstAt.resize(known, 0);
                    }
                    ++stamp;
                    for (int m = 0; m <= q.at; ++m) {
                        const auto id = static_cast<std::size_t>(qIds[static_cast<std::size_t>(m)]);
                        if (seenIn[id] != stamp) {
                            seenIn[id] = stamp;
                            firstAt[id] = m;
                        }
                    }
                    // The earliest stop of P at or after the start that Q serves up to the end.
                    for (std::size_t l = static_cast<std::size_t>(p.at); l < pIds.size(); ++l) {
                        const auto id = static_cast<std::size_t>(pIds[l]);
                        if (seenIn[id] != stamp) {
                            continue;
                        }
                        const TripRide first{p.line, p.at, static_cast<int>(l)};
                        const TripRide second{q.line, firstAt[id], q.at};
                        ChangeText(block, first, second);
                        if (!sink(TripBlock{block, false, {first, second}})) {
                            return false;
                        }
                        break;
                    }
                }
            }
        }
    }
    return true;
}

TwoRouteTripRides FindTwoRouteTripRides(const BusGraph& network, const CString& startRoutes,
                                        const CString& endRoutes, const CString& startName,
                                        const CString& endName, std::size_t maxChanges) {
    TwoRouteTripRides rides;
    WriteTwoRouteTrip(network, startRoutes, endRoutes, startName, endName,
                      [&](const TripBlock& block) {
                          if (block.direct) {
                              rides.direct = block.rides[0];
                              return true;
                          }
                          if (rides.changes.size() == maxChanges) {
                              rides.complete = false;
                              return false;
                          }
                          rides.changes.push_back({block.rides[0], block.rides[1]});
                          return true;
                      });
    return rides;
}

CString TwoRouteTripText(const TwoRouteTripRides& rides) {
    CString answer;
    CString block;
    if (rides.direct) {
        DirectText(answer, *rides.direct);
        return answer;
    }
    for (const auto& [first, second] : rides.changes) {
        ChangeText(block, first, second);
        answer += block;
    }
    return answer;
}

CString FindGraphTrip(BusGraph& network, int startPos, int endPos) {
    Path::CNode start;
    start.route = 2;
    // Positions are turned into stop numbers without overflow; FindPath refuses what lies
    // outside the graph.
    const long long startNumber = static_cast<long long>(startPos) + 1;
    const long long endNumber = static_cast<long long>(endPos) + 1;
    const auto stops = static_cast<long long>(network.m_stopNames.size());
    if (startNumber < 1 || startNumber > stops || endNumber < 0 || endNumber > stops) {
        return {};
    }
    start.number = static_cast<int>(startNumber);
    std::list<Path::CNode> path;
    network.m_dijkstra.FindPath(start, static_cast<int>(endNumber), path);

    CString answer;
    for (const Path::CNode& record : path) {
        if (record.number >= 1 && record.number <= stops) {
            answer += network.m_stopNames[static_cast<std::size_t>(record.number - 1)];
        }
        answer += u'(' + text::FormatInt(record.route) + u"),";
    }
    return answer;
}
