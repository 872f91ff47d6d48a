/*
 * Turns a GTFS feed into numbered routes, each with one line of stop names per direction, and
 * writes them out as a route file with two tables beside it. Reading goes through routes, stops,
 * trips and stop times in that order, because later files are checked against the ids of earlier
 * ones; the assembly then groups trips by route and direction, picks the most frequent stop
 * pattern of each group and numbers the routes. In between, records refer to one another by their
 * position in vectors rather than by id. A fault in the feed throws FeedError, so no partial
 * import is returned. On the output side, the writer registers all paths when it is built, then
 * writes the files in the same order and commits them together.
 */
#include "tools/GtfsImport.h"

#include "base/StringOps.h"
#include "network/StopCoordinates.h"
#include "tools/Csv.h"
#include "tools/FeedSource.h"
#include "tools/Unicode.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>

namespace tools {

namespace {

// Replaces '-' inside stop names, because RouteFileBytes puts " - " between the stops of a line.
constexpr char16_t kEnDash = u'\u2013';

struct RouteRecord {
    std::string id;
    std::string shortName;
    std::string longName;
    // Set by WriteLines, not while reading; AddNotes lists the routes where it is still false.
    bool hasTrips = false;
};

struct TripRecord {
    // Position of the trip's route in m_routes.
    std::uint32_t route = 0;
    int direction = -1; // 0, 1, or -1 when the feed does not say
    // Where trips.txt defines the trip, kept for messages about faults found later.
    long line = 0;
    // Set as its rows are read. CheckEveryTripRuns insists on it, so every trip has a pattern
    // later on.
    bool hasStopTimes = false;
};

// One row of stop_times.txt, kept small: a large feed has millions of them.
struct StopTime {
    // Here and in `stop`, a position in m_trips or in the per-stop vectors, not an id.
    std::uint32_t trip;
    std::uint32_t sequence;
    std::uint32_t stop;
    // Used only in messages; it stops at the largest 32-bit value.
    std::uint32_t line;
};

// Ids are compared as written; a map from id to its position in the file's order.
using IdIndex = std::unordered_map<std::string, std::uint32_t>;

std::unique_ptr<ByteStream> OpenRequired(FeedSource& feed, std::string_view name) {
    std::unique_ptr<ByteStream> stream = feed.OpenFile(name);
    // Turns the null of an absent file into an error, since the import can do without none of the
    // files it opens this way.
    if (!stream) {
        throw FeedError("the feed has no " + std::string(name));
    }
    return stream;
}

std::string Quoted(std::string_view s) {
    return "'" + std::string(s) + "'";
}

// A plain integer: decimal digits only, within the int range.
std::optional<int> PlainInteger(std::string_view s) {
    // The digits are checked first because from_chars would take a minus sign for an int. "12"
    // gives 12 and "007" gives 7, while "-5", "12A", an empty text and "3000000000", which is past
    // the int range, give nothing.
    if (s.empty() ||
        !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::uint32_t> Unsigned(std::string_view s) {
    std::uint32_t value = 0;
    // For an unsigned type from_chars refuses a sign, and the test of `end` refuses trailing
    // characters such as in "12x". "4294967296" is out of range and gives nothing.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) {
        return std::nullopt;
    }
    return value;
}

std::string ListSome(const std::vector<std::string>& items) {
    std::string out;
    // At most ten items are written out, so a note or message stays readable: twelve items give
    // ten quoted ones and " and 2 more".
    const std::size_t shown = std::min<std::size_t>(items.size(), 10);
    for (std::size_t i = 0; i < shown; ++i) {
        out += (i == 0 ? "" : ", ") + Quoted(items[i]);
    }
    if (items.size() > shown) {
        out += " and " + std::to_string(items.size() - shown) + " more";
    }
    return out;
}

// Holds everything read from one feed and the state of the assembly. The vectors are filled and
// never reset, so an object serves for a single Read, and the feed it refers to must live as long.
class Reader {
public:
    Reader(FeedSource& feed, const FeedLimits& limits) : m_feed(feed), m_limits(limits) {}

    GtfsImport Read() {
        ReadRoutes();
        ReadStops();
        ReadTrips();
        ReadStopTimes();
        return Assemble();
    }

private:
    void ReadRoutes() {
        auto stream = OpenRequired(m_feed, "routes.txt");
        CsvTable table(*stream, m_feed.Describe("routes.txt"), m_limits, m_limits.definitions);
        const std::size_t id = table.Require("route_id");
        const auto shortName = table.Column("route_short_name");
        const auto longName = table.Column("route_long_name");
        // One name column is enough. The absent one reads as empty text for every route.
        if (!shortName && !longName) {
            throw FeedError(table.Name() +
                            ":1: the header has neither route_short_name nor route_long_name");
        }
        while (table.Next()) {
            RouteRecord route;
            // The views from the table point into the record buffer, which the next call of Next
            // overwrites, so whatever is kept has to be copied into a string.
            route.id = table.Value(id);
            if (route.id.empty()) {
                table.Fail("route_id is empty");
            }
            route.shortName = table.Value(shortName);
            route.longName = table.Value(longName);
            // The position is taken before the push_back below, so the index and the vector agree.
            // A duplicate throws in between, and the import ends there.
            const auto [it, added] =
                m_routeIndex.emplace(route.id, static_cast<std::uint32_t>(m_routes.size()));
            if (!added) {
                table.Fail("route_id " + Quoted(route.id) + " is defined twice");
            }
            m_routes.push_back(std::move(route));
        }
    }

    // Keeps stops and names apart: stops whose cleaned names are equal share one entry in m_names.
    // Stops "A1" and "A2", both called "Market", give m_stopName {0, 0} and a single name.
    // Patterns are later compared on these name positions, so it makes no difference which
    // platform a trip uses.
    void ReadStops() {
        auto stream = OpenRequired(m_feed, "stops.txt");
        CsvTable table(*stream, m_feed.Describe("stops.txt"), m_limits, m_limits.definitions);
        const std::size_t id = table.Require("stop_id");
        const std::size_t name = table.Require("stop_name");
        const auto lat = table.Column("stop_lat");
        const auto lon = table.Column("stop_lon");
        m_hasCoordinates = lat.has_value() && lon.has_value();
        while (table.Next()) {
            const std::string_view stopId = table.Value(id);
            if (stopId.empty()) {
                table.Fail("stop_id is empty");
            }
            // The raw field is enough here, as CleanStopName trims after its own conversions.
            CString clean = CleanStopName(table.Raw(name));
            const bool unnamed = clean.empty();
            if (unnamed) {
                // A name is needed to be a stop at all; the id is the best the feed offers.
                clean = CleanStopName(stopId);
            }
            if (clean.empty()) {
                // An id of white space alone (U+3000, say) would name the stop with nothing.
                table.Fail("stop_id " + Quoted(stopId) +
                           " is only white space and the stop has no stop_name: it has no name "
                           "to be written under");
            }
            const auto [it, added] =
                m_stopIndex.emplace(stopId, static_cast<std::uint32_t>(m_stopName.size()));
            if (!added) {
                table.Fail("stop_id " + Quoted(stopId) + " is defined twice");
            }
            const auto [named, isNew] =
                m_nameIndex.emplace(clean, static_cast<std::uint32_t>(m_names.size()));
            // The vectors kept per name grow together here; an index into one is valid in the
            // others.
            if (isNew) {
                m_names.push_back(clean);
                m_nameFromId.push_back(false);
                m_nameHadHyphen.push_back(false);
                m_nameWritten.push_back(false);
            }
            // These three are the vectors per stop and must each get one entry per row, or the
            // positions stored in m_stopIndex would point to the wrong stop.
            m_stopName.push_back(named->second);
            m_stopIds.emplace_back(stopId);
            m_stopWhere.push_back(Where(table.Value(lat), table.Value(lon)));
            if (unnamed) {
                m_nameFromId[named->second] = true;
            }
            // Looks at the text the name was made from, since the cleaned name no longer holds a
            // '-'. As with m_nameFromId, one such stop is enough to mark a name that several
            // share.
            if ((unnamed ? stopId : table.Raw(name)).find('-') != std::string_view::npos) {
                m_nameHadHyphen[named->second] = true;
            }
        }
    }

    void ReadTrips() {
        auto stream = OpenRequired(m_feed, "trips.txt");
        CsvTable table(*stream, m_feed.Describe("trips.txt"), m_limits, m_limits.definitions);
        const std::size_t routeId = table.Require("route_id");
        const std::size_t tripId = table.Require("trip_id");
        const auto direction = table.Column("direction_id");
        while (table.Next()) {
            TripRecord trip;
            trip.line = table.Line();
            const std::string_view route = table.Value(routeId);
            // Trips may only refer to routes already read, which is why ReadRoutes has to run
            // first.
            const auto found = m_routeIndex.find(std::string(route));
            if (found == m_routeIndex.end()) {
                table.Fail("route_id " + Quoted(route) + " is not in routes.txt");
            }
            trip.route = found->second;
            // A missing column reads as empty too, and both leave the direction at -1. Any other
            // value than 0 or 1 is refused rather than treated as unknown.
            const std::string_view dir = table.Value(direction);
            if (dir == "0" || dir == "1") {
                trip.direction = dir[0] - '0';
            } else if (!dir.empty()) {
                table.Fail("direction_id must be 0 or 1, not " + Quoted(dir));
            }
            const std::string_view id = table.Value(tripId);
            if (id.empty()) {
                table.Fail("trip_id is empty");
            }
            const auto [it, added] =
                m_tripIndex.emplace(id, static_cast<std::uint32_t>(m_trips.size()));
            if (!added) {
                // On a duplicate, emplace leaves the first entry in place, so `it` leads to the
                // trip defined earlier.
                table.Fail("trip_id " + Quoted(id) + " is defined twice (first on line " +
                           std::to_string(m_trips[it->second].line) + ")");
            }
            m_trips.push_back(trip);
            m_tripIds.emplace_back(id);
        }
    }

    // Streams stop_times.txt: only four numbers per row are kept.
    void ReadStopTimes() {
        auto stream = OpenRequired(m_feed, "stop_times.txt");
        CsvTable table(*stream, m_feed.Describe("stop_times.txt"), m_limits, m_limits.stopTimes);
        const std::size_t tripId = table.Require("trip_id");
        const std::size_t stopId = table.Require("stop_id");
        const std::size_t sequence = table.Require("stop_sequence");
        std::string lastTrip;
        std::uint32_t lastTripIndex = 0;
        // Needed for the first row: an empty trip_id there would equal the still empty lastTrip
        // and skip the lookup that rejects it.
        bool haveLast = false;
        // One string reused for the lookups, because the maps are keyed by std::string and a new
        // string per row would cost an allocation for long ids.
        std::string key;
        while (table.Next()) {
            const std::string_view trip = table.Value(tripId);
            // Rows come grouped by trip in nearly every feed: look the trip up once per group.
            if (!haveLast || trip != lastTrip) {
                key.assign(trip);
                const auto found = m_tripIndex.find(key);
                if (found == m_tripIndex.end()) {
                    table.Fail("trip_id " + Quoted(trip) + " is not in trips.txt");
                }
                lastTrip = key;
                lastTripIndex = found->second;
                haveLast = true;
            }
            const std::string_view stop = table.Value(stopId);
            key.assign(stop);
            const auto foundStop = m_stopIndex.find(key);
            if (foundStop == m_stopIndex.end()) {
                table.Fail("stop_id " + Quoted(stop) + " is not in stops.txt");
            }
            const std::string_view seqText = table.Value(sequence);
            const auto seq = Unsigned(seqText);
            if (!seq) {
                table.Fail("stop_sequence must be a non-negative integer, not " + Quoted(seqText));
            }
            // A line number that does not fit 32 bits is pinned to the maximum instead of wrapping
            // round to a small, misleading one.
            const long line = table.Line();
            m_stopTimes.push_back(
                StopTime{lastTripIndex, *seq, foundStop->second,
                         line > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(line)});
            m_trips[lastTripIndex].hasStopTimes = true;
        }
        // The assembly reports faults after the tables are gone, so the names for its messages are
        // saved now.
        m_stopTimesName = table.Name();
        m_tripsName = m_feed.Describe("trips.txt");
    }

    // The number of every route that has trips: its short name when that is a plain integer
    // not taken yet, else one after the largest, in name order.
    void Number(std::vector<ImportedRoute>& routes, GtfsImport& out) {
        // Short names "5", "12", "5" and "N1" show the scheme: the first two routes get 5 and 12,
        // the second "5" and "N1" wait in byName and get 13 and 14. The comparison is between
        // numbers, so "05" also clashes with "5".
        std::set<int> taken;
        std::vector<std::size_t> byName;
        for (std::size_t i = 0; i < routes.size(); ++i) {
            const auto plain = PlainInteger(routes[i].shortName);
            if (plain && taken.insert(*plain).second) {
                routes[i].number = *plain;
            } else {
                if (plain) {
                    out.notes.push_back("route_id " + Quoted(routes[i].routeId) +
                                        " has the short name " + Quoted(routes[i].shortName) +
                                        " of a route numbered before it; it gets a number of "
                                        "its own");
                }
                byName.push_back(i);
            }
        }
        // route_id is unique and comes last in the comparison, so no two routes tie and the same
        // feed gets the same numbers each time.
        std::sort(byName.begin(), byName.end(), [&](std::size_t a, std::size_t b) {
            const ImportedRoute& x = routes[a];
            const ImportedRoute& y = routes[b];
            return std::tie(x.shortName, x.longName, x.routeId) <
                   std::tie(y.shortName, y.longName, y.routeId);
        });
        // Wider than int, so that one more than INT_MAX can be held and tested. A route called
        // 2147483647 is fine by itself; the error comes only when another route still needs a
        // number after it.
        long long next = taken.empty() ? 1 : static_cast<long long>(*taken.rbegin()) + 1;
        for (std::size_t i : byName) {
            if (next > INT_MAX) {
                throw FeedError("route_id " + Quoted(routes[i].routeId) +
                                ": no route number is left after " + std::to_string(INT_MAX));
            }
            routes[i].number = static_cast<int>(next++);
        }
        out.routesByName = byName.size();
        // Numbers are distinct by now, so this fixes the order of the routes in the output files.
        std::sort(routes.begin(), routes.end(), [](const ImportedRoute& a, const ImportedRoute& b) {
            return a.number < b.number;
        });
    }

    // Per route and direction: each stop pattern (names, repeats at one place written once),
    // how many trips follow it and the first trip that does.
    struct Pattern {
        // How often the pattern is run decides which one is written; firstTrip, the lowest
        // position in trips.txt, settles ties.
        std::size_t trips = 0;
        std::uint32_t firstTrip = 0;
        // Index into m_patternWritten, unique across all routes and directions.
        std::size_t id = 0; // in the order the patterns are met
    };
    struct Direction {
        std::uint32_t route = 0;
        int direction = -1;
        std::uint32_t firstTrip = 0;
        std::size_t trips = 0;
        // Keyed by the sequence of name positions, so trips that differ only in platforms of the
        // same name count as one pattern.
        std::map<std::vector<std::uint32_t>, Pattern> patterns;
    };

    // The order matters. Every trip must have rows before patterns are collected, and the rows
    // must be sorted for that; directions are dropped and ordered before lines are made of them.
    // WriteLines marks the patterns, names and routes it used, which Platforms and AddNotes then
    // read, and Number needs the routes that have lines.
    GtfsImport Assemble() {
        GtfsImport out;
        out.feedRoutes = m_routes.size();
        out.feedTrips = m_trips.size();
        out.feedStops = m_stopName.size();
        out.feedStopTimes = m_stopTimes.size();
        CheckEveryTripRuns();
        SortStopTimes();
        std::vector<Direction> directions = CollectPatterns();
        LeaveOutTripsWithoutDirection(directions);
        OrderDirections(directions);
        std::vector<ImportedRoute> routes = WriteLines(directions);
        Number(routes, out);
        out.routes = std::move(routes);
        Platforms(out);
        AddNotes(out);
        return out;
    }

    // A stop's position, when its stop_lat and stop_lon are numbers on the globe.
    static std::optional<BUS::Platform> Where(std::string_view lat, std::string_view lon) {
        const std::optional<double> y = BUS::ParseDegrees(lat);
        const std::optional<double> x = BUS::ParseDegrees(lon);
        // The bounds themselves are accepted: latitude 90 is kept, 90.5 is not. An unusable
        // position does not stop the import; the stop merely has no place.
        if (!y || !x || *y < -90 || *y > 90 || *x < -180 || *x > 180) {
            return std::nullopt;
        }
        return BUS::Platform{*y, *x};
    }

    // The stops that trips on the written patterns call at, for the coordinates file.
    void Platforms(GtfsImport& out) const {
        // Marks stops through the pattern of each trip, not through the written line, which holds
        // names only. So when two trips run the same names from different platforms, both
        // platforms are listed.
        std::vector<bool> used(m_stopName.size(), false);
        for (const StopTime& row : m_stopTimes) {
            if (m_patternWritten[m_tripPattern[row.trip]]) {
                used[row.stop] = true;
            }
        }
        std::vector<std::string> placeless;
        // Going by position lists the platforms in the order of stops.txt, each at most once
        // however many trips call there.
        for (std::size_t stop = 0; stop < used.size(); ++stop) {
            if (!used[stop]) {
                continue;
            }
            if (!m_stopWhere[stop]) {
                placeless.push_back(m_stopIds[stop]);
                continue;
            }
            out.platforms.push_back({m_names[m_stopName[stop]], m_stopIds[stop],
                                     m_stopWhere[stop]->lat, m_stopWhere[stop]->lon});
        }
        // A feed without the columns at all says nothing of where its stops are; the count of
        // platforms written (none) tells the user. Stops that lack them in a feed that has
        // them are named.
        if (m_hasCoordinates && !placeless.empty()) {
            out.notes.push_back(text::Plural(placeless.size(), "stop", "stops") +
                                " of the written lines without a usable stop_lat and stop_lon " +
                                "left out of the coordinates file: stop_id " + ListSome(placeless));
        }
    }

    void CheckEveryTripRuns() const {
        // Checked apart from the loop, which would pass an empty list without complaint.
        if (m_trips.empty()) {
            throw FeedError(m_tripsName + ": the feed has no trips; there is nothing to write");
        }
        for (std::size_t t = 0; t < m_trips.size(); ++t) {
            if (!m_trips[t].hasStopTimes) {
                throw FeedError(m_tripsName + ":" + std::to_string(m_trips[t].line) + ": trip " +
                                Quoted(m_tripIds[t]) + " has no stop times in " + m_stopTimesName);
            }
        }
    }

    // Brings the rows of each trip together in stop_sequence order, which CollectPatterns depends
    // on. Files already in order skip the sort. It is stable, so two rows with the same sequence
    // stay in file order and the message about them names the later line first.
    void SortStopTimes() {
        const auto byTripAndSequence = [](const StopTime& a, const StopTime& b) {
            return a.trip != b.trip ? a.trip < b.trip : a.sequence < b.sequence;
        };
        if (!std::is_sorted(m_stopTimes.begin(), m_stopTimes.end(), byTripAndSequence)) {
            std::stable_sort(m_stopTimes.begin(), m_stopTimes.end(), byTripAndSequence);
        }
    }

    // Every trip's stop pattern, gathered per route and direction.
    std::vector<Direction> CollectPatterns() {
        std::vector<Direction> directions;
        std::map<std::pair<std::uint32_t, int>, std::size_t> directionIndex;
        std::vector<std::uint32_t> pattern;
        m_tripPattern.assign(m_trips.size(), 0);
        // Each pass takes the whole run of rows of one trip and continues at its end. The first
        // row always belongs to the run, so the loop moves on.
        for (std::size_t at = 0; at < m_stopTimes.size();) {
            const std::uint32_t trip = m_stopTimes[at].trip;
            pattern.clear();
            std::size_t end = at;
            for (; end < m_stopTimes.size() && m_stopTimes[end].trip == trip; ++end) {
                const StopTime& row = m_stopTimes[end];
                // After sorting, equal sequences of a trip are neighbours, so comparing with the
                // row before finds every repeat. `end > at` keeps the comparison from reaching
                // into the previous trip.
                if (end > at && m_stopTimes[end - 1].sequence == row.sequence) {
                    throw FeedError(m_stopTimesName + ":" + std::to_string(row.line) + ": trip " +
                                    Quoted(m_tripIds[trip]) + " has stop_sequence " +
                                    std::to_string(row.sequence) + " twice (also on line " +
                                    std::to_string(m_stopTimes[end - 1].line) + ")");
                }
                const std::uint32_t name = m_stopName[row.stop];
                // Compares names, not stops: calls at A, B, B, C become A, B, C and m_merged rises
                // by one. Only neighbours merge, so a loop such as A, B, A keeps both calls at A.
                if (!pattern.empty() && pattern.back() == name) {
                    ++m_merged;
                    continue;
                }
                pattern.push_back(name);
            }
            at = end;
            const TripRecord& record = m_trips[trip];
            const auto key = std::make_pair(record.route, record.direction);
            // The map holds positions in `directions` rather than pointers, since the vector may
            // move its elements as it grows.
            auto [found, added] = directionIndex.emplace(key, directions.size());
            if (added) {
                directions.push_back(Direction{record.route, record.direction, trip, 0, {}});
            }
            Direction& direction = directions[found->second];
            direction.firstTrip = std::min(direction.firstTrip, trip);
            ++direction.trips;
            // The key is copied only when the pattern is new, so `pattern` can be reused for the
            // next trip. The new id is the current size of m_patternWritten, and the push_back
            // below must follow to keep the two in step.
            auto [p, isNew] =
                direction.patterns.try_emplace(pattern, Pattern{0, trip, m_patternWritten.size()});
            if (isNew) {
                m_patternWritten.push_back(false);
            }
            m_tripPattern[trip] = p->second.id;
            ++p->second.trips;
            p->second.firstTrip = std::min(p->second.firstTrip, trip);
        }
        return directions;
    }

    // A route whose trips say their direction, but some do not: those could run either way,
    // and a third line of the route would be one the route list never shows. They are left
    // out, and the report says so. A route none of whose trips says one keeps them all.
    void LeaveOutTripsWithoutDirection(std::vector<Direction>& directions) {
        // Collected in a pass of its own, because trips without a direction may come before the
        // first trip of the route that has one. A route with 10 trips in direction 0, 9 in
        // direction 1 and 2 without loses the last two.
        std::set<std::uint32_t> directed;
        for (const Direction& d : directions) {
            if (d.direction != -1) {
                directed.insert(d.route);
            }
        }
        const auto undirected = [&](const Direction& d) {
            return d.direction == -1 && directed.count(d.route) != 0;
        };
        // Counted before the erase, while the groups are still there. A route has at most one
        // group without direction, so its id is listed once.
        for (const Direction& d : directions) {
            if (undirected(d)) {
                m_withoutDirection += d.trips;
                m_routesWithoutDirection.push_back(m_routes[d.route].id);
            }
        }
        directions.erase(std::remove_if(directions.begin(), directions.end(), undirected),
                         directions.end());
    }

    // Outbound first (direction 0, else the direction seen first), then the other.
    static void OrderDirections(std::vector<Direction>& directions) {
        // WriteLines adds lines in this order, so it decides which line of a route comes first.
        // Direction 0 leads even when a trip of direction 1 stands earlier in trips.txt.
        std::sort(directions.begin(), directions.end(), [](const Direction& a, const Direction& b) {
            if (a.route != b.route) {
                return a.route < b.route;
            }
            if ((a.direction == 0) != (b.direction == 0)) {
                return a.direction == 0;
            }
            return a.firstTrip < b.firstTrip;
        });
    }

    // One line per route and direction: its most frequent pattern, between equally frequent
    // ones the one run first. Routes in the order of routes.txt.
    std::vector<ImportedRoute> WriteLines(const std::vector<Direction>& directions) {
        std::vector<ImportedRoute> routes;
        // Per route of the feed, its position in `routes`, or -1 as long as none of its directions
        // has been written.
        std::vector<std::int64_t> routeAt(m_routes.size(), -1);
        for (const Direction& direction : directions) {
            if (routeAt[direction.route] < 0) {
                routeAt[direction.route] = static_cast<std::int64_t>(routes.size());
                const RouteRecord& record = m_routes[direction.route];
                routes.push_back(
                    ImportedRoute{0, record.id, record.shortName, record.longName, {}});
                m_routes[direction.route].hasTrips = true;
            }
            // A direction is created together with its first pattern, so the loop always finds a
            // best one and the pointer can be used below. With 5, 5 and 3 trips whose first trips
            // are 7, 2 and 0, the second pattern wins: it ties on count and was run earlier.
            const std::vector<std::uint32_t>* best = nullptr;
            Pattern bestStat;
            for (const auto& [stops, stat] : direction.patterns) {
                if (best == nullptr || stat.trips > bestStat.trips ||
                    (stat.trips == bestStat.trips && stat.firstTrip < bestStat.firstTrip)) {
                    best = &stops;
                    bestStat = stat;
                }
            }
            // In that example 13 trips less the 5 on the chosen pattern leaves 8 to report.
            m_offPattern += direction.trips - bestStat.trips;
            // From here on, every trip with this pattern id counts as written when Platforms looks
            // for stops.
            m_patternWritten[bestStat.id] = true;
            std::vector<CString> line;
            line.reserve(best->size());
            for (std::uint32_t name : *best) {
                line.push_back(m_names[name]);
                // Lets AddNotes count only names that reach the output.
                m_nameWritten[name] = true;
            }
            routes[static_cast<std::size_t>(routeAt[direction.route])].lines.push_back(
                std::move(line));
        }
        std::sort(routes.begin(), routes.end(),
                  [&](const ImportedRoute& a, const ImportedRoute& b) {
                      return m_routeIndex.at(a.routeId) < m_routeIndex.at(b.routeId);
                  });
        return routes;
    }

    // What was dropped or changed, counted on what was written.
    void AddNotes(GtfsImport& out) const {
        std::vector<std::string> withoutTrips;
        // Routes whose hasTrips is still false got no line from WriteLines.
        for (const RouteRecord& route : m_routes) {
            if (!route.hasTrips) {
                withoutTrips.push_back(route.id);
            }
        }
        if (!withoutTrips.empty()) {
            out.notes.push_back(text::Plural(withoutTrips.size(), "route has", "routes have") +
                                " no trips and " + (withoutTrips.size() == 1 ? "is" : "are") +
                                " left out: route_id " + ListSome(withoutTrips));
        }
        if (m_withoutDirection > 0) {
            out.notes.push_back(text::Plural(m_withoutDirection, "trip has", "trips have") +
                                " no direction_id while other trips of " +
                                (m_withoutDirection == 1 ? "its route have one; it is"
                                                         : "their route have one; they are") +
                                " left out, as either direction could be " +
                                (m_withoutDirection == 1 ? "its" : "theirs") + ": route_id " +
                                ListSome(m_routesWithoutDirection));
        }
        if (m_offPattern > 0) {
            out.notes.push_back(text::Plural(m_offPattern, "trip is", "trips are") +
                                " not on the stop pattern written for " +
                                (m_offPattern == 1 ? "its" : "their") +
                                " route and direction, the most frequent one");
        }
        if (m_merged > 0) {
            out.notes.push_back(text::Plural(m_merged, "call", "calls") +
                                " right after a call at a stop of the same name: written once");
        }
        std::size_t unnamed = 0;
        std::size_t hyphen = 0;
        std::size_t dotted = 0;
        // Counts distinct names on written lines, not stops: three platforms sharing one
        // hyphenated name add one.
        for (std::size_t name = 0; name < m_names.size(); ++name) {
            if (m_nameWritten[name]) {
                unnamed += m_nameFromId[name] ? 1 : 0;
                hyphen += m_nameHadHyphen[name] ? 1 : 0;
                dotted += m_names[name].find(u'.') != CString::npos ? 1 : 0;
            }
        }
        if (unnamed > 0) {
            out.notes.push_back(text::Plural(unnamed, "stop has", "stops have") +
                                " no stop_name and " + (unnamed == 1 ? "is" : "are") +
                                " named by the stop_id");
        }
        if (hyphen > 0) {
            out.notes.push_back(text::Plural(hyphen, "stop name holds", "stop names hold") +
                                " '-', written as '\u2013' so that the name stays whole");
        }
        if (dotted > 0) {
            out.notes.push_back(text::Plural(dotted, "stop name holds", "stop names hold") +
                                " full stops, which the route file reader leaves out");
        }
    }

    FeedSource& m_feed;
    FeedLimits m_limits;
    std::vector<RouteRecord> m_routes;
    // The three id maps lead to positions in the vectors filled alongside them; entries are never
    // removed, so a position stays valid.
    IdIndex m_routeIndex;
    IdIndex m_stopIndex;
    std::vector<std::uint32_t> m_stopName; // per stop: its name's index in m_names
    std::vector<std::string> m_stopIds;
    std::vector<std::optional<BUS::Platform>> m_stopWhere;
    bool m_hasCoordinates = false; // stops.txt has stop_lat and stop_lon
    // Each distinct cleaned name once, in the order first met in stops.txt.
    std::vector<CString> m_names;
    // Per name: given by a stop_id for want of a stop_name; cleaned of a '-'; on a line written.
    std::vector<bool> m_nameFromId;
    std::vector<bool> m_nameHadHyphen;
    std::vector<bool> m_nameWritten;
    std::unordered_map<CString, std::uint32_t> m_nameIndex;
    std::vector<TripRecord> m_trips;
    std::vector<std::string> m_tripIds;
    IdIndex m_tripIndex;
    std::vector<StopTime> m_stopTimes;
    // File names as messages show them, saved for the faults found during the assembly.
    std::string m_stopTimesName;
    std::string m_tripsName;
    // What the assembly dropped or merged, for the notes.
    std::size_t m_merged = 0;
    std::size_t m_offPattern = 0;
    std::size_t m_withoutDirection = 0;
    // Per trip its pattern's id; per pattern whether it was written as a line.
    std::vector<std::size_t> m_tripPattern;
    std::vector<bool> m_patternWritten;
    std::vector<std::string> m_routesWithoutDirection;
};

// A table cell: tabs and line breaks would cut the row.
std::string Cell(std::string_view s) {
    std::string out(s);
    // Each character is replaced by one space, so a CR LF inside a quoted field becomes two.
    std::replace_if(
        out.begin(), out.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
    return out;
}

} // namespace

std::size_t GtfsImport::Lines() const {
    std::size_t n = 0;
    for (const ImportedRoute& route : routes) {
        n += route.lines.size();
    }
    return n;
}

std::size_t GtfsImport::Stops() const {
    // Counts distinct names, so a stop on both lines of a route, or one with several platforms,
    // counts once. The views point into `import` strings and live no longer than this call.
    std::set<CStringView> names;
    for (const ImportedRoute& route : routes) {
        for (const auto& line : route.lines) {
            names.insert(line.begin(), line.end());
        }
    }
    return names.size();
}

CString CleanStopName(std::string_view utf8) {
    CString name = unicode::Nfc(text::FromUtf8(utf8));
    for (char16_t& c : name) {
        if (c == u'\t' || c == u'\r' || c == u'\n') {
            c = u' ';
        } else if (c == u'-') {
            c = kEnDash;
        }
    }
    return CString(text::Trimmed(name));
}

GtfsImport ReadGtfsFeed(const std::string& path, const FeedLimits& limits) {
    // The feed is open only during this call; the import holds copies of its text. The limits go
    // to both sides, as the source bounds the bytes and the reader the fields and records.
    const std::unique_ptr<FeedSource> feed = FeedSource::Open(path, limits);
    return ReadGtfsFeed(*feed, limits);
}

GtfsImport ReadGtfsFeed(FeedSource& feed, const FeedLimits& limits) {
    return Reader(feed, limits).Read();
}

std::string RouteFileBytes(const GtfsImport& import) {
    // The two bytes are the order mark of little-endian UTF-16, the encoding of all that follows.
    std::string out = "\xFF\xFE";
    for (const ImportedRoute& route : import.routes) {
        for (const auto& line : route.lines) {
            // The number is repeated on each line of a route: route 5 with two directions gives
            // "5", a tab and "A - B - C", then "5", a tab and "C - B - A".
            text::AppendUtf16LE(out, text::FromAscii(std::to_string(route.number)));
            text::AppendUtf16LE(out, u"\t");
            for (std::size_t i = 0; i < line.size(); ++i) {
                if (i > 0) {
                    text::AppendUtf16LE(out, u" - ");
                }
                text::AppendUtf16LE(out, line[i]);
            }
            text::AppendUtf16LE(out, u"\r\n");
        }
    }
    return out;
}

std::string RouteTableText(const GtfsImport& import) {
    std::string out = "number\tshort_name\tlong_name\n";
    // One row per route, not per line. The names pass through Cell because a quoted field of the
    // feed may hold tabs and line breaks.
    for (const ImportedRoute& route : import.routes) {
        out += std::to_string(route.number) + "\t" + Cell(route.shortName) + "\t" +
               Cell(route.longName) + "\n";
    }
    return out;
}

std::string StopCoordinatesText(const GtfsImport& import) {
    std::string out = "name\tlat\tlon\tstop_id\n";
    // The longest text for a position on the globe, with latitude -90 and longitude -180, takes 30
    // characters, so it fits with room to spare.
    char degrees[64];
    for (const ImportedPlatform& p : import.platforms) {
        // Nine decimals keep a millimetre; %.9f never writes an exponent.
        std::snprintf(degrees, sizeof degrees, "\t%.9f\t%.9f\t", p.lat, p.lon);
        out += text::ToUtf8(p.name);
        out += degrees;
        out += Cell(p.stopId);
        out += '\n';
    }
    return out;
}

namespace {

// The files of an import: the route file FILE first, so that it is replaced last and its
// replacement commits the others; then the files beside it.
struct ImportFile {
    // Plain function pointers, which the lambdas below convert to because they capture nothing.
    std::string (*path)(const std::string& routeFile);
    std::string (*bytes)(const GtfsImport& import);
};

// The order is shared by the constructor and Write of ImportWriter, which match files by their
// position here. A new output file needs an entry in this table and nothing else in those two.
const ImportFile kImportFiles[] = {
    {[](const std::string& file) { return file; }, RouteFileBytes},
    {[](const std::string& file) { return file + ".routes.tsv"; }, RouteTableText},
    {[](const std::string& file) {
         return text::ToNativeBytes(BUS::CoordinatesPathFor(text::FromNativeBytes(file)));
     },
     StopCoordinatesText},
};

} // namespace

// Registers the feed's path and the output paths before anything is written; it needs no import,
// so it can run before the feed is read.
ImportWriter::ImportWriter(const std::string& outPath, const std::string& feedPath) {
    m_files.Protect(feedPath);
    for (const ImportFile& file : kImportFiles) {
        m_files.Add(file.path(outPath));
    }
}

void ImportWriter::Write(const GtfsImport& import) {
    // Counts along with the Add calls of the constructor, so the bytes of each entry go to the
    // path registered for it.
    std::size_t index = 0;
    for (const ImportFile& file : kImportFiles) {
        m_files.Write(index++, file.bytes(import));
    }
    // Reached only when every file has been written; an exception from building or writing one of
    // them skips it.
    m_files.Commit();
}

void WriteImport(const GtfsImport& import, const std::string& outPath,
                 const std::string& feedPath) {
    // For callers that already have the import: registers the paths and writes in one go.
    ImportWriter(outPath, feedPath).Write(import);
}

} // namespace tools
