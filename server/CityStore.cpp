/*
 * Loads the city files of a folder and keeps them current while requests are answered. LoadCity
 * reads one city and builds everything derived from its graph; LoadAll and Refresh gather such
 * cities in a new Catalogue and put it in place with one store. A published catalogue is not
 * modified, so a reader keeps a consistent view for as long as it holds its pointer. Refresh finds
 * changes by comparing file stamps and is run by the watcher thread at each interval. ExactStops,
 * also here, is a hash table from a stop's exact UTF-8 name to its position.
 */
#include "server/CityStore.h"

#include "base/StringOps.h"
#include "base/Utf8.h"
#include "network/CityCatalogue.h"

#include <sys/stat.h>

namespace server {

// A file that cannot be examined gives the default stamp, so its appearing or vanishing shows as a
// difference. Size and inode are taken as well as the time, so a file replaced by another with the
// same time can still be told apart.
FileStamp StampOf(const std::string& path) {
    struct stat st {};
    FileStamp stamp;
    if (::stat(path.c_str(), &st) != 0) {
        return stamp;
    }
    stamp.exists = true;
    stamp.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.size = static_cast<std::int64_t>(st.st_size);
    stamp.inode = static_cast<std::uint64_t>(st.st_ino);
    return stamp;
}

// "ben.txt" gives "ben". The ending is cut without being checked, and a name of 4 characters or
// fewer stays whole.
std::string CityName(const std::string& file) {
    constexpr std::size_t kExtension = 4; // ".txt", in any letter case (as the catalogue lists)
    return file.size() > kExtension ? file.substr(0, file.size() - kExtension) : file;
}

namespace {

// The table is filled and searched by the hash of the UTF-8 bytes, so both sides must pass the
// same form of a name.
std::size_t HashOf(std::string_view utf8) {
    return std::hash<std::string_view>{}(utf8);
}

// Whether the well-formed UTF-8 `utf8` holds the same characters as the units of `name`.
bool SameName(std::string_view utf8, CStringView name) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    std::size_t n = utf8.size();
    std::size_t at = 0;
    while (n > 0) {
        char32_t cp = 0;
        const std::size_t length = utf8::Decode(p, n, cp);
        if (length == 0) {
            return false;
        }
        p += length;
        n -= length;
        if (cp < 0x10000) {
            if (at >= name.size() || name[at] != cp) {
                return false;
            }
            ++at;
        } else {
            if (at + 1 >= name.size() || name[at] != utf8::HighSurrogateOf(cp) ||
                name[at + 1] != utf8::LowSurrogateOf(cp)) {
                return false;
            }
            at += 2;
        }
    }
    // Units left over mean that `name` only begins with the text.
    return at == name.size();
}

} // namespace

// Keeps a pointer to the table, which must stay in place and unchanged for as long as this object
// is used. The size is a power of two, so a mask can replace the remainder, and at least one and a
// half times the number of names: 100 names need 150 slots and get 256. Some slot therefore stays
// empty, which ends every probe.
ExactStops::ExactStops(const BUS::StopTable& names) : m_names(&names) {
    std::size_t size = 16;
    while (size < names.size() + names.size() / 2) {
        size *= 2;
    }
    m_slots.assign(size, 0);
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::size_t slot = HashOf(text::ToUtf8(names[i])) & (size - 1);
        while (m_slots[slot] != 0) {
            slot = (slot + 1) & (size - 1);
        }
        // Stored as position + 1, because 0 marks an empty slot.
        m_slots[slot] = static_cast<std::uint32_t>(i + 1);
    }
}

// Follows the same probe order as the constructor and gives up at the first empty slot. Different
// names can share a run of slots, so each one met is compared in full. A default-made table has no
// slots and finds nothing.
int ExactStops::Find(std::string_view utf8) const {
    if (m_slots.empty()) {
        return -1;
    }
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t slot = HashOf(utf8) & mask; m_slots[slot] != 0; slot = (slot + 1) & mask) {
        const std::size_t position = m_slots[slot] - 1;
        if (SameName(utf8, (*m_names)[position])) {
            return static_cast<int>(position);
        }
    }
    return -1;
}

// The city's name is tried first, then its file name, so both "ben" and "ben.txt" find the same
// city.
std::shared_ptr<const City> Catalogue::Find(const std::string& name) const {
    if (const auto it = cities.find(name); it != cities.end()) {
        return it->second;
    }
    for (const auto& [key, city] : cities) {
        if (city->file == name) {
            return city;
        }
    }
    return nullptr;
}

// Starts with an empty catalogue rather than a null pointer, so a reader that comes before LoadAll
// simply finds no cities.
CityStore::CityStore(std::string folder, Notes notes, int maxWalk)
    : m_folder(std::move(folder)), m_notes(std::move(notes)), m_maxWalk(maxWalk),
      m_catalogue(std::make_shared<const Catalogue>()) {}

CityStore::~CityStore() {
    StopWatching();
}

namespace {

// Covers the route file and its coordinates file, so a change to either one reloads the city.
CityStamp CityStampOf(const std::string& routePath) {
    return {StampOf(routePath), StampOf(text::ToNativeBytes(
                                    BUS::CoordinatesPathFor(text::FromNativeBytes(routePath))))};
}

// Dereferences the planner, so it is only for a city returned by LoadCity, which gives none
// without one.
std::string Describe(const City& city) {
    return city.file + ": " + std::to_string(city.graph.m_stopNames.size()) + " stops, " +
           std::to_string(city.graph.m_paths.size()) + " lines, " +
           std::to_string(city.coordinates.PlatformCount()) + " platforms, " +
           std::to_string(city.planner->LinkCount()) + " walk links";
}

} // namespace

std::shared_ptr<const City> CityStore::LoadCity(const std::string& folder, const CString& file,
                                                int maxWalk) {
    auto city = std::make_shared<City>();
    city->file = text::ToNativeBytes(file);
    city->name = CityName(city->file);
    city->path = folder + "/" + city->file;
    // The stamps are taken before reading: a change made while the files are read shows as a
    // difference at the next look, and the city is read again.
    city->stamp = CityStampOf(city->path);
    const std::vector<CString> files = {text::FromNativeBytes(city->path)};
    const BUS::LoadReport report = city->graph.LoadFiles(files);
    // The graph comes first because all the parts below are built from it. Null tells the caller
    // to skip the city or keep its old one.
    if (!report.unopened.empty()) {
        return nullptr;
    }
    city->index = search::StopIndex(city->graph);
    // Points into this city's own stop table, so the graph must not be loaded again or moved after
    // this.
    city->exactStops = ExactStops(city->graph.m_stopNames);
    city->planNames = planjson::PlanNames(city->graph);
    city->routes = BUS::RouteListEntries(city->graph);
    city->coordinates = BUS::StopCoordinates::Load(city->graph, files);
    city->places = search::PlaceTable(city->graph);
    try {
        city->planner.emplace(city->graph, city->coordinates, city->places.PlaceOfStops(), maxWalk);
    } catch (const std::exception&) {
        return nullptr; // a network the planner cannot take is not served half
    }
    city->loadedAt = std::chrono::system_clock::now();
    return city;
}

// Returns false only when the folder cannot be listed, and the catalogue then stays as it was. A
// file that fails to load is noted and skipped without stopping the others.
bool CityStore::LoadAll() {
    const auto files = BUS::ListCityFiles(m_folder);
    if (!files) {
        return false;
    }
    auto catalogue = std::make_shared<Catalogue>();
    for (const CString& file : *files) {
        const std::string name = CityName(text::ToNativeBytes(file));
        if (catalogue->cities.count(name) != 0) {
            m_notes("city '" + name + "' is listed twice, keeping the first file");
            continue;
        }
        if (auto city = LoadCity(m_folder, file, m_maxWalk)) {
            m_notes("loaded " + Describe(*city));
            catalogue->cities.emplace(name, std::move(city));
        } else {
            m_notes("cannot open " + text::ToUtf8(file) + ", skipped");
        }
    }
    m_catalogue.store(std::move(catalogue));
    return true;
}

// Returns whether a new catalogue was published. m_pending is used without a lock, so two calls
// must not run at the same time.
bool CityStore::Refresh() {
    const auto files = BUS::ListCityFiles(m_folder);
    if (!files) {
        return false; // the folder is away for a moment: keep what is loaded
    }
    const std::shared_ptr<const Catalogue> current = m_catalogue.load();
    auto next = std::make_shared<Catalogue>();
    bool changed = false;
    std::map<std::string, CityStamp> pending;
    for (const CString& file : *files) {
        const std::string native = text::ToNativeBytes(file);
        const std::string name = CityName(native);
        if (next->cities.count(name) != 0) {
            continue;
        }
        const CityStamp now = CityStampOf(m_folder + "/" + native);
        const auto old = current->cities.find(name);
        if (old != current->cities.end() && old->second->stamp == now) {
            // An unchanged city is shared with the current catalogue, not read again.
            next->cities.emplace(name, old->second);
            continue;
        }
        // Changed (or new): load it once it looks the same twice in a row.
        const auto seen = m_pending.find(native);
        // A file seen with size 100, then 250, then 250 again, its stamp otherwise steady, is
        // loaded at the third look. This avoids reading a file still being written; until then the
        // old city goes on being served.
        if (seen == m_pending.end() || !(seen->second == now)) {
            pending.emplace(native, now);
            if (old != current->cities.end()) {
                next->cities.emplace(name, old->second);
            }
            continue;
        }
        if (auto city = LoadCity(m_folder, file, m_maxWalk)) {
            m_notes((old != current->cities.end() ? "reloaded " : "loaded ") + Describe(*city));
            next->cities.emplace(name, std::move(city));
            ++m_reloads;
            changed = true;
        } else if (old != current->cities.end()) {
            // The kept city still has its old stamp and the file is no longer pending, so the next
            // look counts as the first sighting again and another attempt follows at the one
            // after.
            m_notes("cannot read " + native + ", keeping the city as it was");
            next->cities.emplace(name, old->second);
        }
    }
    for (const auto& [name, city] : current->cities) {
        if (next->cities.count(name) == 0) {
            m_notes("dropped " + city->file + ": the file is gone");
            changed = true;
        }
    }
    // Saved even when nothing was published, since the next look needs these stamps. Rebuilding
    // the list each time also forgets files that are gone.
    m_pending = std::move(pending);
    if (changed) {
        m_catalogue.store(std::move(next));
    }
    return changed;
}

// Call it once: assigning to a thread that is still running ends the program. The first look comes
// after one full interval, and the notes of Refresh are then made on the watcher's thread.
void CityStore::StartWatching(std::chrono::milliseconds interval) {
    m_watcher = std::thread([this, interval] {
        std::unique_lock lock(m_watchMutex);
        while (!m_watchWake.wait_for(lock, interval, [this] { return m_watchStop; })) {
            // Refresh runs unlocked, so StopWatching can set its flag while a city is loading.
            lock.unlock();
            Refresh();
            lock.lock();
        }
    });
}

// The flag is set under the mutex so that the wake-up cannot fall between the watcher's test and
// its wait. The join waits for a running Refresh to finish, so this must not be called from the
// watcher itself. A second call does no harm, as the thread is no longer joinable.
void CityStore::StopWatching() {
    {
        const std::lock_guard lock(m_watchMutex);
        m_watchStop = true;
    }
    m_watchWake.notify_all();
    if (m_watcher.joinable()) {
        m_watcher.join();
    }
}

} // namespace server
