// The route list: one entry per route number, and the text of each route's lines.
#include "network/RouteList.h"

#include "testing/NetworkChecks.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

using testsupport::SameText;
using testsupport::U;
using testsupport::Utf8;

namespace {

// Loads small route files and checks two things drawn from the graph: the list of entries, one per
// route number, and the full text of one chosen entry. Lines that share a number are gathered
// under one entry, whose two ends come from the first such line in the file. The chosen entry is
// handed back as text, so the wording of the list is also the key by which a route's lines are
// found.
struct RouteListCase {
    const char* name;
    const char* file;                 // route file lines
    std::vector<const char*> entries; // entries in list order
    const char* chosen;               // the entry whose text is checked
    // The whole expected text, with the comma after the last stop of each line and the final line
    // end.
    const char* text;
};

void PrintTo(const RouteListCase& c, std::ostream* os) {
    *os << c.name;
}

class RouteListTexts : public ::testing::TestWithParam<RouteListCase> {};

TEST_P(RouteListTexts, EntriesAndRouteText) {
    testsupport::TempDir dir;
    BUS::BusGraph graph;
    testsupport::LoadText(graph, dir.Path(), GetParam().file);
    std::vector<std::string> entries;
    for (const auto& entry : BUS::RouteListEntries(graph)) {
        entries.push_back(Utf8(entry.text));
    }
    // The expected entries become std::string first, so that the comparison is by content and not
    // by pointer.
    EXPECT_EQ(entries,
              std::vector<std::string>(GetParam().entries.begin(), GetParam().entries.end()));
    EXPECT_TRUE(SameText(GetParam().text, Utf8(BUS::RouteText(graph, U(GetParam().chosen)))));
}

// In ThreeLinesNotAdjacent the lines of route 9 stand first, third and fourth. They give one
// entry, "9: A-B", listed after route 1; A,B comes under the outbound heading, and B,A and A,C
// each under a return heading of their own. Numbers count by value: 07, 7x and +7 all fall under
// 7, and -3 comes before 2. With no matching line, as in EmptyNetwork, the text is the heading
// alone.
INSTANTIATE_TEST_SUITE_P(
    RouteList, RouteListTexts,
    ::testing::Values(
        // P -5-> Q -5-> R;  K -12-> L -12-> M and back
        RouteListCase{"OutboundAndReturn",
                      "5\tP-Q-R\n12\tK-L-M\n12\tM-L-K\n",
                      {"5: P-R", "12: K-M"},
                      "12: K-M",
                      "Tuyến12: K-M: \nChiều đi:\nK,L,M,\nChiều về:\nM,L,K,\n"},
        RouteListCase{"OneLine",
                      "5\tP-Q-R\n12\tK-L-M\n12\tM-L-K\n",
                      {"5: P-R", "12: K-M"},
                      "5: P-R",
                      "Tuyến5: P-R: \nChiều đi:\nP,Q,R,\n"},
        RouteListCase{"NumericOrderNegativeFirst",
                      "10\tA-B\n2\tC-D\n7\tE-F\n-3\tG-H\n",
                      {"-3: G-H", "2: C-D", "7: E-F", "10: A-B"},
                      "-3: G-H",
                      "Tuyến-3: G-H: \nChiều đi:\nG,H,\n"},
        RouteListCase{"ThreeLinesNotAdjacent",
                      "9\tA-B\n1\tX-Y\n9\tB-A\n9\tA-C\n",
                      {"1: X-Y", "9: A-B"},
                      "9: A-B",
                      "Tuyến9: A-B: \nChiều đi:\nA,B,\nChiều về:\nB,A,\nChiều về:\nA,C,\n"},
        RouteListCase{"SingleStopFirstLine",
                      "4\tChợ Lớn\n",
                      {"4: Chợ Lớn-Chợ Lớn"},
                      "4: Chợ Lớn-Chợ Lớn",
                      "Tuyến4: Chợ Lớn-Chợ Lớn: \nChiều đi:\nChợ Lớn,\n"},
        RouteListCase{
            "EmptyFirstStop", "6\t-Q-R\n", {"6: -R"}, "6: -R", "Tuyến6: -R: \nChiều đi:\n,Q,R,\n"},
        RouteListCase{"LineWithoutStops",
                      "8\t\tX\n8\tA-B\n",
                      {"8: -"},
                      "8: -",
                      "Tuyến8: -: \nChiều đi:\n\nChiều về:\nA,B,\n"},
        RouteListCase{"ColonInAStopName",
                      "3\tGa: Hà Nội-Hồ Gươm\n",
                      {"3: Ga: Hà Nội-Hồ Gươm"},
                      "3: Ga: Hà Nội-Hồ Gươm",
                      "Tuyến3: Ga: Hà Nội-Hồ Gươm: \nChiều đi:\nGa: Hà Nội,Hồ Gươm,\n"},
        RouteListCase{"NumbersThatReadTheSame",
                      "07\tA-B\n7x\tB-A\n+7\tC\n",
                      {"7: A-B"},
                      "7: A-B",
                      "Tuyến7: A-B: \nChiều đi:\nA,B,\nChiều về:\nB,A,\nChiều về:\nC,\n"},
        RouteListCase{"EmptyNetwork", "", {}, "1: A-B", "Tuyến1: A-B: \n"}),
    testsupport::CaseName());

} // namespace
