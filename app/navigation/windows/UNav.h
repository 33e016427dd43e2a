#pragma once

#include "navigation/model/LinkWatchdog.h"
#include "navigation/model/MapScale.h"
#include "navigation/model/OsdDisplay.h"
#include "navigation/model/WaypointLabels.h"

#include "link/protocol/FrameSubscriptions.h"

#include "platform/widgets/FormStorage.h"

#include <QAction>
#include <QMainWindow>
#include <QPoint>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>

class QCustomPlot;
class QLabel;
class QMenu;
namespace platform {
class TLed;
class TOverlayImage;
class TVrArrows;
class TVrDirection;
class TVrGauge;
} // namespace platform

// The map window "OSD Data": the WayBoard's OSD data and the motor status
// above, the map with the aircraft, target, home and failsafe markers below,
// and the watchdog that reports the data link.
class TFNav : public QMainWindow {
    Q_OBJECT
public:
    // Frames arrive through `link`; none: the program's link from the wiring.
    explicit TFNav(QWidget *parent = nullptr, boardlink::FrameLink *link = nullptr);
    ~TFNav() override;

    // Upper panel
    QWidget *PTop = nullptr;
    QWidget *POSD = nullptr;
    QLabel *LDataLink = nullptr;
    platform::TLed *LedDataLink = nullptr;
    platform::TLed *LedGPSFix = nullptr;
    QLabel *Label7 = nullptr;   // "Mode:"
    QLabel *LFlightMode = nullptr, *LNrSat = nullptr, *LSatFixInfo = nullptr;
    QLabel *LLAltitude = nullptr, *LAltitude = nullptr, *LSetAltitude = nullptr, *LSpeed = nullptr;
    QLabel *LHomeDistance = nullptr, *LTargetDistance = nullptr, *LFlytime = nullptr, *LWaypointTime = nullptr;
    QLabel *LCapacity = nullptr, *LCurrent = nullptr, *LActPower = nullptr, *LShutterCounter = nullptr;
    QLabel *LLensBoardData = nullptr, *LCareFree = nullptr, *LOut1 = nullptr, *LOut2 = nullptr;
    QLabel *LInfoWaypoint = nullptr, *LWaypointName = nullptr, *LWaypointSpeed = nullptr;
    QLabel *LWaypointAltitude = nullptr, *LWaypointClimbrate = nullptr;
    platform::TVrGauge *Spannung = nullptr, *BarThrust = nullptr, *LevelRxQuality = nullptr, *HoeheAnzeige = nullptr;
    platform::TVrDirection *DirToHome = nullptr, *DirToTarget = nullptr;
    platform::TVrArrows *VarioFlag = nullptr;
    QCustomPlot *ChartAltitude = nullptr;
    // Map area
    QWidget *Panel1 = nullptr;
    QLabel *Panel1Caption = nullptr;
    QLabel *Image1 = nullptr;
    platform::TOverlayImage *ImageGrid = nullptr;
    QLabel *ImgPos = nullptr, *ITarget = nullptr, *IHome = nullptr, *IWPFailsafe_active = nullptr;
    std::array<QLabel *, nav::kMotorCount> LSB{};
    QLabel *LNaviErrorCode = nullptr;
    // Menus
    QAction *ChkReadOnly = nullptr;   // "RX only": while ticked nothing is written to the port
    QAction *ShowGrid1 = nullptr, *Showtrack = nullptr, *ShowCameraShutter = nullptr, *ClearGrid1 = nullptr;
    QAction *SpeakTelemetryData = nullptr, *ShowHottSpeech_ = nullptr, *ShowSBInfo = nullptr;
    QAction *Deviationmap1 = nullptr;
    QAction *Showoutputstate1 = nullptr, *Showoutputstate2 = nullptr;
    QAction *Menu_GPSLat = nullptr, *Menu_GPSLon = nullptr;
    QAction *Show3Dalwaysontop = nullptr;
    // The data-link watchdog and markers (315 ms).
    QTimer *Timer1 = nullptr;

    // Fields the mission windows share.
    std::uint8_t WaypointNumber = 0;
    std::uint8_t WaypointIndex = 0;
    double TargetPointLon = 0, TargetPointLat = 0;
    double AircraftLon = 0, AircraftLat = 0;
    double OsdTargetLon = 0, OsdTargetLat = 0;
    double HomeLon = 0, HomeLat = 0;
    double FailsafeLon = 0, FailsafeLat = 0;
    nav::MapScale Map;
    int ImgPosTag = 0;                 // the last compass heading

    // Unit state
    nav::OsdDecoder Osd;
    nav::LinkWatchdog Watchdog;
    nav::WaypointTracker Waypoints;
    bool FirstShow = true;
    bool TrackRestart = true;
    QPoint NeedleEnd;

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
    void DrawHeadingNeedle(int heading);
    // Repaints the overlay from scratch; the track starts anew.
    void DrawMapOverlay();
    void Panel1Resize();
    void POSDResize();
    // The pointer's position, and its distance and direction from the target
    // point, in the caption.
    void Image1MouseMove(QPoint at);

    // Test seam: the system sounds (information, exclamation).
    std::function<void(bool exclamation)> PlaySystemSound;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void buildOsdPanel();
    void buildMapArea();
    void buildMenus();
    void restoreSettings();
    void saveSettings();
    void placeMarker(QLabel *marker, double lon, double lat);
    void showWaypointLabels();
    void setDataLink(nav::LinkWatchdog::Show show);
    void applyOsd(const nav::OsdView &v);
    QColor osdColor() const;

    boardlink::FrameSubscriptions m_handlers;
    platform::TFormStorage FormStorage1{QStringLiteral("OSD_Setup")};
    QPixmap m_aircraft;
};

extern TFNav *FNav;
