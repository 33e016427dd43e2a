#pragma once

#include "navigation/model/MapState.h"
#include "navigation/model/MissionDrawing.h"

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPoint>

#include <array>
#include <functional>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QWidget;
class TNavPicture;

// The markers on the map: the aircraft with its heading needle, the board's
// target, home and failsafe, the click marker at the target point, and the
// mission's points with their labels, the route and fly-zone lines drawn into
// a working copy of the picture, and their editing with the mouse.
class TNavRoute : public QObject {
public:
    // What the markers ask of the window that holds them.
    struct Host {
        QWidget *window = nullptr;            // the marker menu's parent; "#" in its caption on a failed click
        TNavPicture *picture = nullptr;
        nav::MapState *state = nullptr;       // the target point, its first click, the heading
        std::function<void()> buildControls;  // the window's controls, unless they exist
        std::function<bool()> waypointsMenuShown;
    };

    explicit TNavRoute(const Host &host);

    // The aircraft, target, home, failsafe and click markers in the map area `panel`.
    void BuildMarkers(QWidget *panel);
    // The point templates and the marker menu.
    void BuildMissionParts();
    bool Built() const { return m_built; }

    // The click marker's centre on the screen, while it is shown.
    std::optional<QPoint> ClickMarkerOnScreen() const;

    // ---- The markers the 315 ms tick places.
    void ShowFailsafe(double lon, double lat);
    void ShowOsdTarget(double lon, double lat);
    void ShowHome(double lon, double lat);
    // Answers the aircraft's whole-pixel offsets in the picture.
    QPoint ShowAircraft(double lon, double lat);
    void DrawHeadingNeedle(int heading);
    // The click marker follows the target point (a new scale).
    void PlaceClickMarker();
    QPoint NeedleEnd;

    // ---- The mission.
    // Markers, labels and lines of the mission list's points; the lines are
    // drawn on a fresh copy of the picture every time.
    void RefreshMapMarkers();
    // The point of grid row `row` was dragged: its two segments again.
    void DrawRoute(int row);
    void RaiseMissionMarkers();
    // The lines went with the picture they were drawn on.
    void ForgetLines();
    // The shown picture with its lines, while they belong to picture `key` at
    // `size`; null otherwise.
    QPixmap LinesShown(qint64 key, QSize size) const;
    // The picture as drawn, lines included; the marker and label of a row.
    QImage MissionCanvas() const;
    QLabel *MissionMarker(int row) const;
    QLabel *MissionLabel(int row) const;
    // The blink of the current point's label (the mission list's timer).
    void BlinkMarkerLabel(int row, int previous, const QColor &color);
    // Opens the marker menu of a row at its marker (the list's "More...").
    void ShowMarkerMenu(int row);

    // ---- Point editing.
    // A map click (any button's release): the target point, and with the
    // right button a new point there.
    void Image1MouseDown(Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers modifiers = {});
    void Image3MouseUp(Qt::MouseButton button);
    void IWaypointMouseDown(QLabel *marker);
    void IWaypointMouseMove(QLabel *marker, QPoint at);
    void IWaypointMouseUp(QLabel *marker, Qt::MouseButton button);
    void Changepointtype1Click();
    void ChangePointtypetoWaypoint1Click();
    void ChangePointtypetoFailsafe1Click();
    void ChangePointtoFailsafe1Click();
    void ChangePointtypetoFlyZone1Click();
    void Delete1Click();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QLabel *ImgPos = nullptr, *ITarget = nullptr, *IHome = nullptr, *IWPFailsafe_active = nullptr;
    QLabel *Image3 = nullptr;   // the click marker at the target point
    // Hidden marker templates: the mission markers are copies of them.
    QLabel *IWaypoint = nullptr, *IPoi = nullptr, *IPoiDeactiv = nullptr, *IWaypointWarn = nullptr;
    QLabel *IWPFailsafe = nullptr, *ILandingPoint = nullptr, *IFlyZone = nullptr;
    QMenu *WaypointPopupMenu = nullptr;
    QAction *Changepointtype1 = nullptr, *ChangePointtypetoWaypoint1 = nullptr, *ChangePointtypetoFailsafe1 = nullptr;
    QAction *ChangePointtoFailsafe1 = nullptr, *ChangePointtypetoFlyZone1 = nullptr, *Delete1 = nullptr;

    // Where a marker centred by the half sizes over a position lies on the map area.
    QPoint markerAt(double lon, double lat, int halfWidth, int halfHeight) const;
    void placeMarker(QLabel *marker, double lon, double lat);
    nav::PictureFrame pictureFrame() const;
    void showMission(const std::vector<QRect> &strips, bool whole);
    void setPointType(std::uint8_t type);
    // The row (from 1) of a marker, 0 when `o` is none.
    int rowOf(const QObject *o) const;

    Host m_host;
    QWidget *m_panel = nullptr;   // the map area
    bool m_built = false;         // the mission's parts exist
    QPixmap m_aircraft;
    std::array<QLabel *, nav::kMissionPoints> FMarkerImages{};
    std::array<QLabel *, nav::kMissionPoints> FMarkerLabels{};
    nav::MissionLines Lines;
    // The picture with the lines (null while no line is drawn) and its
    // shown copy, stretched to the map's size.
    QImage Canvas;
    QPixmap Shown;
    qint64 PictureKey = 0;   // the picture the canvas was copied from
    int PopupRow = 0;        // the row of the marker whose menu is open
};

// A point marker is being dragged.
extern bool MarkerDragging;
