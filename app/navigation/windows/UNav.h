#pragma once

#include "navigation/model/KeptOsd.h"
#include "navigation/model/LinkWatchdog.h"
#include "navigation/model/MapOverlay.h"
#include "navigation/model/MapScale.h"
#include "navigation/model/MissionDrawing.h"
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
class TNavSources;
namespace nav { struct GpxPointSource; }
struct TNavMission;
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
    // When the window's controls are made: with the window, or on its first
    // show (or a first use that needs them). The menus, the libraries, the
    // GPX folder, the frame handlers and the timers come with the window
    // either way; what arrives before the controls exist is kept and shown
    // once they are made.
    enum class Build { AtCreation, OnFirstShow };
    // Frames arrive through `link`; none: the program's link from the wiring.
    explicit TFNav(QWidget *parent = nullptr, boardlink::FrameLink *link = nullptr,
                   Build build = Build::AtCreation);
    ~TFNav() override;

    bool WidgetsBuilt() const { return m_built; }
    // Makes the controls now, unless they exist.
    void BuildWidgets();
    void setVisible(bool visible) override;

    // ---- What the other areas ask of the map window.
    // "RX only" is ticked: the frame writer sends nothing.
    bool ReadOnly() const;
    // The main window closes: the 315 ms tick stops.
    void StopWatchdog();
    // A frame from the WayBoard proved the link.
    void ProveLink() { Watchdog.Reset(); }
    // The last GPS position as the "GPS coordinates" items show and store it
    // ("Lat: " and "Lon: " before the numbers); none while they do not exist.
    void ShowGpsPosition(const QString &latCaption, const QString &lonCaption);
    QStringList GpsPositionTexts() const;
    // The aircraft's last compass heading, whole degrees.
    int AircraftHeading() const { return ImgPosTag; }
    // The map's target point (the generator walks its patterns with it).
    void SetTargetPoint(double lat, double lon);
    // The "Display" items the announcements and the hub follow.
    bool SpeaksTelemetryData() const;
    bool ShowsSpeechAsText() const;
    bool ShowsMotorStatus() const;
    bool Keeps3DOnTop() const;

    // Upper panel
    QWidget *PTop = nullptr;
    QToolButton *BClearTrack = nullptr;
    QToolButton *BToogleMapView = nullptr;   // "Toogle Zoom": the picture of a packed map
    int ToogleMapViewTag = 1;                // BToogleMapView's Tag: 0 the first picture, 1 the second
    // Map area
    QWidget *Panel1 = nullptr;
    QLabel *Panel1Caption = nullptr;
    QLabel *Image1 = nullptr;
    platform::TOverlayImage *ImageGrid = nullptr;
    QLabel *ImgPos = nullptr, *ITarget = nullptr, *IHome = nullptr, *IWPFailsafe_active = nullptr;
    QLabel *Image3 = nullptr;              // the click marker at the target point
    QLabel *ImgAltitudeLadder = nullptr;   // passes its mouse events to the map
    // Menus
    QAction *LoadPicture1 = nullptr, *GeoTag1 = nullptr;
    QAction *ChkReadOnly = nullptr;   // "RX only": while ticked nothing is written to the port
    QAction *DrawGrid1 = nullptr, *ShowGrid1 = nullptr, *Showtrack = nullptr, *ShowCameraShutter = nullptr, *ClearGrid1 = nullptr;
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
    // The picture dialog: its file name is the current map file (stored).
    struct {
        QString FileName;
        QString Filter = QStringLiteral("(*.jpg)|*.jpg");
    } OpenPictureDialog;
    // Width by height of the last decoded map picture.
    float MapAspect = 1.0f;
    // The overlay's named values (section "WPGenerator").
    nav::OverlaySettings GridSettings;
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
    // The generator's "Draw Grid": new named values (stored), then the overlay.
    void SetGridSettings(const nav::OverlaySettings &s);

    // Map pictures. LoadMapPicture answers whether a picture was decoded.
    bool LoadMapPicture(const QString &file, bool clearList);
    // The map picture at its decoded size (none: the map area is empty).
    const QPixmap &MapPicture() const { return m_picture; }
    bool OpenMapFile(const QString &file);   // false: not loaded (and said why)
    void BLoadPictureClick();
    void GeoTag1Click();
    // Asks for the corners and writes them into the current map file.
    void GeoTagPicture();
    // The generator's "Create Map": a black map of widthM x heightM metres
    // around (lat, lon); false (and a message) when refused.
    bool CreateMap(double lat, double lon, double widthM, double heightM);
    void BToogleMapViewClick();
    void FormMouseWheelUp();
    void FormMouseWheelDown();
    void LOut1Click();
    void BClearTrackClick();
    void ImageGridMouseUp(Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers modifiers = {});
    // A map click (any button's release): the target point, and with the
    // right button a new point there.
    void Image1MouseDown(Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers modifiers = {});
    void Panel1Resize();
    void FormResize();
    // The pointer's position, and its distance and direction from the target
    // point, in the caption.
    void Image1MouseMove(QPoint at);

    // ---- The mission on the map and point editing
    // Hidden marker templates: the mission markers are copies of them.
    QLabel *IWaypoint = nullptr, *IPoi = nullptr, *IPoiDeactiv = nullptr, *IWaypointWarn = nullptr;
    QLabel *IWPFailsafe = nullptr, *ILandingPoint = nullptr, *IFlyZone = nullptr;
    QMenu *WaypointPopupMenu = nullptr;
    QAction *Changepointtype1 = nullptr, *ChangePointtypetoWaypoint1 = nullptr, *ChangePointtypetoFailsafe1 = nullptr;
    QAction *ChangePointtoFailsafe1 = nullptr, *ChangePointtypetoFlyZone1 = nullptr, *Delete1 = nullptr;
    QMenu *WayPointsMenu = nullptr;
    QAction *Editor1 = nullptr, *Generator1 = nullptr, *AddSVPostoWaypointlist1 = nullptr;
    QToolButton *BSendToWb = nullptr, *BReceiveFromWB = nullptr, *BHomePosition = nullptr;
    QToolButton *BFlyTo = nullptr, *BSimulator = nullptr, *BWPGen = nullptr;
    bool TargetPointClicked = false;   // the first map click was made

    // Markers, labels and lines of the mission list's points; the lines are
    // drawn on a fresh copy of the picture every time.
    void RefreshMapMarkers();
    // The point of grid row `row` was dragged: its two segments again.
    void DrawRoute(int row);
    // The picture as drawn, lines included; the marker and label of a row.
    QImage MissionCanvas() const;
    QLabel *MissionMarker(int row) const;
    QLabel *MissionLabel(int row) const;
    void Image3MouseUp(Qt::MouseButton button);
    void IWaypointMouseDown(QLabel *marker);
    void IWaypointMouseMove(QLabel *marker, QPoint at);
    void IWaypointMouseUp(QLabel *marker, Qt::MouseButton button);
    // The blink of the current point's label (the mission list's timer).
    void BlinkMarkerLabel(int row, int previous, const QColor &color);
    // Opens the marker menu of a row at its marker (the list's "More...").
    void ShowMarkerMenu(int row);
    void Changepointtype1Click();
    void ChangePointtypetoWaypoint1Click();
    void ChangePointtypetoFailsafe1Click();
    void ChangePointtoFailsafe1Click();
    void ChangePointtypetoFlyZone1Click();
    void Delete1Click();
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
    void buildWidgetTree();
    void finishWidgetTree();
    void showKeptState();
    void buildMissionMenu();
    void buildOsdPanel();
    void buildMapArea();
    void buildMenus();
    nav::GpxPointSource gpxPoint();
    void buildSources();
    void restoreSettings();
    void saveSettings();
    void placeMarker(QLabel *marker, double lon, double lat);
    void showWaypointLabels();
    void applyOsd(const nav::OsdView &v);
    void showPicture(const QPixmap &picture, float aspect);
    void fitPicture();
    QPixmap fittedPicture(const QPixmap &picture, QSize size);
    void reloadPackedPicture();
    void buildMissionParts();
    QWidget *buildMissionButtons();
    bool missionEvent(QObject *o, QEvent *e);
    void raiseMissionMarkers();
    nav::PictureFrame pictureFrame() const;
    void showMission(const std::vector<QRect> &strips, bool whole);
    void setPointType(std::uint8_t type);
    void placeClickMarker();
    QString defaultMapFile() const;

    // Both pictures of the packed map on show, decoded once per load.
    struct PackedPicture {
        QPixmap picture;
        QString comment;
        float aspect = 1.0f;
    };
    struct {
        QString file;
        std::array<PackedPicture, 2> pictures;
    } m_packed;
    bool m_packedShown = false;
    bool m_geoTagEdgesKnown = false;   // a map has named its corners
    void showGeoTagEdges();
    // The map picture at its decoded size; Image1 shows it fitted to its
    // size, and the fitted copies of the last pictures are kept, so a zoom
    // between a packed map's two pictures scales nothing.
    QPixmap m_picture;
    struct Fitted {
        qint64 key = 0;
        QSize size;
        QPixmap picture;
    };
    std::array<Fitted, 2> m_fitted;

    // What the frames and the other windows told the window while its
    // controls did not exist yet; shown when they are made.
    bool m_built = false;
    struct Kept {
        nav::KeptOsd osd;
        bool overlayDue = false;
        bool markersDue = false;            // a refresh was asked for
    } m_kept;

    std::unique_ptr<TNavMission> m_mission;
    TNavGpx *m_gpx = nullptr;
    TNavSources *m_sources = nullptr;
    TNavOsdPanel *m_osd = nullptr;   // with the controls
    boardlink::FrameSubscriptions m_handlers;
    platform::TFormStorage FormStorage1{QStringLiteral("OSD_Setup")};
    QPixmap m_aircraft;
};

extern TFNav *FNav;
