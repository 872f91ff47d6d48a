#pragma once

#include "path/Dijkstra.h"

#include <gtest/gtest.h>
#include <list>

// Field-by-field comparisons of two searches' results, for the tests that hold the fast search
// to the plain one. A failure names the first field that differs.
namespace testsupport {

// The same records (number, route, weight) in the same order.
::testing::AssertionResult SameRecords(const std::list<Path::CNode>& a,
                                       const std::list<Path::CNode>& b);

// The same lastStart, dist, prev, node records and edge fields (onPath included).
::testing::AssertionResult SameTables(const Path::CDijkstra& a, const Path::CDijkstra& b);

} // namespace testsupport
