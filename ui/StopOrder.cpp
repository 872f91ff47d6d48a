#include "ui/StopOrder.h"

#include "network/BusGraph.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <unicode/ucol.h>

namespace ui {

namespace {

struct CollatorClose {
    void operator()(UCollator* collator) const { ucol_close(collator); }
};
using Collator = std::unique_ptr<UCollator, CollatorClose>;

// Every name's sort key, one after the other (each ends with its 0 byte).
struct SortKeys {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint32_t> offsets; // of each name's key
};

template <typename Names>
SortKeys MakeSortKeys(const UCollator* collator, const Names& names) {
    SortKeys keys;
    keys.offsets.reserve(names.size());
    keys.bytes.reserve(names.size() * 32);
    std::uint8_t scratch[256];
    for (const CStringView name : names) {
        const auto* text = reinterpret_cast<const UChar*>(name.data());
        const auto length = static_cast<std::int32_t>(name.size());
        keys.offsets.push_back(static_cast<std::uint32_t>(keys.bytes.size()));
        const std::int32_t needed =
            ucol_getSortKey(collator, text, length, scratch, sizeof scratch);
        if (needed <= static_cast<std::int32_t>(sizeof scratch)) {
            keys.bytes.insert(keys.bytes.end(), scratch, scratch + needed);
        } else {
            const std::size_t at = keys.bytes.size();
            keys.bytes.resize(at + static_cast<std::size_t>(needed));
            ucol_getSortKey(collator, text, length, keys.bytes.data() + at, needed);
        }
    }
    return keys;
}

// A key's first sixteen bytes as two numbers that order as the bytes do; a key that ends before
// (its 0 byte) is read no further and ends in 0 bytes, which order first as its end does.
struct KeyPrefix {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    bool ended = false; // the whole key is in the prefix
};

KeyPrefix PrefixOf(const std::uint8_t* key) {
    KeyPrefix prefix;
    for (int i = 0; i < 16; ++i) {
        const std::uint8_t byte = prefix.ended ? 0 : key[i];
        prefix.ended = prefix.ended || byte == 0;
        std::uint64_t& half = i < 8 ? prefix.high : prefix.low;
        half = (half << 8) | byte;
    }
    return prefix;
}

template <typename Names>
std::vector<int> OrderOf(const Names& names) {
    std::vector<int> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    UErrorCode status = U_ZERO_ERROR;
    const Collator collator(ucol_open("vi", &status));
    if (U_FAILURE(status) || collator == nullptr) {
        return order;
    }
    const SortKeys keys = MakeSortKeys(collator.get(), names);
    // Sorted by the keys' first bytes held beside each position, so that most comparisons read
    // no key at all; only names alike in their first letters compare the rest of their keys.
    struct Item {
        KeyPrefix prefix;
        std::uint32_t offset;
        int position;
    };
    std::vector<Item> items;
    items.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        items.push_back(
            {PrefixOf(keys.bytes.data() + keys.offsets[i]), keys.offsets[i], static_cast<int>(i)});
    }
    const std::uint8_t* bytes = keys.bytes.data();
    std::sort(items.begin(), items.end(), [bytes](const Item& a, const Item& b) {
        if (a.prefix.high != b.prefix.high) {
            return a.prefix.high < b.prefix.high;
        }
        if (a.prefix.low != b.prefix.low) {
            return a.prefix.low < b.prefix.low;
        }
        // Equal prefixes: both keys ended in them (equal keys), or both go on past them.
        const int byKey = a.prefix.ended
                              ? 0
                              : std::strcmp(reinterpret_cast<const char*>(bytes + a.offset + 16),
                                            reinterpret_cast<const char*>(bytes + b.offset + 16));
        return byKey != 0 ? byKey < 0 : a.position < b.position;
    });
    for (std::size_t i = 0; i < items.size(); ++i) {
        order[i] = items[i].position;
    }
    return order;
}

} // namespace

std::vector<int> VietnameseOrder(const std::vector<CString>& names) {
    return OrderOf(names);
}

std::vector<int> VietnameseOrder(const BUS::StopTable& names) {
    return OrderOf(names);
}

void StopOrder::Update(const BUS::BusGraph& graph) {
    if (IsFor(graph)) {
        return;
    }
    m_order = VietnameseOrder(graph.m_stopNames);
    m_positionOf.assign(m_order.size(), 0);
    for (std::size_t i = 0; i < m_order.size(); ++i) {
        m_positionOf[static_cast<std::size_t>(m_order[i])] = static_cast<int>(i);
    }
    m_generation = graph.Generation();
}

bool StopOrder::IsFor(const BUS::BusGraph& graph) const {
    return m_generation != 0 && m_generation == graph.Generation();
}

} // namespace ui
