/*
 * Turns names into dense ids by hashing with linear probing. m_names and m_hashes run in parallel,
 * indexed by id, and m_slots points into them.
 */
#include "StopNameTable.h"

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
    std::vector<std::uint32_t> slots(size, 0);
    // The size starts at 1024 and doubles, so it stays a power of two and the mask acts as a
    // modulo.
    const std::size_t mask = size - 1;
    for (std::uint32_t id = 0; id < m_names.size(); ++id) {
        std::size_t i = m_hashes[id] & mask;
        while (slots[i] != 0) {
            i = (i + 1) & mask;
        }
        slots[i] = id + 1;
    }
    m_slots.swap(slots);
}

std::uint32_t StopNameTable::Intern(const CString& name) {
    // Keeps the table at most half full, so a probe always meets an empty slot: 1024 slots hold
    // 512 names, and the next call grows them to 2048.
    if ((m_names.size() + 1) * 2 > m_slots.size()) {
        Grow();
    }
    const std::uint64_t h = Hash(name);
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = h & mask;
    while (m_slots[i] != 0) {
        const std::uint32_t id = m_slots[i] - 1;
        if (m_hashes[id] == h && m_names[id] == name) {
            return id;
        }
        i = (i + 1) & mask;
    }
    const auto id = static_cast<std::uint32_t>(m_names.size());
    m_names.push_back(name);
    m_hashes.push_back(h);
    m_slots[i] = id + 1;
    return id;
}

} // namespace BUS
