// Bytes as a GTFS feed: imported, the route file written and loaded again, and its lines
// compared with a plain reading of the same feed done here (its own CSV reading, patterns,
// directions and numbering), which must also agree on whether the feed is valid at all.
//
// Input: one header byte, then the text. Header 0: the size of the blocks the files are read
// in (1 to 256 bytes), so that records and order marks straddle them. The text is the four
// files routes.txt, stops.txt, trips.txt and stop_times.txt, in that order, separated by the
// byte 0x1E; a file the text does not reach is a small valid one.
#include "base/StringOps.h"
#include "fuzz/FuzzSupport.h"
#include "network/BusGraph.h"
#include "network/StopName.h"
#include "tools/FeedSource.h"
#include "tools/GtfsImport.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

using fuzz::Fail;
using fuzz::Require;

constexpr const char* kNames[] = {"routes.txt", "stops.txt", "trips.txt", "stop_times.txt"};
// Route 1 both ways, a route numbered after it, a stop named by its id, one with a full stop.
constexpr std::string_view kDefaults[] = {
    "route_id,route_short_name,route_long_name\nR1,1,One\nR2,B,Two\n",
    "stop_id,stop_name\nA,B\xE1\xBA\xBFn Th\xC3\xA0nh\nB,\"Ch\xE1\xBB\xA3 L\xE1\xBB\x9Bn - "
    "A\"\nC,\n"
    "D,Q.1\n",
    "route_id,trip_id,direction_id\nR1,T1,0\nR1,T2,1\nR2,T3,\nR1,T4,\n",
    "trip_id,stop_id,stop_sequence\nT1,A,1\nT1,B,2\nT2,B,1\nT2,A,2\nT3,C,1\nT3,D,2\nT4,A,1\n"};

// ---- The feed, from memory.

class MemoryStream : public tools::ByteStream {
public:
    MemoryStream(std::string_view bytes, std::size_t block) : m_bytes(bytes), m_block(block) {}
    std::size_t Read(char* into, std::size_t n) override {
        const std::size_t take = std::min({n, m_block, m_bytes.size()});
        std::copy_n(m_bytes.data(), take, into);
        m_bytes.remove_prefix(take);
        return take;
    }

private:
    std::string_view m_bytes;
    std::size_t m_block;
};

class MemorySource : public tools::FeedSource {
public:
    MemorySource(const std::map<std::string, std::string>& files, std::size_t block)
        : m_files(files), m_block(block) {}
    std::unique_ptr<tools::ByteStream> OpenFile(std::string_view name) override {
        const auto it = m_files.find(std::string(name));
        return it == m_files.end() ? nullptr : std::make_unique<MemoryStream>(it->second, m_block);
    }
    std::string Describe(std::string_view name) const override { return std::string(name); }

private:
    const std::map<std::string, std::string>& m_files;
    std::size_t m_block;
};

// ---- The plain reading.

using Record = std::vector<std::string>;

// RFC 4180 records as the importer reads them: quoted fields, `"a"b` read as "ab", records
// ending at CR LF, LF or a lone CR, lines with nothing on them skipped. Nothing when a quote is
// left open or a record holds more fields than the limit.
std::optional<std::vector<Record>> PlainRecords(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    std::vector<Record> records;
    std::size_t i = 0;
    while (i < text.size()) {
        Record record;
        bool quotedAny = false;
        for (;;) {
            if (record.size() >= tools::FeedLimits{}.recordFields) {
                return std::nullopt;
            }
            std::string field;
            if (i < text.size() && text[i] == '"') {
                quotedAny = true;
                ++i;
                for (;;) {
                    if (i == text.size()) {
                        return std::nullopt;
                    }
                    if (text[i] == '"') {
                        if (i + 1 < text.size() && text[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    field += text[i++];
                }
            }
            while (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
                field += text[i++];
            }
            record.push_back(field);
            if (i < text.size() && text[i] == ',') {
                ++i;
                if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
                    record.emplace_back();
                } else {
                    continue;
                }
            }
            if (i < text.size() && text[i] == '\r') {
                ++i;
                if (i < text.size() && text[i] == '\n') {
                    ++i;
                }
            } else if (i < text.size() && text[i] == '\n') {
                ++i;
            }
            break;
        }
        if (!(record.size() == 1 && record[0].empty() && !quotedAny)) {
            records.push_back(std::move(record));
        }
    }
    return records;
}

// A file's records with the header's columns found by name.
struct Table {
    std::vector<Record> rows;
    std::vector<std::string> header;
    std::optional<std::size_t> Column(std::string_view name) const {
        const auto it = std::find(header.begin(), header.end(), name);
        return it == header.end() ? std::nullopt : std::optional<std::size_t>(it - header.begin());
    }
    std::string_view Raw(const Record& row, std::optional<std::size_t> column) const {
        return column && *column < row.size() ? std::string_view(row[*column]) : std::string_view();
    }
    std::string Value(const Record& row, std::optional<std::size_t> column) const {
        return std::string(text::Trimmed(Raw(row, column), text::IsFieldBlank));
    }
};

std::optional<Table> PlainTable(std::string_view text) {
    std::optional<std::vector<Record>> records = PlainRecords(text);
    if (!records || records->empty()) {
        return std::nullopt;
    }
    Table table;
    for (const std::string& name : records->front()) {
        table.header.emplace_back(text::Trimmed(name, text::IsFieldBlank));
    }
    table.rows.assign(records->begin() + 1, records->end());
    return table;
}

std::optional<int> PlainInteger(std::string_view s) {
    int value = 0;
    if (s.empty() ||
        !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size() ? std::optional<int>(value)
                                                           : std::nullopt;
}

struct Line {
    int number = 0;
    std::vector<CString> stops;
};

// The route file's lines as the feed reads plainly, route by route and direction by
// direction; nothing when the feed is not valid.
std::optional<std::vector<Line>> PlainImport(const std::map<std::string, std::string>& files) {
    std::optional<Table> tables[4];
    for (int f = 0; f < 4; ++f) {
        tables[f] = PlainTable(files.at(kNames[f]));
        if (!tables[f]) {
            return std::nullopt;
        }
    }
    const Table& routes = *tables[0];
    const Table& stops = *tables[1];
    const Table& trips = *tables[2];
    const Table& times = *tables[3];

    // routes.txt
    const auto routeIdColumn = routes.Column("route_id");
    const auto shortColumn = routes.Column("route_short_name");
    const auto longColumn = routes.Column("route_long_name");
    if (!routeIdColumn || (!shortColumn && !longColumn)) {
        return std::nullopt;
    }
    struct Route {
        std::string id, shortName, longName;
    };
    std::vector<Route> routeList;
    std::map<std::string, std::size_t> routeAt;
    for (const Record& row : routes.rows) {
        Route r{routes.Value(row, routeIdColumn), routes.Value(row, shortColumn),
                routes.Value(row, longColumn)};
        if (r.id.empty() || !routeAt.emplace(r.id, routeList.size()).second) {
            return std::nullopt;
        }
        routeList.push_back(r);
    }
    // stops.txt: a stop's name, or its id for want of one.
    const auto stopIdColumn = stops.Column("stop_id");
    const auto stopNameColumn = stops.Column("stop_name");
    if (!stopIdColumn || !stopNameColumn) {
        return std::nullopt;
    }
    std::map<std::string, CString> stopName;
    for (const Record& row : stops.rows) {
        const std::string id = stops.Value(row, stopIdColumn);
        CString name = tools::CleanStopName(stops.Raw(row, stopNameColumn));
        if (name.empty()) {
            name = tools::CleanStopName(id);
        }
        if (id.empty() || name.empty() || !stopName.emplace(id, name).second) {
            return std::nullopt;
        }
    }
    // trips.txt
    const auto tripRouteColumn = trips.Column("route_id");
    const auto tripIdColumn = trips.Column("trip_id");
    const auto directionColumn = trips.Column("direction_id");
    if (!tripRouteColumn || !tripIdColumn) {
        return std::nullopt;
    }
    struct Trip {
        std::size_t route;
        int direction;
        std::vector<std::pair<std::uint32_t, CString>> calls; // sequence, name
    };
    std::vector<Trip> tripList;
    std::map<std::string, std::size_t> tripAt;
    for (const Record& row : trips.rows) {
        const auto route = routeAt.find(trips.Value(row, tripRouteColumn));
        const std::string direction = trips.Value(row, directionColumn);
        const std::string id = trips.Value(row, tripIdColumn);
        if (route == routeAt.end() || (direction != "" && direction != "0" && direction != "1") ||
            id.empty() || !tripAt.emplace(id, tripList.size()).second) {
            return std::nullopt;
        }
        tripList.push_back(Trip{route->second, direction.empty() ? -1 : direction[0] - '0', {}});
    }
    if (tripList.empty()) {
        return std::nullopt;
    }
    // stop_times.txt
    const auto timeTripColumn = times.Column("trip_id");
    const auto timeStopColumn = times.Column("stop_id");
    const auto sequenceColumn = times.Column("stop_sequence");
    if (!timeTripColumn || !timeStopColumn || !sequenceColumn) {
        return std::nullopt;
    }
    for (const Record& row : times.rows) {
        const auto trip = tripAt.find(times.Value(row, timeTripColumn));
        const auto stop = stopName.find(times.Value(row, timeStopColumn));
        const std::string sequenceText = times.Value(row, sequenceColumn);
        std::uint32_t sequence = 0;
        const auto [end, ec] = std::from_chars(sequenceText.data(),
                                               sequenceText.data() + sequenceText.size(), sequence);
        if (trip == tripAt.end() || stop == stopName.end() || sequenceText.empty() ||
            ec != std::errc() || end != sequenceText.data() + sequenceText.size()) {
            return std::nullopt;
        }
        tripList[trip->second].calls.emplace_back(sequence, stop->second);
    }

    // Each trip's pattern: its calls by sequence, two in a row at one name written once.
    std::vector<std::vector<CString>> patterns(tripList.size());
    for (std::size_t t = 0; t < tripList.size(); ++t) {
        auto& calls = tripList[t].calls;
        if (calls.empty()) {
            return std::nullopt;
        }
        std::stable_sort(calls.begin(), calls.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t k = 0; k < calls.size(); ++k) {
            if (k > 0 && calls[k].first == calls[k - 1].first) {
                return std::nullopt;
            }
            if (patterns[t].empty() || patterns[t].back() != calls[k].second) {
                patterns[t].push_back(calls[k].second);
            }
        }
    }
    // Directions of each route; trips without one beside trips with one are left out.
    std::map<std::size_t, std::set<int>> directionsOf;
    for (const Trip& trip : tripList) {
        directionsOf[trip.route].insert(trip.direction);
    }
    struct Chosen {
        std::size_t firstTrip = SIZE_MAX; // of the direction
        std::vector<CString> line;
    };
    std::map<std::size_t, std::vector<std::pair<int, Chosen>>> linesOf; // route -> directions
    for (const auto& [route, directions] : directionsOf) {
        for (const int direction : directions) {
            if (direction == -1 && directions.size() > 1) {
                continue;
            }
            // The most frequent pattern; between equally frequent ones the one run first.
            std::map<std::vector<CString>, std::pair<std::size_t, std::size_t>> counts;
            Chosen chosen;
            for (std::size_t t = 0; t < tripList.size(); ++t) {
                if (tripList[t].route == route && tripList[t].direction == direction) {
                    chosen.firstTrip = std::min(chosen.firstTrip, t);
                    auto [it, added] = counts.try_emplace(patterns[t], 0, t);
                    ++it->second.first;
                }
            }
            const std::pair<std::size_t, std::size_t>* best = nullptr;
            for (const auto& [pattern, stat] : counts) {
                if (best == nullptr || stat.first > best->first ||
                    (stat.first == best->first && stat.second < best->second)) {
                    best = &stat;
                    chosen.line = pattern;
                }
            }
            linesOf[route].emplace_back(direction, chosen);
        }
        auto& lines = linesOf[route];
        std::sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) {
            if ((a.first == 0) != (b.first == 0)) {
                return a.first == 0;
            }
            return a.second.firstTrip < b.second.firstTrip;
        });
    }
    // Numbers: a plain integer short name not taken yet, else one after the largest, in name
    // order; routes.txt order decides who takes a number first.
    std::set<int> taken;
    std::vector<std::size_t> byName;
    std::map<std::size_t, int> numberOf;
    for (std::size_t r = 0; r < routeList.size(); ++r) {
        if (linesOf.count(r) == 0) {
            continue;
        }
        const std::optional<int> plain = PlainInteger(routeList[r].shortName);
        if (plain && taken.insert(*plain).second) {
            numberOf[r] = *plain;
        } else {
            byName.push_back(r);
        }
    }
    std::sort(byName.begin(), byName.end(), [&](std::size_t a, std::size_t b) {
        return std::tie(routeList[a].shortName, routeList[a].longName, routeList[a].id) <
               std::tie(routeList[b].shortName, routeList[b].longName, routeList[b].id);
    });
    long long next = taken.empty() ? 1 : static_cast<long long>(*taken.rbegin()) + 1;
    for (const std::size_t r : byName) {
        if (next > INT_MAX) {
            return std::nullopt;
        }
        numberOf[r] = static_cast<int>(next++);
    }
    std::vector<std::pair<int, std::size_t>> order;
    for (const auto& [route, number] : numberOf) {
        order.emplace_back(number, route);
    }
    std::sort(order.begin(), order.end());
    std::vector<Line> out;
    for (const auto& [number, route] : order) {
        for (const auto& [direction, chosen] : linesOf[route]) {
            out.push_back(Line{number, chosen.line});
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::Input input(data, size, 1);
    const std::size_t block = static_cast<std::size_t>(input.Header(0)) + 1;
    std::map<std::string, std::string> files;
    std::string_view text = input.Text();
    bool more = true;
    for (int f = 0; f < 4; ++f) {
        if (!more) {
            files[kNames[f]] = kDefaults[f];
            continue;
        }
        const std::size_t cut = text.find('\x1E');
        files[kNames[f]] = std::string(text.substr(0, cut));
        more = cut != std::string_view::npos;
        text = more ? text.substr(cut + 1) : std::string_view();
    }

    const std::optional<std::vector<Line>> plain = PlainImport(files);
    std::optional<tools::GtfsImport> import;
    std::string refusal;
    try {
        MemorySource source(files, block);
        import = tools::ReadGtfsFeed(source);
    } catch (const tools::FeedError& e) {
        refusal = e.what();
    }
    if (!import) {
        Require(!plain.has_value(), "the import refused a feed the plain reading takes");
        return 0;
    }
    if (!plain) {
        Fail("the import took a feed the plain reading refuses");
    }

    // Written and read back: every line, as the loader reads it, is the plain reading's line.
    fuzz::MemoryFile file;
    file.Write(tools::RouteFileBytes(*import));
    BUS::BusGraph graph;
    graph.LoadFiles({file.Path()});
    Require(graph.m_paths.size() == plain->size(), "the route file's lines are not the feed's");
    Require(import->Lines() == plain->size(), "the report counts other lines");
    for (std::size_t i = 0; i < plain->size(); ++i) {
        const Line& want = (*plain)[i];
        const BUS::BusPath& got = *graph.m_paths[i];
        Require(got.m_nNumber == want.number, "a line has another route number");
        Require(got.m_stops.size() == want.stops.size(), "a line has other stops");
        for (std::size_t k = 0; k < want.stops.size(); ++k) {
            if (got.m_stops[k] != BUS::CleanStopName(want.stops[k])) {
                Fail("a stop reads back as another",
                     fuzz::Show(want.stops[k]) + " read as " + fuzz::Show(got.m_stops[k]));
            }
        }
    }
    return 0;
}
