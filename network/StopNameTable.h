#pragma once

#include "base/CString.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace BUS {

// Gathers stop names during a load: each distinct name once, numbered in the order first met.
// The names are copied once, into large blocks, and found through an open-addressing hash table,
// so that a load sorts the names once at the end instead of inserting into a sorted table.
class StopNameTable {
public:
    // Appends to `ids` the id of each name of `names`, adding the names that are new. Looking up
    // a whole line at once lets the table fetch all its slots before it compares any name.
    void InternAll(const std::vector<CStringView>& names, std::vector<std::uint32_t>& ids);
    std::uint32_t Intern(CStringView name);
    // Makes room for `count` names in all, so that a table that will hold about that many does
    // not grow (and copy its slots) again and again on the way.
    void Reserve(std::size_t count);

    std::size_t Size() const { return m_refs.size(); }
    CStringView Name(std::uint32_t id) const {
        const char16_t* const record = Record(m_refs[id]);
        return CStringView(record + 4, LengthOf(record));
    }
    // The names in ordinal order, with their ids.
    struct SortedName {
        std::uint64_t key; // the sort's own: four units from the depth it sorts at
        const char16_t* name;
        std::uint32_t length;
        std::uint32_t id;
        CStringView View() const { return CStringView(name, length); }
    };
    std::vector<SortedName> Sorted() const;
    // The same order for names gathered elsewhere (the key is the sort's own, the id carried).
    static void SortNames(SortedName* first, SortedName* last);
    // The hash the table files names by, for tables of names kept elsewhere.
    static std::uint64_t Hash(CStringView s);
    // Once every name is in, the table is only read: the lookup slots go, for the memory that
    // the network built from the names needs next. Intern must not be called afterwards.
    void DropLookups();
    // Hands over the memory that holds the names (the SortedName views point into it), so that
    // a stop table keeps them where they are instead of copying them. The table is of no more
    // use afterwards.
    std::vector<std::unique_ptr<char16_t[]>> TakeNames() { return std::move(m_blocks); }

private:
    // A slot: the lower 32 bits of the name's hash (the table's index is taken from them, so
    // that growing needs nothing but the slots) and where the name's record stands, + 1 (0
    // marks an empty slot). Eight bytes, so that the table of a large network stays small.
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t refPlus1 = 0;
    };
    // A record: the id (two units, low first), the length (two units, low first), the units.
    // Its reference: the block's index, then the record's place in the block.
    static constexpr unsigned kPlaceBits = 15;
    static constexpr std::size_t kBlockUnits = std::size_t(1) << kPlaceBits;
    const char16_t* Record(std::uint32_t ref) const {
        return m_blocks[ref >> kPlaceBits].get() + (ref & (kBlockUnits - 1));
    }
    static std::uint32_t IdOf(const char16_t* record) {
        return record[0] | (std::uint32_t(record[1]) << 16);
    }
    static std::size_t LengthOf(const char16_t* record) {
        return record[2] | (std::size_t(record[3]) << 16);
    }
    void Grow();
    void Grow(std::size_t size); // to `size` slots, a power of two
    std::uint32_t Probe(CStringView name, std::uint64_t hash);
    // A new name, in the empty slot where its lookup ended: kept out of the lookup, which most
    // names leave having found theirs.
    [[gnu::noinline]] std::uint32_t Add(CStringView name, std::uint32_t tag, std::size_t slot);
    // Writes the record of a new name; returns its reference.
    std::uint32_t Store(CStringView name, std::uint32_t id);

    std::vector<std::uint32_t> m_refs; // by id: the reference of the name's record
    std::vector<Slot> m_slots;
    std::vector<std::uint64_t> m_batch;
    // The records, in blocks that never move; a name longer than a block gets one of its own.
    std::vector<std::unique_ptr<char16_t[]>> m_blocks;
    std::size_t m_used = kBlockUnits; // units used in the last block
};

} // namespace BUS
