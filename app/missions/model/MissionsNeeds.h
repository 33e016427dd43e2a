#pragma once

#include "platform/Row.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

class QObject;
namespace boardlink { class FrameLink; }
namespace missions {
class Mission;
struct CameraValues;
}

// What the missions area needs of the other areas. app/startup fills the
// rows with the real windows, tests with their own; a row nobody filled
// answers its default.
namespace missions {

// How a step of the point exchange ended for a navigation command: done,
// failed after showing its own message, the line lost (said too; it ends the
// command), or failed without a message.
enum class StepEnd { Done, FailedWithMessage, LineLost, Failed };
using StepDone = std::function<void(StepEnd)>;
// A step of the point exchange run inside the WayBoard turn that `owner`
// holds (it takes no turn of its own); `done` runs once when it has ended.
using ExchangeStep = void(QObject *owner, StepDone done);

// A position of the aircraft in degrees.
struct GeoFix {
    double lat = 0;
    double lon = 0;
};

struct MissionsNeeds : platform::RowTable {
    template <class Signature>
    using Row = platform::Row<Signature>;

    // The program's link (none: nothing is sent).
    Row<boardlink::FrameLink *()> Link{*this, "Link", platform::Returns(static_cast<boardlink::FrameLink *>(nullptr))};
    Row<void(bool on)> SetHubPollTimer{*this, "SetHubPollTimer", platform::Nothing};   // the hub's 50 ms poll timer
    // Pauses of the poll for an exchange; they nest, the last one's end lets it go on.
    Row<void(bool paused)> PauseHubPoll{*this, "PauseHubPoll", platform::Nothing};
    // Translation (the text as written).
    Row<QString(const QString &)> GetText{*this, "GetText", [](const QString &text) { return text; }};
    Row<void()> HideMainWindow{*this, "HideMainWindow", platform::Nothing};   // hides the main window when visible
    // The main window's speed choice back on the port.
    Row<void()> RestoreLinkSpeed{*this, "RestoreLinkSpeed", platform::Nothing};

    // The mission list and the map window.
    // The program's mission, which the start owns (none: a list made alone keeps its own).
    Row<Mission *()> ProgramMission{*this, "ProgramMission", platform::Returns(static_cast<Mission *>(nullptr))};
    // The map's target point, where points are added (latitude, longitude).
    Row<double()> TargetPointLat{*this, "TargetPointLat", platform::Returns(0.0)};
    Row<double()> TargetPointLon{*this, "TargetPointLon", platform::Returns(0.0)};
    // A target point was clicked on the map (the generator's "Generate" is enabled).
    Row<bool()> GeneratorArmed{*this, "GeneratorArmed", platform::Returns(false)};
    // Moves the map's target point (the generator walks its patterns with it;
    // a point read back from the WayBoard is added there).
    Row<void(double lat, double lon)> SetTargetPoint{*this, "SetTargetPoint", platform::Nothing};
    // The aircraft's last compass heading in whole degrees.
    Row<int()> AircraftHeading{*this, "AircraftHeading", platform::Returns(0)};
    // The map's "GPS coordinates" captions as they stand ("Lat: ...", "Lon: ...").
    Row<QStringList()> PositionCaptionTexts{*this, "PositionCaptionTexts", platform::Returns(QStringList())};
    // The generator's "Create Map": a black map of width x height metres
    // around (lat, lon); false when the map window refused it.
    Row<bool(double lat, double lon, double widthM, double heightM)> CreateMap{
        *this, "CreateMap", platform::Returns(false)};
    // The generator's "Draw Grid": the overlay's named values; the map ticks
    // "Show Grid" and draws the overlay anew.
    Row<void(const QVariantMap &named)> DrawGrid{*this, "DrawGrid", platform::Nothing};
    // Great-circle distance in metres, latitude before longitude.
    Row<double(double lat1, double lon1, double lat2, double lon2)> GetDistance{
        *this, "GetDistance", platform::Returns(0.0)};
    // The camera tool's "Copy values to generator": the generator takes them.
    Row<void(const CameraValues &)> TakeCameraValues{*this, "TakeCameraValues", platform::Nothing};
    // Draws the list's markers and route on the map.
    Row<void()> RefreshMapMarkers{*this, "RefreshMapMarkers", platform::Nothing};
    // The blink of the current point's label on the map: the label of
    // `previous` (0: none) gets `color` back, the one of `row` changes between
    // black and white.
    Row<void(int row, int previous, const QColor &color)> BlinkMarkerLabel{*this, "BlinkMarkerLabel", platform::Nothing};
    // Opens the point's marker menu on the map (point row from 1).
    Row<void(int row)> ShowMarkerMenu{*this, "ShowMarkerMenu", platform::Nothing};
    // Opens a map picture in the map window.
    Row<void(const QString &path)> OpenMapFile{*this, "OpenMapFile", platform::Nothing};
    // The map's "GPS coordinates" captions ("Lat: ...", "Lon: ...").
    Row<void(const QString &lat, const QString &lon)> SetPositionCaptions{*this, "SetPositionCaptions", platform::Nothing};
    Row<QRect()> MapGeometry{*this, "MapGeometry", platform::Returns(QRect())};
    // On the screen: the map's picture below the readouts over its top, and
    // the click marker at the target point (nothing while none is shown).
    Row<QRect()> MapPictureArea{*this, "MapPictureArea", platform::Returns(QRect())};
    Row<std::optional<QPoint>()> MapClickPoint{*this, "MapClickPoint", platform::Returns(std::optional<QPoint>())};
    // Adds the aircraft's position as a Waypoint (the map's F9).
    Row<void()> AddAircraftPosition{*this, "AddAircraftPosition", platform::Nothing};
    // Exchange with the WayBoard and its dialogs.
    Row<void()> SaveToMemoryCard{*this, "SaveToMemoryCard", platform::Nothing};
    // A frame of the WayBoard proved the link (the map's data-link watchdog).
    Row<void()> ProveLink{*this, "ProveLink", platform::Nothing};
    // A GSM link is up: the exchange waits longer.
    Row<bool()> GsmLink{*this, "GsmLink", platform::Returns(false)};
    // The exchange steps of the navigation commands (not filled: failed, no message).
    Row<ExchangeStep> ClearWayBoardList{*this, "ClearWayBoardList", failedStep};
    Row<ExchangeStep> ReadBackWayBoardList{*this, "ReadBackWayBoardList", failedStep};
    Row<ExchangeStep> SendAllPointsToWayBoard{*this, "SendAllPointsToWayBoard", failedStep};
    // Runs `job` as one turn in the queue of the WayBoard's point list, after
    // every turn asked for before it (not filled: the commands' own queue).
    Row<void(QObject *owner, std::function<void()> job)> RunWayBoardJob{*this, "RunWayBoardJob", platform::Nothing};
    // The aircraft's position in the last OSD record with a valid fix in this
    // run (none yet: empty).
    Row<std::optional<GeoFix>()> LastOsdFix{*this, "LastOsdFix", platform::Returns(std::optional<GeoFix>())};

private:
    static void failedStep(QObject *, StepDone done)
    {
        if (done)
            done(StepEnd::Failed);
    }
};

MissionsNeeds &Needs();

// The translation of `text`.
QString Tr(const QString &text);

} // namespace missions
