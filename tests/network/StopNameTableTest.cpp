// The name table of a load: one id per distinct name, and ordinal order however the names look.
#include "network/StopNameTable.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

// Names of random units from an alphabet: how many names (occurrences, repeats included) at
// least and at most, how long at most, how many tables.
struct NameMix {
    const char* name;
    std::vector<char16_t> units;
    int leastNames;
    int mostNames;
    std::size_t mostUnits;
    int rounds;
};

void PrintTo(const NameMix& mix, std::ostream* os) {
    *os << mix.name;
}

// Every unit value from `first`, `count` of them.
std::vector<char16_t> UnitRange(char16_t first, int count) {
    std::vector<char16_t> units;
    for (int k = 0; k < count; ++k) {
        units.push_back(static_cast<char16_t>(first + k));
    }
    return units;
}

class StopNameTableOrder : public ::testing::TestWithParam<NameMix> {};

TEST_P(StopNameTableOrder, OneIdPerNameAndOrdinalOrder) {
    const NameMix& mix = GetParam();
    std::mt19937 random(11);
    for (int round = 0; round < mix.rounds; ++round) {
        BUS::StopNameTable table;
        std::map<CString, std::uint32_t> seen;
        std::vector<CString> line;
        std::vector<std::uint32_t> ids;
        const int count =
            mix.leastNames +
            static_cast<int>(random() % static_cast<unsigned>(mix.mostNames - mix.leastNames + 1));
        for (int i = 0; i < count; ++i) {
            CString name(random() % (mix.mostUnits + 1), u'a');
            for (char16_t& c : name) {
                c = mix.units[random() % mix.units.size()];
            }
            line.push_back(name);
            if (line.size() == 40 || i + 1 == count) {
                ids.clear();
                table.InternAll(std::vector<CStringView>(line.begin(), line.end()), ids);
                for (std::size_t k = 0; k < line.size(); ++k) {
                    const auto [it, added] = seen.emplace(line[k], ids[k]);
                    ASSERT_EQ(it->second, ids[k]) << "a name got two ids";
                    if (added) {
                        ASSERT_EQ(ids[k], seen.size() - 1) << "ids follow first meeting";
                    }
                }
                line.clear();
            }
        }
        ASSERT_EQ(table.Size(), seen.size());
        std::vector<CString> sorted;
        for (const BUS::StopNameTable::SortedName& entry : table.Sorted()) {
            ASSERT_EQ(entry.View(), table.Name(entry.id));
            sorted.emplace_back(entry.View());
        }
        std::vector<CString> expected;
        for (const auto& entry : seen) {
            expected.push_back(entry.first);
        }
        ASSERT_EQ(sorted, expected) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Mixes, StopNameTableOrder,
    ::testing::Values(
        // Few distinct units, the extremes among them, so that names share long prefixes, are
        // prefixes of one another and tie over whole key widths.
        NameMix{"FewUnitsLongPrefixes",
                {u'\0', u'a', u'b', char16_t(0x7F), char16_t(0xD800), char16_t(0xFFFF),
                 char16_t(0x1EBF)},
                1,
                5000,
                10,
                20},
        // More distinct units at the start of the names than a byte can rank, around the values
        // where one byte of a unit carries into the next.
        NameMix{"MoreUnitsThanRanks", UnitRange(char16_t(0xF0), 300), 1, 5000, 9, 6},
        // Names that share their first six to eight units, and end there or go on.
        NameMix{"LongCommonStarts", {u'x', u'y'}, 1, 3000, 14, 6},
        // More distinct names than the sort by ranks numbers in its keys.
        NameMix{"MoreNamesThanRankedPlaces", UnitRange(u'a', 26), 90000, 100000, 6, 1}),
    [](const ::testing::TestParamInfo<NameMix>& row) { return std::string(row.param.name); });

} // namespace
