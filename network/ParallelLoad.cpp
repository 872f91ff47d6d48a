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

// Reads a piece in blocks of whole lines, through one buffer used again for every block (so
// that a load touches little memory besides what it keeps). Unit: char16_t for a 16-bit file,
// unsigned char for a single-byte one, whose blocks are decoded.
template <typename Unit>
class PieceReader {
public:
    explicit PieceReader(const Piece& piece)
        : m_file(*piece.file), m_begin(piece.file->IsUnicode() ? 2 : 0),
          m_from((piece.from - m_begin) / sizeof(Unit)), m_to((piece.to - m_begin) / sizeof(Unit)),
          m_first(piece.first), m_last(piece.last), m_base(m_first ? m_from : m_from - 1),
          m_raw(std::make_unique_for_overwrite<Unit[]>(kBlock)), m_capacity(kBlock) {}

    // The next block of the piece's lines, valid until the next call; false once they are all
    // read, or when reading failed (Failed).
    bool Next(CStringView& text) {
        if (m_done || (!m_started && !Start())) {
            m_done = true;
            return false;
        }
        for (;;) {
            const std::size_t end = m_base + m_held;
            // The line feed that ends the piece: the first at or after its last unit.
            if (!m_last && std::max(m_at, m_to - 1) < end) {
                const std::size_t lineFeed = FindLineFeed(std::max(m_at, m_to - 1), end);
                if (lineFeed < end) {
                    m_done = true;
                    return Emit(lineFeed + 1, text);
                }
            }
            if (m_atEnd) {
                m_done = true;
                return end > m_at && Emit(end, text);
            }
            // Whole lines are handed over once they fill half the buffer, else more is read.
            if (end - m_at >= m_capacity / 2) {
                std::size_t cut = end;
                while (cut > m_at && m_raw[cut - 1 - m_base] != Unit('\n')) {
                    --cut;
                }
                if (cut > m_at) {
                    return Emit(cut, text);
                }
            }
            if (!Fill(m_at)) {
                m_done = m_failed;
                if (m_failed) {
                    return false;
                }
            }
        }
    }
    bool Failed() const { return m_failed; }

private:
    static constexpr std::size_t kBlock = std::size_t(1) << 17;

    // Finds where the piece's first line starts. False when none does.
    bool Start() {
        m_started = true;
        if (m_first) {
            m_at = m_from;
            if constexpr (sizeof(Unit) == 1) {
                // A UTF-8 order mark, dropped.
                while (m_held < 3 && !m_atEnd && Fill(m_base)) {
                }
                if (m_held >= 3 && m_raw[0] == 0xEF && m_raw[1] == 0xBB && m_raw[2] == 0xBF) {
                    m_at += 3;
                }
            }
            return !m_failed;
        }
        // After the first line feed at or after the unit before the piece.
        std::size_t scan = m_base;
        for (;;) {
            const std::size_t end = m_base + m_held;
            const std::size_t lineFeed = FindLineFeed(scan, end);
            if (lineFeed < end) {
                if (!m_last && lineFeed >= m_to - 1) {
                    return false; // no line starts in the piece
                }
                m_at = lineFeed + 1;
                return true;
            }
            scan = end;
            if (m_atEnd || !Fill(scan)) {
                return false;
            }
        }
    }

    std::size_t FindLineFeed(std::size_t from, std::size_t end) const {
        const Unit* const raw = m_raw.get() - m_base;
        while (from < end && raw[from] != Unit('\n')) {
            ++from;
        }
        return from;
    }

    // Hands over [m_at, end), decoded where it must be.
    bool Emit(std::size_t end, CStringView& text) {
        const Unit* const raw = m_raw.get() + (m_at - m_base);
        const std::size_t count = end - m_at;
        m_at = end;
        if constexpr (sizeof(Unit) == 2) {
            text = CStringView(raw, count);
        } else {
            if (m_decodedSize < count) {
                m_decoded = std::make_unique_for_overwrite<char16_t[]>(count);
                m_decodedSize = count;
            }
            const unsigned char* in = raw;
            char16_t* out = m_decoded.get();
            TextFile::DecodeSingleBytes(in, raw + count, out, out + count, true);
            text = CStringView(m_decoded.get(), static_cast<std::size_t>(out - m_decoded.get()));
        }
        return true;
    }

    // Drops the units before `keep` and reads more after those held (the buffer grows when
    // they fill it). False at the end of the file or when a read fails.
    bool Fill(std::size_t keep) {
        if (keep > m_base) {
            const std::size_t drop = keep - m_base;
            std::memmove(m_raw.get(), m_raw.get() + drop, (m_held - drop) * sizeof(Unit));
            m_held -= drop;
            m_base = keep;
        }
        if (m_held == m_capacity) {
            auto grown = std::make_unique_for_overwrite<Unit[]>(2 * m_capacity);
            std::memcpy(grown.get(), m_raw.get(), m_held * sizeof(Unit));
            m_raw = std::move(grown);
            m_capacity *= 2;
        }
        const std::size_t want = (m_capacity - m_held) * sizeof(Unit);
        const std::size_t got =
            m_file.ReadAt(m_begin + (m_base + m_held) * sizeof(Unit),
                          reinterpret_cast<unsigned char*>(m_raw.get() + m_held), want, m_failed);
        if constexpr (sizeof(Unit) == 2) {
            if (m_file.IsBigEndian() != (std::endian::native == std::endian::big)) {
                for (std::size_t i = m_held; i < m_held + got / 2; ++i) {
                    m_raw[i] = static_cast<char16_t>((m_raw[i] >> 8) | (m_raw[i] << 8));
                }
            }
        }
        // A half unit at the end of a 16-bit file is dropped.
        m_held += got / sizeof(Unit);
        if (got < want) {
            m_atEnd = true;
            // A piece before the last one must be there whole: the file has shrunk.
            m_failed = m_failed || (!m_last && m_base + m_held < m_to);
        }
        return got / sizeof(Unit) > 0 && !m_failed;
    }

    const TextFile& m_file;
    const std::size_t m_begin; // the text's first byte in the file
    // In units from the text's start: the piece, the first unit held, where the next block
    // begins.
    const std::size_t m_from;
    const std::size_t m_to;
    const bool m_first;
    const bool m_last;
    std::size_t m_base;
    std::size_t m_at = 0;
    std::unique_ptr<Unit[]> m_raw;
    std::size_t m_capacity;
    std::size_t m_held = 0;
    std::unique_ptr<char16_t[]> m_decoded;
    std::size_t m_decodedSize = 0;
    bool m_started = false;
    bool m_done = false;
    bool m_atEnd = false;
    bool m_failed = false;
};

// Reads a piece, cuts it into lines and stops, and gathers its names while they are in the
// cache.
template <typename Unit>
void ReadPieceIn(Piece& piece) {
    PieceReader<Unit> reader(piece);
    StopNameTable table;
    std::vector<std::uint32_t> stopIds;
    std::vector<std::pair<int, std::uint32_t>> lines;
    // A name and its hyphen take some sixteen bytes or more; a piece's names are about one in
    // three of its stops.
    const std::size_t bytes = piece.to - piece.from;
    stopIds.reserve(bytes / 16);
    table.Reserve(bytes / 48);
    constexpr std::size_t kBatch = 2048;
    std::vector<CStringView> batch;
    batch.reserve(kBatch + 64);
    LineRoom lineRoom;
    RouteLine line;
    CStringView text;
    while (reader.Next(text)) {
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
        // The names are views of the block, which the next one replaces.
        table.InternAll(batch, stopIds);
        batch.clear();
    }
    if (reader.Failed()) {
        piece.failed = true;
        return;
    }
    table.DropLookups();
    piece.table = std::move(table);
    piece.stopIds = std::move(stopIds);
    piece.lines = std::move(lines);
}

void ReadPiece(Piece& piece) {
    if (piece.file->IsUnicode()) {
        ReadPieceIn<char16_t>(piece);
    } else {
        ReadPieceIn<unsigned char>(piece);
    }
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
    if (options.threads == 1) {
        return 1;
    }
    std::size_t bytes = 0;
    for (const CString& path : paths) {
        struct stat st {};
        if (::stat(device::ToNativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            bytes += static_cast<std::size_t>(st.st_size);
        }
    }
    if (bytes < options.parallelFrom || bytes > options.parallelUpTo) {
        return 1;
    }
    // Asked only now: the count of processors is read from a file, which a small load would
    // feel in a fresh process.
    return options.threads != 0
               ? options.threads
               : std::clamp(std::thread::hardware_concurrency(), 1u, kMostLoadThreads);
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
