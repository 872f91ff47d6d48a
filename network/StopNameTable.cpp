#include "network/StopNameTable.h"

#include "network/StopTable.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace BUS {

namespace {

std::uint64_t Load64(const char16_t* p) {
    std::uint64_t w = 0;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Whether the `n` units at `a` and `b` are the same: eight units at a time where the processor
// can, the last eight overlapping those before, so that a name of eight to sixteen units takes
// two comparisons whatever its length (a call to memcmp costs more than the comparing).
bool SameUnits(const char16_t* a, const char16_t* b, std::size_t n) {
#ifdef __SSE2__
    if (n >= 8) {
        const auto same = [](const char16_t* x, const char16_t* y) {
            const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x));
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y));
            return _mm_movemask_epi8(_mm_cmpeq_epi16(u, v)) == 0xFFFF;
        };
        for (std::size_t k = 0; k + 8 < n; k += 8) {
            if (!same(a + k, b + k)) {
                return false;
            }
        }
        return same(a + n - 8, b + n - 8);
    }
#endif
    for (; n >= 4; n -= 4, a += 4, b += 4) {
        if (Load64(a) != Load64(b)) {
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

__extension__ using U128 = unsigned __int128;

// The two halves of a 128-bit product folded into one word.
std::uint64_t Fold(std::uint64_t a, std::uint64_t b) {
    const U128 product = U128(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

} // namespace

std::uint64_t StopNameTable::Hash(CStringView s) {
    // Each step one 64 x 64 -> 128-bit multiply whose halves are folded (wyhash's mixing). The
    // steps of a name depend on none before them, each eight units with a constant of its own
    // place, so that they run side by side: a name of a city's length (nine to twenty-four
    // units) waits for one multiply, not for a chain of three or four.
    constexpr std::uint64_t k0 = 0xA0761D6478BD642FULL;
    constexpr std::uint64_t k1 = 0xE7037ED1A0B428DBULL;
    constexpr std::uint64_t k2 = 0x8EBC6AF09C88C6E3ULL;
    constexpr std::uint64_t k3 = 0x589965CC75374CC3ULL;
    const char16_t* p = s.data();
    const std::size_t n = s.size();
    const std::uint64_t seed = k0 ^ n;
    if (n <= 8) {
        std::uint64_t a = 0;
        std::uint64_t b = 0;
        if (n >= 4) {
            // Four units twice, overlapping for a name of fewer than eight.
            a = Load64(p);
            b = Load64(p + n - 4);
        } else {
            for (std::size_t k = 0; k < n; ++k) {
                a |= std::uint64_t(p[k]) << (16 * k);
            }
        }
        return Fold(a ^ k1, b ^ seed);
    }
    // The last eight units, overlapping those before, and every eight from the first.
    std::uint64_t h = Fold(Load64(p + n - 8) ^ k2, Load64(p + n - 4) ^ seed);
    std::uint64_t place = seed;
    for (std::size_t k = 0; k + 8 < n; k += 8, place += k3) {
        h ^= Fold(Load64(p + k) ^ k1, Load64(p + k + 4) ^ place);
    }
    return h;
}

void StopNameTable::Reserve(std::size_t count) {
    std::size_t size = m_slots.empty() ? 1024 : m_slots.size();
    while (size < 2 * (count + 1)) {
        size *= 2;
    }
    if (size != m_slots.size()) {
        Grow(size);
    }
    m_refs.reserve(count);
}

void StopNameTable::Grow() {
    Grow(m_slots.empty() ? 1024 : m_slots.size() * 2);
}

void StopNameTable::Grow(std::size_t size) {
    std::vector<Slot> slots(size);
    const std::size_t mask = size - 1;
    for (const Slot& slot : m_slots) {
        if (slot.refPlus1 == 0) {
            continue;
        }
        std::size_t i = slot.hash & mask;
        while (slots[i].refPlus1 != 0) {
            i = (i + 1) & mask;
        }
        slots[i] = slot;
    }
    m_slots.swap(slots);
}

std::uint32_t StopNameTable::Store(CStringView name, std::uint32_t id) {
    const std::size_t need = name.size() + 4;
    // A record that fits in a cache line is not split over two, so that a lookup fetches one,
    // once the table is too large for the processor's caches (a large network's). Before, the
    // records are packed: a city's then take a quarter less memory, fewer new pages for a first
    // load in a process, and sit in the cache all the same.
    constexpr std::size_t kLineUnits = 32;
    constexpr std::size_t kAlignFrom = 16384;
    if (need <= kLineUnits && m_refs.size() >= kAlignFrom && m_used < kBlockUnits) {
        const auto address = reinterpret_cast<std::uintptr_t>(m_blocks.back().get() + m_used);
        const std::size_t inLine = (address % (2 * kLineUnits)) / 2;
        if (inLine + need > kLineUnits) {
            m_used = std::min(kBlockUnits, m_used + (kLineUnits - inLine));
        }
    }
    if (need > kBlockUnits - m_used) {
        // References hold the block's index in the bits above the place, and 1 is added to them.
        if (m_blocks.size() + 1 >= (std::size_t(1) << (32 - kPlaceBits))) {
            throw std::length_error("stop name table full");
        }
        m_blocks.push_back(std::make_unique_for_overwrite<char16_t[]>(std::max(kBlockUnits, need)));
        m_used = 0;
    }
    char16_t* record = m_blocks.back().get() + m_used;
    record[0] = static_cast<char16_t>(id & 0xFFFF);
    record[1] = static_cast<char16_t>(id >> 16);
    record[2] = static_cast<char16_t>(name.size() & 0xFFFF);
    record[3] = static_cast<char16_t>(name.size() >> 16);
    CopyNameUnits(record + 4, name);
    const auto ref = static_cast<std::uint32_t>(((m_blocks.size() - 1) << kPlaceBits) | m_used);
    // A block of its own for a long name is full at once.
    m_used = std::min(kBlockUnits, m_used + need);
    return ref;
}

std::uint32_t StopNameTable::Probe(CStringView name, std::uint64_t hash) {
    // At most one slot in two used: a lookup rarely looks at more than one or two slots.
    if ((m_refs.size() + 1) * 2 > m_slots.size()) {
        Grow();
    }
    const auto tag = static_cast<std::uint32_t>(hash);
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = hash & mask;
    for (; m_slots[i].refPlus1 != 0; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.hash != tag) {
            continue;
        }
        const char16_t* record = Record(slot.refPlus1 - 1);
        if (LengthOf(record) == name.size() && SameUnits(record + 4, name.data(), name.size())) {
            return IdOf(record);
        }
    }
    return Add(name, tag, i);
}

std::uint32_t StopNameTable::Add(CStringView name, std::uint32_t tag, std::size_t slot) {
    if (name.size() > 0xFFFFFFFFu || m_refs.size() >= 0xFFFFFFFEu) {
        throw std::length_error("stop name table full");
    }
    const auto id = static_cast<std::uint32_t>(m_refs.size());
    const std::uint32_t ref = Store(name, id);
    m_refs.push_back(ref);
    m_slots[slot] = Slot{tag, ref + 1};
    return id;
}

void StopNameTable::DropLookups() {
    std::vector<Slot>().swap(m_slots);
    std::vector<std::uint64_t>().swap(m_batch);
}

std::uint32_t StopNameTable::Intern(CStringView name) {
    return Probe(name, Hash(name));
}

void StopNameTable::InternAll(const std::vector<CStringView>& names,
                              std::vector<std::uint32_t>& ids) {
    // The names were just read, so hashing them all first costs little; then each is looked up
    // while the slots of the names some places on, and the records those slots point at, are
    // fetched: a large table's slots and records lie all over memory, and the lookups would
    // otherwise wait for them one at a time.
    constexpr std::size_t kSlotAhead = 32;
    constexpr std::size_t kRecordAhead = 16;
    const std::size_t n = names.size();
    m_batch.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        m_batch[k] = Hash(names[k]);
    }
    for (std::size_t k = 0; k < n; ++k) {
        if (!m_slots.empty()) {
            const std::size_t mask = m_slots.size() - 1;
            if (k + kSlotAhead < n) {
                __builtin_prefetch(&m_slots[m_batch[k + kSlotAhead] & mask]);
            }
            if (k + kRecordAhead < n) {
                const Slot& slot = m_slots[m_batch[k + kRecordAhead] & mask];
                if (slot.refPlus1 != 0) {
                    __builtin_prefetch(Record(slot.refPlus1 - 1));
                }
            }
        }
        ids.push_back(Probe(names[k], m_batch[k]));
    }
}

namespace {

// The key: four code units from the current depth on; 0 for each one past the end.
using SortEntry = StopNameTable::SortedName;

constexpr std::size_t kUnitsPerKey = 4;

std::uint64_t KeyAt(const SortEntry& e, std::size_t depth) {
    if (depth + kUnitsPerKey <= e.length) {
        // Four units in one read, the first moved to the top: the units reversed (with the
        // bytes), then the two bytes of each unit put back in their order.
        const std::uint64_t reversed = __builtin_bswap64(Load64(e.name + depth));
        return ((reversed & 0x00FF00FF00FF00FFULL) << 8) |
               ((reversed >> 8) & 0x00FF00FF00FF00FFULL);
    }
    std::uint64_t key = 0;
    for (std::size_t k = 0; k < kUnitsPerKey; ++k) {
        const std::size_t at = depth + k;
        key = (key << 16) | (at < e.length ? e.name[at] : 0u);
    }
    return key;
}

// Sorts n items by bytes `lowByte` .. 7 of their 64-bit keys, least significant byte first: one
// counting pass for all of those bytes, and no pass for a byte that all keys share (the high bytes
// of the units of a script mostly are). Count holds n: the narrower, the less the counters take of
// the cache.
template <typename Count, typename Item, typename KeyOf>
void RadixSortBytes(Item* first, std::size_t n, std::size_t lowByte, std::vector<Item>& scratch,
                    KeyOf keyOf) {
    if (n == 0) {
        return;
    }
    Count counts[8][256] = {};
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t key = keyOf(first[i]);
        for (std::size_t b = lowByte; b < 8; ++b) {
            ++counts[b][(key >> (8 * b)) & 0xFF];
        }
    }
    scratch.resize(n);
    Item* from = first;
    Item* to = scratch.data();
    for (std::size_t b = lowByte; b < 8; ++b) {
        Count* count = counts[b];
        if (count[(keyOf(from[0]) >> (8 * b)) & 0xFF] == n) {
            continue;
        }
        Count at = 0;
        for (std::size_t v = 0; v < 256; ++v) {
            const Count c = count[v];
            count[v] = at;
            at += c;
        }
        for (std::size_t i = 0; i < n; ++i) {
            to[count[(keyOf(from[i]) >> (8 * b)) & 0xFF]++] = from[i];
        }
        std::swap(from, to);
    }
    if (from != first) {
        std::copy(from, from + n, first);
    }
}

// Sorts by key, all eight bytes.
void RadixSortByKey(SortEntry* first, SortEntry* last, std::vector<SortEntry>& scratch) {
    RadixSortBytes<std::size_t>(first, static_cast<std::size_t>(last - first), 0, scratch,
                                [](const SortEntry& e) { return e.key; });
}

// Sorts by key, highest byte first, while the keys to sort are more than the cache nearest the
// processor holds comfortably: each byte splits them into runs that are then sorted alone, so
// that the passes over each run (RadixSortByKey) stay within that cache instead of scattering
// over a table the size of a large network's.
void SortByKey(SortEntry* first, SortEntry* last, int byte, std::vector<SortEntry>& scratch) {
    constexpr std::ptrdiff_t kFitsCache = 4096;
    const auto n = static_cast<std::size_t>(last - first);
    if (last - first <= kFitsCache || byte < 0) {
        RadixSortByKey(first, last, scratch);
        return;
    }
    const auto shift = static_cast<unsigned>(8 * byte);
    std::size_t count[256] = {};
    for (const SortEntry* e = first; e != last; ++e) {
        ++count[(e->key >> shift) & 0xFF];
    }
    if (count[(first->key >> shift) & 0xFF] == n) {
        SortByKey(first, last, byte - 1, scratch);
        return;
    }
    std::size_t begin[257];
    begin[0] = 0;
    for (std::size_t v = 0; v < 256; ++v) {
        begin[v + 1] = begin[v] + count[v];
    }
    scratch.resize(std::max(scratch.size(), n));
    SortEntry* const out = scratch.data();
    std::size_t at[256];
    std::copy(begin, begin + 256, at);
    for (const SortEntry* e = first; e != last; ++e) {
        out[at[(e->key >> shift) & 0xFF]++] = *e;
    }
    std::copy(out, out + n, first);
    for (std::size_t v = 0; v < 256; ++v) {
        if (count[v] > 1) {
            SortByKey(first + begin[v], first + begin[v + 1], byte - 1, scratch);
        }
    }
}

// Ordinal order, four units at a time: sort by the key of the current depth, then each run of
// equal keys by the next four units. Each name's units are read once per depth rather than once
// per comparison, which keeps a large table's sort out of cache misses.
//
// Equal keys with a name that ends within them: a name shorter than depth + 4 has zeros for its
// missing units, so a name of the run that goes on has zeros there too and the shorter one is
// its prefix. Such names come first, by length (two of one length would be equal names), and only
// the names that go on are sorted further.
void SortFrom(SortEntry* first, SortEntry* last, std::size_t depth,
              std::vector<SortEntry>& scratch) {
    constexpr std::ptrdiff_t kRadixFrom = 256;
    while (last - first > 1) {
        // Past the first depth the names are read in sorted order, all over the table: their
        // reads are started a few entries ahead.
        constexpr std::ptrdiff_t kAhead = 8;
        for (SortEntry* e = first; e != last; ++e) {
            if (last - e > kAhead) {
                __builtin_prefetch(e[kAhead].name + depth);
            }
            e->key = KeyAt(*e, depth);
        }
        if (last - first >= kRadixFrom) {
            SortByKey(first, last, 7, scratch);
        } else {
            std::sort(first, last,
                      [](const SortEntry& a, const SortEntry& b) { return a.key < b.key; });
        }
        const std::size_t next = depth + kUnitsPerKey;
        SortEntry* longest = first;
        std::ptrdiff_t longestSize = 0;
        for (SortEntry* run = first; run != last;) {
            SortEntry* end = run + 1;
            while (end != last && end->key == run->key) {
                ++end;
            }
            if (end - run > 1) {
                SortEntry* const goOn = std::partition(
                    run, end, [next](const SortEntry& e) { return e.length < next; });
                std::sort(run, goOn, [](const SortEntry& a, const SortEntry& b) {
                    return a.length < b.length;
                });
                if (end - goOn > longestSize) {
                    if (longestSize > 1) {
                        SortFrom(longest, longest + longestSize, next, scratch);
                    }
                    longest = goOn;
                    longestSize = end - goOn;
                } else if (end - goOn > 1) {
                    SortFrom(goOn, end, next, scratch);
                }
            }
            run = end;
        }
        // The largest run goes on in this loop, so that the recursion stays shallow.
        if (longestSize <= 1) {
            return;
        }
        first = longest;
        last = longest + longestSize;
        depth = next;
    }
}

// A city's names are written with few distinct units (a hundred or two; Hồ Chí Minh's 158), so
// each of a name's first six units is replaced by its rank among the distinct units met there
// (order kept; 0 past the end of the name). Six ranks and the name's place then make one 64-bit
// word, which the radix sort moves at far less cost than a name's whole entry, and most names are
// ordered by it alone; those whose first six units are the same are then ordered from unit six on
// by the sort by units.
constexpr std::size_t kRankedUnits = 6;
// The places fit the low 16 bits of the word.
constexpr std::size_t kMostRanked = 65535;
// More distinct units than a byte ranks: the names are sorted by their units alone.
constexpr unsigned kMostRanks = 255;

// The units of one page of the table below.
constexpr unsigned kPageShift = 12;
constexpr std::size_t kPageUnits = std::size_t(1) << kPageShift;
constexpr std::size_t kPages = (std::size_t(1) << 16) >> kPageShift;

// One byte for each unit value met in the first kRankedUnits units of the names: first whether
// it is met, then its rank. Kept in pages of 4,096 values made as they are first met (a city's
// units lie in two or three), so that a load clears and touches a few kilobytes, not 64.
class UnitRanks {
public:
    // Marks the units met in the first kRankedUnits units of the names: stores alone, so that
    // the units of a name do not wait for one another as reading, changing and writing a word
    // of bits would.
    void Note(const SortEntry* entries, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            const SortEntry& e = entries[i];
            const std::size_t m = std::min<std::size_t>(e.length, kRankedUnits);
            for (std::size_t k = 0; k < m; ++k) {
                PageOf(e.name[k])[e.name[k] & (kPageUnits - 1)] = 1;
            }
        }
    }

    // Writes over each unit marked its rank, 1 for the smallest; false when more than
    // kMostRanks are marked. Sixteen flags at a time where the processor can, since nearly all
    // are clear.
    bool Rank() {
        unsigned next = 0;
        for (const std::unique_ptr<std::uint8_t[]>& page : m_pages) {
            if (!page) {
                continue;
            }
            for (std::size_t at = 0; at < kPageUnits; at += 16) {
                std::uint8_t* const group = page.get() + at;
#ifdef __SSE2__
                const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(group));
                if (_mm_movemask_epi8(_mm_cmpeq_epi8(units, _mm_setzero_si128())) == 0xFFFF) {
                    continue;
                }
#endif
                for (std::size_t k = 0; k < 16; ++k) {
                    if (group[k] != 0) {
                        if (++next > kMostRanks) {
                            return false;
                        }
                        group[k] = static_cast<std::uint8_t>(next);
                    }
                }
            }
        }
        return true;
    }

    // The rank of a unit noted.
    std::uint8_t operator[](char16_t unit) const {
        return m_pages[unit >> kPageShift][unit & (kPageUnits - 1)];
    }

    // The ranks of the first kRankedUnits units of a name, the first in the top byte of the
    // word, the last in its third byte.
    std::uint64_t KeyOf(const SortEntry& e) const {
        std::uint64_t key = 0;
        if (e.length >= kRankedUnits) {
            for (std::size_t k = 0; k < kRankedUnits; ++k) {
                key = (key << 8) | (*this)[e.name[k]];
            }
            return key;
        }
        for (std::size_t k = 0; k < kRankedUnits; ++k) {
            key = (key << 8) | (k < e.length ? (*this)[e.name[k]] : 0u);
        }
        return key;
    }

private:
    std::uint8_t* PageOf(char16_t unit) {
        std::unique_ptr<std::uint8_t[]>& page = m_pages[unit >> kPageShift];
        if (!page) {
            page = std::make_unique<std::uint8_t[]>(kPageUnits);
        }
        return page.get();
    }

    std::unique_ptr<std::uint8_t[]> m_pages[kPages];
};

// Sorts words by their top six bytes; n is below 65,536 (the words' low two bytes say where).
void RadixSortWords(std::uint64_t* words, std::size_t n, std::vector<std::uint64_t>& scratch) {
    RadixSortBytes<std::uint32_t>(words, n, 2, scratch, [](std::uint64_t word) { return word; });
}

// Moves entry (words[i] & 0xFFFF) to place i, for every i, in place: each cycle of the order is
// followed once, and a place filled gets its own number in its word's low bytes, so that the
// entries are not copied into a second table as long as they are (which a first load in a
// process would take from new pages).
void PutInOrder(SortEntry* entries, std::uint64_t* words, std::size_t n) {
    constexpr std::uint64_t kPlace = 0xFFFF;
    for (std::size_t i = 0; i < n; ++i) {
        if ((words[i] & kPlace) == i) {
            continue;
        }
        const SortEntry first = entries[i];
        std::size_t at = i;
        for (;;) {
            const std::size_t from = words[at] & kPlace;
            words[at] = (words[at] & ~kPlace) | at;
            if (from == i) {
                entries[at] = first;
                break;
            }
            entries[at] = entries[from];
            at = from;
        }
    }
}

// Ordinal order by ranked keys, then by units; false, the names untouched, when they hold too
// many distinct units for ranks of a byte, or are too many.
bool SortByRanks(SortEntry* const entries, std::size_t n) {
    if (n > kMostRanked) {
        return false;
    }
    UnitRanks ranks;
    ranks.Note(entries, n);
    if (!ranks.Rank()) {
        return false;
    }
    std::vector<std::uint64_t> words(n);
    for (std::size_t i = 0; i < n; ++i) {
        words[i] = (ranks.KeyOf(entries[i]) << 16) | i;
    }
    {
        std::vector<std::uint64_t> scratch;
        RadixSortWords(words.data(), n, scratch);
    }
    PutInOrder(entries, words.data(), n);
    // Equal keys: the names have their first six units in common (were one of them shorter, the
    // other would be equal to it).
    std::vector<SortEntry> scratch;
    for (std::size_t run = 0; run < n;) {
        std::size_t end = run + 1;
        while (end < n && (words[end] >> 16) == (words[run] >> 16)) {
            ++end;
        }
        if (end - run > 1) {
            SortFrom(entries + run, entries + end, kRankedUnits, scratch);
        }
        run = end;
    }
    return true;
}

} // namespace

std::vector<StopNameTable::SortedName> StopNameTable::Sorted() const {
    std::vector<SortEntry> entries;
    entries.reserve(m_refs.size());
    for (std::uint32_t id = 0; id < m_refs.size(); ++id) {
        const char16_t* const record = Record(m_refs[id]);
        entries.push_back({0, record + 4, static_cast<std::uint32_t>(LengthOf(record)), id});
    }
    SortNames(entries.data(), entries.data() + entries.size());
    return entries;
}

void StopNameTable::SortNames(SortedName* first, SortedName* last) {
    if (first == last || SortByRanks(first, static_cast<std::size_t>(last - first))) {
        return;
    }
    std::vector<SortEntry> scratch;
    SortFrom(first, last, 0, scratch);
}

} // namespace BUS
