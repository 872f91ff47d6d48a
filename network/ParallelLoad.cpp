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
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <utility>

namespace BUS {

namespace {

// Threads kept for the steps of one load: Run hands each step's tasks out to them and to the
// caller's thread, and returns once all are done. Starting threads once rather than for every
// step saves their start-up a few times over.
class Workers {
public:
    explicit Workers(unsigned threads) {
        m_threads.reserve(threads > 0 ? threads - 1 : 0);
        for (unsigned k = 1; k < threads; ++k) {
            try {
                m_threads.emplace_back([this] { Serve(); });
            } catch (const std::system_error&) {
                break; // no more threads to be had: the ones there are do the work
            }
        }
    }
    ~Workers() {
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        for (std::thread& thread : m_threads) {
            thread.join();
        }
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // Runs task(0) … task(count - 1). The first exception a task throws stops the tasks not yet
    // started and is thrown again here, once no thread runs a task of the step any more.
    void Run(std::size_t count, const std::function<void(std::size_t)>& task) {
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_task = &task;
            m_count = count;
            m_next.store(0);
            m_error = nullptr;
            m_busy = m_threads.size();
            ++m_step;
        }
        m_wake.notify_all();
        Work(task, count);
        std::unique_lock<std::mutex> lock(m_lock);
        m_done.wait(lock, [this] { return m_busy == 0; });
        m_task = nullptr;
        if (m_error) {
            std::rethrow_exception(std::exchange(m_error, nullptr));
        }
    }

private:
    void Work(const std::function<void(std::size_t)>& task, std::size_t count) {
        for (;;) {
            const std::size_t i = m_next.fetch_add(1);
            if (i >= count) {
                return;
            }
            try {
                task(i);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(m_lock);
                if (!m_error) {
                    m_error = std::current_exception();
                }
                m_next.store(count);
                return;
            }
        }
    }

    void Serve() {
        std::uint64_t seen = 0;
        for (;;) {
            const std::function<void(std::size_t)>* task = nullptr;
            std::size_t count = 0;
            {
                std::unique_lock<std::mutex> lock(m_lock);
                m_wake.wait(lock, [&] { return m_stop || m_step != seen; });
                if (m_stop) {
                    return;
                }
                seen = m_step;
                task = m_task;
                count = m_count;
            }
            Work(*task, count);
            {
                const std::lock_guard<std::mutex> lock(m_lock);
                --m_busy;
            }
            m_done.notify_one();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    const std::function<void(std::size_t)>* m_task = nullptr;
    std::size_t m_count = 0;
    std::atomic<std::size_t> m_next{0};
    std::exception_ptr m_error;
    std::size_t m_busy = 0;
    std::uint64_t m_step = 0;
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};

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
//
// Its place: the bytes [from, to) of the file, moved to line starts. A piece begins after the
// first line feed at or after the unit before `from` (the first piece at the text's start) and
// ends after the first line feed at or after the unit before `to` (the last one at the end of
// the file): so every line is in exactly one piece, and a piece that no line starts in is empty.
struct alignas(64) Piece {
    const TextFile* file = nullptr;
    std::size_t from = 0;
    std::size_t to = 0;
    bool first = false;
    bool last = false;
    bool failed = false; // a read failed, or the file ended before `to`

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

// The range of a name: how many bounds are at or below its key.
std::uint8_t RangeOf(const std::vector<Key>& bounds, const Key& key) {
    std::uint8_t r = 0;
    while (r < bounds.size() && !(key < bounds[r])) {
        ++r;
    }
    return r;
}

// Reads the bytes of a piece, and its text: the units from the line start after its beginning
// to the line start after its end. False when a read fails or the file ends before the piece.
bool ReadPieceText(Piece& piece, std::unique_ptr<char16_t[]>& room,
                   std::unique_ptr<char16_t[]>& decoded, CStringView& text) {
    const TextFile& file = *piece.file;
    const bool wide = file.IsUnicode();
    const std::size_t unit = wide ? 2 : 1;
    const std::size_t readFrom = piece.first ? piece.from : piece.from - unit;
    // The room is counted in bytes and held as units, so that 16-bit text is read into place.
    std::size_t capacity = piece.to - readFrom + 64;
    capacity += capacity % 2;
    room = std::make_unique_for_overwrite<char16_t[]>(capacity / 2);
    std::size_t got = 0;
    bool failed = false;
    const auto more = [&](std::size_t n) {
        if (capacity - got < n) {
            const std::size_t grown = std::max(2 * capacity, got + n + (got + n) % 2);
            auto larger = std::make_unique_for_overwrite<char16_t[]>(grown / 2);
            std::memcpy(larger.get(), room.get(), got);
            room = std::move(larger);
            capacity = grown;
        }
        const std::size_t r = file.ReadAt(
            readFrom + got, reinterpret_cast<unsigned char*>(room.get()) + got, n, failed);
        got += r;
        return r;
    };
    const std::size_t nominal = piece.to - readFrom;
    if (more(nominal) < nominal || failed) {
        return false;
    }
    constexpr std::size_t kMore = std::size_t(1) << 16;
    if (piece.last) {
        // The file may have grown since it was opened: all of it is read.
        while (more(kMore) > 0) {
        }
        if (failed) {
            return false;
        }
    }
    // The units read so far, swapped where the file's byte order is not the machine's.
    std::size_t units = got / unit;
    std::size_t swapped = 0;
    const auto swap = [&] {
        if (wide && file.IsBigEndian() != (std::endian::native == std::endian::big)) {
            char16_t* const u = room.get();
            for (; swapped < units; ++swapped) {
                u[swapped] = static_cast<char16_t>((u[swapped] >> 8) | (u[swapped] << 8));
            }
        }
    };
    swap();
    const auto unitAt = [&](std::size_t i) -> char16_t {
        return wide ? room[i] : reinterpret_cast<const unsigned char*>(room.get())[i];
    };
    const auto findLineFeed = [&](std::size_t i) {
        while (i < units && unitAt(i) != u'\n') {
            ++i;
        }
        return i;
    };
    // The piece's last unit before `to`, as an index; the line feed that ends it is the first at
    // or after it.
    const std::size_t lastOwn = nominal / unit - 1;
    std::size_t begin = 0;
    if (piece.first) {
        // The order mark may run past a piece of a byte or two.
        if (!wide && !piece.last && units < 3) {
            more(3 - units);
            if (failed) {
                return false;
            }
            units = got;
        }
        if (!wide && units >= 3 && unitAt(0) == 0xEF && unitAt(1) == 0xBB && unitAt(2) == 0xBF) {
            begin = 3;
        }
    } else {
        const std::size_t lineFeed = findLineFeed(0);
        if (lineFeed == units || (!piece.last && lineFeed >= lastOwn)) {
            text = CStringView();
            return true; // no line starts in it
        }
        begin = lineFeed + 1;
    }
    std::size_t end = units;
    if (!piece.last) {
        std::size_t lineFeed = findLineFeed(std::max(begin, lastOwn));
        while (lineFeed == units) {
            const std::size_t r = more(kMore);
            if (failed) {
                return false;
            }
            if (r == 0) {
                break;
            }
            units = got / unit;
            swap();
            lineFeed = findLineFeed(lineFeed);
        }
        end = lineFeed == units ? units : lineFeed + 1;
    }
    if (wide) {
        text = CStringView(room.get() + begin, end - begin);
        return true;
    }
    decoded = std::make_unique_for_overwrite<char16_t[]>(end - begin + 1);
    const unsigned char* in = reinterpret_cast<const unsigned char*>(room.get()) + begin;
    char16_t* out = decoded.get();
    TextFile::DecodeSingleBytes(in, in + (end - begin), out, out + (end - begin), true);
    text = CStringView(decoded.get(), static_cast<std::size_t>(out - decoded.get()));
    return true;
}

// Reads a piece, cuts it into lines and stops, and gathers its names while they are in the
// cache.
void ReadPiece(Piece& piece) {
    std::unique_ptr<char16_t[]> room;
    std::unique_ptr<char16_t[]> decoded;
    CStringView text;
    if (!ReadPieceText(piece, room, decoded, text)) {
        piece.failed = true;
        return;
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
    LineRoom lineRoom;
    RouteLine line;
    CutRouteLines(
        text, lineRoom, line,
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
    piece.table = std::move(table);
    piece.stopIds = std::move(stopIds);
    piece.lines = std::move(lines);
}

// The bounds between `count` ranges of about as many names each, from a sample of the
// pieces' names.
std::vector<Key> RangeBounds(const std::vector<Piece>& pieces, std::size_t count) {
    std::size_t names = 0;
    for (const Piece& piece : pieces) {
        names += piece.table.Size();
    }
    constexpr std::size_t kSamples = 2048;
    const std::size_t step = std::max<std::size_t>(names / kSamples, 1);
    std::vector<Key> sample;
    for (const Piece& piece : pieces) {
        for (std::uint32_t id = 0; id < piece.table.Size();
             id += static_cast<std::uint32_t>(step)) {
            sample.push_back(KeyOf(piece.table.Name(id)));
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

bool BusGraph::LoadOnThreads(const std::vector<CString>& paths, unsigned threads,
                             const LoadOptions& options, LoadReport& report) {
    // The files, opened one after the other (as the load on one thread opens them), and cut
    // into pieces of about the same size.
    std::vector<std::unique_ptr<TextFile>> files;
    std::size_t bytes = 0;
    for (std::size_t p = 0; p < paths.size(); ++p) {
        auto file = std::make_unique<TextFile>();
        if (!file->Open(paths[p])) {
            report.unopened.push_back(p);
            continue;
        }
        bytes += file->SizeInBytes();
        files.push_back(std::move(file));
    }
    Workers workers(threads);
    // Two pieces per thread, so that a thread that ends early takes another.
    const std::size_t wantPieces = 2 * static_cast<std::size_t>(threads);
    std::vector<Piece> pieces;
    for (const auto& file : files) {
        const std::size_t unit = file->IsUnicode() ? 2 : 1;
        const std::size_t begin = file->IsUnicode() ? 2 : 0;
        const std::size_t size = file->SizeInBytes();
        const std::size_t units = size > begin ? (size - begin) / unit : 0;
        std::size_t count = bytes == 0 ? 1 : (wantPieces * size + bytes - 1) / bytes;
        count = std::clamp<std::size_t>(
            std::min(count, units / std::max<std::size_t>(options.pieceBytes / unit, 1)), 1,
            std::max<std::size_t>(units, 1));
        for (std::size_t k = 0; k < count; ++k) {
            Piece& piece = pieces.emplace_back();
            piece.file = file.get();
            piece.from = begin + unit * (units * k / count);
            piece.to = begin + unit * (units * (k + 1) / count);
            piece.first = k == 0;
            piece.last = k + 1 == count;
        }
    }

    workers.Run(pieces.size(), [&](std::size_t i) { ReadPiece(pieces[i]); });
    files.clear();
    for (const Piece& piece : pieces) {
        if (piece.failed) {
            return false;
        }
    }

    // As many ranges as threads (a range is known by one byte).
    const std::vector<Key> bounds = RangeBounds(pieces, std::min<std::size_t>(threads, 255));
    const std::size_t rangeCount = bounds.size() + 1;
    workers.Run(pieces.size(), [&](std::size_t i) {
        Piece& piece = pieces[i];
        std::vector<std::vector<std::uint32_t>> inRange(rangeCount);
        for (std::uint32_t id = 0; id < piece.table.Size(); ++id) {
            inRange[RangeOf(bounds, KeyOf(piece.table.Name(id)))].push_back(id);
        }
        piece.inRange = std::move(inRange);
        piece.rangeIds.resize(rangeCount);
    });

    std::vector<Range> ranges(rangeCount);
    workers.Run(rangeCount, [&](std::size_t r) {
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
    workers.Run(rangeCount, [&](std::size_t r) {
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

    // Beside the stops of each piece turned into numbers, two tasks that need nothing of them:
    // the nodes, and the route lines (whose stops are read through the numbers later).
    m_lineStops.resize(stops);
    std::size_t lineCount = 0;
    for (const Piece& piece : pieces) {
        lineCount += piece.lines.size();
    }
    // Those two first, as they are the longest.
    constexpr std::size_t addNodes = 0;
    constexpr std::size_t addLines = 1;
    workers.Run(pieces.size() + 2, [&](std::size_t task) {
        const std::size_t i = task - 2;
        if (task == addNodes) {
            m_dijkstra.nodes.reserve(names);
            for (std::size_t n = 0; n < names; ++n) {
                m_dijkstra.AddNode(static_cast<int>(n + 1));
            }
            return;
        }
        if (task == addLines) {
            m_paths.reserve(lineCount);
            std::size_t at = 0;
            for (const Piece& piece : pieces) {
                for (const auto& [route, count] : piece.lines) {
                    auto path = std::make_unique<BusPath>();
                    path->m_nNumber = route;
                    path->m_stops = LineStops(&m_stopNames, m_lineStops.data() + at, count);
                    at += count;
                    m_paths.push_back(std::move(path));
                }
            }
            return;
        }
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

    // One edge per pair of consecutive stops, lines in file order.
    m_dijkstra.edges.reserve(stops);
    const std::uint32_t* const numbers = m_lineStops.data();
    std::size_t at = 0;
    for (const auto& path : m_paths) {
        const std::size_t count = path->m_stops.size();
        for (std::size_t j = 1; j < count; ++j) {
            m_dijkstra.AddEdge(static_cast<int>(numbers[at + j - 1]),
                               static_cast<int>(numbers[at + j]), path->m_nNumber);
        }
        at += count;
    }
    return true;
}

} // namespace BUS
