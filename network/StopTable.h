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

// The stop table of a network: the name of stop k at entry k - 1, every name in one buffer of
// units, so that a load writes it in one piece and a clear gives it back at once.
class StopTable {
public:
    using const_iterator = NameIterator<StopTable>;
    using iterator = const_iterator;
    using value_type = CStringView;

    StopTable() = default;
    // A table of the given names, in the given order (for networks built by hand).
    StopTable(std::initializer_list<CString> names);
    explicit StopTable(const std::vector<CStringView>& names);

    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    CStringView operator[](std::size_t i) const {
        return CStringView(m_units.get() + m_begin[i], m_begin[i + 1] - m_begin[i]);
    }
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
        const std::uint32_t at = m_begin[m_count];
        CopyUnits(m_units.get() + at, name);
        m_begin[m_count + 1] = at + static_cast<std::uint32_t>(name.size());
        ++m_count;
    }

    // Or, from several threads at once: Reserve, then Put every name once, name i at `at`, the
    // units of the names before it, in any order; then SetSize with the number of names.
    void Put(std::size_t i, std::size_t at, CStringView name) {
        CopyUnits(m_units.get() + at, name);
        m_begin[i + 1] = static_cast<std::uint32_t>(at + name.size());
    }
    void SetSize(std::size_t count) { m_count = count; }

private:
    // A name of eight to sixteen units, as most are, in two copies of eight that overlap: no
    // call, no loop.
    static void CopyUnits(char16_t* into, CStringView name) {
        const std::size_t n = name.size();
        if (n >= 8 && n <= 16) {
            std::memcpy(into, name.data(), 16);
            std::memcpy(into + n - 8, name.data() + n - 8, 16);
        } else if (n > 0) {
            std::memcpy(into, name.data(), 2 * n);
        }
    }

    std::unique_ptr<char16_t[]> m_units;
    std::unique_ptr<std::uint32_t[]> m_begin; // m_count + 1 entries: where each name begins
    std::size_t m_count = 0;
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
