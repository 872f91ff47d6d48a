/*
 * Compares two searches' results and stops at the first difference, which the returned assertion
 * result describes for gtest to print. SameRecords walks two path lists in step. SameTables starts
 * with the cheap whole-value comparisons and goes on to the node and edge records one by one.
 */
#include "testing/SearchChecks.h"

namespace testsupport {

using Path::CDijkstra;
using Path::CEdge;
using Path::CNode;

::testing::AssertionResult SameRecords(const std::list<CNode>& a, const std::list<CNode>& b) {
    if (a.size() != b.size()) {
        return ::testing::AssertionFailure() << "path lengths " << a.size() << " and " << b.size();
    }
    std::size_t i = 0;
    // Only `x` is tested against its end: the sizes are equal here, so `y` runs out at the same
    // step. Two empty lists count as the same.
    for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y, ++i) {
        if (x->number != y->number || x->route != y->route || x->weight != y->weight) {
            return ::testing::AssertionFailure()
                   << "record " << i << ": " << x->number << "(" << x->route << ") and "
                   << y->number << "(" << y->route << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameTables(const CDijkstra& a, const CDijkstra& b) {
    if (a.lastStart != b.lastStart) {
        return ::testing::AssertionFailure()
               << "lastStart " << a.lastStart << " and " << b.lastStart;
    }
    if (a.dist != b.dist) {
        return ::testing::AssertionFailure() << "dist differs";
    }
    if (a.prev != b.prev) {
        return ::testing::AssertionFailure() << "prev differs";
    }
    // Must come before the loops below, which take their bounds from `a` and index `b` with them.
    if (a.nodes.size() != b.nodes.size() || a.edges.size() != b.edges.size()) {
        return ::testing::AssertionFailure() << "table sizes differ";
    }
    for (std::size_t i = 0; i < a.nodes.size(); ++i) {
        const CNode& x = a.nodes[i];
        const CNode& y = b.nodes[i];
        if (x.number != y.number || x.route != y.route || x.weight != y.weight) {
            // The message counts node records from 1, so a difference in nodes[0] reads "node
            // record 1"; edges are named by their index from 0.
            return ::testing::AssertionFailure() << "node record " << i + 1 << " differs";
        }
    }
    for (std::size_t i = 0; i < a.edges.size(); ++i) {
        const CEdge& x = a.edges[i];
        const CEdge& y = b.edges[i];
        if (x.onPath != y.onPath || x.route != y.route || x.from != y.from || x.to != y.to ||
            x.weight != y.weight) {
            return ::testing::AssertionFailure() << "edge " << i << " (" << x.from << "->" << x.to
                                                 << "): onPath " << x.onPath << " and " << y.onPath;
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace testsupport
