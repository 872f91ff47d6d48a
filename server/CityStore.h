#pragma once

#include "base/CString.h"
#include "network/BusGraph.h"
#include "network/RouteList.h"
#include "network/StopCoordinates.h"
#include "search/Places.h"
#include "search/StopSearch.h"
#include "trip/JourneyPlanner.h"

#include "json/PlanJson.h"
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace server {

// What identifies one version of a file: a change of any of these is a new version.
struct FileStamp {
    bool exists = false;
    std::int64_t mtimeNs = 0;
    std::int64_t size = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const std::string& path);

// The files a city is read from: its route file and the coordinates file beside it.
struct CityStamp {
    FileStamp route;
    FileStamp coordinates;
    bool operator==(const CityStamp&) const = default;
};

// The stop of a name given exactly, found by the UTF-8 a query value holds once decoded: a
// hash of that UTF-8, then a comparison with the stop table's units, without turning the value
// into UTF-16 nor walking the sorted table. It keeps only one four-byte slot per stop and a
// half (the names stay in the table). A name with an unpaired surrogate equals no well-formed
// UTF-8 text (that text would read back with U+FFFD in its place, another name), so no value
// finds it.
class ExactStops {
public:
    ExactStops() = default;
    // Over `names`, which must outlive it unchanged (the city's own table).
    explicit ExactStops(const BUS::StopTable& names);

    // The position in the table (stop number - 1) of the stop named exactly `utf8`; -1 when
    // none is, or when `utf8` is not well-formed UTF-8.
    int Find(std::string_view utf8) const;
    std::size_t MemoryBytes() const { return m_slots.capacity() * sizeof(std::uint32_t); }

private:
    const BUS::StopTable* m_names = nullptr;
    std::vector<std::uint32_t> m_slots; // stop position + 1 by hash, open addressing; 0 empty
};

// One loaded city. Built whole, then never changed: requests share it through shared_ptr, and a
// reload builds a new one beside it. Nothing in it is written after construction, so any
// number of threads read it at once (the graph's shortest-path search, which keeps its working
// state in the graph, is never run on it).
struct City {
    std::string name; // the file name without ".txt": "HaNoi"
    std::string file; // "HaNoi.txt"
    std::string path; // where it was read from
    BUS::BusGraph graph;
    search::StopIndex index;
    ExactStops exactStops;
    std::vector<BUS::RouteEntry> routes;
    BUS::StopCoordinates coordinates; // empty without a coordinates file
    search::PlaceTable places;
    // The journey planner's form of the network, its walk links built once for walks up to the
    // server's largest radius.
    std::optional<trip::PlannerNetwork> planner;
    // The stop names as JSON strings and the lines' stops, for the text of a plan: built from
    // `graph` with it, so that an answer never mixes two versions of a city.
    planjson::PlanNames planNames;
    CityStamp stamp;
    std::chrono::system_clock::time_point loadedAt;
};

// Every city of the data folder, by name. Replaced whole when a city changes.
struct Catalogue {
    std::map<std::string, std::shared_ptr<const City>, std::less<>> cities;
    // The city of a name as a URL gives it: "HaNoi" or "HaNoi.txt"; null when none.
    std::shared_ptr<const City> Find(const std::string& name) const;
};

// The cities of a data folder, loaded at start and reloaded when their files change. A request
// takes one Snapshot() and answers from it: it sees a city as it was before a reload or after
// it, never a mix, and a reload never waits for requests nor they for it.
class CityStore {
public:
    using Notes = std::function<void(const std::string&)>;

    // `maxWalk`: the longest walk (metres) the planner is asked for; the walk links of every
    // city are built for it.
    CityStore(std::string folder, Notes notes, int maxWalk = 1000);
    ~CityStore();
    CityStore(const CityStore&) = delete;
    CityStore& operator=(const CityStore&) = delete;

    // Loads every city of the folder. False when the folder cannot be read.
    bool LoadAll();

    // Looks at the files once: a city whose file changed and then stayed the same since the
    // previous look is reloaded (a file still being written is left until it settles), a new
    // file is loaded, a city whose file is gone is dropped. A file that cannot be read keeps the
    // city as it was. Returns whether the catalogue changed.
    bool Refresh();

    // Calls Refresh every `interval` on a thread of its own until StopWatching.
    void StartWatching(std::chrono::milliseconds interval);
    void StopWatching();

    std::shared_ptr<const Catalogue> Snapshot() const { return m_catalogue.load(); }
    std::uint64_t Reloads() const { return m_reloads.load(); }

    // Loads one route file; null when it cannot be opened.
    static std::shared_ptr<const City> LoadCity(const std::string& folder, const CString& file,
                                                int maxWalk);
    int MaxWalk() const { return m_maxWalk; }

private:
    std::string m_folder;
    Notes m_notes;
    int m_maxWalk;
    std::atomic<std::shared_ptr<const Catalogue>> m_catalogue;
    std::atomic<std::uint64_t> m_reloads{0};
    std::map<std::string, CityStamp> m_pending; // changed at the last look, by file name

    std::mutex m_watchMutex;
    std::condition_variable m_watchWake;
    bool m_watchStop = false;
    std::thread m_watcher;
};

// "HaNoi.txt" gives "HaNoi": the name under which a city is asked for.
std::string CityName(const std::string& file);

} // namespace server
