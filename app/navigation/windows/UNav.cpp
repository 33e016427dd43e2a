#include "UNav.h"
#include "NavGpx.h"
#include "NavOsdPanel.h"
#include "NavPaint.h"
#include "NavSources.h"
#include "UGeoTag.h"
#include "UNavMission.h"

#include "common/mappicture/GeoComment.h"
#include "common/mappicture/JpegComment.h"
#include "common/mappicture/MapPicture.h"
#include "navigation/model/Geodesy.h"
#include "navigation/model/LastFix.h"
#include "navigation/model/NavNeeds.h"
#include "navigation/model/NewMap.h"

#include "common/translation/MultiLang.h"

#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "platform/FirstUse.h"
#include "platform/ProgramFolder.h"
#include "platform/widgets/Gauges.h"
#include "platform/widgets/LedMatrix.h"
#include "platform/widgets/ModalShow.h"
#include "platform/widgets/OnScreen.h"
#include "platform/widgets/MouseUp.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>
#include <optional>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QVBoxLayout>

#include <qcustomplot.h>

TFNav *FNav = nullptr;

using nav::colors::kBlack;
using nav::colors::kRed;
using nav::colors::kSilver;
using nav::colors::kWhite;
using nav::colors::kYellow;

namespace {

QToolButton *panelButton(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(hint);
    return b;
}

// Marker pictures: a coloured ring with its sign, drawn once.
QPixmap markerPicture(int size, const QColor &color, const QString &sign)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 2));
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    QFont f = p.font();
    f.setPixelSize(size - 4);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, sign);
    return pm;
}

QLabel *marker(QWidget *parent, const char *name, const QPixmap &picture)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setPixmap(picture);
    l->setFixedSize(picture.size());
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

} // namespace

TFNav::TFNav(QWidget *parent, boardlink::FrameLink *link, Build build)
    : QMainWindow(parent)
{
    setObjectName("FNav");
    setWindowTitle("OSD Data");
    setMinimumWidth(790);
    resize(1056, 667);
    platform::CentreOnScreen(this);
    // Numbers are written and read with a point from here on, in every window.
    QLocale::setDefault(QLocale::c());

    // The menus hold the stored items the other windows read, the controls
    // come now or with the first show.
    buildMenus();
    buildMissionMenu();
    buildSources();
    if (build == Build::AtCreation)
        buildWidgetTree();

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(nav::LinkWatchdog::kTickMs);
    connect(Timer1, &QTimer::timeout, this, &TFNav::Timer1Timer);
    TranslateWindow(this);
    if (m_built)
        finishWidgetTree();

    AircraftLon = kDefaultLon;
    AircraftLat = kDefaultLat;
    PlaySystemSound = [](bool) { QApplication::beep(); };
    {
        const platform::TFormStorage generator{QLatin1String(nav::OverlaySettings::kSection)};
        GridSettings.Read([&](const QString &name, const QVariant &fallback) { return generator.Value(name, fallback); });
    }

    if (!link)
        link = nav::Needs().Link();
    m_handlers.Attach(link);
    // The WayBoard's OSD data reaches the map window while it exists.
    m_handlers.Subscribe({'O', boardlink::Sender::WayBoard}, [this](boardlink::FramePayload p) { DecodeOsdData(p); });
    m_handlers.Subscribe({'K'}, [this](boardlink::FramePayload p) { DecodeMotorStatus(p); });
    // Every packet text the receiver gets, before its checks.
    m_handlers.Subscribe(boardlink::kEveryPacketText, [this](boardlink::FramePayload p) {
        m_gpx->WriteRawLog(QByteArray::fromRawData(reinterpret_cast<const char *>(p.data), p.size));
    });
    m_gpx->PlaybackLink = [this] { return m_handlers.Link(); };
    m_gpx->Setup(m_sources->Utility().VersionFits(), FormStorage1.ReadString("GpxLinkAddress", QString()));
    if (nav::BindMapLibraryAtCreation())
        m_sources->LoadMapLibrary();
    Timer1->start();
}

void TFNav::buildWidgetTree()
{
    m_built = true;
    PTop = new QWidget(this);
    PTop->setObjectName("PTop");
    PTop->setFixedHeight(119);
    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Panel1->installEventFilter(this);
    nav::SetBackground(Panel1, kBlack);
    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(PTop);
    column->addWidget(Panel1, 1);
    // Black below the menu bar, which keeps the style's colours.
    nav::SetBackground(central, kBlack);
    setCentralWidget(central);

    buildMapArea();
    buildOsdPanel();
    buildMissionParts();
    m_sources->BuildControls(m_osd->ButtonRow(), BToogleMapView, column, PTop, Panel1);
}

void TFNav::finishWidgetTree()
{
    m_osd->AfterTranslation();
}

void TFNav::BuildWidgets()
{
    if (m_built)
        return;
    const QList<QObject *> existing = findChildren<QObject *>();
    const QSet<QObject *> before(existing.begin(), existing.end());
    buildWidgetTree();
    QList<QObject *> made;
    for (QObject *o : findChildren<QObject *>())
        if (!before.contains(o))
            made << o;
    TranslateWindowParts(this, made);
    finishWidgetTree();
    showKeptState();
}

namespace {
bool ticked(const QAction *item) { return item && item->isChecked(); }
} // namespace

bool TFNav::ReadOnly() const { return ticked(ChkReadOnly); }
bool TFNav::SpeaksTelemetryData() const { return ticked(SpeakTelemetryData); }
bool TFNav::ShowsSpeechAsText() const { return ticked(ShowHottSpeech_); }
bool TFNav::ShowsMotorStatus() const { return ticked(ShowSBInfo); }
bool TFNav::Keeps3DOnTop() const { return ticked(Show3Dalwaysontop); }

void TFNav::StopWatchdog()
{
    if (Timer1)
        Timer1->stop();
}

void TFNav::ShowGpsPosition(const QString &latCaption, const QString &lonCaption)
{
    if (!Menu_GPSLat || !Menu_GPSLon)
        return;
    Menu_GPSLat->setText(latCaption);
    Menu_GPSLon->setText(lonCaption);
}

QStringList TFNav::GpsPositionTexts() const
{
    if (!Menu_GPSLat || !Menu_GPSLon)
        return {};
    return {Menu_GPSLat->text(), Menu_GPSLon->text()};
}

void TFNav::SetTargetPoint(double lat, double lon)
{
    TargetPointLat = lat;
    TargetPointLon = lon;
}

void TFNav::setVisible(bool visible)
{
    if (visible)
        BuildWidgets();
    QMainWindow::setVisible(visible);
}

// What arrived before the controls existed, as the controls would show it.
void TFNav::showKeptState()
{
    Kept kept = std::move(m_kept);
    m_kept = Kept();
    m_osd->ShowKept(kept.osd);
    if (kept.osd.view)
        DrawHeadingNeedle(kept.osd.view->compassHeading);
    if (kept.overlayDue)
        DrawMapOverlay();
    if (kept.markersDue)
        RefreshMapMarkers();
}

// The map sources: their menu items, the libraries they bind.
void TFNav::buildSources()
{
    TNavSources::Host host;
    host.window = this;
    host.storage = &FormStorage1;
    host.aircraftLat = &AircraftLat;
    host.aircraftLon = &AircraftLon;
    host.buildControls = [this] { BuildWidgets(); };
    host.storedPosition = [this] { return GpsPositionTexts(); };
    host.mapSize = [this] { return Image1 ? Image1->size() : QSize(); };
    host.openMapFile = [this](const QString &file) { return OpenMapFile(file); };
    m_sources = new TNavSources(host, findChild<QMenu *>(QStringLiteral("File1")), WayPointsMenu,
                                AddSVPostoWaypointlist1);
    if (m_sources->PackedMapSupport())
        OpenPictureDialog.Filter = QStringLiteral("(*.jpg, *.svz)|*.jpg;*.svz|(*.jpg)|*.jpg|(*.svz)|*.svz");
}

TFNav::~TFNav()
{
    m_sources->RemoveMapTempFolder();
    saveSettings();
}

// The OSD panel above the map, with the track and zoom buttons.
void TFNav::buildOsdPanel()
{
    BClearTrack = panelButton(PTop, "BClearTrack", QStringLiteral("Clear"), QStringLiteral("Clear SV Track"));
    BToogleMapView = panelButton(PTop, "BToogleMapView", QStringLiteral("Zoom"), QStringLiteral("Toogle Zoom"));
    BToogleMapView->hide();
    connect(BClearTrack, &QToolButton::clicked, this, [this] { BClearTrackClick(); });
    connect(BToogleMapView, &QToolButton::clicked, this, [this] { BToogleMapViewClick(); });
    m_osd = new TNavOsdPanel(PTop, Panel1, {BClearTrack, BToogleMapView});
    m_osd->OnLabelRelease = [this](Qt::MouseButton b) { Label7MouseUp(b); };
    m_osd->OnOut1Click = [this] { LOut1Click(); };
    m_osd->MapWidth = [this] { return Image1->width(); };
    m_gpx->ShowStatusOn(m_osd->GpxStatusLabel());
}

void TFNav::buildMapArea()
{
    Panel1Caption = new QLabel(Panel1);
    Panel1Caption->setObjectName("Panel1Caption");
    Panel1Caption->setAlignment(Qt::AlignCenter);
    nav::SetFontColor(Panel1Caption, kSilver);
    Image1 = new QLabel(Panel1);
    Image1->setObjectName("Image1");
    Image1->setScaledContents(true);
    // Nothing is drawn on the ladder; the map below takes its mouse events.
    ImgAltitudeLadder = new QLabel(Panel1);
    ImgAltitudeLadder->setObjectName("ImgAltitudeLadder");
    ImgAltitudeLadder->setAttribute(Qt::WA_TransparentForMouseEvents);
    ImgAltitudeLadder->setGeometry(0, 0, 200, 0);
    ImageGrid = new platform::TOverlayImage(Panel1);
    ImageGrid->setObjectName("ImageGrid");
    ImageGrid->setMouseTracking(true);
    ImageGrid->installEventFilter(this);
    ImageGrid->hide();

    ITarget = marker(Panel1, "ITarget", markerPicture(13, kRed, QStringLiteral("T")));
    IHome = marker(Panel1, "IHome", markerPicture(13, QColor(0, 255, 0), QStringLiteral("H")));
    IHome->hide();
    IWPFailsafe_active = marker(Panel1, "IWPFailsafe_active", markerPicture(13, QColor(255, 128, 0), QStringLiteral("F")));
    IWPFailsafe_active->hide();
    m_aircraft = QPixmap(14, 14);
    m_aircraft.fill(Qt::transparent);
    {
        QPainter p(&m_aircraft);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kRed, 1));
        p.setBrush(QColor(160, 0, 0));
        p.drawEllipse(QRectF(0.5, 0.5, 13, 13));
    }
    ImgPos = marker(Panel1, "ImgPos", m_aircraft);
    {
        QPixmap cross(15, 16);
        cross.fill(Qt::transparent);
        QPainter p(&cross);
        p.setPen(QPen(QColor(0, 255, 255), 2));
        p.drawLine(7, 1, 7, 14);
        p.drawLine(1, 8, 13, 8);
        p.end();
        Image3 = marker(Panel1, "Image3", cross);
        Image3->hide();
    }

}

void TFNav::buildMenus()
{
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
    connect(LoadPicture1, &QAction::triggered, this, [this] { BLoadPictureClick(); }, Qt::QueuedConnection);
    connect(GeoTag1, &QAction::triggered, this, [this] { GeoTag1Click(); }, Qt::QueuedConnection);

    QMenu *data = menuBar()->addMenu(QStringLiteral("Data Link"));
    data->setObjectName("Data1");
    ChkReadOnly = item(data, "ChkReadOnly", QStringLiteral("RX only"), true, false);

    QMenu *display = menuBar()->addMenu(QStringLiteral("Display"));
    display->setObjectName("Display1");
    DrawGrid1 = item(display, "DrawGrid1", QStringLiteral("Draw Grid..."), false, false);
    connect(DrawGrid1, &QAction::triggered, this, [] { nav::Needs().ShowGeneratorDrawGrid(); }, Qt::QueuedConnection);
    ShowGrid1 = item(display, "ShowGrid1", QStringLiteral("Show Grid"), true, false);
    Showtrack = item(display, "Showtrack", QStringLiteral("Show track"), true, true);
    ShowCameraShutter = item(display, "ShowCameraShutter", QStringLiteral("Show camera shutter"), true, true);
    ClearGrid1 = item(display, "ClearGrid1", QStringLiteral("Clear SV Track"), false, false);
    display->addSeparator();
    SpeakTelemetryData = item(display, "SpeakTelemetryData", QStringLiteral("Speak telemetry data"), true, false);
    ShowHottSpeech_ = item(display, "ShowHottSpeech_", QStringLiteral("Show telemetry speech as text"), true, false);
    Deviationmap1 = item(display, "Deviationmap1", QStringLiteral("Deviation map"), false, false);
    connect(Deviationmap1, &QAction::triggered, this, [] {
        nav::Needs().ShowDevMap();
    });
    display->addSeparator();
    ShowSBInfo = item(display, "ShowSBInfo", QStringLiteral("Show SB info"), true, true);
    Showoutputstate1 = item(display, "Showoutputstate1", QStringLiteral("Show output 1 state"), true, true);
    Showoutputstate2 = item(display, "Showoutputstate2", QStringLiteral("Show output 2 state"), true, true);

    QMenu *gps = menuBar()->addMenu(QStringLiteral("GPS coordinates"));
    gps->setObjectName("GPScoordinates1");
    Menu_GPSLat = item(gps, "Menu_GPSLat", QStringLiteral("Lat: 29.977186"), false, false);
    Menu_GPSLon = item(gps, "Menu_GPSLon", QStringLiteral("Lon: 31.132915"), false, false);
    Menu_GPSLat->setEnabled(false);
    Menu_GPSLon->setEnabled(false);

    QMenu *settings = menuBar()->addMenu(QStringLiteral("Settings"));
    settings->setObjectName("Settings1");
    settings->menuAction()->setVisible(false);
    Show3Dalwaysontop = item(settings, "Show3Dalwaysontop", QStringLiteral("Show 3D always on top"), true, false);
    Show3Dalwaysontop->setVisible(false);

    // Items that redraw the overlay restart the track.
    for (QAction *a : {ShowGrid1, Showtrack, ShowCameraShutter})
        connect(a, &QAction::toggled, this, [this] { DrawMapOverlay(); });
    m_gpx = new TNavGpx(this, menuBar());
    connect(ClearGrid1, &QAction::triggered, this, [this] { BClearTrackClick(); });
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
const char *const kStoredItems[] = {"ShowGrid1", "ShowSBInfo", "Showoutputstate1", "Showoutputstate2", "Showtrack",
                                    "ShowCameraShutter", "ShowHottSpeech_", "SpeakTelemetryData",
                                    "MenuGPXEnabled", "MenuLogAnalogDebugvalues"};
}

void TFNav::restoreSettings()
{
    for (const char *name : kStoredItems)
        if (auto *a = findChild<QAction *>(QLatin1String(name)))
            a->setChecked(FormStorage1.ReadBool(QLatin1String(name) + ".Checked", a->isChecked()));
    Menu_GPSLat->setText(FormStorage1.ReadString("Menu_GPSLat.Caption", Menu_GPSLat->text()));
    Menu_GPSLon->setText(FormStorage1.ReadString("Menu_GPSLon.Caption", Menu_GPSLon->text()));
    OpenPictureDialog.FileName = FormStorage1.ReadString("OpenPictureDialog.FileName", OpenPictureDialog.FileName);
}

void TFNav::saveSettings()
{
    for (const char *name : kStoredItems)
        if (auto *a = findChild<QAction *>(QLatin1String(name)))
            FormStorage1.WriteBool(QLatin1String(name) + ".Checked", a->isChecked());
    FormStorage1.WriteString("Menu_GPSLat.Caption", Menu_GPSLat->text());
    FormStorage1.WriteString("Menu_GPSLon.Caption", Menu_GPSLon->text());
    FormStorage1.WriteString("OpenPictureDialog.FileName", OpenPictureDialog.FileName);
    FormStorage1.Flush();
}

void TFNav::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (e->spontaneous())
        return;
    restoreSettings();
    m_sources->Rebind();
    FormShow();
}

void TFNav::ShowModal() { platform::ShowModal(this); }

void TFNav::FormShow()
{
    if (!FirstShow)
        return;
    FirstShow = false;
    m_osd->FirstShow();
    m_osd->ShowOutput(1, Showoutputstate1->isChecked());
    m_osd->ShowOutput(2, Showoutputstate2->isChecked());
    const QString map = defaultMapFile();
    if (!map.isEmpty() && !OpenMapFile(map) && map == OpenPictureDialog.FileName) {
        // Reported once: the next start begins from the default maps.
        OpenPictureDialog.FileName.clear();
        FormStorage1.WriteString("OpenPictureDialog.FileName", QString());
    }
    Panel1Caption->setText(nav::Tr(QStringLiteral("Please select 'Load Picture' in File menu...")));
    ImageGrid->show();
    TrackRestart = true;
    DrawMapOverlay();
}

void TFNav::closeEvent(QCloseEvent *e)
{
    // Closing only hides the window; sending is allowed again.
    ChkReadOnly->setChecked(false);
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

bool TFNav::eventFilter(QObject *o, QEvent *e)
{
    if (missionEvent(o, e))
        return true;
    if (o == Panel1 && e->type() == QEvent::Resize)
        FormResize();
    else if (o == ImageGrid && e->type() == QEvent::MouseMove)
        Image1MouseMove(static_cast<QMouseEvent *>(e)->position().toPoint());
    else if (o == ImageGrid && e->type() == QEvent::MouseButtonRelease) {
        const auto *m = static_cast<QMouseEvent *>(e);
        ImageGridMouseUp(m->button(), m->position().toPoint(), m->modifiers());
    }
    return QMainWindow::eventFilter(o, e);
}

// The picture, its overlay and the labels over the map follow the map area;
// the window stays wide enough to show the picture at its own aspect.
void TFNav::Panel1Resize()
{
    const QRect area(QPoint(0, 0), Panel1->size());
    Panel1Caption->setGeometry(area);
    Image1->setGeometry(area);
    ImageGrid->setGeometry(area);
    ImgAltitudeLadder->setGeometry(0, 0, 200, Image1->height());
    fitPicture();
    // Wide enough for the picture at its aspect, never wider than the screen
    // (a very wide picture must not push the window off it). The map's own
    // width does not count: the window could never be made narrower again.
    const double wanted = double(Image1->height()) * MapAspect;
    const int pictureWidth = std::isfinite(wanted) ? int(std::min(wanted, 1e6)) : 0;
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 790;
    setMinimumWidth(std::max(790, std::min(pictureWidth, screenWidth)));
    m_osd->PlaceOverMap(Image1->size());
    m_sources->FitEmbeddedMap();
}

// A new size of the map: its layout, the scale and the overlay again.
void TFNav::FormResize()
{
    Panel1Resize();
    Map.UpdateMapScale(Image1->width(), Image1->height());
    placeClickMarker();
    TrackRestart = true;
    DrawMapOverlay();
    // The markers follow the new scale, the lines the new width.
    RefreshMapMarkers();
}

void TFNav::Label7MouseUp(Qt::MouseButton button)
{
    if (button == Qt::RightButton)
        nav::Needs().ShowWBParam();
}

void TFNav::Image1MouseMove(QPoint at)
{
    const QPointF geo = Map.MapPixelToGeo(at.x(), at.y(), Image1->height());
    double distance = 0;
    int angle = 0;
    if (nav::Needs().GeneratorArmed()) {
        distance = nav::GetDistance(TargetPointLat, TargetPointLon, geo.y(), geo.x());
        angle = nav::CompassAngle(nav::GetBearing(TargetPointLat, TargetPointLon, geo.y(), geo.x()));
    }
    setWindowTitle(nav::PointerCaption(nav::Tr(QString::fromLatin1(nav::kPointerCaptionPattern)), Image1->width(),
                                       Image1->height(), geo.y(), geo.x(), distance, angle));
}

void TFNav::DrawMapOverlay()
{
    TrackRestart = true;
    if (!m_built) {
        m_kept.overlayDue = true;
        return;
    }
    nav::OverlayInput in;
    in.size = Image1->size();
    in.map = Map;
    in.showGrid = ShowGrid1->isChecked();
    in.homeLon = HomeLon;
    in.homeLat = HomeLat;
    in.flyingRange = Osd.MergedOsd.U16(nav::osd::FlyingRange);
    in.operatingRange = Osd.MergedOsd.U16(nav::osd::OperatingRange);
    in.descendRange = Osd.MergedOsd.U16(nav::osd::DescendRange);
    ImageGrid->Picture() = nav::DrawMapOverlay(GridSettings, in);
    ImageGrid->MoveTo(QPoint());
    ImageGrid->update();
    ImageGrid->raise();
    raiseMissionMarkers();
}

void TFNav::SetGridSettings(const nav::OverlaySettings &s)
{
    GridSettings = s;
    platform::TFormStorage generator{QLatin1String(nav::OverlaySettings::kSection)};
    GridSettings.Write([&](const QString &name, const QVariant &value) { generator.SetValue(name, value); });
    generator.Flush();
    ShowGrid1->setChecked(true);
    DrawMapOverlay();
}

void TFNav::placeMarker(QLabel *m, double lon, double lat)
{
    m->hide();
    m->move(Map.MarkerPosition(Image1->geometry(), lon, lat, m->width() / 2, m->height() / 2));
    m->show();
    m->raise();
}

void TFNav::Timer1Timer()
{
    if (!isVisible())
        return;
    m_osd->ShowDataLink(Watchdog.Tick(Osd.LastOsd.WB_Flags()));
    placeMarker(IWPFailsafe_active, FailsafeLon, FailsafeLat);
    placeMarker(ITarget, OsdTargetLon, OsdTargetLat);
    showWaypointLabels();
    placeMarker(IHome, HomeLon, HomeLat);

    // The aircraft: whole pixels before the picture's place and the half size.
    const QPoint px = Map.WholePixels(AircraftLon, AircraftLat);
    ImgPos->hide();
    ImgPos->move(Image1->x() + px.x() - ImgPos->width() / 2, Image1->y() + px.y() - ImgPos->height() / 2);
    ImgPos->show();
    ImgPos->raise();

    if (Showtrack->isChecked()) {
        const bool inside = px.x() > 0 && px.x() < ImageGrid->width() && px.y() > 0 && px.y() < ImageGrid->height();
        const QPoint pen = ImageGrid->PenPos();
        if (TrackRestart && inside) {
            TrackRestart = false;
            ImageGrid->MoveTo(px);
        } else if (!TrackRestart && pen.x() != 0 && pen.y() != 0) {
            ImageGrid->LineTo(px, kYellow);
        } else {
            ImageGrid->MoveTo(px);
        }
    }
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
    if (!c.changed)
        return;
    if (c.beep && PlaySystemSound)
        PlaySystemSound(true);
    std::optional<nav::WaypointCells> cells;
    if (WaypointIndex != 0)
        cells = nav::Needs().WaypointCellsOf(WaypointIndex);
    m_osd->ShowWaypointCells(cells);
}

void TFNav::DrawHeadingNeedle(int heading)
{
    const QPoint end = nav::HeadingNeedleEnd(heading);
    ImgPosTag = heading;
    if (!ImgPos) {
        NeedleEnd = end;
        return;
    }
    // Redrawing the marker under the new needle erases the old one.
    QPixmap pm = m_aircraft;
    QPainter p(&pm);
    p.setPen(QPen(kWhite, 2));
    p.drawLine(QPoint(7, 7), end);
    p.end();
    ImgPos->setPixmap(pm);
    NeedleEnd = end;
}

void TFNav::DecodeOsdData(boardlink::FramePayload p)
{
    nav::OsdView v;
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
    if (v.homeMoved)
        DrawMapOverlay();
    Watchdog.Reset();
    applyOsd(v);
    if (m_gpx->Wanted())
        m_gpx->LogPoint(gpxPoint());
}

nav::GpxPointSource TFNav::gpxPoint()
{
    nav::GpxPointSource s;
    s.record = Osd.LastOsd;
    s.lat = AircraftLat;
    s.lon = AircraftLon;
    // Before the first show the labels are what the last record set: the
    // waypoint's name is set only while the window is shown.
    if (m_osd) {
        s.flightTime = m_osd->FlightTimeText();
        s.waypointName = m_osd->WaypointNameText();
    } else {
        s.flightTime = m_kept.osd.view ? m_kept.osd.view->flyTimeText : QStringLiteral("0:00");
    }
    s.motorCurrents = &Osd.MotorCurrentTexts;
    s.motorTemperatures = &Osd.MotorTemperatureTexts;
    return s;
}

void TFNav::applyOsd(const nav::OsdView &v)
{
    if (m_built) {
        m_osd->ShowOsd(v);
        DrawHeadingNeedle(v.compassHeading);
        // A shutter mark drawn before the first show would go with the
        // overlay that show draws afresh.
        if (v.shutterMark && ShowCameraShutter->isChecked()) {
            const QPoint at = Map.WholePixels(v.shutterMark->first, v.shutterMark->second);
            ImageGrid->Ellipse(QRect(at - QPoint(2, 2), at + QPoint(2, 2)), kYellow);
        }
        m_osd->AddChartPoint(v);
    } else {
        m_kept.osd.Record(v);
        DrawHeadingNeedle(v.compassHeading);
    }
    // What the record tells beyond the controls, shown or not.
    if (v.lowVoltage && v.lowVoltageSound && PlaySystemSound)
        PlaySystemSound(false);
    WaypointIndex = v.waypointIndex;
    WaypointNumber = v.waypointNumber;
    nav::Needs().Announce(v.speakHoTT);
    if (v.gpsValid) {
        ShowGpsPosition(v.gpsLatText, v.gpsLonText);
        nav::ProgramLastFix().Record({v.aircraftLat, v.aircraftLon, v.altitudeText.chopped(1).toInt()});
    }
}

void TFNav::DecodeMotorStatus(boardlink::FramePayload p)
{
    if (!ShowSBInfo->isChecked())
        return;
    const std::optional<nav::MotorView> m = nav::DecodeMotorStatus(p.data, p.size, Osd);
    if (!m)
        return;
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
    if (!m_built) {
        m_kept.osd.MotorStatus(*m, color);
        return;
    }
    m_osd->ShowMotor(m->index, m->caption, m->hint, color, m->show);
}

// ---- Map pictures ------------------------------------------------------

namespace {

QString errorCaption() { return nav::Tr(QStringLiteral("ERROR")); }

bool isPackedMapName(const QString &file)
{
    return QFileInfo(file).suffix().compare(QLatin1String("svz"), Qt::CaseInsensitive) == 0;
}

bool isJpegName(const QString &file)
{
    const QString suffix = QFileInfo(file).suffix();
    return suffix.compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0
           || suffix.compare(QLatin1String("jpeg"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString TFNav::defaultMapFile() const
{
    if (!OpenPictureDialog.FileName.isEmpty() && QFileInfo::exists(OpenPictureDialog.FileName))
        return OpenPictureDialog.FileName;
    for (const char *name : {"earth.svz", "blank.jpg"}) {
        const QString path = platform::BesideProgramForRead(QLatin1String(name));
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}

void TFNav::showPicture(const QPixmap &picture, float aspect)
{
    // The lines went with the old picture.
    if (m_mission) {
        m_mission->Canvas = QImage();
        m_mission->Shown = QPixmap();
        m_mission->Lines.Clear();
    }
    m_picture = picture;
    MapAspect = aspect;
    Panel1Resize();
}

QPixmap TFNav::fittedPicture(const QPixmap &picture, QSize size)
{
    for (const Fitted &f : m_fitted)
        if (f.key == picture.cacheKey() && f.size == size)
            return f.picture;
    Fitted f{picture.cacheKey(), size, picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)};
    m_fitted[1] = m_fitted[0];
    m_fitted[0] = f;
    return f.picture;
}

// Image1 shows the picture stretched to its size, scaled once per picture and size.
void TFNav::fitPicture()
{
    if (m_picture.isNull() || Image1->width() <= 0 || Image1->height() <= 0) {
        Image1->clear();
        return;
    }
    // The mission's lines, while they belong to this picture at this size.
    if (m_mission && !m_mission->Shown.isNull() && m_mission->Shown.size() == Image1->size()
        && m_mission->PictureKey == m_picture.cacheKey()) {
        Image1->setPixmap(m_mission->Shown);
        return;
    }
    Image1->setPixmap(fittedPicture(m_picture, Image1->size()));
}

bool TFNav::LoadMapPicture(const QString &file, bool clearList)
{
    BuildWidgets();
    // The zoom button shows only for a packed map; set once, so a zoom
    // between its pictures moves nothing on the panel. A file that cannot
    // be shown leaves it as it was.
    bool zoomButton = !BToogleMapView->isHidden();
    struct ZoomButton {
        QToolButton *button;
        const bool &shown;
        ~ZoomButton()
        {
            if (button->isHidden() == shown)
                button->setVisible(shown);
        }
    } zoom{BToogleMapView, zoomButton};
    nav::NavNeeds &needs = nav::Needs();
    QString comment;
    QPixmap picture;
    float aspect = 1.0f;
    const bool packed = m_sources->PackedMapSupport() && isPackedMapName(file);
    std::optional<decltype(m_packed)> unpacked;
    // Decode first: a file that cannot be shown leaves list, picture,
    // corners, scale and names as they were.
    if (packed) {
        // A packed map's pictures are decoded once per load; the zoom swaps them.
        if (clearList || m_packed.file != file) {
            const QString folder = m_sources->MapTempFolder();
            if (m_sources->Utility().ReadSVZ(file, folder) == 0) {
                platform::ShowMessage(this, nav::Tr(QStringLiteral("File corrupted !")), errorCaption(),
                                      platform::MsgIcon::Error);
                return false;
            }
            decltype(m_packed) loaded;
            loaded.file = file;
            const char *const names[] = {"svmapgen.jpg", "svmapgen1.jpg"};
            // Both pictures stay decoded while the map is shown: one budget for both.
            nav::PictureBudget budget;
            for (int i = 0; i < 2; ++i) {
                const QString path = QDir(folder).filePath(QLatin1String(names[i]));
                QString error;
                std::optional<nav::TMyJPEG> jpeg = nav::LoadPictureFile(path, &error, &budget);
                if (!jpeg) {
                    platform::ShowMessage(this, nav::Tr(QStringLiteral("Can't read picture %1\n%2")).arg(path, error),
                                          errorCaption(), platform::MsgIcon::Error);
                    return false;
                }
                PackedPicture &p = loaded.pictures[std::size_t(i)];
                p.comment = nav::ReadJpegComment(jpeg->bytes);
                p.aspect = nav::PictureAspect(jpeg->image);
                p.picture = QPixmap::fromImage(std::move(jpeg->image));
            }
            unpacked = std::move(loaded);
        }
        const auto &shown = unpacked ? *unpacked : m_packed;
        // Both fitted now: the zoom then only swaps them.
        fittedPicture(shown.pictures[ToogleMapViewTag == 1 ? 0 : 1].picture, Image1->size());
        const PackedPicture &p = shown.pictures[ToogleMapViewTag == 1 ? 1 : 0];
        picture = p.picture;
        comment = p.comment;
        aspect = p.aspect;
    } else {
        QString error;
        std::optional<nav::TMyJPEG> jpeg = nav::LoadPictureFile(file, &error);
        if (!jpeg) {
            platform::ShowMessage(this, nav::Tr(QStringLiteral("Can't read picture %1\n%2")).arg(file, error),
                                  errorCaption(), platform::MsgIcon::Error);
            return false;
        }
        comment = nav::ReadJpegComment(jpeg->bytes);
        aspect = nav::PictureAspect(jpeg->image);
        picture = QPixmap::fromImage(std::move(jpeg->image));
    }
    // A new map empties the list: points no file has are not lost without a word.
    if (clearList && !needs.MayClearList())
        return false;
    if (unpacked)
        m_packed = std::move(*unpacked);
    m_packedShown = packed;
    zoomButton = packed;
    needs.SetMapFileName(QFileInfo(file).fileName());
    OpenPictureDialog.FileName = file;
    if (clearList)
        needs.ClearList();
    showPicture(picture, aspect);

    if (comment == QLatin1String(nav::kNoComment)) {
        const int answer = platform::ShowMessage(
            this, nav::Tr(QStringLiteral("No GPS position data found in picture.\n\rDo you want to add the data now ?")),
            nav::Tr(QStringLiteral("Add GPS data to file ?")), platform::MsgIcon::Question, platform::MB_YESNO);
        if (answer == platform::IDYES) {
            GeoTagPicture();
        } else {
            m_picture = QPixmap();
            fitPicture();
        }
        return true;
    }
    const nav::GeoComment geo = nav::ParseGeoComment(comment);
    switch (geo.outcome) {
    case nav::GeoComment::Outcome::WordCount:
        platform::ShowMessage(
            this,
            nav::Tr(QString::asprintf("Illegal GPS JPEG comment! \n\r%d words not 10 !\n\n", geo.words) + comment),
            errorCaption(), platform::MsgIcon::Error);
        return true;
    case nav::GeoComment::Outcome::WrongHeader:
        platform::ShowMessage(this, nav::Tr(QStringLiteral("Wrong header in JPEG comment!")), errorCaption(),
                              platform::MsgIcon::Error);
        return true;
    case nav::GeoComment::Outcome::BadCorners:
        platform::ShowMessage(this, nav::Tr(QStringLiteral("Can't read GPS coordinates from JPEG comment !")),
                              errorCaption(), platform::MsgIcon::Error);
        return true;
    case nav::GeoComment::Outcome::Corners:
        break;
    }
    Map.MapCorners = geo.corners;
    showGeoTagEdges();
    Map.UpdateMapScale(Image1->width(), Image1->height());
    placeClickMarker();
    ImageGrid->raise();
    if (Map.PixPerDegX != 0 && Map.PixPerDegY != 0) {
        TargetPointLon = Map.LeftEdge() + (Image1->width() / 2.0) / Map.PixPerDegX;
        TargetPointLat = Map.BottomEdge() + (Image1->height() / 2) / Map.PixPerDegY;
    }
    // A new map's overlay follows its scale (the zoom draws it itself).
    if (clearList)
        DrawMapOverlay();
    return true;
}

bool TFNav::OpenMapFile(const QString &file)
{
    return LoadMapPicture(file, true);
}

void TFNav::BLoadPictureClick()
{
    BuildWidgets();
    const QString file = platform::Dialogs().OpenFileName(this, nav::Tr(QStringLiteral("Load Picture...")),
                                                          OpenPictureDialog.FileName,
                                                          platform::QtFileFilter(OpenPictureDialog.Filter));
    if (!file.isEmpty())
        OpenMapFile(file);
}

void TFNav::GeoTag1Click()
{
    GeoTagPicture();
}

// The geo-tag window shows the corners of the map loaded last; it is made on
// its first use and then takes the corners known by then.
void TFNav::showGeoTagEdges()
{
    m_geoTagEdgesKnown = true;
    if (FGeoTag)
        FGeoTag->SetEdges(Map.TopLeftLat(), Map.BottomEdge(), Map.LeftEdge(), Map.RightEdge());
}

void TFNav::GeoTagPicture()
{
    if (!FGeoTag && platform::Built(FGeoTag) && m_geoTagEdgesKnown)
        FGeoTag->SetEdges(Map.TopLeftLat(), Map.BottomEdge(), Map.LeftEdge(), Map.RightEdge());
    if (!FGeoTag)
        return;
    const QString file = OpenPictureDialog.FileName;
    // Only a picture on show, read from a JPEG file of its own, can carry the corners.
    if (m_picture.isNull() || file.isEmpty() || m_packedShown || !isJpegName(file)) {
        platform::ShowMessage(this,
                              nav::Tr(QStringLiteral("GeoTag works on a JPEG map picture: load one with \"Load "
                                                     "Picture...\" first (a packed map is not changed).")),
                              errorCaption(), platform::MsgIcon::Error);
        return;
    }
    if (platform::ShowModal(FGeoTag) != QDialog::Accepted)
        return;
    const QString text = nav::GeoText(FGeoTag->EOben->value(), FGeoTag->EUnten->value(), FGeoTag->ELinks->value(),
                                      FGeoTag->ERechts->value());
    // The picture as shown, encoded again, with the corners in front; the
    // file is replaced whole or not at all.
    const QByteArray bytes = nav::WriteJpegComment(nav::EncodeJpeg(m_picture.toImage()), text);
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        platform::ShowMessage(this, nav::Tr(QStringLiteral("Can't write %1\n%2")).arg(file, out.errorString()),
                              errorCaption(), platform::MsgIcon::Error);
        return;
    }
    OpenMapFile(file);
}

bool TFNav::CreateMap(double lat, double lon, double widthM, double heightM)
{
    BuildWidgets();
    QString error;
    const std::optional<std::array<double, 8>> corners = nav::NewMapCorners(lat, lon, widthM, heightM, &error);
    if (!corners) {
        platform::ShowMessage(this, nav::Tr(error), errorCaption(), platform::MsgIcon::Error);
        return false;
    }
    nav::Needs().ClearList();
    Map.MapCorners = *corners;
    showGeoTagEdges();
    Map.UpdateMapScale(Image1->width(), Image1->height());
    placeClickMarker();
    ImageGrid->raise();
    // The new map has no file.
    m_packedShown = false;
    m_picture = QPixmap::fromImage(nav::BlankMapPicture(Image1->size(), *corners));
    fitPicture();
    return true;
}

void TFNav::placeClickMarker()
{
    if (Image3 && !Image3->isHidden()) {
        Image3->move(Map.MarkerPosition(Image1->geometry(), TargetPointLon, TargetPointLat, 7, 7));
        Image3->raise();
    }
}

void TFNav::reloadPackedPicture()
{
    LoadMapPicture(OpenPictureDialog.FileName, false);
    nav::Needs().RefreshMapMarkers();
    TrackRestart = true;
    DrawMapOverlay();
}

void TFNav::BToogleMapViewClick()
{
    BuildWidgets();
    ToogleMapViewTag = 1 - ToogleMapViewTag;
    reloadPackedPicture();
}

void TFNav::FormMouseWheelUp()
{
    BuildWidgets();
    if (BToogleMapView->isHidden() || ToogleMapViewTag != 0)
        return;
    ToogleMapViewTag = 1;
    reloadPackedPicture();
}

void TFNav::FormMouseWheelDown()
{
    BuildWidgets();
    if (BToogleMapView->isHidden() || ToogleMapViewTag != 1)
        return;
    ToogleMapViewTag = 0;
    reloadPackedPicture();
}

void TFNav::wheelEvent(QWheelEvent *e)
{
    const int dy = e->angleDelta().y();
    if (dy > 0)
        FormMouseWheelUp();
    else if (dy < 0)
        FormMouseWheelDown();
    QMainWindow::wheelEvent(e);
}

void TFNav::LOut1Click()
{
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
    Image1MouseDown(button, at, modifiers);
}
