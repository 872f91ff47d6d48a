/*
 * Turns planned options into JSON in two ways that must give the same text. PlanJson builds the
 * library's tree; PlanWriter appends the text directly and takes its names from a template
 * argument: GraphNames escapes each on request, TableNames slices the strings a PlanNames holds
 * ready. Both ways check stop numbers, lines and ride positions against the network and throw
 * std::out_of_range. A key added, renamed or moved in one way has to change in the other too.
 */
#include "json/PlanJson.h"

#include "base/StringOps.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <variant>

namespace planjson {

namespace {

// Stops count from 1 and the table from 0, so stop 3 is entry 2. Stop 0 has to be turned away
// here, as 0 - 1 would wrap to a huge index.
std::string StopName(const BUS::BusGraph& graph, int stop) {
    if (stop < 1 || static_cast<std::size_t>(stop) > graph.m_stopNames.size()) {
        throw std::out_of_range("no stop " + std::to_string(stop) + " in the network");
    }
    return text::ToUtf8(graph.m_stopNames[static_cast<std::size_t>(stop) - 1]);
}

nlohmann::ordered_json RideJson(const BUS::BusGraph& graph, const trip::Ride& ride) {
    if (ride.line < 0 || static_cast<std::size_t>(ride.line) >= graph.m_paths.size()) {
        throw std::out_of_range("no line " + std::to_string(ride.line) + " in the network");
    }
    const auto& stops = graph.m_paths[static_cast<std::size_t>(ride.line)]->m_stops;
    // board and alight are positions in the line, not stop numbers. With board at least 0 and
    // alight not below it, the cast of alight cannot wrap, and the list built next holds at least
    // one name, which front() and back() need. Equal positions pass and give a single stop.
    if (ride.board < 0 || ride.board > ride.alight ||
        static_cast<std::size_t>(ride.alight) >= stops.size()) {
        throw std::out_of_range("a ride beyond its line");
    }
    nlohmann::ordered_json names = nlohmann::ordered_json::array();
    for (int k = ride.board; k <= ride.alight; ++k) {
        names.push_back(text::ToUtf8(stops[static_cast<std::size_t>(k)]));
    }
    // Braced lists are evaluated left to right, so the first and last names are copied before the
    // move empties the list; "stops" has to stay last.
    return {{"route", ride.route},
            {"from", names.front()},
            {"to", names.back()},
            {"stops", std::move(names)}};
}

} // namespace

nlohmann::ordered_json PlanJson(const BUS::BusGraph& graph, int from, int to,
                                const std::vector<trip::Option>& options) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const trip::Option& option : options) {
        nlohmann::ordered_json legs = nlohmann::ordered_json::array();
        for (const trip::Leg& leg : option.legs) {
            if (const auto* ride = std::get_if<trip::Ride>(&leg)) {
                legs.push_back(RideJson(graph, *ride));
            } else {
                const auto& walk = std::get<trip::Walk>(leg);
                legs.push_back({{"walk_m", walk.metres},
                                {"from", StopName(graph, walk.from)},
                                {"to", StopName(graph, walk.to)}});
            }
        }
        // ordered_json keeps keys as inserted, so this order is the order in the text, and
        // WriteOption repeats it.
        list.push_back({{"rides", option.rides},
                        {"changes", option.changes},
                        {"stops_ridden", option.stopsRidden},
                        {"walk_m", option.walkMetres},
                        {"seconds", option.seconds},
                        {"legs", std::move(legs)}});
    }
    // from and to are looked up even when there are no options, so a bad number throws in that
    // case too.
    return {
        {"from", StopName(graph, from)}, {"to", StopName(graph, to)}, {"options", std::move(list)}};
}

namespace {

// The text of a plan written piece by piece in the order PlanJson's tree is dumped. Only the
// names come from the library (escaped as it escapes them); the rest is keys that need no
// escaping and integers, written as the library writes them (plain decimal, a minus sign
// before a negative one).
template <typename Names>
class PlanWriter {
public:
    explicit PlanWriter(const Names& names) : m_names(names) {}

    std::string Write(int from, int to, const std::vector<trip::Option>& options) {
        m_out.reserve(m_names.Estimate(options));
        m_out += R"({"from":)";
        m_out += m_names.Name(from);
        m_out += R"(,"to":)";
        m_out += m_names.Name(to);
        m_out += R"(,"options":[)";
        for (std::size_t i = 0; i < options.size(); ++i) {
            if (i > 0) {
                m_out += ',';
            }
            WriteOption(options[i]);
        }
        m_out += "]}";
        // A member is not moved out by a plain return. The text leaves the writer here, which is
        // why PlanJsonText makes a new writer for each call.
        return std::move(m_out);
    }

private:
    const Names& m_names;
    std::string m_out;

    void Integer(int value) {
        // A 32-bit int takes at most 11 characters (-2147483648), so to_chars cannot run out of
        // room. It writes no final zero; result.ptr marks the end.
        char digits[16];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        m_out.append(digits, result.ptr);
    }

    void WriteOption(const trip::Option& option) {
        m_out += R"({"rides":)";
        Integer(option.rides);
        m_out += R"(,"changes":)";
        Integer(option.changes);
        m_out += R"(,"stops_ridden":)";
        Integer(option.stopsRidden);
        m_out += R"(,"walk_m":)";
        Integer(option.walkMetres);
        m_out += R"(,"seconds":)";
        Integer(option.seconds);
        m_out += R"(,"legs":[)";
        for (std::size_t i = 0; i < option.legs.size(); ++i) {
            if (i > 0) {
                m_out += ',';
            }
            if (const auto* ride = std::get_if<trip::Ride>(&option.legs[i])) {
                WriteRide(*ride);
            } else {
                const auto& walk = std::get<trip::Walk>(option.legs[i]);
                m_out += R"({"walk_m":)";
                Integer(walk.metres);
                m_out += R"(,"from":)";
                m_out += m_names.Name(walk.from);
                m_out += R"(,"to":)";
                m_out += m_names.Name(walk.to);
                m_out += '}';
            }
        }
        m_out += "]}";
    }

    void WriteRide(const trip::Ride& ride) {
        // Names supplies the line as anything with size() and Number(k), the stop number at
        // position k. A ride from 2 to 4 on stops 7, 9, 5, 8, 1 writes the name of 5 as "from", of
        // 1 as "to", and of 5, 8 and 1 as "stops".
        const auto line = m_names.Line(ride.line);
        if (ride.board < 0 || ride.board > ride.alight ||
            static_cast<std::size_t>(ride.alight) >= line.size()) {
            throw std::out_of_range("a ride beyond its line");
        }
        const auto board = static_cast<std::size_t>(ride.board);
        const auto alight = static_cast<std::size_t>(ride.alight);
        m_out += R"({"route":)";
        Integer(ride.route);
        m_out += R"(,"from":)";
        m_out += m_names.Name(line.Number(board));
        m_out += R"(,"to":)";
        m_out += m_names.Name(line.Number(alight));
        m_out += R"(,"stops":[)";
        for (std::size_t k = board; k <= alight; ++k) {
            if (k > board) {
                m_out += ',';
            }
            m_out += m_names.Name(line.Number(k));
        }
        m_out += "]}";
    }
};

// The names of a graph escaped as they are asked for.
class GraphNames {
public:
    explicit GraphNames(const BUS::BusGraph& graph) : m_graph(graph) {}
    std::string Name(int stop) const {
        return nlohmann::ordered_json(StopName(m_graph, stop)).dump();
    }
    const BUS::LineStops& Line(int line) const {
        if (line < 0 || static_cast<std::size_t>(line) >= m_graph.m_paths.size()) {
            throw std::out_of_range("no line " + std::to_string(line) + " in the network");
        }
        return m_graph.m_paths[static_cast<std::size_t>(line)]->m_stops;
    }
    static std::size_t Estimate(const std::vector<trip::Option>& options) {
        return 64 + 512 * options.size();
    }

private:
    const BUS::BusGraph& m_graph;
};

// The names of a loaded network, escaped when it was loaded.
class TableNames {
public:
    struct Stops {
        const std::uint32_t* numbers;
        std::size_t count;
        std::size_t size() const { return count; }
        int Number(std::size_t k) const { return static_cast<int>(numbers[k]); }
    };
    explicit TableNames(const PlanNames& names) : m_names(names) {}
    std::string_view Name(int stop) const { return m_names.Name(stop); }
    Stops Line(int line) const {
        Stops stops{};
        stops.numbers = m_names.LineStops(line, stops.count);
        return stops;
    }
    // Room for every name the answer shows at the table's average length, and the rest.
    std::size_t Estimate(const std::vector<trip::Option>& options) const {
        std::size_t names = 2;
        for (const trip::Option& option : options) {
            for (const trip::Leg& leg : option.legs) {
                const auto* ride = std::get_if<trip::Ride>(&leg);
                // A ride shows alight - board + 1 stops plus "from" and "to", hence + 3: positions
                // 2 to 5 give 6 names. A walk shows 2. A reversed ride also counts 2, so that no
                // negative difference becomes a huge reserve before WriteRide rejects it.
                names += ride != nullptr && ride->alight >= ride->board
                             ? static_cast<std::size_t>(ride->alight - ride->board) + 3
                             : 2;
            }
        }
        // At least 1, so that an empty table does not divide by zero.
        const std::size_t stops = std::max<std::size_t>(1, m_names.StopCount());
        // The 2 covers the division's rounding down and a comma: 14500 bytes over 1000 names give
        // 16.
        const std::size_t average = m_names.TextBytes() / stops + 2;
        return 32 + names * average + options.size() * 160;
    }

private:
    const PlanNames& m_names;
};

} // namespace

PlanNames::PlanNames(const BUS::BusGraph& graph) {
    // One offset more than there are names, so that a name ends where the next begins. Names
    // written as 3 and 4 bytes give 0, 3, 7, and stop 2 is the 4 bytes from 3.
    m_nameBegin.reserve(graph.m_stopNames.size() + 1);
    m_nameBegin.push_back(0);
    for (const CStringView name : graph.m_stopNames) {
        m_text += nlohmann::ordered_json(text::ToUtf8(name)).dump();
        // Tested before the cast, so that no offset into m_text wraps.
        if (m_text.size() > UINT32_MAX) {
            throw std::length_error("stop names too long for one table");
        }
        m_nameBegin.push_back(static_cast<std::uint32_t>(m_text.size()));
    }
    m_text.shrink_to_fit(); // kept as long as the network: no room left from its growing
    std::size_t lineStops = 0;
    for (const auto& line : graph.m_paths) {
        lineStops += line->m_stops.size();
    }
    m_lineStops.reserve(lineStops);
    m_lineBegin.reserve(graph.m_paths.size() + 1);
    m_lineBegin.push_back(0);
    for (const auto& line : graph.m_paths) {
        for (std::size_t k = 0; k < line->m_stops.size(); ++k) {
            m_lineStops.push_back(static_cast<std::uint32_t>(line->m_stops.Number(k)));
        }
        m_lineBegin.push_back(static_cast<std::uint32_t>(m_lineStops.size()));
    }
}

// The view points into m_text and lasts only as long as this object keeps it unchanged. A
// default-built table has no stops, so any number throws.
std::string_view PlanNames::Name(int stop) const {
    if (stop < 1 || static_cast<std::size_t>(stop) > StopCount()) {
        throw std::out_of_range("no stop " + std::to_string(stop) + " in the network");
    }
    const std::uint32_t begin = m_nameBegin[static_cast<std::size_t>(stop) - 1];
    const std::uint32_t end = m_nameBegin[static_cast<std::size_t>(stop)];
    return std::string_view(m_text).substr(begin, end - begin);
}

// count is set only on success. A line without stops gives 0, and the pointer must then not be
// read.
const std::uint32_t* PlanNames::LineStops(int line, std::size_t& count) const {
    if (line < 0 || static_cast<std::size_t>(line) >= LineCount()) {
        throw std::out_of_range("no line " + std::to_string(line) + " in the network");
    }
    const std::uint32_t begin = m_lineBegin[static_cast<std::size_t>(line)];
    count = m_lineBegin[static_cast<std::size_t>(line) + 1] - begin;
    return m_lineStops.data() + begin;
}

std::size_t PlanNames::MemoryBytes() const {
    return m_text.capacity() +
           (m_nameBegin.capacity() + m_lineStops.capacity() + m_lineBegin.capacity()) *
               sizeof(std::uint32_t);
}

std::string PlanJsonText(const BUS::BusGraph& graph, int from, int to,
                         const std::vector<trip::Option>& options) {
    const GraphNames names(graph);
    return PlanWriter<GraphNames>(names).Write(from, to, options);
}

// Only ranges are checked: numbers from another network that happen to fit would give wrong names
// and no exception.
std::string PlanJsonText(const PlanNames& names, int from, int to,
                         const std::vector<trip::Option>& options) {
    const TableNames table(names);
    return PlanWriter<TableNames>(table).Write(from, to, options);
}

} // namespace planjson
