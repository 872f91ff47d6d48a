/*
 * Sets up a stop table's memory, either one buffer to copy names into or blocks already filled.
 * The constructors total the units and reserve once, because the entries point into the buffer,
 * which Append never grows.
 */
#include "network/StopTable.h"

#include <limits>
#include <stdexcept>

namespace BUS {

StopTable::StopTable(std::initializer_list<CString> names) {
    std::size_t units = 0;
    for (const CString& name : names) {
        units += name.size();
    }
    Reserve(names.size(), units);
    for (const CString& name : names) {
        Append(name);
    }
}

StopTable::StopTable(const std::vector<CStringView>& names) {
    std::size_t units = 0;
    for (const CStringView name : names) {
        units += name.size();
    }
    Reserve(names.size(), units);
    for (const CStringView name : names) {
        Append(name);
    }
}

void StopTable::clear() {
    m_storage.clear();
    m_views.reset();
    m_count = 0;
    m_used = 0;
}

void StopTable::MakeEntries(std::size_t count) {
    // Nothing of the entries is read before it is written.
    m_views = std::make_unique_for_overwrite<CStringView[]>(count == 0 ? 1 : count);
    // Append and Refer write at entry m_count, so filling starts at entry 0.
    m_count = 0;
    m_used = 0;
}

void StopTable::Reserve(std::size_t count, std::size_t units) {
    // Tested before the clear, so a throw here leaves the old names in place.
    if (units > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("stop table too large");
    }
    clear();
    // Nothing of the room is read before it is written.
    m_storage.push_back(std::make_unique_for_overwrite<char16_t[]>(units == 0 ? 1 : units));
    MakeEntries(count);
}

void StopTable::Adopt(Storage storage, std::size_t count) {
    clear();
    MakeEntries(count);
    // Moving the blocks' owners leaves the units where they lie, so views into them stay valid for
    // Refer.
    m_storage = std::move(storage);
}

} // namespace BUS
