#pragma once

#include "base/CString.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <vector>

namespace BUS {

// Whether `names` (a stop table or a line's stops) holds the same names as `other`, in order.
template <typename Names, typename Other>
bool SameNames(const Names& names, const Other& other) {
    if (names.size() != other.size()) {
        return false;
    }
    auto it = other.begin();
    for (const CStringView name : names) {
        if (name != CStringView(*it++)) {
            return false;
        }
    }
    return true;
}

// A read-only sequence of stop names, handed out as views: what the stop table and a line's
// stops both look like to their readers. `Source` gives the name at a position.
template <typename Source>
class NameIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = CStringView;
    using difference_type = std::ptrdiff_t;
    using reference = CStringView;
    using pointer = void;

    NameIterator() = default;
    NameIterator(const Source* source, std::size_t at) : m_source(source), m_at(at) {}

    CStringView operator*() const { return (*m_source)[m_at]; }
    CStringView operator[](difference_type k) const {
        return (*m_source)[m_at + static_cast<std::size_t>(k)];
    }
    NameIterator& operator++() {
        ++m_at;
        return *this;
    }
    NameIterator operator++(int) {
        NameIterator old = *this;
        ++m_at;
        return old;
    }
    NameIterator& operator--() {
        --m_at;
        return *this;
    }
    NameIterator operator--(int) {
        NameIterator old = *this;
        --m_at;
        return old;
    }
    NameIterator& operator+=(difference_type k) {
        m_at += static_cast<std::size_t>(k);
        return *this;
    }
    NameIterator& operator-=(difference_type k) {
        m_at -= static_cast<std::size_t>(k);
        return *this;
    }
    friend NameIterator operator+(NameIterator it, difference_type k) { return it += k; }
    friend NameIterator operator+(difference_type k, NameIterator it) { return it += k; }
    friend NameIterator operator-(NameIterator it, difference_type k) { return it -= k; }
    friend difference_type operator-(const NameIterator& a, const NameIterator& b) {
        return static_cast<difference_type>(a.m_at) - static_cast<difference_type>(b.m_at);
    }
    friend bool operator==(const NameIterator& a, const NameIterator& b) {
        return a.m_at == b.m_at;
    }
    friend auto operator<=>(const NameIterator& a, const NameIterator& b) {
        return a.m_at <=> b.m_at;
    }

private:
    const Source* m_source = nullptr;
    std::size_t m_at = 0;
};

// Copies a name's units: eight at a time, the last eight overlapping those before, four twice
// for a name of four to eight, so that the short names of a city cost no call and no loop of
// one unit a step.
inline void CopyNameUnits(char16_t* into, CStringView name) {
    const char16_t* from = name.data();
    const std::size_t n = name.size();
    if (n >= 8) {
        for (std::size_t k = 0; k + 8 < n; k += 8) {
            std::memcpy(into + k, from + k, 16);
        }
        std::memcpy(into + n - 8, from + n - 8, 16);
    } else if (n >= 4) {
        std::memcpy(into, from, 8);
        std::memcpy(into + n - 4, from + n - 4, 8);
    } else {
        for (std::size_t k = 0; k < n; ++k) {
            into[k] = from[k];
        }
    }
}

// The stop table of a network: the name of stop k at entry k - 1. The names lie in memory the
// table owns: one buffer of units that a load writes in one piece, or blocks of memory a load
// filled with them already and hands over (a clear gives them back at once either way).
class StopTable {
public:
    using const_iterator = NameIterator<StopTable>;
    using iterator = const_iterator;
    using value_type = CStringView;
    // Memory that holds names, handed over to the table.
    using Storage = std::vector<std::unique_ptr<char16_t[]>>;

    StopTable() = default;
    // A table of the given names, in the given order (for networks built by hand).
    StopTable(std::initializer_list<CString> names);
    explicit StopTable(const std::vector<CStringView>& names);

    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    CStringView operator[](std::size_t i) const { return m_views[i]; }
    CStringView at(std::size_t i) const {
        if (i >= m_count) {
            throw std::out_of_range("no such stop");
        }
        return (*this)[i];
    }
    CStringView front() const { return (*this)[0]; }
    CStringView back() const { return (*this)[m_count - 1]; }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_count); }
    friend bool operator==(const StopTable& a, const std::vector<CString>& b) {
        return SameNames(a, b);
    }
    friend bool operator==(const StopTable& a, const std::vector<CStringView>& b) {
        return SameNames(a, b);
    }
    void clear();

    // Writing a table in one go: Reserve for `count` names of `units` units in all, then Append
    // each name in order (no more than reserved).
    void Reserve(std::size_t count, std::size_t units);
    void Append(CStringView name) {
        char16_t* const into = m_storage.front().get() + m_used;
        CopyNameUnits(into, name);
        m_views[m_count] = CStringView(into, name.size());
        m_used += name.size();
        ++m_count;
    }

    // Or, from several threads at once: Reserve, then Put every name once, name i at `at`, the
    // units of the names before it, in any order; then SetSize with the number of names.
    void Put(std::size_t i, std::size_t at, CStringView name) {
        char16_t* const into = m_storage.front().get() + at;
        CopyNameUnits(into, name);
        m_views[i] = CStringView(into, name.size());
    }
    void SetSize(std::size_t count) { m_count = count; }

    // Or without copying: Adopt the memory that holds `count` names, then Refer to each, in
    // order, where it lies in that memory.
    void Adopt(Storage storage, std::size_t count);
    void Refer(CStringView name) { m_views[m_count++] = name; }

private:
    void MakeEntries(std::size_t count);

    Storage m_storage;
    // By entry, the name: one read for a reader.
    std::unique_ptr<CStringView[]> m_views;
    std::size_t m_count = 0;
    std::size_t m_used = 0; // units of the buffer Append wrote
};

// The stops of one route line in travel order, as stop numbers into the network's stop table
// (a part of one array that holds every line's stops), read as a vector of names.
class LineStops {
public:
    using const_iterator = NameIterator<LineStops>;
    using iterator = const_iterator;
    using value_type = CStringView;

    LineStops() = default;
    LineStops(const StopTable* table, const std::uint32_t* numbers, std::size_t count)
        : m_table(table), m_numbers(numbers), m_count(count) {}

    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    CStringView operator[](std::size_t j) const { return (*m_table)[m_numbers[j] - 1]; }
    CStringView front() const { return (*this)[0]; }
    CStringView back() const { return (*this)[m_count - 1]; }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_count); }
    friend bool operator==(const LineStops& a, const std::vector<CString>& b) {
        return SameNames(a, b);
    }
    friend bool operator==(const LineStops& a, const std::vector<CStringView>& b) {
        return SameNames(a, b);
    }
    // The stop number (1 to N) of stop j of the line.
    int Number(std::size_t j) const { return static_cast<int>(m_numbers[j]); }

private:
    const StopTable* m_table = nullptr;
    const std::uint32_t* m_numbers = nullptr;
    std::size_t m_count = 0;
};

} // namespace BUS
