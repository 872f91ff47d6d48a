#include "testing/JourneyCases.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>

namespace journeycases {

namespace {

// Metres per degree of latitude on the planner's sphere: along a meridian the walk between two
// platforms is exactly the difference of their positions.
constexpr double kMetresPerDegree = 6371000.0 * 3.14159265358979323846 / 180.0;

std::string Degrees(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.10f", value);
    return text;
}

// "S3": a prefix and a number. (Built step by step: GCC 12 sees a false overlap in
// "S" + std::to_string(i).)
std::string Numbered(const char* prefix, int number) {
    std::string out = prefix;
    out += std::to_string(number);
    return out;
}

} // namespace

Case Make(const std::function<int(int)>& below) {
    Case out;
    constexpr std::array kRadii = {0, 1, 60, 150, 400};
    out.radius = kRadii[static_cast<std::size_t>(below(static_cast<int>(kRadii.size())))];
    out.maxChanges = below(5);

    // Stop names: "S0", "S1", ..., and for some of them a case variant "s3" (one place).
    const int stems = 3 + below(8);
    std::vector<std::string> names;
    for (int i = 0; i < stems; ++i) {
        names.push_back(Numbered("S", i));
        if (below(4) == 0) {
            names.push_back(Numbered("s", i));
        }
    }
    const int pool = static_cast<int>(names.size());

    // Lines of a few routes: each a walk through the pool; some loop back to their first stop,
    // some stay at a stop for two positions, some run over stops no other line uses.
    const int lines = 1 + below(6);
    for (int l = 0; l < lines; ++l) {
        const int route = 1 + below(4);
        const int length = 2 + below(6);
        std::vector<int> stops;
        const bool apart = below(6) == 0;
        for (int k = 0; k < length; ++k) {
            stops.push_back(below(pool));
            if (below(8) == 0) {
                stops.push_back(stops.back());
            }
        }
        if (below(5) == 0) {
            stops.push_back(stops.front());
        }
        std::string line = std::to_string(route) + "\t";
        for (std::size_t k = 0; k < stops.size(); ++k) {
            line +=
                (k == 0 ? "" : " - ") + (apart ? Numbered("X", l) + "_" + std::to_string(stops[k])
                                               : names[static_cast<std::size_t>(stops[k])]);
        }
        out.routes += line + "\n";
    }

    // Sometimes a chain of one-stop rides c0 -> c1 -> ... -> ck, each its own route, beside a
    // long line from c0 to ck and one from c0 to c(k-1): more rides are cheaper there, up to a
    // trip of k rides.
    if (below(3) == 0) {
        const int k = 2 + below(5);
        // Stops of the chain's own, so that no other line cuts it short; it starts in the pool.
        const std::string first = names[static_cast<std::size_t>(below(pool))];
        const auto stem = [&](int i) { return i == 0 ? first : Numbered("C", i); };
        for (int i = 0; i < k; ++i) {
            out.routes += std::to_string(10 + i) + "\t" + stem(i) + " - " + stem(i + 1) + "\n";
        }
        const auto longLine = [&](int end, int hops, const std::string& filler) {
            std::string line = "20\t" + stem(0);
            for (int h = 1; h < hops; ++h) {
                line += " - " + filler + std::to_string(h);
            }
            out.routes += line + " - " + stem(end) + "\n";
        };
        // One ride costs 120 (4k + 1); the ride to c(k-1) and one more 120 (4k - 3) + 420, a
        // little less; the chain 420 k - 300, less again.
        longLine(k, 4 * k + 1, "Y");
        longLine(k - 1, 4 * k - 3, "Z");
    }

    // Platforms: most stops have one to three, on a meridian of one of two clusters at whole
    // metres from its centre, so that walks of exactly the radius and a metre either side
    // happen; some stand off the meridian; some stops have none.
    const int spread = 3 * out.radius + 4;
    struct Row {
        std::string name;
        std::string lat;
        std::string lon;
    };
    std::vector<Row> rows;
    for (int i = 0; i < pool; ++i) {
        if (below(5) == 0) {
            continue;
        }
        const int platforms = 1 + below(3);
        for (int p = 0; p < platforms; ++p) {
            const int cluster = below(4) == 0 ? 1 : 0;
            const double lat0 = 10.5 + 0.2 * cluster;
            const double lon0 = 106.5;
            const double north = below(spread);
            const double east = below(4) == 0 ? below(spread) : 0;
            const double lat = lat0 + north / kMetresPerDegree;
            const double lon =
                lon0 + east / (kMetresPerDegree * std::cos(lat0 * 3.14159265358979323846 / 180));
            // The file may write a name with a full stop or padded; the reader cleans it.
            std::string name = names[static_cast<std::size_t>(i)];
            if (below(8) == 0) {
                name = name.substr(0, 1) + "." + name.substr(1);
            } else if (below(8) == 0) {
                name = " " + name + " ";
            }
            rows.push_back({name, Degrees(lat), Degrees(lon)});
        }
    }
    // Rows the reader skips: a name of no stop, a number that does not parse.
    if (below(3) == 0) {
        rows.push_back({"Nowhere", "10.5", "106.5"});
    }
    if (below(3) == 0) {
        rows.push_back({names.front(), "ten", "106.5"});
    }
    for (std::size_t i = rows.size(); i > 1; --i) {
        std::swap(rows[i - 1], rows[static_cast<std::size_t>(below(static_cast<int>(i)))]);
    }
    // Columns in one of three orders, sometimes with one more; sometimes an order mark.
    const int order = below(3);
    const auto row = [&](const std::string& name, const std::string& lat, const std::string& lon) {
        switch (order) {
        case 0:
            return name + "\t" + lat + "\t" + lon + "\n";
        case 1:
            return lat + "\t" + lon + "\t" + name + "\n";
        default:
            return lon + "\tx\t" + name + "\t" + lat + "\r\n";
        }
    };
    out.coordinates = below(2) == 0 ? "\xEF\xBB\xBF" : "";
    out.coordinates += row("name", "lat", "lon");
    for (const Row& r : rows) {
        out.coordinates += row(r.name, r.lat, r.lon);
    }
    return out;
}

std::vector<int> AsciiPlaces(const BUS::BusGraph& graph) {
    std::map<CString, int> ids;
    std::vector<int> places;
    for (const CStringView name : graph.m_stopNames) {
        CString key(name);
        for (char16_t& c : key) {
            if (c >= u'A' && c <= u'Z') {
                c = static_cast<char16_t>(c - u'A' + u'a');
            }
        }
        places.push_back(ids.try_emplace(key, static_cast<int>(ids.size())).first->second);
    }
    return places;
}

} // namespace journeycases
