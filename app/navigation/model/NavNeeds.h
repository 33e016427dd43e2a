#pragma once

#include "MissionDrawing.h"

#include "platform/Row.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <array>

#include <cstdint>
#include <optional>

namespace boardlink { class FrameLink; }

// What the map window needs of the other areas. app/startup fills the rows
// with the real windows, tests with their own; a row nobody filled answers
// its default.
namespace nav {

// The mission's flyable point the board flies to, for the waypoint labels.
struct WaypointCells {
    std::optional<int> speed, climbRate;   // 0.1 m/s; nothing: the cell holds no number
    QString altitude;                      // shown as the list holds it
    QString name;                          // prefix followed by the point's row number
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
    // The mission's flyable point the board flies to (index from 1);
    // nothing when the mission has no such point.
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
    // The hub's 50 ms poll timer: off while the GPS monitor waits for the
    // receiver's messages.
    Row<void(bool on)> SetHubPollTimer{*this, "SetHubPollTimer", platform::Nothing};
    // Shows the WayBoard parameter window, not modally.
    Row<void()> ShowWBParam{*this, "ShowWBParam", platform::Nothing};

    // The mission list: empties it; takes the loaded map's file name (no
    // folder); draws its markers again.
    Row<void()> ClearList{*this, "ClearList", platform::Nothing};
    // Before a new map empties the list: false when the user keeps list and
    // map as they are (asked when the list holds points no file has).
    Row<bool()> MayClearList{*this, "MayClearList", platform::Returns(true)};
    Row<void(const QString &name)> SetMapFileName{*this, "SetMapFileName", platform::Nothing};
    Row<void()> RefreshMapMarkers{*this, "RefreshMapMarkers", platform::Nothing};
    // Point editing on the map. The mission list's points as the map draws
    // them (grid row n is entry n - 1); rows below are grid rows from 1.
    Row<MissionMapPoints()> MissionPoints{*this, "MissionPoints", platform::Returns(MissionMapPoints())};
    // A dragged point's new place, written into its latitude and longitude cells.
    Row<void(int row, double lat, double lon)> SetPointPosition{*this, "SetPointPosition", platform::Nothing};
    Row<void(int row)> SelectPointRow{*this, "SelectPointRow", platform::Nothing};
    // The list's blink timer (stopped while a marker is held).
    Row<void(bool on)> SetBlinkTimer{*this, "SetBlinkTimer", platform::Nothing};
    Row<void(int row, std::uint8_t type)> SetPointType{*this, "SetPointType", platform::Nothing};
    Row<void()> TickPOI{*this, "TickPOI", platform::Nothing};   // the list's "Use POI"
    Row<void(int row)> DeletePoint{*this, "DeletePoint", platform::Nothing};
    // Points added at the target point: with the presets, or with a heading
    // and altitude of their own; the list's "Add".
    Row<void(std::uint8_t type)> AddPresetPoint{*this, "AddPresetPoint", platform::Nothing};
    Row<void(std::uint8_t type, int heading, double altitude)> AddWaypoint{*this, "AddWaypoint", platform::Nothing};
    Row<void()> AddButtonClick{*this, "AddButtonClick", platform::Nothing};
    Row<void()> ShowMissionList{*this, "ShowMissionList", platform::Nothing};
    Row<void()> HideMissionList{*this, "HideMissionList", platform::Nothing};
    // The exchange with the WayBoard and the command windows.
    Row<void()> SendToWayBoard{*this, "SendToWayBoard", platform::Nothing};
    Row<void()> ReceiveFromWayBoard{*this, "ReceiveFromWayBoard", platform::Nothing};
    Row<void()> DeleteAndFlyHome{*this, "DeleteAndFlyHome", platform::Nothing};
    Row<void()> ShowFlyTo{*this, "ShowFlyTo", platform::Nothing};
    Row<void()> ShowSimulator{*this, "ShowSimulator", platform::Nothing};
    Row<void()> ShowGenerator{*this, "ShowGenerator", platform::Nothing};   // on its page "Area"
    Row<void()> ShowGeneratorDrawGrid{*this, "ShowGeneratorDrawGrid", platform::Nothing};   // on its page "Draw Grid"
    Row<void()> HideGenerator{*this, "HideGenerator", platform::Nothing};
    // Hides the simulator window without switching the simulation off.
    Row<void()> HideSimulator{*this, "HideSimulator", platform::Nothing};
    // A target point was clicked: the generator, simulator and fly-to
    // windows enable their commands.
    Row<void()> EnableTargetCommands{*this, "EnableTargetCommands", platform::Nothing};

    // The GPX log: the program's version text, the WayBoard's software
    // version (major, minor, patch of the hub's last version frame) and the
    // hub's analog channels: their names and last values as text.
    Row<QString()> VersionText{*this, "VersionText", platform::Returns(QString())};
    Row<std::array<std::uint8_t, 3>()> WayBoardVersion{*this, "WayBoardVersion",
                                                      platform::Returns(std::array<std::uint8_t, 3>{})};
    Row<QStringList()> AnalogNames{*this, "AnalogNames", platform::Returns(QStringList())};
    Row<QStringList()> AnalogValues{*this, "AnalogValues", platform::Returns(QStringList())};
    // The folder the mission list's open dialog starts in (empty: none yet),
    // and the list's opening of a mission file.
    Row<QString()> MissionStartFolder{*this, "MissionStartFolder", platform::Returns(QString())};
    Row<void(const QString &file)> LoadMissionFile{*this, "LoadMissionFile", platform::Nothing};
};

NavNeeds &Needs();

// The translation of `text`.
QString Tr(const QString &text);

} // namespace nav
