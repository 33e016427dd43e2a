#pragma once

#include <QColor>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace boardlink { class FrameLink; }

// What the map window needs of the other areas. app/startup fills the rows
// with the real windows, tests with their own; an empty row means "not
// there" and the stated default applies.
namespace nav {

// The mission list's cells of one flyable point, as the waypoint labels show them.
struct WaypointCells {
    QString speed, climbRate, altitude;
    QString name;                 // prefix followed by the point's row number
};

struct NavNeeds {
    std::function<boardlink::FrameLink *()> Link;                 // the program's link (none: no frames arrive)
    std::function<QString(const QString &)> GetText;              // translation (the text as written)
    std::function<void(std::uint8_t index)> Announce;             // the announcement window (nothing)
    // The mission list's label colour ("Fontcolor"; white).
    std::function<QColor()> MissionLabelColor;
    // The cells of the flyable point the board flies to (index from 1);
    // nothing when the list shows no marker for it (nothing).
    std::function<std::optional<WaypointCells>(int waypointIndex)> WaypointCellsOf;
    // The waypoint generator's "Generate" is enabled: the map's first click
    // was made (false).
    std::function<bool()> GeneratorArmed;
    // The deviation map (nothing).
    std::function<void(double lon, double lat)> AddNavPosition, SetTargetPosition;
    // Shows the deviation map; hides it when visible (nothing).
    std::function<void()> ShowDevMap, HideDevMap;
    // Shows the WayBoard parameter window, not modally (nothing).
    std::function<void()> ShowWBParam;
};

NavNeeds &Needs();

// The translation of `text`, or the text itself when no translator is wired.
QString Tr(const QString &text);

} // namespace nav
