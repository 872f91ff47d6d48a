// The fast shortest-path search against the literal one on a fuzzed network: the same network is
// loaded twice, the same requests go to both, and after each request the two must agree on
// everything: count, path records, messages, dist, prev, the kept start, the node records and
// every edge's onPath flag.
//
// Input: sixteen header bytes, then the text. Header 0 (flags): bits 0-1 the mode
// (FuzzSupport.h); bit 2 gives the edges weights other than 1.0 before the first search, so the
// general search runs too; bit 3 reloads both networks before the last request; bits 4-6, when
// not all clear, have the fast copy's edge index built by that many threads, in pieces of
// 1 + (bits 4-7 of header 15) edges. Headers 1-15 are five requests of three bytes: start, end and
// preferred route.
#include "fuzz/FuzzSupport.h"
#include "network/BusGraph.h"
#include "testing/LiteralDijkstra.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace {

using fuzz::Fail;
using fuzz::Require;

// The literal search scans every edge for every pair of stops: N x N x E steps per tree.
constexpr std::size_t kMaxStops = 48;
constexpr std::size_t kMaxEdges = 600;
constexpr std::size_t kHeader = 16;

std::string Describe(const std::list<Path::CNode>& path) {
    std::string out;
    for (const Path::CNode& r : path) {
        out += std::to_string(r.number) + "(" + std::to_string(r.route) + ") ";
    }
    return out;
}

template <typename T>
std::string Describe(const std::vector<T>& values) {
    std::string out;
    for (const T& v : values) {
        out += std::to_string(v) + " ";
    }
    return out;
}

void Agree(bool same, const std::string& what, const std::string& fast, const std::string& plain) {
    if (!same) {
        Fail("fast and literal search differ: " + what, "fast:    " + fast + "\nliteral: " + plain);
    }
}

void Compare(const Path::CDijkstra& fast, const Path::CDijkstra& plain) {
    Agree(fast.dist == plain.dist, "dist", Describe(fast.dist), Describe(plain.dist));
    Agree(fast.prev == plain.prev, "prev", Describe(fast.prev), Describe(plain.prev));
    Agree(fast.lastStart == plain.lastStart, "lastStart", std::to_string(fast.lastStart),
          std::to_string(plain.lastStart));
    Require(fast.nodes.size() == plain.nodes.size(), "node count");
    for (std::size_t k = 0; k < fast.nodes.size(); ++k) {
        const Path::CNode& a = fast.nodes[k];
        const Path::CNode& b = plain.nodes[k];
        Agree(a.number == b.number && a.route == b.route && a.weight == b.weight,
              "node record " + std::to_string(k + 1), std::to_string(a.route),
              std::to_string(b.route));
    }
    Require(fast.edges.size() == plain.edges.size(), "edge count");
    for (std::size_t e = 0; e < fast.edges.size(); ++e) {
        const Path::CEdge& a = fast.edges[e];
        const Path::CEdge& b = plain.edges[e];
        Agree(a.onPath == b.onPath && a.from == b.from && a.to == b.to && a.route == b.route &&
                  a.weight == b.weight,
              "edge " + std::to_string(e), std::to_string(a.onPath), std::to_string(b.onPath));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::Input input(data, size, kHeader);
    static fuzz::MemoryFile memory;
    memory.Write(input.File());

    BUS::BusGraph fastNet;
    BUS::BusGraph plainNet;
    if (const unsigned threads = (input.Flags() >> 4) & 7u; threads != 0) {
        fastNet.m_dijkstra.SetIndexThreads(threads, 1u + (input.Header(15) >> 4));
    }
    fastNet.Load(memory.Path());
    plainNet.Load(memory.Path());
    Path::CDijkstra& fast = fastNet.m_dijkstra;
    Path::CDijkstra& plain = plainNet.m_dijkstra;
    const std::size_t n = fast.nodes.size();
    if (n == 0 || n > kMaxStops || fast.edges.size() > kMaxEdges) {
        return 0;
    }
    std::vector<CString> fastMessages;
    std::vector<CString> plainMessages;
    fast.SetNotifier([&fastMessages](const CString& m) { fastMessages.push_back(m); });

    if ((input.Flags() & 4) != 0) {
        // Zero, fractional and heavy weights, taken from the text so that they vary by edge.
        constexpr double kWeights[] = {0.0, 0.5, 1.0, 2.5, 3.0, 1.0, 10.0, 0.25};
        const std::string_view t = input.Text();
        for (std::size_t e = 0; e < fast.edges.size(); ++e) {
            const double w =
                t.empty() ? 1.0 : kWeights[static_cast<unsigned char>(t[e % t.size()]) & 7];
            fast.edges[e].weight = w;
            plain.edges[e].weight = w;
        }
    }

    // Preferred routes: the dialog's 2, and routes the network has (so that cheap hops occur).
    const int routes[] = {2, fast.edges.empty() ? 5 : fast.edges.front().route,
                          fast.edges.empty() ? 7 : fast.edges.back().route, -1};
    for (std::size_t r = 0; r < 5; ++r) {
        if (r == 4 && (input.Flags() & 8) != 0) {
            // A reload clears the kept tree: the next request from the old start searches anew.
            fastNet.Load(memory.Path());
            plainNet.Load(memory.Path());
        }
        Path::CNode start(1 + static_cast<int>(input.Header(1 + 3 * r) % n));
        start.route = routes[input.Header(3 + 3 * r) & 3];
        const int end = static_cast<int>(input.Header(2 + 3 * r) % (n + 1));

        std::list<Path::CNode> fastPath;
        std::list<Path::CNode> plainPath;
        const int fastCount = fast.FindPath(start, end, fastPath);
        const int plainCount = literal::FindPath(plain, start, end, plainPath, plainMessages);
        Agree(fastCount == plainCount, "count", std::to_string(fastCount),
              std::to_string(plainCount));
        bool samePath = fastPath.size() == plainPath.size();
        for (auto a = fastPath.begin(), b = plainPath.begin(); samePath && a != fastPath.end();
             ++a, ++b) {
            samePath = a->number == b->number && a->route == b->route && a->weight == b->weight;
        }
        Agree(samePath, "path", Describe(fastPath), Describe(plainPath));
        Agree(fastMessages == plainMessages, "messages", std::to_string(fastMessages.size()),
              std::to_string(plainMessages.size()));
        Compare(fast, plain);
    }
    return 0;
}
