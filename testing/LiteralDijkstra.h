#pragma once

#include "base/CString.h"
#include "path/Dijkstra.h"

#include <list>
#include <vector>

// The shortest-path search done step by step in its plainest form: a pending list copied from the
// node table, a linear scan for the nearest pending node, a scan of the whole edge table for every
// pair of nodes. Far too slow for a city, but obviously right, so the fast search is checked
// against it. It works on the tables of a CDijkstra (nodes, edges, dist, prev, lastStart) so that
// both results can be compared field by field.
namespace literal {

// The search as CDijkstra::FindPath does it, with every message appended to `messages`.
// Expects a start in 1..N and an end in 0..N.
int FindPath(Path::CDijkstra& graph, const Path::CNode& start, int end,
             std::list<Path::CNode>& path, std::vector<CString>& messages);

// Scans of the edge table for the first edge from u to v.
bool HasEdge(const Path::CDijkstra& graph, const Path::CNode& u, const Path::CNode& v);
double EdgeCost(const Path::CDijkstra& graph, const Path::CNode& u, const Path::CNode& v);

} // namespace literal
