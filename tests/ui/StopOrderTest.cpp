#include "ui/StopOrder.h"

#include "base/StringOps.h"
#include "network/BusGraph.h"
#include "testing/TestSupport.h"
#include "tests/ui/GuiTest.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

struct OrderCase {
    const char* name;
    std::vector<std::string> stopTable; // in code-unit order, as the loader sorts it
    std::vector<std::string> shown;     // in the order the lists show them
};

class VietnameseOrderRows : public ::testing::TestWithParam<OrderCase> {};

TEST_P(VietnameseOrderRows, AsAVietnameseReaderLooksThemUp) {
    const OrderCase& row = GetParam();
    std::vector<CString> names;
    for (const std::string& name : row.stopTable) {
        names.push_back(text::FromUtf8(name));
    }
    ASSERT_TRUE(std::is_sorted(names.begin(), names.end())) << "a stop table is in code-unit order";
    std::vector<std::string> shown;
    for (const int position : ui::VietnameseOrder(names)) {
        shown.push_back(row.stopTable.at(static_cast<std::size_t>(position)));
    }
    EXPECT_EQ(shown, row.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, VietnameseOrderRows,
    ::testing::Values(
        // ư and ê are letters of their own, after u and e; the code units put ư (U+01B0) before
        // ế (U+1EBF).
        OrderCase{"LettersWithMarks", {"Bưởi", "Bến xe"}, {"Bến xe", "Bưởi"}},
        // Đ follows D and comes long before Y; its code unit (U+0110) follows every ASCII one.
        OrderCase{"StrokedD", {"Dốc Vân", "Yên Sở", "Đông Anh"}, {"Dốc Vân", "Đông Anh", "Yên Sở"}},
        // Tones count only after the letters: "Bạch" before "Ban" before "Bảo", where the code
        // units of ạ (U+1EA1) and ả (U+1EA3) put "Ban" first.
        OrderCase{"TonesAfterLetters",
                  {"Ban Mê", "Bạch Mai", "Bảo Lộc"},
                  {"Bạch Mai", "Ban Mê", "Bảo Lộc"}},
        OrderCase{"EmptyNameFirst", {"", "An", "Ánh"}, {"", "An", "Ánh"}},
        // Written with combining marks or precomposed, the same name: the stop table's order.
        OrderCase{"SameNameTwoWritings",
                  {"Bờ Ho\xCC\x82\xCC\x80", "Bờ Hồ"},
                  {"Bờ Ho\xCC\x82\xCC\x80", "Bờ Hồ"}},
        OrderCase{"Digits", {"Cầu 10", "Cầu 2", "Cầu A"}, {"Cầu 10", "Cầu 2", "Cầu A"}}),
    testsupport::CaseName());

// The order is made once per load: loading again, even the same file, makes it anew.
TEST(StopOrder, FollowsTheNetworksGeneration) {
    BUS::BusGraph graph;
    guitest::LoadNetwork(graph, "1\tĐông Anh - Dốc Vân\n");
    ui::StopOrder order;
    EXPECT_FALSE(order.IsFor(graph));
    order.Update(graph);
    EXPECT_TRUE(order.IsFor(graph));
    EXPECT_EQ(order.Order(), (std::vector<int>{0, 1})); // stop table: Dốc Vân, Đông Anh
    EXPECT_EQ(order.PositionOf(), (std::vector<int>{0, 1}));
    guitest::LoadNetwork(graph, "1\tĐông Anh - Yên Sở - An\n");
    EXPECT_FALSE(order.IsFor(graph));
    order.Update(graph);
    // Stop table: An, Yên Sở, Đông Anh; shown: An, Đông Anh, Yên Sở.
    EXPECT_EQ(order.Order(), (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(order.PositionOf(), (std::vector<int>{0, 2, 1}));
    BUS::BusGraph empty;
    order.Update(empty);
    EXPECT_TRUE(order.Order().empty());
}

} // namespace
