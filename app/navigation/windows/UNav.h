#pragma once

#include "navigation/model/KeptOsd.h"
#include "navigation/model/LinkWatchdog.h"
#include "navigation/model/MapOverlay.h"
#include "navigation/model/MapState.h"
#include "navigation/model/OsdDisplay.h"
#include "navigation/model/WaypointLabels.h"

#include "link/protocol/FrameSubscriptions.h"

#include "platform/widgets/FormStorage.h"

#include <QAction>
#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class TNavGpx;
class TNavOsdPanel;
class TNavPicture;
class TNavRoute;
class TNavSources;
namespace nav { struct GpxPointSource; }
class QMenu;
class QPushButton;
class QToolButton;
namespace platform {
class TOverlayImage;
} // namespace platform

// The map window "OSD Data": the WayBoard's OSD data and the motor status
// above, the map with the aircraft, target, home and failsafe markers below,
// and the watchdog that reports the data link.
class TFNav : public QMainWindow {
    Q_OBJECT
public:
    // The window's controls come with its first show (or a first use that
    // needs them). The menus, the libraries, the GPX folder, the frame
    // handlers and the timers come with the window; what arrives before the
    // controls exist is kept and shown once they are made.
    // Frames arrive through `link`; none: the program's link from the wiring.
    // The window writes and follows `state`; none: a state of its own.
    explicit TFNav(QWidget *parent = nullptr, boardlink::FrameLink *link = nullptr, nav::MapState *state = nullptr);
    ~TFNav() override;

    bool WidgetsBuilt() const { return m_built; }
    // Makes the controls now, unless they exist.
    void BuildWidgets();
    void setVisible(bool visible) override;

    // ---- What the other areas ask of the map window.
    // What the window shows that others read: the target point, the heading,
    // the position captions, the ticked items.
    nav::MapState &State() { return *m_state; }
    const nav::MapState &State() const { return *m_state; }
    // The main window closes: the 315 ms tick stops.
    void StopWatchdog();
    // A frame from the WayBoard proved the link.
    void ProveLink() { Watchdog.Reset(); }
    // The map's target point (the generator walks its patterns with it).
    void SetTargetPoint(double lat, double lon) { m_state->SetTargetPoint(lat, lon); }

    // What the last OSD record told (DecodeOsdData): the waypoint the board
    // flies to (from 1; 0 none) and how many it has, and where the aircraft,
    // the board's target, home and the failsafe point are, in degrees. The
    // 315 ms tick draws the markers and the waypoint labels from them; the
    // online map reads the aircraft's place, and sets it from the stored GPS
    // position when it opens. This window's own: the other areas learn of the
    // aircraft through MapState and nav::ProgramLastFix(). Public for the tests.
    std::uint8_t WaypointNumber = 0;
    std::uint8_t WaypointIndex = 0;
    double AircraftLon = 0, AircraftLat = 0;
    double OsdTargetLon = 0, OsdTargetLat = 0;
    double HomeLon = 0, HomeLat = 0;
    double FailsafeLon = 0, FailsafeLat = 0;
    // The overlay's named values (section "WPGenerator"): read when the window
    // is made, replaced by the generator's "Draw Grid" (SetGridSettings).
    nav::OverlaySettings GridSettings;

    // The OSD records as decoded and merged, the data-link watchdog, the
    // waypoint the labels last showed; whether the first show is still to
    // come, and whether the track starts anew at the aircraft's next place.
    nav::OsdDecoder Osd;
    nav::LinkWatchdog Watchdog;
    nav::WaypointTracker Waypoints;
    bool FirstShow = true;
    bool TrackRestart = true;

    // The aircraft's place at creation: a neutral spot, until the first record.
    static constexpr double kDefaultLon = 31.132915, kDefaultLat = 29.977186;

    // Frame handlers
    void DecodeOsdData(boardlink::FramePayload p);
    void DecodeMotorStatus(boardlink::FramePayload p);

    // Shows the window modally (the hub's receive indicator does): returns
    // once it is closed, or the program ends.
    void ShowModal();

    void Timer1Timer();
    void FormShow();
    // A right-button release over the OSD labels shows the WayBoard's parameters.
    void Label7MouseUp(Qt::MouseButton button);
    // Repaints the overlay from scratch; the track starts anew.
    void DrawMapOverlay();
    // The generator's "Draw Grid": new named values (stored), then the overlay.
    void SetGridSettings(const nav::OverlaySettings &s);

    // The map picture: its file, scale and zoom.
    TNavPicture &Picture() { return *m_pic; }
    const TNavPicture &Picture() const { return *m_pic; }
    // A map file (false: not loaded, and said why); the mission list empties.
    bool OpenMapFile(const QString &file);
    // Asks for the corners and writes them into the current map file.
    void GeoTagPicture();
    // The generator's "Create Map": a black map of widthM x heightM metres
    // around (lat, lon); false (and a message) when refused.
    bool CreateMap(double lat, double lon, double widthM, double heightM);
    // The map picture on the screen, below the readouts that lie over its top.
    QRect FreeMapArea() const;
    void LOut1Click();
    void BClearTrackClick();
    void ImageGridMouseUp(Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers modifiers = {});
    void FormResize();

    // ---- The markers, the mission on the map and point editing
    TNavRoute &Route() { return *m_route; }
    const TNavRoute &Route() const { return *m_route; }

    // Markers, labels and lines of the mission list's points (drawn when
    // the controls are made, unless they exist).
    void RefreshMapMarkers();
    // The blink of the current point's label (the mission list's timer).
    void BlinkMarkerLabel(int row, int previous, const QColor &color);
    // Opens the marker menu of a row at its marker (the list's "More...").
    void ShowMarkerMenu(int row);
    void AddSVPostoWaypointlist1Click();
    void Editor1Click();
    void Generator1Click();
    // The map sources: the utility library (packed maps), the online map,
    // the manual's page and the exchange library.
    TNavSources &Sources() { return *m_sources; }
    // The GPX track log and the raw data log.
    TNavGpx &GpxLog() { return *m_gpx; }
    // Test seam: the system sounds (information, exclamation).
    std::function<void(bool exclamation)> PlaySystemSound;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // The readouts whole where the screen allows, while the width is the one
    // the window was given (growToReadouts).
    void growToReadouts();
    int m_givenWidth = 0;
    // Upper panel
    QWidget *PTop = nullptr;
    QToolButton *BClearTrack = nullptr;
    // Map area
    QWidget *Panel1 = nullptr;
    // Menus
    QAction *LoadPicture1 = nullptr, *GeoTag1 = nullptr;
    QAction *ChkReadOnly = nullptr;   // "RX only": while ticked nothing is written to the port
    QAction *DrawGrid1 = nullptr, *ShowGrid1 = nullptr, *Showtrack = nullptr, *ShowCameraShutter = nullptr;
    QAction *ClearGrid1 = nullptr;
    QAction *SpeakTelemetryData = nullptr, *ShowHottSpeech_ = nullptr, *ShowSBInfo = nullptr;
    QAction *Deviationmap1 = nullptr;
    QAction *Showoutputstate1 = nullptr, *Showoutputstate2 = nullptr;
    QAction *Menu_GPSLat = nullptr, *Menu_GPSLon = nullptr;
    QAction *Show3Dalwaysontop = nullptr;
    // The data-link watchdog and markers (315 ms).
    QTimer *Timer1 = nullptr;
    QMenu *WayPointsMenu = nullptr;
    QAction *Editor1 = nullptr, *Generator1 = nullptr, *AddSVPostoWaypointlist1 = nullptr;
    QToolButton *BSendToWb = nullptr, *BReceiveFromWB = nullptr, *BHomePosition = nullptr;
    QToolButton *BFlyTo = nullptr, *BSimulator = nullptr, *BWPGen = nullptr;

    void buildWidgetTree();
    void showKeptState();
    void buildMissionMenu();
    void buildOsdPanel();
    void buildMapArea();
    void buildMenus();
    nav::GpxPointSource gpxPoint();
    void buildSources();
    void restoreSettings();
    void saveSettings();
    void showWaypointLabels();
    void applyOsd(const nav::OsdView &v);
    void buildPicture();
    void buildMissionParts();
    QWidget *buildMissionButtons();
    void buildRoute();
    void followState();

    // What the frames and the other windows told the window while its
    // controls did not exist yet; shown when they are made.
    bool m_built = false;
    struct Kept {
        nav::KeptOsd osd;
        bool overlayDue = false;
        bool markersDue = false;            // a refresh was asked for
    } m_kept;

    TNavGpx *m_gpx = nullptr;
    TNavSources *m_sources = nullptr;
    TNavPicture *m_pic = nullptr;
    TNavRoute *m_route = nullptr;
    TNavOsdPanel *m_osd = nullptr;   // with the controls
    std::unique_ptr<nav::MapState> m_ownState;   // with no state from the start
    nav::MapState *m_state = nullptr;
    boardlink::FrameSubscriptions m_handlers;
    platform::TFormStorage FormStorage1{QStringLiteral("OSD_Setup")};
};

extern TFNav *FNav;
