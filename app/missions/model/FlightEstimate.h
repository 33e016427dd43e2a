#pragma once

#include "MissionPoints.h"

#include <functional>

// The route length and an estimate of the flight time of a mission, shown
// under the list's presets once a second.
namespace missions {

// Great-circle distance in metres (latitude before longitude).
using DistanceFunction = std::function<double(double lat1, double lon1, double lat2, double lon2)>;

// A leg whose speed is 0 takes this many seconds: the estimate reads as an error.
constexpr long long kNoEstimateSeconds = 99999;

struct FlightEstimate {
    long long metres = 0;
    long long seconds = 0;
    QString LengthText() const;   // "120 m"
    QString TimeText() const;     // "2:05 min", or the error text at kNoEstimateSeconds
};

// Climb or flight time of every leg (the longer one), plus hold times and
// 7 s for every hold, over the Waypoint rows. A cell that is not a number
// ends the sums where they stand.
FlightEstimate EstimateFlight(const Mission &mission, const DistanceFunction &distance);

} // namespace missions
