#pragma once

#include "base/CString.h"
#include "network/BusGraph.h"
#include "trip/JourneyPlanner.h"
#include "trip/TripSearch.h"

#include <span>
#include <vector>

// A trip as the pictures draw it: rides and walks with the names and numbers of their stops. It
// is made from the journey planner's option or from a trip of the find-trip answer, and knows
// nothing of how either was found.
namespace picture {

struct TripStop {
    CString name;
    int stop = 0; // the stop's number in the network (from 1); 0 when not known
};

struct TripLeg {
    enum class Kind { Ride, Walk };
    Kind kind = Kind::Ride;
    int route = 0;  // a ride's route number
    int line = -1;  // a ride's line: its position in the network's route list, -1 when not known
    int board = -1; // where on that line the ride boards (stops[0]), -1 when not known
    // A ride: the stops from boarding to alighting, both included (two or more). A walk: where
    // it starts and where it ends.
    std::vector<TripStop> stops;
    int metres = 0; // a walk's length

    bool IsRide() const { return kind == Kind::Ride; }
    // A ride's stops ridden (hops along the line); 0 for a walk.
    int Hops() const { return IsRide() && !stops.empty() ? static_cast<int>(stops.size()) - 1 : 0; }
};

struct Trip {
    std::vector<TripLeg> legs;

    int Rides() const;
    int Changes() const { return Rides() > 1 ? Rides() - 1 : 0; }
    int StopsRidden() const;
    int WalkMetres() const;
    // The estimate the journey planner gives a trip: 120 s per stop ridden, 300 s per change,
    // 1 s per metre walked.
    int Seconds() const;
};

// The number of the stop named exactly `name` in `graph`'s stop table, 0 when there is none.
int StopNumberOf(const BUS::BusGraph& graph, CStringView name);
// The stop numbers of every line's stops, lines in route list order (0 for a name the stop
// table lacks). The loader makes the lines' names views of the stop table, so a name is found by
// where it lies, without comparing texts; one that lies elsewhere is looked up by its text.
std::vector<std::vector<int>> LineStopNumbers(const BUS::BusGraph& graph);

// A ride on line `line` of `graph` (its position in the route list) from stop position `board`
// to `alight` (board < alight, both on the line). The stops get their numbers from the stop
// table.
TripLeg RideLeg(const BUS::BusGraph& graph, int line, int board, int alight);
// A walk between stops `from` and `to` (numbers from 1) of `graph`.
TripLeg WalkLeg(const BUS::BusGraph& graph, int from, int to, int metres);

// The trip of one of the journey planner's options, planned on `graph`.
Trip TripOfOption(const BUS::BusGraph& graph, const trip::Option& option);
// A trip of the find-trip answer: its rides as the answer gives them. A ride that boards and
// alights at one stop (the start is the change stop) rides nothing and is left out.
Trip TripOfRides(const BUS::BusGraph& graph, std::span<const TripRide> rides);
// Every trip of a find-trip answer, in its order: the direct trip alone, or each trip with a
// change.
std::vector<Trip> TripsOfAnswer(const BUS::BusGraph& graph, const TwoRouteTripRides& answer);

} // namespace picture
