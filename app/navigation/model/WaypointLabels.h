#pragma once

#include <QString>

#include <optional>

// The waypoint labels of the OSD panel, from the mission list's cells of the
// point the board flies to.
namespace nav {

// Follows the board's waypoint index from tick to tick.
class WaypointTracker {
public:
    int LastWaypointIndex = 0;

    struct Change {
        bool changed = false;
        bool beep = false;         // the board moved on from a waypoint
    };
    Change Update(int waypointIndex)
    {
        Change c;
        if (waypointIndex == LastWaypointIndex)
            return c;
        c.changed = true;
        c.beep = LastWaypointIndex != 0;
        LastWaypointIndex = waypointIndex;
        return c;
    }
};

// "LInfoWaypoint": index/number.
QString WaypointInfoText(int index, int number);
// Speed cell: empty for "0", "POTI<n>" for values above 247, else the value
// in 0.1 m/s as a plain number. Nothing when the cell is no number.
std::optional<QString> WaypointSpeedText(const QString &cell);
// Climb-rate cell: empty unless it orders after "0" byte-wise; "AUTO" for
// "255", else the value in 0.1 m/s. Nothing when the cell is no number.
std::optional<QString> WaypointClimbText(const QString &cell);

} // namespace nav
