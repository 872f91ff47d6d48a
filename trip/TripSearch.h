#pragma once

#include "base/CString.h"
#include "network/BusGraph.h"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

// The answers of the find-trip dialog, built from the network alone: the route numbers that
// serve a stop, the trip over at most two route lines, and the cheapest chain of stops through
// the stop graph. The dialog and nalvo-cli both show these texts as they are.

// Route numbers of the lines that serve `stopName`, each once, in the order in which the route
// list first meets them, joined by ",": "5,12". Empty when no line serves the stop.
CString ListStopRoutes(const BUS::BusGraph& network, const CString& stopName);

// A route line that runs from `startName` to `endName`, or else every trip with one change
// between a route of `startRoutes` and a route of `endRoutes` (both route texts as
// ListStopRoutes writes them). Empty when there is neither.
CString FindTwoRouteTrip(const BUS::BusGraph& network, const CString& startRoutes,
                         const CString& endRoutes, const CString& startName,
                         const CString& endName);

// The same answer, stopped after `maxBlocks` trips with a change: a stop served by many routes
// can have a great many of them, more than anyone reads. `complete` is false when trips were
// left out; a direct trip is always complete.
struct TwoRouteTrip {
    CString text;
    std::size_t blocks = 0; // trips with a change in `text`
    bool complete = true;
};
// The same answer as FindTwoRouteTrip, handed over block by block as it is found, so that an
// answer of any length can be written out without being held whole: the direct trip as one
// block, else each trip with a change as one ("Lộ trình:\r\n…\r\n"). Joined in the order given,
// the blocks are FindTwoRouteTrip's text. `sink` returns false to stop; nothing more is searched
// then. Returns false when the sink stopped it.
// One ride of a trip: a route line, boarded at stop position `board` and left at `alight`
// (board <= alight, both inside the line).
struct TripRide {
    const BUS::BusPath* line = nullptr;
    int board = 0;
    int alight = 0;
};

// A block also says what it is made of: the direct trip's ride (whose text prints its line from
// the first stop, not from `board`), or the ride to the change stop and the ride on to the end.
// The rides point into the network.
struct TripBlock {
    CStringView text;
    bool direct = false;           // the direct trip, which is always the only block
    std::array<TripRide, 2> rides; // the direct trip uses the first only
};
bool WriteTwoRouteTrip(const BUS::BusGraph& network, const CString& startRoutes,
                       const CString& endRoutes, const CString& startName, const CString& endName,
                       const std::function<bool(const TripBlock& block)>& sink);

// The answer as rides, for front ends that draw it rather than print it, with at most
// `maxChanges` trips with a change (`complete` false when more were left out). The rides are
// valid as long as `network` is not reloaded.
struct TwoRouteTripRides {
    std::optional<TripRide> direct;
    std::vector<std::array<TripRide, 2>> changes;
    bool complete = true;
};
TwoRouteTripRides FindTwoRouteTripRides(const BUS::BusGraph& network, const CString& startRoutes,
                                        const CString& endRoutes, const CString& startName,
                                        const CString& endName, std::size_t maxChanges);
// The answer text of those rides, as FindTwoRouteTrip writes it.
CString TwoRouteTripText(const TwoRouteTripRides& rides);

TwoRouteTrip FindTwoRouteTripUpTo(const BUS::BusGraph& network, const CString& startRoutes,
                                  const CString& endRoutes, const CString& startName,
                                  const CString& endName, std::size_t maxBlocks);

// The cheapest chain of stops from the stop at table position `startPos` to the one at `endPos`
// (both counted from 0), preferring route 2: every stop followed by the route that reaches it,
// "X(2),Y(5),". The search keeps its tree in the network's stop graph for the next request from
// the same start, hence the non-const network. An unreachable end gives the start stop alone
// (the graph's notifier hears why); so does endPos -1, the position of no selection. A startPos
// outside the stop table, or an endPos beyond it, gives the empty text and leaves the graph as
// it was.
CString FindGraphTrip(BUS::BusGraph& network, int startPos, int endPos);
