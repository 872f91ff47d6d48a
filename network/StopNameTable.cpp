#include "network/StopNameTable.h"

#include <algorithm>
#include <stdexcept>

namespace BUS {

std::uint64_t StopNameTable::Hash(CStringView s) {
    // FNV-1a over the code units, then a final mix so that the low bits spread well.
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (char16_t c : s) {
        h = (h ^ c) * 0x100000001b3ULL;
    }
    h ^= h >> 29;
    h *= 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 32;
    return h;
}

void StopNameTable::Grow() {
    const std::size_t size = m_slots.empty() ? 1024 : m_slots.size() * 2;
    std::vector<Slot> slots(size);
    const std::size_t mask = size - 1;
    for (const Slot& slot : m_slots) {
        if (slot.idPlus1 == 0) {
            continue;
        }
        std::size_t i = m_hashLow[slot.idPlus1 - 1] & mask;
        while (slots[i].idPlus1 != 0) {
            i = (i + 1) & mask;
        }
        slots[i] = slot;
    }
    m_slots.swap(slots);
}

std::uint32_t StopNameTable::Probe(CStringView name, std::uint64_t hash) {
    if ((m_offsets.size() + 1) * 2 > m_slots.size()) {
        Grow();
    }
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = hash & mask;
    for (; m_slots[i].idPlus1 != 0; i = (i + 1) & mask) {
        if (m_slots[i].tag == tag && NameAt(m_slots[i].offset) == name) {
            return m_slots[i].idPlus1 - 1;
        }
    }
    if (name.size() > 0xFFFFFFFFu || m_offsets.size() >= 0xFFFFFFFEu) {
        throw std::length_error("stop name table full");
    }
    const auto id = static_cast<std::uint32_t>(m_offsets.size());
    const std::size_t offset = m_chars.size();
    m_chars.push_back(static_cast<char16_t>(name.size() & 0xFFFF));
    m_chars.push_back(static_cast<char16_t>(name.size() >> 16));
    m_chars.append(name);
    m_offsets.push_back(offset);
    m_hashLow.push_back(static_cast<std::uint32_t>(hash));
    m_slots[i] = Slot{tag, id + 1, offset};
    return id;
}

std::uint32_t StopNameTable::Intern(CStringView name) {
    return Probe(name, Hash(name));
}

void StopNameTable::InternAll(const std::vector<CStringView>& names,
                              std::vector<std::uint32_t>& ids) {
    // Three passes over the line, so that the cache misses of its names overlap: hash and fetch
    // the home slots, then fetch the names those slots point at, then look up.
    m_batch.clear();
    const std::size_t mask = m_slots.empty() ? 0 : m_slots.size() - 1;
    for (const CStringView name : names) {
        const std::uint64_t h = Hash(name);
        m_batch.push_back(h);
        if (mask != 0) {
            __builtin_prefetch(&m_slots[h & mask]);
        }
    }
    if (mask != 0) {
        for (const std::uint64_t h : m_batch) {
            const Slot& slot = m_slots[h & mask];
            if (slot.idPlus1 != 0) {
                __builtin_prefetch(m_chars.data() + slot.offset);
            }
        }
    }
    for (std::size_t k = 0; k < names.size(); ++k) {
        ids.push_back(Probe(names[k], m_batch[k]));
    }
}

namespace {

struct SortEntry {
    std::uint64_t key; // three code units from `depth` on, each as unit + 1; 0 past the end
    std::uint32_t id;
    CStringView name;
};

constexpr std::size_t kUnitsPerKey = 3;

std::uint64_t KeyAt(CStringView name, std::size_t depth) {
    std::uint64_t key = 0;
    for (std::size_t k = 0; k < kUnitsPerKey; ++k) {
        const std::size_t at = depth + k;
        key = (key << 17) | (at < name.size() ? std::uint64_t(name[at]) + 1 : 0);
    }
    return key;
}

// Ordinal order, three units at a time: sort by the key of the current depth, then each run of
// equal keys by the next three units. Each name's characters are read once per depth rather
// than once per comparison, which keeps a large table's sort out of cache misses.
void SortFrom(SortEntry* first, SortEntry* last, std::size_t depth) {
    while (last - first > 1) {
        for (SortEntry* e = first; e != last; ++e) {
            e->key = KeyAt(e->name, depth);
        }
        std::sort(first, last,
                  [](const SortEntry& a, const SortEntry& b) { return a.key < b.key; });
        // A run whose key holds an end marker consists of equal names: nothing left to order.
        SortEntry* longest = first;
        std::ptrdiff_t longestSize = 0;
        for (SortEntry* run = first; run != last;) {
            SortEntry* end = run + 1;
            while (end != last && end->key == run->key) {
                ++end;
            }
            if (end - run > 1 && (run->key & 0x1FFFF) != 0) {
                if (end - run > longestSize) {
                    if (longestSize > 1) {
                        SortFrom(longest, longest + longestSize, depth + kUnitsPerKey);
                    }
                    longest = run;
                    longestSize = end - run;
                } else {
                    SortFrom(run, end, depth + kUnitsPerKey);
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
        depth += kUnitsPerKey;
    }
}

} // namespace

std::vector<std::uint32_t> StopNameTable::SortedIds() const {
    std::vector<SortEntry> entries;
    entries.reserve(m_offsets.size());
    for (std::uint32_t id = 0; id < m_offsets.size(); ++id) {
        entries.push_back({0, id, Name(id)});
    }
    SortFrom(entries.data(), entries.data() + entries.size(), 0);
    std::vector<std::uint32_t> ids;
    ids.reserve(entries.size());
    for (const SortEntry& e : entries) {
        ids.push_back(e.id);
    }
    return ids;
}

} // namespace BUS
