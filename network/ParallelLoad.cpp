// A load of large route files on several threads, with the result of the load on one thread to
// the byte: the same route lines in the same order, the same stop table, the same graph.
//
// The stop numbers are the places of the names in ordinal order, so the names can be split by
// their first units into ranges that follow one another in that order: each range is gathered
// and sorted alone, and a name's number is its place in its range plus the names of the ranges
// before. The work then goes
//   1. each piece of the files (whole lines) decoded and cut into lines and stops, and its names
//      gathered once each while they are in the cache, each name's range noted (the ranges'
//      bounds taken from a sample of the files),
//   2. each range's names gathered from the pieces, in file order, and sorted,
//   3. each range's names written into the stop table, and the numbers of its names found,
//   4. each piece's stops turned into numbers,
// every step on all threads, each thread writing only what is its own; then, on this thread,
// the route lines, the nodes and the edges, in file order.
#include "base/DevicePath.h"
#include "network/BusGraph.h"
#include "network/RouteLineReader.h"
#include "network/StopName.h"
#include "network/StopNameTable.h"
#include "network/TextFile.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <exception>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>

namespace BUS {

namespace {

// Runs task(0) … task(count - 1) on up to `threads` threads, this one among them, and returns
// once all are done. The first exception a task throws stops the tasks not yet started and is
// thrown again here, after every thread has ended.
template <typename Task>
void RunTasks(std::size_t count, unsigned threads, Task&& task) {
    if (count == 0) {
        return;
    }
    std::atomic<std::size_t> next{0};
    std::mutex errorLock;
    std::exception_ptr error;
    const auto work = [&] {
        for (;;) {
            const std::size_t i = next.fetch_add(1);
            if (i >= count) {
                return;
            }
            try {
                task(i);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(errorLock);
                if (!error) {
                    error = std::current_exception();
                }
                next.store(count);
                return;
            }
        }
    };
    std::vector<std::thread> pool;
    const std::size_t helpers = std::min<std::size_t>(threads, count) - 1;
    pool.reserve(helpers);
    for (std::size_t k = 0; k < helpers; ++k) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break; // no more threads to be had: the ones there are do the work
        }
    }
    work();
    for (std::thread& thread : pool) {
        thread.join();
    }
    if (error) {
        std::rethrow_exception(error);
    }
}

// The first eight units of a name, zeros past its end, as two numbers whose order is the
// ordinal order of those units: names whose keys differ are in the order of their keys.
struct Key {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    friend bool operator<(const Key& a, const Key& b) {
        return a.high != b.high ? a.high < b.high : a.low < b.low;
    }
};

// Four units at `p` as one number, the first at the top.
std::uint64_t FourUnits(const char16_t* p) {
    std::uint64_t w = 0;
    std::memcpy(&w, p, sizeof w);
    if constexpr (std::endian::native == std::endian::little) {
        // The units reversed (with their bytes), then each unit's two bytes put back.
        const std::uint64_t reversed = __builtin_bswap64(w);
        return ((reversed & 0x00FF00FF00FF00FFULL) << 8) |
               ((reversed >> 8) & 0x00FF00FF00FF00FFULL);
    }
    return w;
}

Key KeyOf(CStringView name) {
    if (name.size() >= 8) {
        return Key{FourUnits(name.data()), FourUnits(name.data() + 4)};
    }
    Key key;
    for (std::size_t k = 0; k < 4; ++k) {
        key.high = (key.high << 16) | (k < name.size() ? name[k] : 0u);
    }
    for (std::size_t k = 4; k < 8; ++k) {
        key.low = (key.low << 16) | (k < name.size() ? name[k] : 0u);
    }
    return key;
}

// A piece of one file: whole lines, the last one ending the file or with its line end. Each
// piece is written by one thread at a time: it fills cache lines of its own (as does each
// range), so that threads writing neighbours do not take a line from each other.
struct alignas(64) Piece {
    // The file's units (16-bit mode), or its bytes, to be decoded (single-byte mode).
    const char16_t* units = nullptr;
    const unsigned char* bytes = nullptr;
    std::size_t count = 0;

    // Its names, each once, while they are at hand, and the id there of each stop of its lines.
    StopNameTable table;
    std::vector<std::uint32_t> stopIds;
    std::vector<std::pair<int, std::uint32_t>> lines; // route number, number of stops
    // By range: the ids in `table` of the names in it, and their ids in the range's table.
    std::vector<std::vector<std::uint32_t>> inRange;
    std::vector<std::vector<std::uint32_t>> rangeIds;
    std::size_t firstStop = 0; // where its stops begin among all of the load
    std::size_t nameCount = 0; // the names of its table, once the table is gone
};

// The names of one range, gathered and sorted.
struct alignas(64) Range {
    StopNameTable table;
    std::vector<StopNameTable::SortedName> sorted;
    std::vector<std::uint32_t> numberOf; // by id in the table: the stop number
    std::size_t units = 0;               // of all the names
    std::size_t firstNumber = 0;         // the stop number of its first name, less 1
    std::size_t firstUnit = 0;           // where its names begin in the stop table's units
};

// Cuts [0, count) of a file into about `want` pieces after line feeds (or at its end).
template <typename Unit>
std::vector<std::pair<std::size_t, std::size_t>> CutAtLineFeeds(const Unit* p, std::size_t count,
                                                                std::size_t want) {
    std::vector<std::pair<std::size_t, std::size_t>> cuts;
    const std::size_t step = std::max<std::size_t>(count / std::max<std::size_t>(want, 1), 1);
    std::size_t begin = 0;
    while (begin < count) {
        std::size_t end = std::min(count, begin + step);
        while (end < count && p[end - 1] != Unit('\n')) {
            ++end;
        }
        cuts.emplace_back(begin, end);
        begin = end;
    }
    return cuts;
}

// The range of a name: how many bounds are at or below its key.
std::uint8_t RangeOf(const std::vector<Key>& bounds, const Key& key) {
    std::uint8_t r = 0;
    while (r < bounds.size() && !(key < bounds[r])) {
        ++r;
    }
    return r;
}

// Decodes a piece where it must be, cuts it into lines and stops, gathers its names (while
// they are in the cache) and tells each name's range.
void ReadPiece(Piece& piece, const std::vector<Key>& bounds) {
    CStringView text;
    std::unique_ptr<char16_t[]> decoded;
    if (piece.bytes != nullptr) {
        decoded = std::make_unique_for_overwrite<char16_t[]>(piece.count + 1);
        const unsigned char* in = piece.bytes;
        char16_t* out = decoded.get();
        TextFile::DecodeSingleBytes(in, piece.bytes + piece.count, out, out + piece.count, true);
        text = CStringView(decoded.get(), static_cast<std::size_t>(out - decoded.get()));
    } else {
        text = CStringView(piece.units, piece.count);
    }
    StopNameTable table;
    std::vector<std::uint32_t> stopIds;
    std::vector<std::pair<int, std::uint32_t>> lines;
    // A name and its hyphen take some eight units or more; a piece's names are about one in
    // three of its stops.
    stopIds.reserve(text.size() / 8);
    table.Reserve(text.size() / 24);
    constexpr std::size_t kBatch = 2048;
    std::vector<CStringView> batch;
    batch.reserve(kBatch + 64);
    LineRoom room;
    RouteLine line;
    CutRouteLines(
        text, room, line,
        [&](int route, std::size_t stops) {
            lines.emplace_back(route, static_cast<std::uint32_t>(stops));
            if (batch.size() >= kBatch) {
                table.InternAll(batch, stopIds);
                batch.clear();
            }
        },
        [&](CStringView name) { batch.push_back(name); });
    table.InternAll(batch, stopIds);
    table.DropLookups();
    std::vector<std::vector<std::uint32_t>> inRange(bounds.size() + 1);
    for (std::uint32_t id = 0; id < table.Size(); ++id) {
        inRange[RangeOf(bounds, KeyOf(table.Name(id)))].push_back(id);
    }
    piece.table = std::move(table);
    piece.stopIds = std::move(stopIds);
    piece.lines = std::move(lines);
    piece.inRange = std::move(inRange);
}

// A name near `at` in a file's text, for a sample: the piece after the next hyphen or tab, up
// to the next one or a line end, cleaned as the loader cleans it (a piece cut short by the
// window is good enough for a sample).
template <typename Unit>
Key SampleAt(const Unit* p, std::size_t count, std::size_t at) {
    constexpr std::size_t kWindow = 48;
    const auto isCut = [](Unit u) {
        return u == Unit('-') || u == Unit('\t') || u == Unit('\r') || u == Unit('\n');
    };
    std::size_t begin = at;
    while (begin < count && begin < at + 4 * kWindow && !isCut(p[begin])) {
        ++begin;
    }
    ++begin;
    std::size_t end = begin;
    while (end < count && end < begin + kWindow && !isCut(p[end])) {
        ++end;
    }
    if (begin >= count) {
        return Key();
    }
    char16_t units[kWindow];
    char16_t* out = units;
    if constexpr (sizeof(Unit) == 1) {
        const unsigned char* in = p + begin;
        TextFile::DecodeSingleBytes(in, p + end, out, units + kWindow, true);
    } else {
        out = std::copy(p + begin, p + end, units);
    }
    char16_t room[kWindow];
    return KeyOf(CleanStopName(CStringView(units, static_cast<std::size_t>(out - units)), room));
}

// The bounds between `count` ranges of about as many stops each, from a sample of the names
// spread over the files.
std::vector<Key> RangeBounds(const std::vector<TextFile::WholeFile>& files, std::size_t total,
                             std::size_t count) {
    constexpr std::size_t kSamples = 1024;
    std::vector<Key> sample;
    for (const TextFile::WholeFile& file : files) {
        const std::size_t size = file.count - file.begin;
        const std::size_t want = total == 0 ? 0 : kSamples * size / total + 1;
        for (std::size_t k = 0; k < want; ++k) {
            const std::size_t at = size * k / want;
            sample.push_back(file.wide ? SampleAt(file.Units(), file.count, at)
                                       : SampleAt(file.Bytes() + file.begin, size, at));
        }
    }
    std::sort(sample.begin(), sample.end());
    std::vector<Key> bounds;
    for (std::size_t r = 1; r < count && !sample.empty(); ++r) {
        bounds.push_back(sample[sample.size() * r / count]);
    }
    return bounds;
}

} // namespace

unsigned BusGraph::ThreadsFor(const std::vector<CString>& paths, const LoadOptions& options) {
    unsigned threads = options.threads;
    if (threads == 0) {
        threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMostLoadThreads);
    }
    if (threads == 1) {
        return 1;
    }
    std::size_t bytes = 0;
    for (const CString& path : paths) {
        struct stat st {};
        if (::stat(device::ToNativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            bytes += static_cast<std::size_t>(st.st_size);
        }
    }
    return bytes >= options.parallelFrom && bytes <= options.parallelUpTo ? threads : 1;
}

void BusGraph::LoadOnThreads(const std::vector<CString>& paths, unsigned threads,
                             LoadReport& report) {
    // The files whole, read one after the other (as the reading of one file would be).
    std::vector<TextFile::WholeFile> files;
    {
        TextFile reader;
        for (std::size_t p = 0; p < paths.size(); ++p) {
            TextFile::WholeFile whole;
            if (!reader.Open(paths[p]) || !reader.ReadWhole(whole)) {
                report.unopened.push_back(p);
                reader.Close();
                continue;
            }
            reader.Close();
            files.push_back(std::move(whole));
        }
    }
    std::size_t total = 0;
    std::size_t bytes = 0;
    for (const TextFile::WholeFile& file : files) {
        total += file.count - file.begin;
        bytes += (file.count - file.begin) * (file.wide ? 2 : 1);
    }
    // Two pieces per thread, so that a thread that ends early takes another.
    const std::size_t wantPieces = 2 * static_cast<std::size_t>(threads);
    std::vector<Piece> pieces;
    for (const TextFile::WholeFile& file : files) {
        const std::size_t size = file.count - file.begin;
        const std::size_t want = total == 0 ? 1 : (wantPieces * size + total - 1) / total;
        if (file.wide) {
            for (const auto& [begin, end] : CutAtLineFeeds(file.Units(), file.count, want)) {
                Piece& piece = pieces.emplace_back();
                piece.units = file.Units() + begin;
                piece.count = end - begin;
            }
        } else {
            const unsigned char* const first = file.Bytes() + file.begin;
            for (const auto& [begin, end] : CutAtLineFeeds(first, size, want)) {
                Piece& piece = pieces.emplace_back();
                piece.bytes = first + begin;
                piece.count = end - begin;
            }
        }
    }

    // As many ranges as threads (a range is known by one byte).
    const std::vector<Key> bounds = RangeBounds(files, total, std::min<std::size_t>(threads, 255));
    const std::size_t rangeCount = bounds.size() + 1;
    for (Piece& piece : pieces) {
        piece.rangeIds.resize(rangeCount);
    }
    RunTasks(pieces.size(), threads, [&](std::size_t i) { ReadPiece(pieces[i], bounds); });
    // The texts are in the pieces' tables now.
    files.clear();

    std::vector<Range> ranges(rangeCount);
    RunTasks(rangeCount, threads, [&](std::size_t r) {
        Range& range = ranges[r];
        // As many names as a one-thread load would expect of the whole, shared out.
        range.table.Reserve(bytes / 128 / rangeCount);
        constexpr std::size_t kBatch = 2048;
        std::vector<CStringView> batch;
        batch.reserve(kBatch);
        for (Piece& piece : pieces) {
            const std::vector<std::uint32_t>& local = piece.inRange[r];
            std::vector<std::uint32_t> ids;
            ids.reserve(local.size());
            for (std::size_t k = 0; k < local.size(); k += kBatch) {
                batch.clear();
                for (std::size_t j = k; j < std::min(local.size(), k + kBatch); ++j) {
                    batch.push_back(piece.table.Name(local[j]));
                }
                range.table.InternAll(batch, ids);
            }
            piece.rangeIds[r] = std::move(ids);
        }
        range.table.DropLookups();
        range.sorted = range.table.Sorted();
        for (const StopNameTable::SortedName& name : range.sorted) {
            range.units += name.length;
        }
    });

    // The names are in the ranges' tables now.
    std::size_t stops = 0;
    for (Piece& piece : pieces) {
        piece.firstStop = stops;
        stops += piece.stopIds.size();
        piece.nameCount = piece.table.Size();
        piece.table = StopNameTable();
    }

    std::size_t names = 0;
    std::size_t units = 0;
    for (Range& range : ranges) {
        range.firstNumber = names;
        range.firstUnit = units;
        names += range.sorted.size();
        units += range.units;
    }
    m_stopNames.Reserve(names, units);
    RunTasks(rangeCount, threads, [&](std::size_t r) {
        Range& range = ranges[r];
        range.numberOf.resize(range.sorted.size());
        std::size_t at = range.firstUnit;
        for (std::size_t i = 0; i < range.sorted.size(); ++i) {
            const StopNameTable::SortedName& name = range.sorted[i];
            m_stopNames.Put(range.firstNumber + i, at, name.View());
            at += name.length;
            range.numberOf[name.id] = static_cast<std::uint32_t>(range.firstNumber + i + 1);
        }
        range.table = StopNameTable();
        std::vector<StopNameTable::SortedName>().swap(range.sorted);
    });
    m_stopNames.SetSize(names);

    m_lineStops.resize(stops);
    RunTasks(pieces.size(), threads, [&](std::size_t i) {
        Piece& piece = pieces[i];
        std::vector<std::uint32_t> numberOf(piece.nameCount);
        for (std::size_t r = 0; r < rangeCount; ++r) {
            const std::vector<std::uint32_t>& local = piece.inRange[r];
            const std::vector<std::uint32_t>& ids = piece.rangeIds[r];
            for (std::size_t k = 0; k < local.size(); ++k) {
                numberOf[local[k]] = ranges[r].numberOf[ids[k]];
            }
        }
        std::uint32_t* const out = m_lineStops.data() + piece.firstStop;
        for (std::size_t k = 0; k < piece.stopIds.size(); ++k) {
            out[k] = numberOf[piece.stopIds[k]];
        }
        std::vector<std::uint32_t>().swap(piece.stopIds);
        std::vector<std::vector<std::uint32_t>>().swap(piece.inRange);
        std::vector<std::vector<std::uint32_t>>().swap(piece.rangeIds);
    });
    ranges.clear();

    m_dijkstra.nodes.reserve(names);
    for (std::size_t i = 0; i < names; ++i) {
        m_dijkstra.AddNode(static_cast<int>(i + 1));
    }
    // The route lines, and one edge per pair of consecutive stops, lines in file order.
    std::size_t lineCount = 0;
    for (const Piece& piece : pieces) {
        lineCount += piece.lines.size();
    }
    m_paths.reserve(lineCount);
    m_dijkstra.edges.reserve(stops);
    const std::uint32_t* const numbers = m_lineStops.data();
    std::size_t at = 0;
    for (const Piece& piece : pieces) {
        for (const auto& [route, count] : piece.lines) {
            auto path = std::make_unique<BusPath>();
            path->m_nNumber = route;
            path->m_stops = LineStops(&m_stopNames, numbers + at, count);
            for (std::size_t j = 1; j < count; ++j) {
                m_dijkstra.AddEdge(static_cast<int>(numbers[at + j - 1]),
                                   static_cast<int>(numbers[at + j]), route);
            }
            at += count;
            m_paths.push_back(std::move(path));
        }
    }
}

} // namespace BUS
