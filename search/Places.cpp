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
        return s;
    }
    icu::UnicodeString out = nfc->normalize(s, status);
    return U_FAILURE(status) ? s : out;
}

// Stop numbers of the names a network's lines hold. The lines' names are views of the stop
// table's strings, so the string's address finds its stop (in an open-addressing table: a load
// looks up every place of every line); a view that is not (a network put together by hand) is
// looked up by its text in the sorted table.
class StopNumbers {
public:
    explicit StopNumbers(const BUS::StopTable& names) : m_names(names) {
        std::size_t slots = 16;
        while (slots < names.size() + names.size() / 4) {
            slots *= 2;
        }
        m_slots.assign(slots, Slot{nullptr, 0, 0});
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::size_t at = Home(names[i].data());
            while (m_slots[at].address != nullptr) {
                at = (at + 1) & (m_slots.size() - 1);
            }
            m_slots[at] = {names[i].data(), static_cast<std::uint32_t>(i + 1),
                           static_cast<std::uint32_t>(names[i].size())};
        }
    }

    // 0 when no stop has that name.
    int Of(CStringView name) const {
        for (std::size_t at = Home(name.data()); m_slots[at].address != nullptr;
             at = (at + 1) & (m_slots.size() - 1)) {
            if (m_slots[at].address == name.data()) {
                if (m_slots[at].size == name.size()) {
                    return static_cast<int>(m_slots[at].stop);
                }
                break;
            }
        }
        const auto at = std::lower_bound(m_names.begin(), m_names.end(), name,
                                         [](CStringView a, CStringView b) { return a < b; });
        return at != m_names.end() && *at == name ? static_cast<int>(at - m_names.begin() + 1) : 0;
    }

private:
    struct Slot {
        const char16_t* address;
        std::uint32_t stop;
        std::uint32_t size; // of the name, so that a view of a part of it is told apart
    };
    std::size_t Home(const char16_t* address) const {
        const auto bits = reinterpret_cast<std::uintptr_t>(address);
        return static_cast<std::size_t>((bits >> 3) * 0x9E3779B97F4A7C15ull >> 20) &
               (m_slots.size() - 1);
    }

    const BUS::StopTable& m_names;
    std::vector<Slot> m_slots;
};

} // namespace

CString PlaceKey(CStringView name) {
    icu::UnicodeString s(false, name.data(), static_cast<int32_t>(name.size()));
    s = Nfc(s);
    s.foldCase();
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
    const StopNumbers numbers(graph.m_stopNames);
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
            routeStart = i + 1;
        }
        for (const CStringView name : lines[i]->m_stops) {
            const int stop = numbers.Of(name);
            if (stop == 0) {
                continue;
            }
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
        const auto [it, added] = byKey.try_emplace(key, static_cast<int>(m_places.size()));
        if (added) {
            m_places.push_back({std::move(key), stop, {}});
        }
        Place& place = m_places[static_cast<std::size_t>(it->second)];
        place.stops.push_back(stop);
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
    return m_generation != 0 && m_generation == graph.Generation();
}

} // namespace search
