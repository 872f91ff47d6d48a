/*
 * Groups the stops of a bus graph into places, so that names differing only in letter case,
 * Unicode composition or spacing count as one. PlaceKey reduces a name to the key that is
 * compared, and CountStopUsage tells how heavily each stop is used. PlaceTable combines the two,
 * numbering places in the order their first stop appears. It also records the graph's generation,
 * by which IsFor tells whether the table still belongs to that graph.
 */
#include "search/Places.h"

#include "base/Utf8.h"
#include "network/BusGraph.h"

#include <algorithm>
#include <cstdint>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unordered_map>

namespace search {

namespace {

icu::UnicodeString Nfc(const icu::UnicodeString& s) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || nfc == nullptr) {
        // If ICU fails, the name is used as it stands, so a key is still produced.
        return s;
    }
    icu::UnicodeString out = nfc->normalize(s, status);
    return U_FAILURE(status) ? s : out;
}

} // namespace

CString PlaceKey(CStringView name) {
    // Aliases the caller's characters without copying them, so `name` must stay valid while `s`
    // refers to it.
    icu::UnicodeString s(false, name.data(), static_cast<int32_t>(name.size()));
    s = Nfc(s);
    s.foldCase();
    // Case folding can leave text that is no longer in composed form, so it is normalised again.
    s = Nfc(s);
    CString out;
    out.reserve(static_cast<std::size_t>(s.length()));
    bool blank = false;
    for (int32_t i = 0; i < s.length();) {
        const UChar32 cp = s.char32At(i);
        const auto units = static_cast<int32_t>(utf8::UnitsOf(static_cast<char32_t>(cp)));
        if (u_isUWhiteSpace(cp)) {
            blank = true;
        } else {
            // A blank is written only once a visible character follows, so "  Ben   Thanh "
            // becomes "ben thanh", with no blank at either end.
            if (blank && !out.empty()) {
                out.push_back(u' ');
            }
            blank = false;
            for (int32_t k = 0; k < units && i + k < s.length(); ++k) {
                out.push_back(s.charAt(i + k));
            }
        }
        i += units;
    }
    return out;
}

StopUsage CountStopUsage(const BUS::BusGraph& graph) {
    const std::size_t stops = graph.m_stopNames.size();
    // The lines of one route number together, so that a stop counts each route once however
    // many of its lines (and places in them) it is on.
    std::vector<const BUS::BusPath*> lines;
    lines.reserve(graph.m_paths.size());
    for (const auto& path : graph.m_paths) {
        lines.push_back(path.get());
    }
    std::stable_sort(lines.begin(), lines.end(), [](const BUS::BusPath* a, const BUS::BusPath* b) {
        return a->m_nNumber < b->m_nNumber;
    });
    struct Count {
        std::uint32_t routes = 0;
        std::uint32_t uses = 0;
        std::size_t lastRoute = 0; // 1 + position in `lines` of the last route counted
    };
    std::vector<Count> counts(stops);
    std::size_t routeStart = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == 0 || lines[i]->m_nNumber != lines[i - 1]->m_nNumber) {
            // Counting from 1 leaves 0 in lastRoute to mean that no route is counted yet. For
            // lines numbered 3, 3, 7, routeStart is 1, 1, 3, so a stop found once on each gets
            // uses 3 and routes 2.
            routeStart = i + 1;
        }
        const BUS::LineStops& line = lines[i]->m_stops;
        for (std::size_t j = 0; j < line.size(); ++j) {
            const int stop = line.Number(j);
            // Stop numbers start at 1 and must not exceed the size of the stop table.
            Count& c = counts[static_cast<std::size_t>(stop - 1)];
            ++c.uses;
            if (c.lastRoute != routeStart) {
                c.lastRoute = routeStart;
                ++c.routes;
            }
        }
    }
    StopUsage usage;
    usage.routes.reserve(stops);
    usage.uses.reserve(stops);
    for (const Count& c : counts) {
        usage.routes.push_back(c.routes);
        usage.uses.push_back(c.uses);
    }
    return usage;
}

PlaceTable::PlaceTable(const BUS::BusGraph& graph) : m_generation(graph.Generation()) {
    const BUS::StopTable& names = graph.m_stopNames;
    const StopUsage usage = CountStopUsage(graph);
    std::unordered_map<CString, int> byKey;
    m_placeOf.assign(names.size(), -1);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const int stop = static_cast<int>(i + 1);
        CString key = PlaceKey(names[i]);
        // The index stored is the one the new place is about to get. The map copies the key, so
        // moving it into m_places afterwards is fine.
        const auto [it, added] = byKey.try_emplace(key, static_cast<int>(m_places.size()));
        if (added) {
            m_places.push_back({std::move(key), stop, {}});
        }
        Place& place = m_places[static_cast<std::size_t>(it->second)];
        place.stops.push_back(stop);
        // The strict comparison lets the lowest stop number win a tie: if stops 2, 5 and 8 have 4,
        // 9 and 9 uses, stop 5 is shown.
        if (usage.uses[i] > usage.uses[static_cast<std::size_t>(place.shown - 1)]) {
            place.shown = stop;
        }
        m_placeOf[i] = it->second;
    }
}

int PlaceTable::PlaceOf(int stop) const {
    if (stop < 1 || static_cast<std::size_t>(stop) > m_placeOf.size()) {
        return -1;
    }
    return m_placeOf[static_cast<std::size_t>(stop - 1)];
}

bool PlaceTable::IsFor(const BUS::BusGraph& graph) const {
    // A table built at generation 0 matches no graph, not even one whose generation is also 0.
    return m_generation != 0 && m_generation == graph.Generation();
}

} // namespace search
