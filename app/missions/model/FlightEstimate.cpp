#include "FlightEstimate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace missions {
namespace {

constexpr int kHoldExtraSeconds = 7;   // slowing down and settling at a hold

struct NotANumber : std::runtime_error {
    NotANumber() : std::runtime_error("not a number") {}
};

int whole(const QString &text)
{
    const std::optional<int> v = WholeNumber(text);
    if (!v)
        throw NotANumber();
    return *v;
}

double decimal(const QString &text)
{
    const std::optional<double> v = DecimalNumber(text);
    if (!v)
        throw NotANumber();
    return *v;
}

// 0 and 255 (automatic) leave the climb to the board.
bool climbs(int rate) { return rate != 0 && rate != 255; }

long long holdSeconds(const MissionPoint &p)
{
    const int hold = whole(p.cells[ColTime]);
    return hold + (hold > 0 ? kHoldExtraSeconds : 0);
}

} // namespace

QString FlightEstimate::LengthText() const
{
    return QString::number(metres) + QStringLiteral(" m");
}

QString FlightEstimate::TimeText() const
{
    if (seconds >= kNoEstimateSeconds)
        return QStringLiteral("ERR: speed or climbrate = 0");
    return QStringLiteral("%1:%2 min").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

FlightEstimate EstimateFlight(const Mission &mission, const DistanceFunction &distance)
{
    FlightEstimate e;
    const long long waypoints = std::count_if(mission.begin(), mission.end(),
                                              [](const MissionPoint &p) { return p.type == std::uint8_t(PointType::Waypoint); });
    const std::vector<int> flyable = FlyableRows(mission);
    // Only the first `waypoints` flyable points count (Landing points are
    // flyable but not counted).
    const long long n = std::min<long long>(waypoints, flyable.size());
    if (n < 1)
        return e;
    try {
        const MissionPoint &first = mission[flyable[0]];
        const int rate = whole(first.cells[ColClimbRate]);
        const long long climb = climbs(rate) ? (long long)(decimal(first.cells[ColAltitude]) * 10 / rate) : 0;
        e.seconds += climb + holdSeconds(first);
        for (long long j = 1; j < n; ++j) {
            const MissionPoint &a = mission[flyable[j - 1]];
            const MissionPoint &b = mission[flyable[j]];
            const auto leg = (long long)distance(decimal(a.cells[ColLatitude]), decimal(a.cells[ColLongitude]),
                                                 decimal(b.cells[ColLatitude]), decimal(b.cells[ColLongitude]));
            e.metres += leg;
            const int bRate = whole(b.cells[ColClimbRate]);
            long long climbTime = 0;
            if (climbs(bRate)) {
                const long long rise = std::llabs((long long)(decimal(b.cells[ColAltitude]) - decimal(a.cells[ColAltitude])));
                climbTime = rise * 10 / bRate;
            }
            const int bSpeed = whole(b.cells[ColSpeed]);
            const long long flightTime = bSpeed == 0 ? kNoEstimateSeconds : leg * 10 / bSpeed;
            e.seconds += std::max(climbTime, flightTime) + holdSeconds(b);
        }
    } catch (const NotANumber &) {
        // The sums reached so far stand.
    }
    return e;
}

} // namespace missions
