// A load of large route files on several threads, with the result of the load on one thread to
// the byte: the same route lines in the same order, the same stop table, the same graph.
//
// The stop numbers are the places of the names in ordinal order, so the names can be split by
// their first units into ranges that follow one another in that order: each range is sorted
// alone, and a name's number is its place in its range plus the names of the ranges before.
// The work then goes
//   1. each piece of the files (whole lines) decoded and cut into lines and stops, and each
//      stop's name looked up, while it is in the cache, in one table of names that all threads
//      fill at once,
//   2. the table's names split into ranges (the ranges' bounds taken from a sample of them),
//   3. each range's names sorted and written into the stop table, their numbers into the table,
//   4. each piece's stops turned into numbers, the nodes and the route lines built beside,
// every step on all threads, each thread writing only what is its own; then the edges, in file
// order, by all threads, into the edge table that one thread grew beside step 3.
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
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <sys/mman.h>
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

// Whether the `n` units at `a` and `b` are the same, four at a time (a call to memcmp costs
// more than comparing a name).
bool SameUnits(const char16_t* a, const char16_t* b, std::size_t n) {
    for (; n >= 4; n -= 4, a += 4, b += 4) {
        std::uint64_t x = 0;
        std::uint64_t y = 0;
        std::memcpy(&x, a, sizeof x);
        std::memcpy(&y, b, sizeof y);
        if (x != y) {
            return false;
        }
    }
    for (; n > 0; --n, ++a, ++b) {
        if (*a != *b) {
            return false;
        }
    }
    return true;
}

// Zero-filled memory straight from the system for a table of megabytes that a load writes and
// reads all over, given back whole when the load ends. Its whole 2 MB pages are asked for as
// huge pages: the table's first writes then cost a few page faults instead of one for every
// 4 kB, and its lookups fewer misses of the processor's address cache. That is only advice:
// where the system has no huge pages, the table has the small ones.
class PageRegion {
public:
    explicit PageRegion(std::size_t bytes) {
        constexpr std::uintptr_t kHuge = std::uintptr_t(1) << 21;
        const std::size_t rounded = (bytes + kHuge - 1) & ~(kHuge - 1);
        m_size = rounded + kHuge;
        void* const mapped = ::mmap(nullptr, m_size, PROT_READ | PROT_WRITE,
                                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (mapped == MAP_FAILED) {
            throw std::bad_alloc();
        }
        m_mapped = mapped;
        const auto at = (reinterpret_cast<std::uintptr_t>(mapped) + kHuge - 1) & ~(kHuge - 1);
        // NOLINTNEXTLINE(performance-no-int-to-ptr): an address inside the mapping
        m_data = reinterpret_cast<void*>(at);
#ifdef MADV_HUGEPAGE
        ::madvise(m_data, rounded, MADV_HUGEPAGE);
#endif
    }
    ~PageRegion() {
        ::munmap(m_mapped, m_size);
    }
    PageRegion(const PageRegion&) = delete;
    PageRegion& operator=(const PageRegion&) = delete;

    void* Data() const {
        return m_data;
    }

private:
    void* m_mapped = nullptr;
    std::size_t m_size = 0;
    void* m_data = nullptr;
};

// The names of a load, gathered by every thread at once: an open-addressing table whose empty
// slots are claimed by compare-and-swap, so that each stop's name is looked up once, by the
// thread that reads it. The table never grows (a load that would fill more than half of it is
// left to one thread), so a name's slot stays where it is: its place is the name's id while the
// files are read, and once the names are sorted the slot holds the name's stop number.
//
// A slot: the upper half of the name's hash above the reference of its record + 1 (0: empty).
// The records (the length in two units, low first, then the units) lie in one region, in
// chunks that each piece takes for itself as it needs them (a name longer than a chunk takes
// as many as it needs); a reference is a record's place in the region.
class SharedNames {
public:
    static constexpr std::size_t kChunkUnits = std::size_t(1) << 14;

    // A name a piece added: where it is, and its key for the ranges.
    struct NewName {
        Key key;
        const char16_t* name;
        std::uint32_t length;
        std::uint32_t slot;
    };
    // Where a piece writes its records (the rest of its last chunk), and the names it added.
    struct Room {
        std::size_t at = 0;    // the reference of its next record
        std::size_t end = 0;   // the reference past its chunk
        std::size_t added = 0; // names added since the count was last told
        std::vector<NewName> names;
    };

    // Room for the names of files of `bytes` bytes in all, read as `units` units by `pieces`
    // pieces. Usable() is false when the references would not fit their 32 bits.
    SharedNames(std::size_t bytes, std::size_t units, std::size_t pieces) {
        m_capacity = std::bit_ceil(std::max<std::size_t>(bytes / 32, kLeastSlots));
        m_chunkCount = 2 * units / kChunkUnits + 2 * pieces + 16;
        if (m_chunkCount > (std::numeric_limits<std::uint32_t>::max() - 1) / kChunkUnits ||
            m_capacity > std::numeric_limits<std::uint32_t>::max()) {
            return;
        }
        // Pages of zeros from the system, touched only by the threads that claim their slots
        // and write their records.
        m_slotRegion = std::make_unique<PageRegion>(m_capacity * sizeof(std::uint64_t));
        m_slots = static_cast<std::uint64_t*>(m_slotRegion->Data());
        m_unitRegion = std::make_unique<PageRegion>(m_chunkCount * kChunkUnits * sizeof(char16_t));
        m_units = static_cast<char16_t*>(m_unitRegion->Data());
    }

    bool Usable() const { return m_slots != nullptr; }
    std::size_t Capacity() const { return m_capacity; }

    // Appends to `ids` the id of each name of `names`, adding those that are new. False when the
    // table is fuller than it should be or the chunks are used up. `hashes`: working room.
    bool InternAll(const std::vector<CStringView>& names, std::vector<std::uint32_t>& ids,
                   Room& room, std::vector<std::uint64_t>& hashes) {
        // Hashed first, then each looked up while the slots of the names a few places on, and
        // the records those slots point at, are fetched: the table and the records are larger
        // than a processor's cache.
        constexpr std::size_t kSlotAhead = 32;
        constexpr std::size_t kRecordAhead = 16;
        // Once one piece finds the table full, the others stop too: the load goes to one thread,
        // and a table that fills further only makes each lookup longer.
        if (m_full.load(std::memory_order_relaxed)) {
            return false;
        }
        const std::size_t n = names.size();
        hashes.resize(n);
        for (std::size_t k = 0; k < n; ++k) {
            hashes[k] = StopNameTable::Hash(names[k]);
        }
        const std::size_t mask = m_capacity - 1;
        for (std::size_t k = 0; k < n; ++k) {
            if (k + kSlotAhead < n) {
                __builtin_prefetch(&m_slots[hashes[k + kSlotAhead] & mask]);
            }
            if (k + kRecordAhead < n) {
                const std::uint64_t slot =
                    std::atomic_ref<std::uint64_t>(m_slots[hashes[k + kRecordAhead] & mask])
                        .load(std::memory_order_acquire);
                if (slot != 0) {
                    __builtin_prefetch(Record(slot));
                }
            }
            std::uint32_t id = 0;
            if (!Intern(names[k], hashes[k], room, id)) {
                m_full.store(true, std::memory_order_relaxed);
                return false;
            }
            ids.push_back(id);
        }
        return true;
    }

    // Once every thread is done adding: whether a slot holds a name, and the name.
    bool Used(std::size_t slot) const { return m_slots[slot] != 0; }
    CStringView Name(std::size_t slot) const {
        const char16_t* const record = Record(m_slots[slot]);
        return CStringView(record + 2, record[0] | (std::size_t(record[1]) << 16));
    }
    // Once the names are sorted (the name is no longer read through its slot): its stop number.
    void SetNumber(std::size_t slot, std::uint32_t number) { m_slots[slot] = number; }
    std::uint32_t Number(std::size_t slot) const {
        return static_cast<std::uint32_t>(m_slots[slot]);
    }
    const std::uint64_t* SlotAddress(std::size_t slot) const { return &m_slots[slot]; }

private:
    static constexpr std::size_t kLeastSlots = std::size_t(1) << 13;
    // The names added are counted in all every so many, so that the count is seldom written.
    static constexpr std::size_t kCountEvery = 256;
    static constexpr std::uint64_t kTagMask = 0xFFFFFFFF00000000ULL;

    const char16_t* Record(std::uint64_t slot) const {
        const std::size_t ref = static_cast<std::uint32_t>(slot) - 1;
        return m_units + ref;
    }

    bool Intern(CStringView name, std::uint64_t hash, Room& room, std::uint32_t& id) {
        const std::uint64_t tag = hash & kTagMask;
        const std::size_t mask = m_capacity - 1;
        std::size_t i = hash & mask;
        for (std::size_t probes = 0; probes < m_capacity; ++probes, i = (i + 1) & mask) {
            const std::atomic_ref<std::uint64_t> slot(m_slots[i]);
            std::uint64_t seen = slot.load(std::memory_order_acquire);
            if (seen == 0) {
                std::size_t ref = 0;
                const char16_t* record = nullptr;
                if (!Store(name, room, ref, record)) {
                    return false;
                }
                // The record is written before the slot that makes it known.
                if (slot.compare_exchange_strong(seen, tag | (ref + 1), std::memory_order_release,
                                                 std::memory_order_acquire)) {
                    id = static_cast<std::uint32_t>(i);
                    room.names.push_back(
                        {KeyOf(name), record + 2, static_cast<std::uint32_t>(name.size()), id});
                    return ++room.added < kCountEvery || Count(room);
                }
                // Another piece took the slot first, maybe for this very name; the record
                // written is left unused.
            }
            if ((seen & kTagMask) == tag) {
                const char16_t* const record = Record(seen);
                if ((record[0] | (std::size_t(record[1]) << 16)) == name.size() &&
                    SameUnits(record + 2, name.data(), name.size())) {
                    id = static_cast<std::uint32_t>(i);
                    return true;
                }
            }
        }
        return false;
    }

    bool Count(Room& room) {
        const std::size_t names = m_names.fetch_add(room.added) + room.added;
        room.added = 0;
        return 2 * names <= m_capacity;
    }

    // Writes the record of a new name in the piece's room; false when no chunk is left.
    bool Store(CStringView name, Room& room, std::size_t& ref, const char16_t*& written) {
        const std::size_t need = name.size() + 2;
        if (name.size() > 0xFFFFFFFFu) {
            return false;
        }
        if (need > room.end - room.at) {
            const std::size_t chunks = (need + kChunkUnits - 1) / kChunkUnits;
            const std::size_t first = m_nextChunk.fetch_add(chunks);
            if (first + chunks > m_chunkCount) {
                return false;
            }
            room.at = first * kChunkUnits;
            room.end = (first + chunks) * kChunkUnits;
        }
        ref = room.at;
        room.at += need;
        char16_t* const record = m_units + ref;
        record[0] = static_cast<char16_t>(name.size() & 0xFFFF);
        record[1] = static_cast<char16_t>(name.size() >> 16);
        std::copy(name.begin(), name.end(), record + 2);
        written = record;
        return true;
    }

    std::size_t m_capacity = 0;
    std::unique_ptr<PageRegion> m_slotRegion;
    std::uint64_t* m_slots = nullptr;
    std::size_t m_chunkCount = 0;
    std::unique_ptr<PageRegion> m_unitRegion;
    char16_t* m_units = nullptr;
    std::atomic<std::size_t> m_nextChunk{0};
    std::atomic<std::size_t> m_names{0};
    std::atomic<bool> m_full{false};
};

// A piece of one file: whole lines, the last one ending the file or with its line end. Each
// piece is written by one thread at a time: it fills cache lines of its own, so that threads
// writing neighbours do not take a line from each other.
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
    bool failed = false; // a read failed, or the file ended before `to`, or the names filled up

    // The id (slot) of each stop of its lines among the names, and its lines.
    std::vector<std::uint32_t> stopIds;
    std::vector<std::pair<int, std::uint32_t>> lines; // route number, number of stops
    SharedNames::Room room;
    // The names it added, by range, and where each range's begin.
    std::vector<StopNameTable::SortedName> byRange;
    std::vector<std::size_t> rangeBegin;
    std::vector<std::size_t> rangeUnits;
    std::size_t firstStop = 0; // where its stops begin among all of the load
};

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

// Reads a piece, cuts it into lines and stops, and looks its names up while they are in the
// cache.
template <typename Unit>
void ReadPieceIn(Piece& piece, SharedNames& names) {
    PieceReader<Unit> reader(piece);
    std::vector<std::uint32_t> stopIds;
    std::vector<std::pair<int, std::uint32_t>> lines;
    // A name and its hyphen take some sixteen bytes or more.
    stopIds.reserve((piece.to - piece.from) / 16);
    constexpr std::size_t kBatch = 2048;
    std::vector<CStringView> batch;
    batch.reserve(kBatch + 64);
    std::vector<std::uint64_t> hashes;
    bool full = false;
    LineRoom lineRoom;
    RouteLine line;
    CStringView text;
    while (!full && reader.Next(text)) {
        CutRouteLines(
            text, lineRoom, line,
            [&](int route, std::size_t stops) {
                lines.emplace_back(route, static_cast<std::uint32_t>(stops));
                if (batch.size() >= kBatch) {
                    full = full || !names.InternAll(batch, stopIds, piece.room, hashes);
                    batch.clear();
                }
            },
            [&](CStringView name) { batch.push_back(name); });
        // The names are views of the block, which the next one replaces.
        full = full || !names.InternAll(batch, stopIds, piece.room, hashes);
        batch.clear();
    }
    if (full || reader.Failed()) {
        piece.failed = true;
        return;
    }
    piece.stopIds = std::move(stopIds);
    piece.lines = std::move(lines);
}

void ReadPiece(Piece& piece, SharedNames& names) {
    if (piece.file->IsUnicode()) {
        ReadPieceIn<char16_t>(piece, names);
    } else {
        ReadPieceIn<unsigned char>(piece, names);
    }
}

// The range of a name: how many bounds are at or below its key.
std::uint8_t RangeOf(const std::vector<Key>& bounds, const Key& key) {
    std::uint8_t r = 0;
    while (r < bounds.size() && !(key < bounds[r])) {
        ++r;
    }
    return r;
}

// The bounds between `count` ranges of about as many names each, from a sample of the names
// the pieces added (each name once, wherever it is in the files and however often).
std::vector<Key> RangeBounds(const std::vector<Piece>& pieces, std::size_t count) {
    std::size_t names = 0;
    for (const Piece& piece : pieces) {
        names += piece.room.names.size();
    }
    constexpr std::size_t kSamples = 2048;
    const std::size_t step = std::max<std::size_t>(names / kSamples, 1);
    std::vector<Key> sample;
    std::size_t skip = 0;
    for (const Piece& piece : pieces) {
        const auto& added = piece.room.names;
        for (; skip < added.size(); skip += step) {
            sample.push_back(added[skip].key);
        }
        skip -= added.size();
    }
    std::sort(sample.begin(), sample.end());
    std::vector<Key> bounds;
    for (std::size_t r = 1; r < count && !sample.empty(); ++r) {
        bounds.push_back(sample[sample.size() * r / count]);
    }
    return bounds;
}

// The names of one range, in ordinal order, and where they go in the stop table.
struct Range {
    std::size_t count = 0;       // names
    std::size_t units = 0;       // of all the names
    std::size_t firstNumber = 0; // the stop number of its first name, less 1
    std::size_t firstUnit = 0;   // where its names begin in the stop table's units
};

// The whole pages of [at, at + bytes), as addresses: [begin, end).
std::pair<std::uintptr_t, std::uintptr_t> WholePages(const void* at, std::size_t bytes) {
    constexpr std::uintptr_t kPage = 4096;
    const auto first = reinterpret_cast<std::uintptr_t>(at);
    const std::uintptr_t begin = (first + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t end = (first + bytes) & ~(kPage - 1);
    return {begin, std::max(begin, end)};
}

// Whether most pages of [at, at + bytes) are not there yet: memory the system has just handed
// out, rather than memory an earlier load gave back and this one took again.
bool MostPagesAbsent(const void* at, std::size_t bytes) {
    constexpr std::size_t kPage = 4096;
    const auto [begin, end] = WholePages(at, bytes);
    if (begin == end) {
        return false;
    }
    std::vector<unsigned char> present((end - begin) / kPage);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): pages of a table this load allocated
    if (::mincore(reinterpret_cast<void*>(begin), end - begin, present.data()) != 0) {
        return false;
    }
    std::size_t there = 0;
    for (const unsigned char page : present) {
        there += page & 1u;
    }
    return 2 * there < present.size();
}

// A part of a table whose pages the system is to bring in (a megabyte or less).
struct PagePart {
    std::uintptr_t begin = 0;
    std::size_t bytes = 0;
};

// The parts of a table many megabytes long that one thread writes next, when most of its pages
// are not there yet (a load in a fresh process): tasks on all threads then bring them in, so
// that the page faults, and the zeroing of each new page, are shared out.
void AddAbsentParts(const void* at, std::size_t bytes, std::vector<PagePart>& parts) {
#ifdef MADV_POPULATE_WRITE
    if (!MostPagesAbsent(at, bytes)) {
        return;
    }
    static constexpr std::uintptr_t kPart = std::uintptr_t(1) << 20;
    const auto [begin, end] = WholePages(at, bytes);
    for (std::uintptr_t from = begin; from < end; from += kPart) {
        parts.push_back({from, std::min<std::size_t>(kPart, end - from)});
    }
#else
    (void)at;
    (void)bytes;
    (void)parts;
#endif
}

// A hint only: where the system cannot, the pages come as they are first written, as always.
void BringIn(const PagePart& part) {
#ifdef MADV_POPULATE_WRITE
    // NOLINTNEXTLINE(performance-no-int-to-ptr): pages of a table this load allocated
    ::madvise(reinterpret_cast<void*>(part.begin), part.bytes, MADV_POPULATE_WRITE);
#else
    (void)part;
#endif
}

// The edges of the route lines, one for each pair of consecutive stops, lines in load order.
void AddLineEdges(Workers& workers, Path::CDijkstra& graph,
                  const std::vector<std::unique_ptr<BusPath>>& paths,
                  const std::uint32_t* numbers) {
    std::vector<Path::CDijkstra::Line> lines(paths.size());
    std::size_t at = 0;
    std::size_t edges = 0;
    for (std::size_t l = 0; l < paths.size(); ++l) {
        const std::size_t count = paths[l]->m_stops.size();
        lines[l] = {numbers + at, count, paths[l]->m_nNumber};
        at += count;
        edges += count > 1 ? count - 1 : 0;
    }
    // Written over the room made beside the sort, by all threads.
    graph.AddLines(
        lines,
        [&workers](std::size_t count, const std::function<void(std::size_t)>& task) {
            workers.Run(count, task);
        },
        edges);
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
    std::size_t units = 0;
    for (std::size_t p = 0; p < paths.size(); ++p) {
        auto file = std::make_unique<TextFile>();
        if (!file->Open(paths[p])) {
            report.unopened.push_back(p);
            continue;
        }
        bytes += file->SizeInBytes();
        units += file->IsUnicode() ? file->SizeInBytes() / 2 : file->SizeInBytes();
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
        const std::size_t fileUnits = size > begin ? (size - begin) / unit : 0;
        std::size_t count = bytes == 0 ? 1 : (wantPieces * size + bytes - 1) / bytes;
        count = std::clamp<std::size_t>(
            std::min(count, fileUnits / std::max<std::size_t>(options.pieceBytes / unit, 1)), 1,
            std::max<std::size_t>(fileUnits, 1));
        for (std::size_t k = 0; k < count; ++k) {
            Piece& piece = pieces.emplace_back();
            piece.file = file.get();
            piece.from = begin + unit * (fileUnits * k / count);
            piece.to = begin + unit * (fileUnits * (k + 1) / count);
            piece.first = k == 0;
            piece.last = k + 1 == count;
        }
    }

    const auto stepDone = [&options](const char* step) {
        if (options.stepDone) {
            options.stepDone(step);
        }
    };
    stepDone("open");

    // Given back once the stops are numbers, before the edges take their memory.
    auto shared = std::make_unique<SharedNames>(bytes, units, pieces.size());
    SharedNames& names = *shared;
    if (!names.Usable()) {
        return false;
    }
    workers.Run(pieces.size(), [&](std::size_t i) { ReadPiece(pieces[i], names); });
    stepDone("read");
    files.clear();
    for (const Piece& piece : pieces) {
        if (piece.failed) {
            return false;
        }
    }

    // The names split into ranges that follow one another in ordinal order, a few per thread so
    // that one range of many names does not keep the others waiting (a range is known by one
    // byte); each range is sorted alone.
    const std::vector<Key> bounds =
        RangeBounds(pieces, std::min<std::size_t>(2 * std::size_t{threads}, 255));
    const std::size_t rangeCount = bounds.size() + 1;
    // The sizes of the tables written next, known now that the files are read. The pages of
    // those tables are brought in beside the split of the names, where most are not there yet.
    std::size_t addedNames = 0;
    std::size_t edgeCount = 0;
    std::size_t stops = 0;
    std::size_t lineCount = 0;
    for (Piece& piece : pieces) {
        addedNames += piece.room.names.size();
        piece.firstStop = stops;
        stops += piece.stopIds.size();
        lineCount += piece.lines.size();
        for (const auto& line : piece.lines) {
            edgeCount += line.second > 1 ? line.second - 1 : 0;
        }
    }
    m_dijkstra.edges.reserve(edgeCount);
    m_dijkstra.nodes.reserve(addedNames);
    m_lineStops.reserve(stops);
    std::vector<PagePart> parts;
    AddAbsentParts(m_dijkstra.edges.data(), edgeCount * sizeof(Path::CEdge), parts);
    AddAbsentParts(m_dijkstra.nodes.data(), addedNames * sizeof(Path::CNode), parts);
    AddAbsentParts(m_lineStops.data(), stops * sizeof(std::uint32_t), parts);
    workers.Run(parts.size() + pieces.size(), [&](std::size_t task) {
        if (task < parts.size()) {
            BringIn(parts[task]);
            return;
        }
        Piece& piece = pieces[task - parts.size()];
        std::vector<SharedNames::NewName>& added = piece.room.names;
        std::vector<std::uint8_t> rangeOf(added.size());
        std::vector<std::size_t> begin(rangeCount + 1, 0);
        std::vector<std::size_t> rangeUnits(rangeCount, 0);
        for (std::size_t k = 0; k < added.size(); ++k) {
            const std::uint8_t r = RangeOf(bounds, added[k].key);
            rangeOf[k] = r;
            ++begin[r + 1];
            rangeUnits[r] += added[k].length;
        }
        for (std::size_t r = 0; r < rangeCount; ++r) {
            begin[r + 1] += begin[r];
        }
        std::vector<StopNameTable::SortedName> byRange(added.size());
        std::vector<std::size_t> at(begin.begin(), begin.end() - 1);
        for (std::size_t k = 0; k < added.size(); ++k) {
            byRange[at[rangeOf[k]]++] = {0, added[k].name, added[k].length, added[k].slot};
        }
        std::vector<SharedNames::NewName>().swap(added);
        piece.byRange = std::move(byRange);
        piece.rangeBegin = std::move(begin);
        piece.rangeUnits = std::move(rangeUnits);
    });

    stepDone("ranges");

    std::vector<Range> ranges(rangeCount);
    std::size_t nameCount = 0;
    std::size_t unitCount = 0;
    for (std::size_t r = 0; r < rangeCount; ++r) {
        Range& range = ranges[r];
        for (const Piece& piece : pieces) {
            range.count += piece.rangeBegin[r + 1] - piece.rangeBegin[r];
            range.units += piece.rangeUnits[r];
        }
        range.firstNumber = nameCount;
        range.firstUnit = unitCount;
        nameCount += range.count;
        unitCount += range.units;
    }
    m_stopNames.Reserve(nameCount, unitCount);
    // Beside the sort, three tasks that need nothing of it: the edge table grown by one thread,
    // as it must be (a vector constructs its records in order), so that the edges are then
    // written by all threads at once; the nodes; and the route lines (whose stops are read
    // through the numbers later).
    m_lineStops.resize(stops);
    // Those three first, as they are the longest.
    constexpr std::size_t growEdges = 0;
    constexpr std::size_t addNodes = 1;
    constexpr std::size_t addLines = 2;
    constexpr std::size_t firstRange = 3;
    workers.Run(rangeCount + firstRange, [&](std::size_t task) {
        if (task == growEdges) {
            m_dijkstra.edges.resize(edgeCount);
            return;
        }
        if (task == addNodes) {
            for (std::size_t n = 0; n < nameCount; ++n) {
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
        const std::size_t r = task - firstRange;
        const Range& range = ranges[r];
        std::vector<StopNameTable::SortedName> sorted;
        sorted.reserve(range.count);
        for (const Piece& piece : pieces) {
            sorted.insert(sorted.end(), piece.byRange.begin() + piece.rangeBegin[r],
                          piece.byRange.begin() + piece.rangeBegin[r + 1]);
        }
        StopNameTable::SortNames(sorted.data(), sorted.data() + sorted.size());
        std::size_t at = range.firstUnit;
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            const StopNameTable::SortedName& name = sorted[i];
            m_stopNames.Put(range.firstNumber + i, at, name.View());
            at += name.length;
            // The name is in the stop table now: its slot takes its number.
            names.SetNumber(name.id, static_cast<std::uint32_t>(range.firstNumber + i + 1));
        }
    });
    m_stopNames.SetSize(nameCount);
    stepDone("sort");
    for (Piece& piece : pieces) {
        std::vector<StopNameTable::SortedName>().swap(piece.byRange);
    }

    // The stops of each piece turned into numbers.
    workers.Run(pieces.size(), [&](std::size_t task) {
        Piece& piece = pieces[task];
        // The slots lie all over the table: their reads are started some stops ahead.
        constexpr std::size_t kAhead = 16;
        const std::vector<std::uint32_t>& ids = piece.stopIds;
        std::uint32_t* const out = m_lineStops.data() + piece.firstStop;
        for (std::size_t k = 0; k < ids.size(); ++k) {
            if (k + kAhead < ids.size()) {
                __builtin_prefetch(names.SlotAddress(ids[k + kAhead]));
            }
            out[k] = names.Number(ids[k]);
        }
        std::vector<std::uint32_t>().swap(piece.stopIds);
    });

    stepDone("numbers");

    shared.reset();
    AddLineEdges(workers, m_dijkstra, m_paths, m_lineStops.data());
    stepDone("edges");
    return true;
}

} // namespace BUS
