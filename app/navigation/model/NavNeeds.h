#pragma once

#include "platform/Row.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <optional>

namespace boardlink { class FrameLink; }

// What the map window needs of the other areas. app/startup fills the rows
// with the real windows, tests with their own; a row nobody filled answers
// its default.
namespace nav {

// The mission list's cells of one flyable point, as the waypoint labels show them.
struct WaypointCells {
    QString speed, climbRate, altitude;
    QString name;                 // prefix followed by the point's row number
};

struct NavNeeds : platform::RowTable {
    template <class Signature>
    using Row = platform::Row<Signature>;

    // The program's link (none: no frames arrive).
    Row<boardlink::FrameLink *()> Link{*this, "Link", platform::Returns(static_cast<boardlink::FrameLink *>(nullptr))};
    // Translation (the text as written).
    Row<QString(const QString &)> GetText{*this, "GetText", [](const QString &text) { return text; }};
    // The announcement window.
    Row<void(std::uint8_t index)> Announce{*this, "Announce", platform::Nothing};
    // The mission list's label colour ("Fontcolor").
    Row<QColor()> MissionLabelColor{*this, "MissionLabelColor", platform::Returns(QColor(Qt::white))};
    // The cells of the flyable point the board flies to (index from 1);
    // nothing when the list shows no marker for it.
    Row<std::optional<WaypointCells>(int waypointIndex)> WaypointCellsOf{
        *this, "WaypointCellsOf", platform::Returns(std::optional<WaypointCells>())};
    // The waypoint generator's "Generate" is enabled: the map's first click
    // was made.
    Row<bool()> GeneratorArmed{*this, "GeneratorArmed", platform::Returns(false)};
    // The deviation map.
    Row<void(double lon, double lat)> AddNavPosition{*this, "AddNavPosition", platform::Nothing};
    Row<void(double lon, double lat)> SetTargetPosition{*this, "SetTargetPosition", platform::Nothing};
    // Shows the deviation map; hides it when visible.
    Row<void()> ShowDevMap{*this, "ShowDevMap", platform::Nothing};
    Row<void()> HideDevMap{*this, "HideDevMap", platform::Nothing};
    // Shows the WayBoard parameter window, not modally.
    Row<void()> ShowWBParam{*this, "ShowWBParam", platform::Nothing};
};

NavNeeds &Needs();

// The translation of `text`.
QString Tr(const QString &text);

} // namespace nav
