// Adding the edges of many route lines at once (AddLines) against adding them one by one
// (AddEdge): the same edge table, the same counts kept for the index build, the same index, and
// the same answers, whether the lines are added on this thread or in tasks run in any order.
#include "path/Dijkstra.h"
#include "testing/LiteralDijkstra.h"
#include "testing/SearchChecks.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <list>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Path::CDijkstra;
using Path::CNode;

// A route line as a loader holds it: its stops as numbers.
struct TestLine {
    std::vector<std::uint32_t> stops;
    int route;
};

// How the tasks of AddLines are run.
enum class Runner {
    None,      // no runner: all on the calling thread
    Threads,   // a thread for each task, all at once
    Backwards, // on the calling thread, last task first
};

// Runs every task on a thread of its own, all started before any is waited for.
void RunOnThreads(std::size_t count, const std::function<void(std::size_t)>& task) {
    std::vector<std::thread> threads;
    threads.reserve(count);
    for (std::size_t t = 0; t < count; ++t) {
        threads.emplace_back([&task, t] { task(t); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

void RunBackwards(std::size_t count, const std::function<void(std::size_t)>& task) {
    for (std::size_t t = count; t-- > 0;) {
        task(t);
    }
}

CDijkstra::TaskRunner RunnerOf(Runner runner) {
    switch (runner) {
    case Runner::Threads:
        return RunOnThreads;
    case Runner::Backwards:
        return RunBackwards;
    case Runner::None:
        break;
    }
    return {};
}

std::vector<CDijkstra::Line> LinesOf(const std::vector<TestLine>& lines) {
    std::vector<CDijkstra::Line> out;
    for (const TestLine& line : lines) {
        out.push_back({line.stops.data(), line.stops.size(), line.route});
    }
    return out;
}

void AddOneByOne(CDijkstra& g, const std::vector<TestLine>& lines) {
    for (const TestLine& line : lines) {
        for (std::size_t j = 1; j < line.stops.size(); ++j) {
            g.AddEdge(static_cast<int>(line.stops[j - 1]), static_cast<int>(line.stops[j]),
                      line.route);
        }
    }
}

// Lines over nodes 1..n that make every case of the index: lines of no stop and of one, a stop
// named twice in a row (a self-loop), pairs that other lines repeat with another route (parallel
// edges), and stops outside the node table: 0, n + 1, and numbers that are negative as ints.
std::vector<TestLine> MakeLines(std::mt19937& rng, int n, int lineCount) {
    const auto between = [&rng](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(rng);
    };
    constexpr int kRoutes[] = {2, 5, 7, -1};
    std::vector<TestLine> lines;
    for (int l = 0; l < lineCount; ++l) {
        TestLine line{{}, kRoutes[between(0, 3)]};
        const int length = between(0, 9);
        for (int k = 0; k < length; ++k) {
            const int kind = between(0, 19);
            std::uint32_t stop = static_cast<std::uint32_t>(between(1, n));
            if (kind == 0 && !line.stops.empty()) {
                stop = line.stops.back();
            } else if (kind == 1) {
                stop = 0;
            } else if (kind == 2) {
                stop = static_cast<std::uint32_t>(n + 1);
            } else if (kind == 3) {
                stop = between(0, 1) == 0 ? 0x80000000u : 0xffffffffu;
            } else if (kind <= 6 && !lines.empty()) {
                // A pair of an earlier line again, under this line's route.
                const TestLine& earlier = lines[static_cast<std::size_t>(between(0, l - 1))];
                if (earlier.stops.size() >= 2) {
                    const auto at = static_cast<std::size_t>(
                        between(0, static_cast<int>(earlier.stops.size()) - 2));
                    line.stops.push_back(earlier.stops[at]);
                    stop = earlier.stops[at + 1];
                    ++k;
                }
            }
            line.stops.push_back(stop);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// What the caller of AddLines made of the table beforehand.
enum class Room {
    None,      // nothing: AddLines grows the table
    Made,      // the lines' edges appended as constructed, to be written over
    WrongSize, // one edge more than the lines need: taken off, the table grown as without
};

std::size_t EdgesOf(const std::vector<TestLine>& lines) {
    std::size_t edges = 0;
    for (const TestLine& line : lines) {
        edges += line.stops.size() > 1 ? line.stops.size() - 1 : 0;
    }
    return edges;
}

// Makes `room` at the end of g's edge table for `lines`; returns the edges made.
std::size_t MakeRoom(CDijkstra& g, const std::vector<TestLine>& lines, Room room) {
    if (room == Room::None) {
        return 0;
    }
    const std::size_t made = EdgesOf(lines) + (room == Room::WrongSize ? 1 : 0);
    g.edges.resize(g.edges.size() + made);
    return made;
}

struct LinesCase {
    const char* name;
    std::uint32_t seed;
    int nodes;
    int lines;
    Runner runner;
    unsigned indexThreads;    // for both graphs' index builds
    std::uint32_t pieceEdges; // of the index build by threads, set before the edges are added
    int edgesBefore;          // edges added one by one before the lines (from the first lines)
    bool nodeAfter;           // a node added after the lines, before a second batch of lines
    bool pieceSizeChanged;    // the piece size changed between the two batches
    Room room;                // made by the caller before each batch
};

void PrintTo(const LinesCase& c, std::ostream* out) {
    *out << c.name;
}

class AddLinesCases : public ::testing::TestWithParam<LinesCase> {};

TEST_P(AddLinesCases, LeaveTheTablesAndTheIndexOfAddEdge) {
    const LinesCase& c = GetParam();
    std::mt19937 rng(c.seed);
    const std::vector<TestLine> first = MakeLines(rng, c.nodes, c.lines);
    const std::vector<TestLine> second = MakeLines(rng, c.nodes + 1, c.lines / 2);
    CDijkstra bulk;
    CDijkstra single;
    for (CDijkstra* g : {&bulk, &single}) {
        g->SetIndexThreads(c.indexThreads, c.pieceEdges);
        for (int k = 1; k <= c.nodes; ++k) {
            g->AddNode(k);
        }
    }
    // The first lines' edges, some of them one by one first: AddLines then starts within a line
    // and within a piece.
    std::vector<TestLine> rest = first;
    int before = c.edgesBefore;
    for (TestLine& line : rest) {
        while (before > 0 && line.stops.size() >= 2) {
            for (CDijkstra* g : {&bulk, &single}) {
                g->AddEdge(static_cast<int>(line.stops[0]), static_cast<int>(line.stops[1]),
                           line.route);
            }
            line.stops.erase(line.stops.begin());
            --before;
        }
    }
    const std::size_t madeFirst = MakeRoom(bulk, rest, c.room);
    bulk.AddLines(LinesOf(rest), RunnerOf(c.runner), madeFirst);
    AddOneByOne(single, rest);
    ASSERT_TRUE(testsupport::SameTables(bulk, single));
    ASSERT_TRUE(bulk.SameIndexCounts(single));

    for (CDijkstra* g : {&bulk, &single}) {
        if (c.nodeAfter) {
            g->AddNode(c.nodes + 1);
        }
        if (c.pieceSizeChanged) {
            g->SetIndexThreads(c.indexThreads, c.pieceEdges + 1);
        }
    }
    const std::size_t madeSecond = MakeRoom(bulk, second, c.room);
    bulk.AddLines(LinesOf(second), RunnerOf(c.runner), madeSecond);
    AddOneByOne(single, second);
    ASSERT_TRUE(testsupport::SameTables(bulk, single));
    ASSERT_TRUE(bulk.SameIndexCounts(single));
    ASSERT_TRUE(bulk.SameIndex(single));

    // And the answers, held to the plain search, from every start to a few ends.
    std::vector<CString> messages;
    std::vector<CString> heard;
    bulk.SetNotifier([&heard](const CString& m) { heard.push_back(m); });
    // (Every start of a small graph; the plain search is too slow for more on the large one.)
    const int n = static_cast<int>(bulk.nodes.size());
    std::vector<int> starts = {1, n / 2 + 1, n};
    if (bulk.edges.size() < 2000) {
        starts.clear();
        for (int start = 1; start <= n; ++start) {
            starts.push_back(start);
        }
    }
    for (const int start : starts) {
        for (const int end : {0, 1, n / 2, n}) {
            SCOPED_TRACE(::testing::Message() << start << " to " << end);
            CNode record(start);
            record.route = 2;
            std::list<CNode> fast;
            std::list<CNode> slow;
            ASSERT_EQ(bulk.FindPath(record, end, fast),
                      literal::FindPath(single, record, end, slow, messages));
            ASSERT_TRUE(testsupport::SameRecords(fast, slow));
            ASSERT_EQ(heard, messages);
            ASSERT_TRUE(testsupport::SameTables(bulk, single));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Dijkstra, AddLinesCases,
    ::testing::Values(
        LinesCase{"OnThisThread", 1u, 12, 20, Runner::None, 1, 3, 0, false, false, Room::None},
        LinesCase{"OnThisThreadAfterAddEdge", 2u, 12, 20, Runner::None, 2, 3, 5, true, false,
                  Room::None},
        LinesCase{"TasksOnThreads", 3u, 12, 30, Runner::Threads, 2, 3, 0, false, false, Room::None},
        LinesCase{"TasksOnThreadsAfterAddEdge", 4u, 15, 30, Runner::Threads, 3, 4, 7, false, false,
                  Room::None},
        // Tasks of one edge each, and counts copied before every edge.
        LinesCase{"PiecesOfOneEdge", 5u, 9, 12, Runner::Backwards, 2, 1, 1, false, false,
                  Room::None},
        LinesCase{"TasksBackwards", 6u, 20, 40, Runner::Backwards, 4, 5, 3, false, false,
                  Room::None},
        // A node added after counts were copied: those copies no longer serve a build.
        LinesCase{"NodeAddedBetween", 7u, 12, 30, Runner::Threads, 2, 3, 2, true, false,
                  Room::None},
        // Pieces of another size after edges were added: no copies are taken any more.
        LinesCase{"PieceSizeChangedBetween", 8u, 12, 30, Runner::Backwards, 2, 3, 4, false, true,
                  Room::None},
        // Pieces larger than the tasks: a piece is counted by several tasks.
        LinesCase{"PiecesLargerThanTasks", 9u, 30, 40000, Runner::Threads, 3, 100000, 11, false,
                  false, Room::None},
        LinesCase{"IndexByOneThread", 10u, 16, 30, Runner::Threads, 1, 2, 0, false, false,
                  Room::None},
        // Room made by a loader that grows the table on one thread while others work.
        LinesCase{"RoomMadeTasksOnThreads", 11u, 15, 30, Runner::Threads, 3, 4, 7, true, false,
                  Room::Made},
        LinesCase{"RoomMadeLargerThanTasks", 12u, 30, 40000, Runner::Backwards, 3, 100000, 11,
                  false, false, Room::Made},
        LinesCase{"RoomMadeWithoutARunner", 13u, 12, 20, Runner::None, 2, 3, 5, false, false,
                  Room::Made},
        LinesCase{"RoomOfTheWrongSize", 14u, 12, 30, Runner::Threads, 2, 3, 2, false, true,
                  Room::WrongSize}),
    [](const auto& row) { return std::string(row.param.name); });

// Ends changed by hand after AddLines (the index counts on the counts it kept) give the index of
// the table as it is, as after AddEdge:
//   line 1 (route 2): W X Y Z    line 2 (route 5): X Z W
TEST(AddLines, EdgesChangedByHandAfterwardsGiveTheIndexOfTheTable) {
    const std::vector<TestLine> lines = {{{1, 2, 3, 4}, 2}, {{2, 4, 1}, 5}};
    for (const Runner runner : {Runner::None, Runner::Threads}) {
        CDijkstra bulk;
        CDijkstra single;
        for (CDijkstra* g : {&bulk, &single}) {
            g->SetIndexThreads(2, 2);
            for (int k = 1; k <= 4; ++k) {
                g->AddNode(k);
            }
        }
        bulk.AddLines(LinesOf(lines), RunnerOf(runner));
        AddOneByOne(single, lines);
        for (CDijkstra* g : {&bulk, &single}) {
            g->edges[0].from = 3; // W -> X becomes Y -> X
            g->edges[4].to = 0;   // Z -> W leads nowhere
        }
        EXPECT_TRUE(bulk.SameIndex(single));
        EXPECT_TRUE(bulk.HasEdge(3, 2));
        EXPECT_FALSE(bulk.HasEdge(1, 2));
        EXPECT_FALSE(bulk.HasEdge(4, 1));
    }
}

// A runner that fails before running anything leaves the graph as it was.
TEST(AddLines, ARunnerThatThrowsAddsNothing) {
    const std::vector<TestLine> lines = {{{1, 2, 3}, 2}, {{3, 1}, 5}};
    CDijkstra bulk;
    CDijkstra single;
    for (CDijkstra* g : {&bulk, &single}) {
        g->SetIndexThreads(2, 1);
        for (int k = 1; k <= 3; ++k) {
            g->AddNode(k);
        }
        g->AddEdge(1, 3, 7);
    }
    const CDijkstra::TaskRunner failing = [](std::size_t, const std::function<void(std::size_t)>&) {
        throw std::runtime_error("no threads");
    };
    EXPECT_THROW(bulk.AddLines(LinesOf(lines), failing), std::runtime_error);
    EXPECT_TRUE(testsupport::SameTables(bulk, single));
    EXPECT_TRUE(bulk.SameIndexCounts(single));
    EXPECT_TRUE(bulk.SameIndex(single));
    // Room made for the lines is taken off again.
    EXPECT_THROW(bulk.AddLines(LinesOf(lines), failing, MakeRoom(bulk, lines, Room::Made)),
                 std::runtime_error);
    EXPECT_TRUE(testsupport::SameTables(bulk, single));
    EXPECT_TRUE(bulk.SameIndexCounts(single));
    // And it can be asked again.
    bulk.AddLines(LinesOf(lines), RunOnThreads);
    AddOneByOne(single, lines);
    EXPECT_TRUE(testsupport::SameTables(bulk, single));
    EXPECT_TRUE(bulk.SameIndexCounts(single));
}

// A runner that runs the edges' tasks, then only the first task of the next call before it
// fails: the counts are summed again on this thread and come out as AddEdge's.
TEST(AddLines, ARunnerThatFailsAfterTheEdgesLeavesTheCountsOfAddEdge) {
    constexpr int kNodes = 40000; // the counts of several parts of the nodes
    std::mt19937 rng(15u);
    const std::vector<TestLine> lines = MakeLines(rng, kNodes, 20000);
    CDijkstra bulk;
    CDijkstra single;
    for (CDijkstra* g : {&bulk, &single}) {
        g->SetIndexThreads(3, 5000);
        for (int k = 1; k <= kNodes; ++k) {
            g->AddNode(k);
        }
    }
    int calls = 0;
    const CDijkstra::TaskRunner failingLater =
        [&calls](std::size_t count, const std::function<void(std::size_t)>& task) {
            if (++calls == 1) {
                RunOnThreads(count, task);
                return;
            }
            task(0);
            throw std::runtime_error("no threads");
        };
    bulk.AddLines(LinesOf(lines), failingLater);
    AddOneByOne(single, lines);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(testsupport::SameTables(bulk, single));
    EXPECT_TRUE(bulk.SameIndexCounts(single));
    EXPECT_TRUE(bulk.SameIndex(single));
}

} // namespace
