#pragma once

#include "MissionPoints.h"

#include <functional>
#include <vector>

// The route length and an estimate of the flight time of a mission, shown
// under the list's presets once a second.
namespace missions {

// Great-circle distance in metres (latitude before longitude).
using DistanceFunction = std::function<double(double lat1, double lon1, double lat2, double lon2)>;

struct FlightEstimate {
    long long metres = 0;
    long long seconds = 0;
    // No time to show: a leg flown at speed 0, or a time worked out in real
    // numbers that no clock holds (an altitude of 1e300, say). A long plan
    // still has its time, however many hours it takes.
    bool noTime = false;
    std::vector<int> skipped;     // point numbers left out for a position no place has
    QString LengthText() const;   // "120 m", "120 m *" when points were left out
    QString SkippedText() const;  // which points were left out, and why; empty when none
    QString TimeText() const;     // "2:05 min", "49417:41 min", or the error text when there is no time
};

// Climb or flight time of every leg (the longer one), plus hold times and
// 7 s for every hold, over the Waypoint rows. A cell that is not a number
// ends the sums where they stand; a point outside +-90 / +-180 degrees is
// left out (the legs join its neighbours) and named in `skipped`.
FlightEstimate EstimateFlight(const MissionPoints &mission, const DistanceFunction &distance);

// A latitude within +-90 and a longitude within +-180 degrees.
bool ValidPosition(double lat, double lon);

} // namespace missions
