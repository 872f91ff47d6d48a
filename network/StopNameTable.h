#pragma once

#include "base/CString.h"

#include <cstdint>
#include <vector>

namespace BUS {

// Gathers stop names during a load: each distinct name once, numbered in the order first met.
// The names live in one buffer and are found through an open-addressing hash table, so that a
// load sorts the names once at the end instead of inserting into a sorted table.
class StopNameTable {
public:
    // Appends to `ids` the id of each name of `names`, adding the names that are new. Looking up
    // a whole line at once lets the table fetch all its slots before it compares any name.
    void InternAll(const std::vector<CStringView>& names, std::vector<std::uint32_t>& ids);
    std::uint32_t Intern(CStringView name);

    std::size_t Size() const { return m_offsets.size(); }
    CStringView Name(std::uint32_t id) const { return NameAt(m_offsets[id]); }
    // The ids in ordinal order of their names.
    std::vector<std::uint32_t> SortedIds() const;

private:
    // A slot: the upper 32 bits of the name's hash, id + 1 (0 marks an empty slot), and where
    // the name stands in m_chars, so that a probe reads the slot and then the name only.
    struct Slot {
        std::uint32_t tag = 0;
        std::uint32_t idPlus1 = 0;
        std::size_t offset = 0;
    };
    // In m_chars a name is its length in two units (low, high) followed by its units.
    CStringView NameAt(std::size_t offset) const {
        const std::size_t length = m_chars[offset] | (std::size_t(m_chars[offset + 1]) << 16);
        return CStringView(m_chars.data() + offset + 2, length);
    }
    void Grow();
    static std::uint64_t Hash(CStringView s);
    std::uint32_t Probe(CStringView name, std::uint64_t hash);

    CString m_chars;
    std::vector<std::size_t> m_offsets;   // by id
    std::vector<std::uint32_t> m_hashLow; // by id: the lower 32 bits of the hash, for regrowing
    std::vector<Slot> m_slots;
    std::vector<std::uint64_t> m_batch;
};

} // namespace BUS
