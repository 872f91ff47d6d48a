// The name table of a load: one id per distinct name, and ordinal order however the names look.
#include "network/StopNameTable.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <random>

namespace {

TEST(StopNameTable, OneIdPerNameAndOrdinalOrder) {
    // Few distinct units, the extremes among them, so that names share long prefixes, are
    // prefixes of one another and tie over whole key widths.
    const char16_t units[] = {
        u'\0', u'a', u'b', char16_t(0x7F), char16_t(0xD800), char16_t(0xFFFF), char16_t(0x1EBF)};
    std::mt19937 random(11);
    for (int round = 0; round < 20; ++round) {
        BUS::StopNameTable table;
        std::map<CString, std::uint32_t> seen;
        std::vector<CString> line;
        std::vector<std::uint32_t> ids;
        const int count = 1 + static_cast<int>(random() % 5000);
        for (int i = 0; i < count; ++i) {
            CString name(random() % 11, u'a');
            for (char16_t& c : name) {
                c = units[random() % std::size(units)];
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

} // namespace
