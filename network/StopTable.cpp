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
    m_units.reset();
    m_begin.reset();
    m_count = 0;
}

void StopTable::Reserve(std::size_t count, std::size_t units) {
    if (units > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("stop table too large");
    }
    // Nothing of the room is read before it is written.
    m_units = std::make_unique_for_overwrite<char16_t[]>(units == 0 ? 1 : units);
    m_begin = std::make_unique_for_overwrite<std::uint32_t[]>(count + 1);
    m_begin[0] = 0;
    m_count = 0;
}

} // namespace BUS
