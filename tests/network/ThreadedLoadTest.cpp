// A load on several threads must give the network of a load on one, to the byte: the route lines
// in order with their numbers and stops, the stop table, the nodes and every edge in order. The
// files below are loaded both ways, the threads forced on however small the file, in pieces of a
// few bytes and with more threads than lines, so that pieces begin and end in every place a file
// lets them: inside a CR LF, a UTF-8 sequence, an order mark, a unit of a 16-bit file.
#include "base/StringOps.h"
#include "network/BusGraph.h"
#include "testing/NetworkChecks.h"
#include "testing/NetworkGenerator.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using testsupport::NetworkInvariantsHold;
using testsupport::TempDir;
using testsupport::Utf16LE;

namespace {

// Everything a load leaves, field by field: the first difference is named.
::testing::AssertionResult SameNetwork(const BUS::BusGraph& one, const BUS::BusGraph& other) {
    if (one.m_paths.size() != other.m_paths.size()) {
        return ::testing::AssertionFailure()
               << "lines: " << one.m_paths.size() << " and " << other.m_paths.size();
    }
    for (std::size_t l = 0; l < one.m_paths.size(); ++l) {
        const BUS::BusPath& a = *one.m_paths[l];
        const BUS::BusPath& b = *other.m_paths[l];
        if (a.m_nNumber != b.m_nNumber || a.m_stops.size() != b.m_stops.size()) {
            return ::testing::AssertionFailure() << "line " << l << " differs";
        }
        for (std::size_t j = 0; j < a.m_stops.size(); ++j) {
            if (a.m_stops.Number(j) != b.m_stops.Number(j) || a.m_stops[j] != b.m_stops[j]) {
                return ::testing::AssertionFailure() << "stop " << j << " of line " << l;
            }
        }
    }
    if (one.m_stopNames.size() != other.m_stopNames.size()) {
        return ::testing::AssertionFailure()
               << "stops: " << one.m_stopNames.size() << " and " << other.m_stopNames.size();
    }
    for (std::size_t i = 0; i < one.m_stopNames.size(); ++i) {
        if (one.m_stopNames[i] != other.m_stopNames[i]) {
            return ::testing::AssertionFailure()
                   << "stop " << i + 1 << ": " << testsupport::Utf8(one.m_stopNames[i]) << " and "
                   << testsupport::Utf8(other.m_stopNames[i]);
        }
    }
    const auto& nodes = one.m_dijkstra.nodes;
    const auto& otherNodes = other.m_dijkstra.nodes;
    if (nodes.size() != otherNodes.size()) {
        return ::testing::AssertionFailure() << "nodes differ in number";
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].number != otherNodes[i].number || nodes[i].route != otherNodes[i].route) {
            return ::testing::AssertionFailure() << "node " << i;
        }
    }
    if (testsupport::Edges(one) != testsupport::Edges(other)) {
        return ::testing::AssertionFailure() << "the edges differ";
    }
    return ::testing::AssertionSuccess();
}

struct Files {
    const char* name;
    std::vector<std::string> contents; // one file each; "" where a path names no file
};

std::string Lines(const std::string& line, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += std::to_string(i) + line;
    }
    return text;
}

const Files kFiles[] = {
    {"Utf16CrLf", {"\xFF\xFE" + Utf16LE("1\tP - Q - R\r\n1\tR - Q - P\r\n2\tQ-X\r\n")}},
    {"Utf16BigEndian",
     {"\xFE\xFF" + std::string("\0"
                               "5\0\t\0A\0-\0B\0\n\0"
                               "6\0\t\0B\0-\0"
                               "C",
                               22)}},
    {"Utf16OddLength", {"\xFF\xFE" + Utf16LE("7\tA-B\n8\tB-C") + "x"}},
    {"AsciiLoneCrSwallowsAUnit", {"1\tA-B\r2\tB-C\n\r3\tC-D\r\r\n4\tD-A"}},
    {"Utf8WithMark",
     {"\xEF\xBB\xBF"
      "1\tBến Thành - Chợ Lớn\n2\tChợ Lớn - Bến Thành\n"}},
    {"Utf8AndWindows1258",
     {"1\t\xC3\xA2 - \xE2\x82\xAC - \xF0\x9F\x9A\x8C\n2\t\xE2\x82 - \xD0\n"
      "3\t\xF0\x9F\x9A\n4\t\xC3\n"}},
    {"FullStopsBlanksAndEmptyNames",
     {"1\tBx. - Bx - . . -  - -b\n\n   \n\tA-B\nno tab here\nx7\tA--B\t ignored\n5\t\t\n"
      "-3\tA\n99999999999\tB-A\n"}},
    {"EmptyFile", {""}},
    {"SeveralFilesSomeUnopened",
     {"1\tP-Q\n", "", "\xFF\xFE" + Utf16LE("1\tQ-P\r\n2\tZ-P\r\n"), "3\tP-Z"}},
    {"ManyLinesSharedNames", {Lines("\tTrạm A - Trạm B - Chợ - Trạm A - Bến xe 12\n", 300)}},
    {"OneLongLine", {"9\t" + Lines(" Cầu -", 2000)}},
    // Names longer than the blocks the names are kept in, met by several pieces.
    {"NamesOfManyThousandUnits",
     {"1\tA-" + std::string(40000, 'x') + "-B\n2\tB-" + std::string(40000, 'x') + "\n3\t" +
      std::string(70000, 'y') + "-" + std::string(40000, 'x') + "\n"}},
    // A name in nearly every stop: more names than a file of this size holds as a rule.
    {"AlmostEveryStopANewName", {"1\t" + Lines("-", 30000) + "\n2\t" + Lines("-", 30000)}},
};

class ThreadedLoad : public ::testing::TestWithParam<Files> {};

TEST_P(ThreadedLoad, GivesTheNetworkOfOneThread) {
    TempDir dir;
    std::vector<CString> paths;
    for (std::size_t f = 0; f < GetParam().contents.size(); ++f) {
        const std::string& bytes = GetParam().contents[f];
        const std::string name = "city" + std::to_string(f) + ".txt";
        paths.push_back(text::FromNativeBytes(bytes.empty() && f > 0
                                                  ? (dir.Path() / ("missing-" + name)).string()
                                                  : dir.Write(name, bytes)));
    }
    BUS::BusGraph single;
    BUS::LoadOptions one;
    one.threads = 1;
    const BUS::LoadReport singleReport = single.LoadFiles(paths, one);
    ASSERT_TRUE(NetworkInvariantsHold(single));
    for (const auto& [threads, pieceBytes] : std::vector<std::pair<unsigned, std::size_t>>{
             {2, 1}, {3, 2}, {8, 1}, {8, 3}, {40, 1}, {40, 7}, {4, 1 << 16}}) {
        SCOPED_TRACE(::testing::Message() << threads << " threads, pieces of " << pieceBytes);
        BUS::BusGraph graph;
        BUS::LoadOptions many;
        many.threads = threads;
        many.parallelFrom = 0;
        many.pieceBytes = pieceBytes;
        const BUS::LoadReport report = graph.LoadFiles(paths, many);
        EXPECT_EQ(report.unopened, singleReport.unopened);
        EXPECT_TRUE(SameNetwork(graph, single));
        EXPECT_TRUE(NetworkInvariantsHold(graph));
        // Loaded again into the same network: nothing of the first load stays.
        graph.LoadFiles(paths, many);
        EXPECT_TRUE(SameNetwork(graph, single));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ThreadedLoad, ::testing::ValuesIn(kFiles),
                         [](const auto& row) { return std::string(row.param.name); });

// A load on threads tells each of its steps as it ends, in order, on the calling thread (what a
// benchmark times); a load on one thread tells none.
//   1: P - Q - R    2: R - Q
TEST(ThreadedLoad, TellsItsStepsInOrder) {
    TempDir dir;
    const std::vector<CString> paths = {
        text::FromNativeBytes(dir.Write("city.txt", "1\tP - Q - R\n2\tR - Q\n"))};
    for (const unsigned threads : {1u, 3u}) {
        SCOPED_TRACE(::testing::Message() << threads << " threads");
        std::vector<std::string> steps;
        BUS::LoadOptions options;
        options.threads = threads;
        options.parallelFrom = 0;
        options.pieceBytes = 4;
        const std::thread::id caller = std::this_thread::get_id();
        bool elsewhere = false;
        options.stepDone = [&](const char* step) {
            steps.emplace_back(step);
            elsewhere = elsewhere || std::this_thread::get_id() != caller;
        };
        BUS::BusGraph graph;
        graph.LoadFiles(paths, options);
        EXPECT_EQ(graph.m_dijkstra.edges.size(), 3u);
        EXPECT_FALSE(elsewhere);
        const std::vector<std::string> told =
            threads == 1
                ? std::vector<std::string>{}
                : std::vector<std::string>{"open", "read", "ranges", "sort", "numbers", "edges"};
        EXPECT_EQ(steps, told);
    }
}

// The generated large network, as big as the files the threads are for, in both encodings:
// whole, in pieces, with the names gathered in ranges that each hold thousands of them.
TEST(ThreadedLoadLarge, GivesTheNetworkOfOneThread) {
    TempDir dir;
    const std::string wide = netgen::RouteFileBytes(netgen::Large());
    // The same text one byte per character where it can be, to be decoded in pieces.
    std::u16string units((wide.size() - 2) / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(wide[2 + 2 * i]) |
                                         static_cast<unsigned char>(wide[3 + 2 * i]) << 8);
    }
    const std::string narrow = "\xEF\xBB\xBF" + testsupport::Utf8(units);
    for (const auto& [name, bytes] :
         {std::pair<std::string, std::string>{"wide.txt", wide}, {"narrow.txt", narrow}}) {
        SCOPED_TRACE(name);
        const std::vector<CString> paths = {text::FromNativeBytes(dir.Write(name, bytes))};
        BUS::BusGraph single;
        BUS::LoadOptions one;
        one.threads = 1;
        single.LoadFiles(paths, one);
        ASSERT_GT(single.m_stopNames.size(), 50000u);
        BUS::BusGraph graph;
        BUS::LoadOptions many;
        many.threads = 4;
        graph.LoadFiles(paths, many);
        EXPECT_TRUE(SameNetwork(graph, single));
    }
}

} // namespace
