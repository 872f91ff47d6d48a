#pragma once

#include "CString.h"

#include <cstdint>
#include <vector>

namespace BUS {

// Gathers stop names during a load: each distinct name once, numbered in the order first met.
// An open-addressing hash table over the names, so that a load sorts the names once at the end
// instead of inserting into a sorted table.
class StopNameTable {
public:
    // The id of `name`, adding it when new.
    std::uint32_t Intern(const CString& name);
    std::vector<CString>& Names() { return m_names; }

private:
    void Grow();
    static std::uint64_t Hash(CStringView s);

    std::vector<CString> m_names;
    std::vector<std::uint64_t> m_hashes;
    std::vector<std::uint32_t> m_slots; // id + 1; 0 marks an empty slot
};

} // namespace BUS
