// The name a stop gets from the piece of a route line that names it, and that the loader gives
// it exactly that name.
#include "network/StopName.h"

#include "base/StringOps.h"
#include "network/BusGraph.h"
#include "testing/NetworkChecks.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Cleans a piece of a route line by both forms of CleanStopName, then loads a route with that
// piece as its middle stop and expects the same name. This ties the function to the loader, so a
// change to one alone fails.
struct CleanCase {
    const char* name;
    CString piece;
    CString clean;
};

void PrintTo(const CleanCase& c, std::ostream* os) {
    *os << c.name;
}

class CleanName : public ::testing::TestWithParam<CleanCase> {};

TEST_P(CleanName, IsWhatTheLoaderCallsTheStop) {
    const CleanCase& c = GetParam();
    EXPECT_EQ(BUS::CleanStopName(c.piece), c.clean);
    // Cleaning only takes characters away, so a buffer as long as the piece is enough.
    CString room(c.piece.size(), u'#');
    EXPECT_EQ(BUS::CleanStopName(c.piece, room.data()), c.clean);

    // Z -5-> piece -5-> Z: the loader's name for the middle stop.
    testsupport::TempDir dir;
    BUS::BusGraph graph;
    testsupport::LoadText(graph, dir.Path(), "5\tZ-" + text::ToUtf8(c.piece) + "-Z\n");
    ASSERT_EQ(graph.m_paths.size(), 1u);
    // Three stops even when the cleaned name is empty: such a piece still holds its place.
    ASSERT_EQ(graph.m_paths[0]->m_stops.size(), 3u);
    EXPECT_EQ(graph.m_paths[0]->m_stops[1], c.clean);
}

// For " A . ", trimming first would leave "A ." and then "A " with a space; removing full stops
// first gives "A".
INSTANTIATE_TEST_SUITE_P(
    StopName, CleanName,
    ::testing::Values(CleanCase{"AsWritten", u"Bến Thành", u"Bến Thành"},
                      CleanCase{"SpacesAroundTheHyphens", u" Chợ Lớn  ", u"Chợ Lớn"},
                      CleanCase{"FullStopsRemoved", u"TP.HCM", u"TPHCM"},
                      CleanCase{"FullStopsGoBeforeTrimming", u" A . ", u"A"},
                      CleanCase{"InnerWhiteSpaceStays", u"A \u00A0.\u3000B", u"A \u00A0\u3000B"},
                      CleanCase{"UnicodeWhiteSpaceTrimmed", u"\u00A0\u3000Bx\u2009", u"Bx"},
                      CleanCase{"ZeroWidthSpaceStays", u"\u200BBx", u"\u200BBx"},
                      CleanCase{"CaseStays", u"bX", u"bX"},
                      CleanCase{"OnlyFullStopsAndSpaces", u" . .. ", u""},
                      CleanCase{"Empty", u"", u""}),
    testsupport::CaseName());

} // namespace
