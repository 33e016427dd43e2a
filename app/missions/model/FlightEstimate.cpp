#include "FlightEstimate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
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

// Far beyond any flight (some 30,000 years), and small enough that the sums
// of every leg of a mission stay exact.
constexpr double kLongestSeconds = 1e12;

// Seconds from a time worked out in real numbers; none for one no clock holds.
std::optional<long long> seconds(double t)
{
    if (!std::isfinite(t) || std::fabs(t) >= kLongestSeconds)
        return std::nullopt;
    return (long long)t;
}

long long holdSeconds(const MissionPoint &p)
{
    const int hold = whole(p.cells[ColTime]);
    return hold + (hold > 0 ? kHoldExtraSeconds : 0);
}

} // namespace

QString FlightEstimate::LengthText() const
{
    return QString::number(metres) + QStringLiteral(" m") + (skipped.empty() ? QString() : QStringLiteral(" *"));
}

QString FlightEstimate::SkippedText() const
{
    if (skipped.empty())
        return QString();
    QStringList rows;
    for (int row : skipped)
        rows << QStringLiteral("P%1").arg(row);
    return QStringLiteral("* Not counted, position outside \u00B190\u00B0 / \u00B1180\u00B0: ") + rows.join(QStringLiteral(", "));
}

QString FlightEstimate::TimeText() const
{
    if (noTime)
        return QStringLiteral("ERR: speed or climbrate = 0");
    return QStringLiteral("%1:%2 min").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

FlightEstimate EstimateFlight(const MissionPoints &mission, const DistanceFunction &distance)
{
    FlightEstimate e;
    const long long waypoints = std::count_if(mission.begin(), mission.end(),
                                              [](const MissionPoint &p) { return p.type == std::uint8_t(PointType::Waypoint); });
    const std::vector<int> flyable = FlyableRows(mission);
    // Only the first `waypoints` flyable points count (Landing points are
    // flyable but not counted).
    const long long n = std::min<long long>(waypoints, flyable.size());
    const MissionPoint *a = nullptr;   // the last point counted
    try {
        for (long long j = 0; j < n; ++j) {
            const MissionPoint &b = mission[flyable[j]];
            const double lat = decimal(b.cells[ColLatitude]), lon = decimal(b.cells[ColLongitude]);
            // A position no place on earth has is left out, and the totals say so.
            if (!ValidPosition(lat, lon)) {
                e.skipped.push_back(flyable[j] + 1);
                continue;
            }
            if (!a) {
                const int rate = whole(b.cells[ColClimbRate]);
                const std::optional<long long> climb = climbs(rate) ? seconds(decimal(b.cells[ColAltitude]) * 10 / rate) : 0;
                e.noTime = e.noTime || !climb;
                e.seconds += climb.value_or(0) + holdSeconds(b);
                a = &b;
                continue;
            }
            const auto leg = (long long)distance(decimal(a->cells[ColLatitude]), decimal(a->cells[ColLongitude]), lat, lon);
            e.metres += leg;
            const int bRate = whole(b.cells[ColClimbRate]);
            std::optional<long long> climbTime = 0;
            if (climbs(bRate)) {
                const double rise = std::trunc(std::fabs(decimal(b.cells[ColAltitude]) - decimal(a->cells[ColAltitude])));
                climbTime = seconds(std::trunc(rise * 10 / bRate));
            }
            const int bSpeed = whole(b.cells[ColSpeed]);
            const long long flightTime = bSpeed == 0 ? 0 : leg * 10 / bSpeed;
            e.noTime = e.noTime || !climbTime || bSpeed == 0;
            e.seconds += std::max(climbTime.value_or(0), flightTime) + holdSeconds(b);
            a = &b;
        }
    } catch (const NotANumber &) {
        // The sums reached so far stand.
    }
    return e;
}

bool ValidPosition(double lat, double lon)
{
    return std::fabs(lat) <= 90 && std::fabs(lon) <= 180;
}

} // namespace missions
