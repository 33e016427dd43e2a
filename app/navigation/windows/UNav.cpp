/*
 * The map window for the board's OSD data. The constructor builds the menus and the helpers for
 * map sources, picture and route, starts the timer and subscribes to link frames. The controls are
 * only built when the window first becomes visible; until then, decoded records, motor states and
 * pending redraws are held in m_kept and replayed by showKeptState. DecodeOsdData stores the
 * positions and passes each record to applyOsd, while each tick of Timer1Timer places the markers
 * and extends the track. Stored menu states are restored at every non-spontaneous show and saved
 * both at close and at destruction.
 */
#include "UNav.h"
#include "NavGpx.h"
#include "NavOsdPanel.h"
#include "NavPicture.h"
#include "NavPaint.h"
#include "NavSources.h"
#include "NavRoute.h"

#include "navigation/model/LastFix.h"
#include "navigation/model/NavNeeds.h"

#include "common/translation/MultiLang.h"

#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "platform/widgets/Gauges.h"
#include "platform/widgets/LedMatrix.h"
#include "platform/widgets/ModalShow.h"
#include "platform/widgets/OnScreen.h"
#include "platform/widgets/MouseUp.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>
#include <QWheelEvent>

#include <optional>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

#include <algorithm>

#include <qcustomplot.h>

// Global handle to the window; null until something assigns it.
TFNav *FNav = nullptr;

using nav::colors::kBlack;
using nav::colors::kRed;
using nav::colors::kYellow;

namespace {

// Makes a tool button with its object name, caption and tooltip; the parent widget owns it.
QToolButton *panelButton(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(hint);
    return b;
}



} // namespace

// When no state is passed, the window makes and owns one. m_state reads m_ownState.get(), so
// m_ownState must be initialised before m_state.
TFNav::TFNav(QWidget *parent, boardlink::FrameLink *link, nav::MapState *state)
    : QMainWindow(parent)
    , m_ownState(state ? nullptr : std::make_unique<nav::MapState>())
    , m_state(state ? state : m_ownState.get())
{
    setObjectName("FNav");
    FormStorage1.BelongTo(this);
    setWindowTitle("OSD Data");
    setMinimumWidth(790);
    resize(1056, 667);
    platform::CentreOnScreen(this);
    // Numbers are written and read with a point from here on, in every window.
    QLocale::setDefault(QLocale::c());

    // The menus hold the stored items the other windows read, the controls
    // come with the first show.
    buildMenus();
    // Order matters: followState reads actions made by buildMenus, buildSources takes the waypoint
    // menu items, buildPicture needs m_sources, and buildRoute needs m_pic.
    followState();
    buildMissionMenu();
    buildSources();
    buildPicture();
    buildRoute();

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // Every timeout calls Watchdog.Tick, so the interval is the watchdog's own tick length.
    Timer1->setInterval(nav::LinkWatchdog::kTickMs);
    connect(Timer1, &QTimer::timeout, this, &TFNav::Timer1Timer);
    TranslateWindow(this);

    // The aircraft's default position until the first accepted record arrives.
    AircraftLon = kDefaultLon;
    AircraftLat = kDefaultLat;
    // The default sound ignores its argument: it is true for a waypoint change and false for a
    // low-voltage warning.
    PlaySystemSound = [](bool) { QApplication::beep(); };
    {
        // The grid settings live in their own storage section. The block ends that storage
        // object's life once they are read.
        const platform::TFormStorage generator{QLatin1String(nav::OverlaySettings::kSection)};
        GridSettings.Read([&](const QString &name, const QVariant &fallback) { return generator.Value(name, fallback); });
    }

    // Without a given link, the shared link from Needs is used.
    if (!link)
        link = nav::Needs().Link();
    m_handlers.Attach(link);
    // The WayBoard's OSD data reaches the map window while it exists.
    m_handlers.Subscribe({'O', boardlink::Sender::WayBoard}, [this](boardlink::FramePayload p) { DecodeOsdData(p); });
    // 'K' frames are taken from any sender, unlike the 'O' subscription, which names the WayBoard.
    m_handlers.Subscribe({'K'}, [this](boardlink::FramePayload p) { DecodeMotorStatus(p); });
    // Every packet text the receiver gets, before its checks.
    m_handlers.Subscribe(boardlink::kEveryPacketText, [this](boardlink::FramePayload p) {
        // fromRawData wraps the payload without copying it, so the array is only valid for the
        // duration of this call.
        m_gpx->WriteRawLog(QByteArray::fromRawData(reinterpret_cast<const char *>(p.data), p.size));
    });
    // The link is looked up on each call rather than captured now.
    m_gpx->PlaybackLink = [this] { return m_handlers.Link(); };
    m_gpx->Setup(m_sources->Utility().VersionFits(), FormStorage1.ReadString("GpxLinkAddress", QString()));
    // The map library is loaded here only when Needs asks for it at creation.
    if (nav::BindMapLibraryAtCreation())
        m_sources->LoadMapLibrary();
    // The timer runs from construction; Timer1Timer does nothing while the window is hidden.
    Timer1->start();
}

void TFNav::buildWidgetTree()
{
    // Set first, so that any BuildWidgets call made through a helper's buildControls hook during
    // building returns at once instead of building twice.
    m_built = true;
    PTop = new QWidget(this);
    PTop->setObjectName("PTop");
    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    // Resizes of Panel1 reach eventFilter, which relays the map through FormResize.
    Panel1->installEventFilter(this);
    nav::SetBackground(Panel1, kBlack);
    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(PTop);
    // Stretch 1: the map panel takes all the height the OSD strip leaves.
    column->addWidget(Panel1, 1);
    // Black below the menu bar, which keeps the style's colours.
    nav::SetBackground(central, kBlack);
    setCentralWidget(central);

    // The map area must come first, because the OSD panel takes the picture's zoom button and
    // BuildControls takes the OSD's button row.
    buildMapArea();
    buildOsdPanel();
    buildMissionParts();
    m_sources->BuildControls(m_osd->ButtonRow(), m_pic->ZoomButton(), column, PTop, Panel1);
}

void TFNav::BuildWidgets()
{
    // Idempotent: only the first call builds anything.
    if (m_built)
        return;
    const QList<QObject *> existing = findChildren<QObject *>();
    // A snapshot of the existing children, so that only the objects made below are translated; the
    // menus were translated in the constructor.
    const QSet<QObject *> before(existing.begin(), existing.end());
    buildWidgetTree();
    QList<QObject *> made;
    for (QObject *o : findChildren<QObject *>())
        if (!before.contains(o))
            made << o;
    TranslateWindowParts(this, made);
    // Runs after translation, presumably so the panel can adjust to the translated texts; then the
    // held data is replayed onto the finished controls.
    m_osd->AfterTranslation();
    showKeptState();
}

// The items others read write the state as they are ticked; the captions
// follow it.
void TFNav::followState()
{
    using C = nav::MapState::Choice;
    // Each checkable item paired with the state choice it drives.
    const std::pair<QAction *, C> choices[] = {{ChkReadOnly, C::ReadOnly},
                                               {SpeakTelemetryData, C::SpeakTelemetryData},
                                               {ShowHottSpeech_, C::ShowSpeechAsText},
                                               {ShowSBInfo, C::ShowMotorStatus},
                                               {Show3Dalwaysontop, C::Keep3DOnTop}};
    for (const auto &[item, choice] : choices) {
        // The state starts from each item's current check, then follows every toggle.
        m_state->SetChosen(choice, item->isChecked());
        // The choice is captured by value, because the loop variable does not outlive the loop.
        connect(item, &QAction::toggled, this, [this, c = choice](bool on) { m_state->SetChosen(c, on); });
    }
    // The two GPS items are disabled and only show text; their captions come from the state now
    // and whenever it reports a change.
    auto showCaptions = [this] {
        const QStringList captions = m_state->PositionCaptions();
        Menu_GPSLat->setText(captions.value(0));
        Menu_GPSLon->setText(captions.value(1));
    };
    showCaptions();
    connect(m_state, &nav::MapState::PositionCaptionsChanged, this, showCaptions);
}

void TFNav::StopWatchdog()
{
    // Null check: the timer is only made in the constructor.
    if (Timer1)
        Timer1->stop();
}

void TFNav::setVisible(bool visible)
{
    // Building before the base call means the first showEvent already finds all the controls;
    // hiding never builds.
    if (visible)
        BuildWidgets();
    QMainWindow::setVisible(visible);
}

// What arrived before the controls existed, as the controls would show it.
void TFNav::showKeptState()
{
    // Taken out and reset first, so that calls made during the replay, which now see m_built,
    // start from an empty store.
    Kept kept = std::move(m_kept);
    m_kept = Kept();
    m_osd->ShowKept(kept.osd);
    // The heading needle is only drawn again if a record was kept.
    if (kept.osd.view)
        m_route->DrawHeadingNeedle(kept.osd.view->compassHeading);
    if (kept.overlayDue)
        DrawMapOverlay();
    if (kept.markersDue)
        RefreshMapMarkers();
}

// The map sources: their menu items, the libraries they bind.
void TFNav::buildSources()
{
    // The sources read the aircraft position through pointers, so they always see the latest
    // decoded values.
    TNavSources::Host host;
    host.window = this;
    host.storage = &FormStorage1;
    host.aircraftLat = &AircraftLat;
    host.aircraftLon = &AircraftLon;
    host.buildControls = [this] { BuildWidgets(); };
    host.storedPosition = [this] { return m_state->PositionCaptions(); };
    host.mapSize = [this] { return m_pic->MapRect().size(); };
    host.openMapFile = [this](const QString &file) { return OpenMapFile(file); };
    // File1 is found by name, so buildMenus must have run.
    m_sources = new TNavSources(host, findChild<QMenu *>(QStringLiteral("File1")), WayPointsMenu,
                                AddSVPostoWaypointlist1);
}

// The map picture: its file, scale and zoom.
void TFNav::buildPicture()
{
    TNavPicture::Host host;
    host.window = this;
    host.sources = m_sources;
    host.buildControls = [this] { BuildWidgets(); };
    host.targetPoint = [this] { return QPointF(m_state->TargetPointLon(), m_state->TargetPointLat()); };
    // The host gives lon then lat, while SetTargetPoint takes lat then lon; the order is swapped
    // here.
    host.setTargetPoint = [this](double lon, double lat) { SetTargetPoint(lat, lon); };
    host.scaleChanged = [this] { m_route->PlaceClickMarker(); };
    host.drawOverlay = [this] { DrawMapOverlay(); };
    // After a zoom the track restarts, so no line joins points drawn at the old scale.
    host.afterZoom = [this] {
        nav::Needs().RefreshMapMarkers();
        TrackRestart = true;
        DrawMapOverlay();
    };
    host.afterLayout = [this](QSize map) {
        m_osd->PlaceOverMap(map);
        m_sources->FitEmbeddedMap();
    };
    host.pictureChanged = [this] { m_route->ForgetLines(); };
    host.withLines = [this](qint64 key, QSize size) { return m_route->LinesShown(key, size); };
    m_pic = new TNavPicture(host);
    // Reparented so that the window deletes the helper.
    m_pic->setParent(this);
}

// The markers, the mission's route and its editing.
void TFNav::buildRoute()
{
    TNavRoute::Host host;
    host.window = this;
    host.picture = m_pic;
    host.state = m_state;
    host.buildControls = [this] { BuildWidgets(); };
    host.waypointsMenuShown = [this] { return WayPointsMenu->menuAction()->isVisible(); };
    m_route = new TNavRoute(host);
    // Parented to the window like the picture helper.
    m_route->setParent(this);
}

TFNav::~TFNav()
{
    // The same steps also run in closeEvent, so a window that is closed and then destroyed saves
    // twice.
    m_sources->RemoveMapTempFolder();
    saveSettings();
}

// The OSD panel above the map, with the track and zoom buttons.
void TFNav::buildOsdPanel()
{
    BClearTrack = panelButton(PTop, "BClearTrack", QStringLiteral("Clear"), QStringLiteral("Clear SV Track"));
    QToolButton *zoom = m_pic->BuildZoomButton(PTop);
    connect(BClearTrack, &QToolButton::clicked, this, [this] { BClearTrackClick(); });
    // The OSD panel takes both the clear button and the zoom button into its row.
    m_osd = new TNavOsdPanel(PTop, Panel1, {BClearTrack, zoom});
    m_osd->OnLabelRelease = [this](Qt::MouseButton b) { Label7MouseUp(b); };
    m_osd->OnOut1Click = [this] { LOut1Click(); };
    // The panel asks for the map width when it needs it, not once.
    m_osd->MapWidth = [this] { return m_pic->MapRect().width(); };
    m_gpx->ShowStatusOn(m_osd->GpxStatusLabel());
}

void TFNav::buildMapArea()
{
    m_pic->BuildControls(Panel1);
    m_pic->Overlay().installEventFilter(this);
    m_route->BuildMarkers(Panel1);
}

void TFNav::buildMenus()
{
    // Makes a named action; the name is what restoreSettings, saveSettings and findChild look up.
    auto item = [this](QMenu *menu, const char *name, const QString &caption, bool checkable, bool checked) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setCheckable(checkable);
        a->setChecked(checked);
        return a;
    };
    QMenu *file = menuBar()->addMenu(QStringLiteral("File"));
    file->setObjectName("File1");
    LoadPicture1 = item(file, "LoadPicture1", QStringLiteral("Load Picture..."), false, false);
    GeoTag1 = item(file, "GeoTag1", QStringLiteral("GeoTag..."), false, false);
    // Queued: the menu closes before a dialog opens.
    connect(LoadPicture1, &QAction::triggered, this, [this] { m_pic->BLoadPictureClick(); }, Qt::QueuedConnection);
    // Queued like Load Picture, so the menu closes before the dialog opens.
    connect(GeoTag1, &QAction::triggered, this, [this] { m_pic->GeoTag1Click(); }, Qt::QueuedConnection);

    QMenu *data = menuBar()->addMenu(QStringLiteral("Data Link"));
    data->setObjectName("Data1");
    ChkReadOnly = item(data, "ChkReadOnly", QStringLiteral("RX only"), true, false);

    QMenu *display = menuBar()->addMenu(QStringLiteral("Display"));
    display->setObjectName("Display1");
    DrawGrid1 = item(display, "DrawGrid1", QStringLiteral("Draw Grid..."), false, false);
    // Queued like the File items.
    connect(DrawGrid1, &QAction::triggered, this, [] { nav::Needs().ShowGeneratorDrawGrid(); }, Qt::QueuedConnection);
    ShowGrid1 = item(display, "ShowGrid1", QStringLiteral("Show Grid"), true, false);
    Showtrack = item(display, "Showtrack", QStringLiteral("Show track"), true, true);
    ShowCameraShutter = item(display, "ShowCameraShutter", QStringLiteral("Show camera shutter"), true, true);
    ClearGrid1 = item(display, "ClearGrid1", QStringLiteral("Clear SV Track"), false, false);
    display->addSeparator();
    SpeakTelemetryData = item(display, "SpeakTelemetryData", QStringLiteral("Speak telemetry data"), true, false);
    ShowHottSpeech_ = item(display, "ShowHottSpeech_", QStringLiteral("Show telemetry speech as text"), true, false);
    Deviationmap1 = item(display, "Deviationmap1", QStringLiteral("Deviation map"), false, false);
    // A direct connection, unlike the dialog items above.
    connect(Deviationmap1, &QAction::triggered, this, [] {
        nav::Needs().ShowDevMap();
    });
    display->addSeparator();
    ShowSBInfo = item(display, "ShowSBInfo", QStringLiteral("Show SB info"), true, true);
    Showoutputstate1 = item(display, "Showoutputstate1", QStringLiteral("Show output 1 state"), true, true);
    Showoutputstate2 = item(display, "Showoutputstate2", QStringLiteral("Show output 2 state"), true, true);

    QMenu *gps = menuBar()->addMenu(QStringLiteral("GPS coordinates"));
    gps->setObjectName("GPScoordinates1");
    // Their captions come from the state (followState).
    Menu_GPSLat = item(gps, "Menu_GPSLat", QString(), false, false);
    Menu_GPSLon = item(gps, "Menu_GPSLon", QString(), false, false);
    Menu_GPSLat->setEnabled(false);
    Menu_GPSLon->setEnabled(false);

    QMenu *settings = menuBar()->addMenu(QStringLiteral("Settings"));
    settings->setObjectName("Settings1");
    // Hidden together with its item, but both exist because followState reads Show3Dalwaysontop.
    settings->menuAction()->setVisible(false);
    Show3Dalwaysontop = item(settings, "Show3Dalwaysontop", QStringLiteral("Show 3D always on top"), true, false);
    Show3Dalwaysontop->setVisible(false);

    // Items that redraw the overlay restart the track.
    for (QAction *a : {ShowGrid1, Showtrack, ShowCameraShutter})
        connect(a, &QAction::toggled, this, [this] { DrawMapOverlay(); });
    // The GPX helper adds its own menus. It is made here, so the constructor's later m_gpx calls
    // find it.
    m_gpx = new TNavGpx(this, menuBar());
    connect(ClearGrid1, &QAction::triggered, this, [this] { BClearTrackClick(); });
    // Only switching off acts: both the held state and any shown motors are cleared, since the
    // panel may not exist yet.
    connect(ShowSBInfo, &QAction::toggled, this, [this](bool on) {
        if (on)
            return;
        m_kept.osd.HideMotors();
        if (m_osd)
            m_osd->HideMotors();
    });
    // The first show sets the outputs' labels from the items too.
    connect(Showoutputstate1, &QAction::toggled, this, [this](bool on) {
        if (m_osd)
            m_osd->ShowOutput(1, on);
    });
    connect(Showoutputstate2, &QAction::toggled, this, [this](bool on) {
        if (m_osd)
            m_osd->ShowOutput(2, on);
    });
}

// Stored settings: restored before every show, saved at close and at the end.
namespace {
// Actions whose check is stored under "<name>.Checked". A name that findChild cannot find is
// skipped when reading and when writing.
const char *const kStoredItems[] = {"ShowGrid1", "ShowSBInfo", "Showoutputstate1", "Showoutputstate2", "Showtrack",
                                    "ShowCameraShutter", "ShowHottSpeech_", "SpeakTelemetryData",
                                    "MenuGPXEnabled", "MenuLogAnalogDebugvalues"};
}

// Each stored value falls back to the item's current state. The captions go to the state, which
// sets the GPS items through followState.
void TFNav::restoreSettings()
{
    for (const char *name : kStoredItems)
        if (auto *a = findChild<QAction *>(QLatin1String(name)))
            a->setChecked(FormStorage1.ReadBool(QLatin1String(name) + ".Checked", a->isChecked()));
    m_state->ShowPosition(FormStorage1.ReadString("Menu_GPSLat.Caption", Menu_GPSLat->text()),
                          FormStorage1.ReadString("Menu_GPSLon.Caption", Menu_GPSLon->text()));
    m_pic->OpenPictureDialog.FileName
        = FormStorage1.ReadString("OpenPictureDialog.FileName", m_pic->OpenPictureDialog.FileName);
}

void TFNav::saveSettings()
{
    for (const char *name : kStoredItems)
        if (auto *a = findChild<QAction *>(QLatin1String(name)))
            FormStorage1.WriteBool(QLatin1String(name) + ".Checked", a->isChecked());
    FormStorage1.WriteString("Menu_GPSLat.Caption", Menu_GPSLat->text());
    FormStorage1.WriteString("Menu_GPSLon.Caption", Menu_GPSLon->text());
    FormStorage1.WriteString("OpenPictureDialog.FileName", m_pic->OpenPictureDialog.FileName);
    // Flushed at once, not left for later.
    FormStorage1.Flush();
}

void TFNav::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    // Only shows made by the program restore settings; window-system shows such as restoring from
    // minimised do not.
    if (e->spontaneous())
        return;
    restoreSettings();
    m_sources->Rebind();
    FormShow();
}

void TFNav::ShowModal() { platform::ShowModal(this); }

// Example: a screen 1920 wide, a frame 16 wide and readouts that want 2100 give min(2100, 1904) =
// 1904, which is wider than 1056, so the window grows. The width reached is kept in m_givenWidth.
void TFNav::growToReadouts()
{
    // A width the pilot chose stays: only the width the window was given grows.
    if (m_givenWidth && width() != m_givenWidth)
        return;
    if (const QScreen *s = screen()) {
        const int frame = frameGeometry().width() - width();
        const int wanted = std::min(m_osd->WidthWanted(), s->availableGeometry().width() - frame);
        if (wanted > width())
            resize(wanted, height());
    }
    m_givenWidth = width();
}

void TFNav::FormShow()
{
    // Runs on the first show only; later shows just restore settings and rebind.
    if (!FirstShow)
        return;
    FirstShow = false;
    m_osd->FirstShow();
    // The readouts above the map whole where the screen has room for them:
    // in a large font they need more than the classic width, and more again
    // as the board's values fill them.
    m_givenWidth = 0;
    growToReadouts();
    // From now on, each relay of the readouts may widen the window again.
    m_osd->OnValuesRelaid = [this] { growToReadouts(); };
    m_osd->ShowOutput(1, Showoutputstate1->isChecked());
    m_osd->ShowOutput(2, Showoutputstate2->isChecked());
    const QString map = m_pic->DefaultMapFile();
    // The default map is opened at first show. If that fails and it is the file the dialog
    // remembered, the stored name is cleared at once.
    if (!map.isEmpty() && !OpenMapFile(map) && map == m_pic->OpenPictureDialog.FileName) {
        // Reported once: the next start begins from the default maps.
        m_pic->OpenPictureDialog.FileName.clear();
        FormStorage1.WriteString("OpenPictureDialog.FileName", QString());
    }
    m_pic->FirstShow();
    TrackRestart = true;
    DrawMapOverlay();
}

void TFNav::closeEvent(QCloseEvent *e)
{
    // Closing only hides the window; sending is allowed again.
    ChkReadOnly->setChecked(false);
    // The sources are released and their temporary folder removed while the window stays alive.
    m_sources->Release();
    m_sources->RemoveMapTempFolder();
    nav::Needs().HideDevMap();
    nav::Needs().HideMissionList();
    nav::Needs().HideGenerator();
    nav::Needs().HideSimulator();
    m_gpx->StopRecording();
    saveSettings();
    QMainWindow::closeEvent(e);
}

// Events are only watched, never swallowed: every event still goes to the base filter.
bool TFNav::eventFilter(QObject *o, QEvent *e)
{
    if (o == Panel1 && e->type() == QEvent::Resize)
        FormResize();
    else if (m_pic->IsOverlay(o) && e->type() == QEvent::MouseMove)
        m_pic->Image1MouseMove(static_cast<QMouseEvent *>(e)->position().toPoint());
    else if (m_pic->IsOverlay(o) && e->type() == QEvent::MouseButtonRelease) {
        const auto *m = static_cast<QMouseEvent *>(e);
        ImageGridMouseUp(m->button(), m->position().toPoint(), m->modifiers());
    }
    return QMainWindow::eventFilter(o, e);
}

void TFNav::FormResize()
{
    // The panel is laid out first, then the map scale is recomputed from the new map size, before
    // anything that depends on that scale is placed.
    m_pic->Panel1Resize();
    const QSize map = m_pic->MapRect().size();
    m_pic->Map.UpdateMapScale(map.width(), map.height());
    m_route->PlaceClickMarker();
    TrackRestart = true;
    DrawMapOverlay();
    // The markers follow the new scale, the lines the new width.
    RefreshMapMarkers();
}

void TFNav::Label7MouseUp(Qt::MouseButton button)
{
    // Only a right-button release opens the WB parameters.
    if (button == Qt::RightButton)
        nav::Needs().ShowWBParam();
}

void TFNav::DrawMapOverlay()
{
    // Any overlay redraw also restarts the track, because the fresh picture has lost the drawn
    // line.
    TrackRestart = true;
    if (!m_built) {
        // Before the controls exist, only a flag is left for showKeptState.
        m_kept.overlayDue = true;
        return;
    }
    nav::OverlayInput in;
    in.size = m_pic->MapRect().size();
    in.map = m_pic->Map;
    in.showGrid = ShowGrid1->isChecked();
    in.homeLon = HomeLon;
    in.homeLat = HomeLat;
    // The range circles use the merged OSD record, not only the last one.
    in.flyingRange = Osd.MergedOsd.U16(nav::osd::FlyingRange);
    in.operatingRange = Osd.MergedOsd.U16(nav::osd::OperatingRange);
    in.descendRange = Osd.MergedOsd.U16(nav::osd::DescendRange);
    platform::TOverlayImage &overlay = m_pic->Overlay();
    overlay.Picture() = nav::DrawMapOverlay(GridSettings, in);
    // The pen goes back to the origin, which Timer1Timer treats as having no pen position.
    overlay.MoveTo(QPoint());
    overlay.update();
    // Raised above the map, then the mission markers above the overlay.
    overlay.raise();
    m_route->RaiseMissionMarkers();
}

void TFNav::SetGridSettings(const nav::OverlaySettings &s)
{
    GridSettings = s;
    // The settings are written to their own section and flushed before drawing.
    platform::TFormStorage generator{QLatin1String(nav::OverlaySettings::kSection)};
    GridSettings.Write([&](const QString &name, const QVariant &value) { generator.SetValue(name, value); });
    generator.Flush();
    // If the grid was already shown, no toggle fires, so the overlay is drawn explicitly; if the
    // check changes, the toggle draws too.
    ShowGrid1->setChecked(true);
    DrawMapOverlay();
}


void TFNav::Timer1Timer()
{
    // While hidden nothing runs, including the watchdog tick.
    if (!isVisible())
        return;
    m_osd->ShowDataLink(Watchdog.Tick(Osd.LastOsd.WB_Flags()));
    m_route->ShowFailsafe(FailsafeLon, FailsafeLat);
    m_route->ShowOsdTarget(OsdTargetLon, OsdTargetLat);
    showWaypointLabels();
    m_route->ShowHome(HomeLon, HomeLat);
    const QPoint px = m_route->ShowAircraft(AircraftLon, AircraftLat);

    if (Showtrack->isChecked()) {
        platform::TOverlayImage &grid = m_pic->Overlay();
        // Strict bounds: a pixel on column or row 0, or outside the overlay, counts as outside.
        const bool inside = px.x() > 0 && px.x() < grid.width() && px.y() > 0 && px.y() < grid.height();
        const QPoint pen = grid.PenPos();
        // Example: after a restart, the first tick with the aircraft at (120, 80) only moves the
        // pen there. The next tick, at (125, 84), draws a yellow line. Without a restart, a pen
        // with x or y equal to 0 also only moves.
        if (TrackRestart && inside) {
            TrackRestart = false;
            grid.MoveTo(px);
        } else if (!TrackRestart && pen.x() != 0 && pen.y() != 0) {
            grid.LineTo(px, kYellow);
        } else {
            grid.MoveTo(px);
        }
    }
    // Positions go to the other windows only when the track did not restart on this tick.
    if (!TrackRestart) {
        const nav::NavNeeds &n = nav::Needs();
        n.AddNavPosition(AircraftLon, AircraftLat);
        n.SetTargetPosition(OsdTargetLon, OsdTargetLat);
    }
}

void TFNav::showWaypointLabels()
{
    m_osd->ShowWaypointCount(WaypointIndex, WaypointNumber);
    const nav::WaypointTracker::Change c = Waypoints.Update(WaypointIndex);
    // The count is shown on every tick; cells and the beep come only when the tracker reports a
    // change.
    if (!c.changed)
        return;
    if (c.beep && PlaySystemSound)
        PlaySystemSound(true);
    std::optional<nav::WaypointCells> cells;
    // Index 0 leaves cells empty, so the panel shows none.
    if (WaypointIndex != 0)
        cells = nav::Needs().WaypointCellsOf(WaypointIndex);
    m_osd->ShowWaypointCells(cells);
}


void TFNav::DecodeOsdData(boardlink::FramePayload p)
{
    // The point's time is the record's arrival, not the end of its drawing.
    const QDateTime arrived = m_gpx->Logger().UtcNow();
    nav::OsdView v;
    // A dropped record changes nothing; an incompatible one only shows a warning, held if there
    // are no controls yet.
    switch (Osd.DecodeOsdData(p.data, p.size, v)) {
    case nav::OsdDecoder::Outcome::Dropped:
        return;
    case nav::OsdDecoder::Outcome::Incompatible:
        if (m_built)
            m_osd->ShowIncompatible(nav::Tr(QStringLiteral("OSD incomp.!")));
        else
            m_kept.osd.Incompatible(nav::Tr(QStringLiteral("OSD incomp.!")));
        return;
    case nav::OsdDecoder::Outcome::Accepted:
        break;
    }
    AircraftLat = v.aircraftLat;
    AircraftLon = v.aircraftLon;
    OsdTargetLat = v.targetLat;
    OsdTargetLon = v.targetLon;
    HomeLat = v.homeLat;
    HomeLon = v.homeLon;
    FailsafeLat = v.failsafeLat;
    FailsafeLon = v.failsafeLon;
    // The home position feeds the overlay's range circles, so a moved home redraws it.
    if (v.homeMoved)
        DrawMapOverlay();
    // Only accepted records reset the watchdog.
    Watchdog.Reset();
    applyOsd(v);
    if (m_gpx->Wanted()) {
        nav::GpxPointSource point = gpxPoint();
        // The arrival time taken at the start replaces the time the point would otherwise get.
        point.arrived = arrived;
        m_gpx->LogPoint(std::move(point));
    }
}

nav::GpxPointSource TFNav::gpxPoint()
{
    nav::GpxPointSource s;
    // The motor texts are passed by pointer into Osd, so the point reads them as they are when it
    // is logged.
    s.record = Osd.LastOsd;
    s.lat = AircraftLat;
    s.lon = AircraftLon;
    // Before the first show the labels are what the last record set: the
    // waypoint's name is set only while the window is shown.
    if (m_osd) {
        s.flightTime = m_osd->FlightTimeText();
        s.waypointName = m_osd->WaypointNameText();
    } else {
        // Without controls the kept flight time is used, or "0:00" if nothing was kept; the
        // waypoint name stays empty.
        s.flightTime = m_kept.osd.view ? m_kept.osd.view->flyTimeText : QStringLiteral("0:00");
    }
    s.motorCurrents = &Osd.MotorCurrentTexts;
    s.motorTemperatures = &Osd.MotorTemperatureTexts;
    return s;
}

void TFNav::applyOsd(const nav::OsdView &v)
{
    // With controls the record is shown at once; otherwise it is kept, but the needle is still
    // drawn.
    if (m_built) {
        m_osd->ShowOsd(v);
        m_route->DrawHeadingNeedle(v.compassHeading);
        // A shutter mark drawn before the first show would go with the
        // overlay that show draws afresh.
        if (v.shutterMark && ShowCameraShutter->isChecked()) {
            // A 5-pixel yellow circle is drawn on the overlay, centred on the map pixel of the
            // shutter position.
            const QPoint at = m_pic->Map.WholePixels(v.shutterMark->first, v.shutterMark->second);
            m_pic->Overlay().Ellipse(QRect(at - QPoint(2, 2), at + QPoint(2, 2)), kYellow);
        }
        m_osd->AddChartPoint(v);
    } else {
        m_kept.osd.Record(v);
        m_route->DrawHeadingNeedle(v.compassHeading);
    }
    // What the record tells beyond the controls, shown or not.
    if (v.lowVoltage && v.lowVoltageSound && PlaySystemSound)
        PlaySystemSound(false);
    WaypointIndex = v.waypointIndex;
    WaypointNumber = v.waypointNumber;
    nav::Needs().Announce(v.speakHoTT);
    if (v.gpsValid) {
        m_state->ShowPosition(v.gpsLatText, v.gpsLonText);
        // chopped(1) drops the altitude text's last character before toInt, which gives 0 for text
        // that is not a number.
        nav::ProgramLastFix().Record({v.aircraftLat, v.aircraftLon, v.altitudeText.chopped(1).toInt()});
    }
}

void TFNav::DecodeMotorStatus(boardlink::FramePayload p)
{
    // With SB info off, frames are not even decoded.
    if (!ShowSBInfo->isChecked())
        return;
    const std::optional<nav::MotorView> m = nav::DecodeMotorStatus(p.data, p.size, Osd);
    if (!m)
        return;
    // The tone picks the colour; a normal motor takes the mission label colour from Needs.
    QColor color;
    switch (m->tone) {
    case nav::MotorView::Tone::Warning:
        color = kYellow;
        break;
    case nav::MotorView::Tone::Normal:
        color = nav::Needs().MissionLabelColor();
        break;
    case nav::MotorView::Tone::Fault:
        color = kRed;
        break;
    }
    // Before the controls exist the motor's state is kept, with its colour.
    if (!m_built) {
        m_kept.osd.MotorStatus(*m, color);
        return;
    }
    m_osd->ShowMotor(m->index, m->caption, m->hint, color, m->show);
}

// ---- Map pictures ------------------------------------------------------

void TFNav::RefreshMapMarkers()
{
    // Drawn when the map's controls are made.
    if (!m_route->Built()) {
        // Only a flag before the route's markers exist; showKeptState draws them later.
        m_kept.markersDue = true;
        return;
    }
    m_route->RefreshMapMarkers();
}

void TFNav::BlinkMarkerLabel(int row, int previous, const QColor &color)
{
    // The window only relays this to the route.
    m_route->BlinkMarkerLabel(row, previous, color);
}

void TFNav::ShowMarkerMenu(int row) { m_route->ShowMarkerMenu(row); }

// These calls pass straight through to the picture helper.
bool TFNav::OpenMapFile(const QString &file) { return m_pic->OpenMapFile(file); }
void TFNav::GeoTagPicture() { m_pic->GeoTagPicture(); }

// The map picture in global coordinates. Where the readout panel "POSD" is visible, the top moves
// down to its bottom edge. Example: a picture from 100 to 600 in global y, with readouts ending at
// 160, gives 160 to 600. Without a panel the result is an empty rectangle.
QRect TFNav::FreeMapArea() const
{
    const QWidget *panel = m_pic ? m_pic->Panel() : nullptr;
    if (!panel)
        return QRect();
    const QRect picture(panel->mapToGlobal(m_pic->MapRect().topLeft()), m_pic->MapRect().size());
    QRect free = picture;
    if (const auto *readouts = findChild<const QWidget *>(QStringLiteral("POSD")); readouts && readouts->isVisible())
        free.setTop(std::max(picture.top(), readouts->mapToGlobal(QPoint(0, readouts->height())).y()));
    return free;
}

bool TFNav::CreateMap(double lat, double lon, double widthM, double heightM)
{
    // The picture helper makes the map and decides the result.
    return m_pic->CreateMap(lat, lon, widthM, heightM);
}


void TFNav::wheelEvent(QWheelEvent *e)
{
    // Only the vertical wheel zooms: up zooms in, down zooms out. The event still goes to the base
    // class.
    const int dy = e->angleDelta().y();
    if (dy > 0)
        m_pic->FormMouseWheelUp();
    else if (dy < 0)
        m_pic->FormMouseWheelDown();
    QMainWindow::wheelEvent(e);
}

void TFNav::LOut1Click()
{
    // Controls are built first, since Panel1 may not exist yet; each click moves the map panel 50
    // pixels left.
    BuildWidgets();
    Panel1->move(Panel1->x() - 50, Panel1->y());
}

void TFNav::BClearTrackClick()
{
    // A pending shutter mark is not drawn; the track starts anew.
    Osd.LastOsd.SetU8(nav::osd::TriggerPosition + nav::osd::Status, 0);
    DrawMapOverlay();
}

void TFNav::ImageGridMouseUp(Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers modifiers)
{
    // The release is passed to the route's mouse-down handler.
    m_route->Image1MouseDown(button, at, modifiers);
}

#include "moc_UNav.cpp"
