// The mission list's points on the map window: markers, labels, route and
// fly-zone lines, and the point editing with the mouse, the marker menu, the
// WayPoints menu and the mission buttons of the OSD panel.
#include "UNav.h"
#include "UNavMission.h"

#include "navigation/model/LastFix.h"
#include "navigation/model/NavNeeds.h"

#include "platform/Dialogs.h"
#include "platform/widgets/Gauges.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

bool MarkerDragging = false;

namespace {

// The click and a dragged marker are centred by the aircraft marker's half size.
constexpr int kDragHalf = 7;
constexpr int kMarkerSize = 15;

QPixmap pointPicture(const QColor &fill, const QString &sign)
{
    QPixmap pm(kMarkerSize, kMarkerSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(fill);
    p.drawEllipse(QRectF(0.5, 0.5, kMarkerSize - 1, kMarkerSize - 1));
    QFont f = p.font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, kMarkerSize, kMarkerSize), Qt::AlignCenter, sign);
    return pm;
}

QLabel *pointTemplate(QWidget *parent, const char *name, const QPixmap &picture)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setPixmap(picture);
    l->setFixedSize(picture.size());
    l->hide();
    return l;
}

QIcon deleteIcon()
{
    QPixmap pm(kMarkerSize, kMarkerSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 0, 0), 2.5));
    p.drawLine(3, 3, 12, 12);
    p.drawLine(12, 3, 3, 12);
    return QIcon(pm);
}

} // namespace

int TNavMission::RowOf(const QObject *o) const
{
    if (!o)
        return 0;
    const auto it = std::find(FMarkerImages.begin(), FMarkerImages.end(), o);
    return it == FMarkerImages.end() ? 0 : int(it - FMarkerImages.begin()) + 1;
}

// ---- Building

// Menu "WayPoints": with the window, the map's controls may come later.
void TFNav::buildMissionMenu()
{
    WayPointsMenu = menuBar()->addMenu(QStringLiteral("WayPoints"));
    WayPointsMenu->setObjectName("WayPointsMenu");
    Editor1 = WayPointsMenu->addAction(QStringLiteral("Editor..."));
    Editor1->setObjectName("Editor1");
    Generator1 = WayPointsMenu->addAction(QStringLiteral("Generator..."));
    Generator1->setObjectName("Generator1");
    AddSVPostoWaypointlist1 = WayPointsMenu->addAction(QStringLiteral("Add SV Pos. to WP list"));
    AddSVPostoWaypointlist1->setObjectName("AddSVPostoWaypointlist1");
    AddSVPostoWaypointlist1->setShortcut(QKeySequence(Qt::Key_F9));
    AddSVPostoWaypointlist1->setShortcutContext(Qt::WindowShortcut);
    // Queued: the menu closes before a window or message opens.
    connect(Editor1, &QAction::triggered, this, [this] { Editor1Click(); }, Qt::QueuedConnection);
    connect(Generator1, &QAction::triggered, this, [this] { Generator1Click(); }, Qt::QueuedConnection);
    connect(AddSVPostoWaypointlist1, &QAction::triggered, this, [this] { AddSVPostoWaypointlist1Click(); },
            Qt::QueuedConnection);
}

void TFNav::buildMissionParts()
{
    m_mission = std::make_unique<TNavMission>();
    IWaypoint = pointTemplate(Panel1, "IWaypoint", pointPicture(QColor(0, 220, 0), QStringLiteral("W")));
    IWaypointWarn = pointTemplate(Panel1, "IWaypointWarn", pointPicture(QColor(255, 60, 60), QStringLiteral("!")));
    IPoi = pointTemplate(Panel1, "IPoi", pointPicture(QColor(0, 220, 255), QStringLiteral("P")));
    IPoiDeactiv = pointTemplate(Panel1, "IPoiDeactiv", pointPicture(QColor(150, 150, 150), QStringLiteral("P")));
    IWPFailsafe = pointTemplate(Panel1, "IWPFailsafe", pointPicture(QColor(255, 140, 0), QStringLiteral("F")));
    ILandingPoint = pointTemplate(Panel1, "ILandingPoint", pointPicture(QColor(255, 230, 0), QStringLiteral("L")));
    IFlyZone = pointTemplate(Panel1, "IFlyZone", pointPicture(QColor(255, 255, 255), QStringLiteral("Z")));

    // The marker menu; its pictures are the list "ImageList1": 0 Waypoint,
    // 1 POI, 2 Failsafe, 3 Landing, 4 Delete, 5 FlyZone.
    const QIcon images[] = {QIcon(IWaypoint->pixmap()),   QIcon(IPoi->pixmap()), QIcon(IWPFailsafe->pixmap()),
                            QIcon(ILandingPoint->pixmap()), deleteIcon(),         QIcon(IFlyZone->pixmap())};
    WaypointPopupMenu = new QMenu(this);
    WaypointPopupMenu->setObjectName("WaypointPopupMenu");
    auto item = [this](const char *name, const QString &caption, const QIcon &icon, void (TFNav::*click)()) {
        QAction *a = WaypointPopupMenu->addAction(icon, caption);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, click] { (this->*click)(); });
        return a;
    };
    Changepointtype1 = item("Changepointtype1", QStringLiteral("Change Point-type to POI"), images[1],
                            &TFNav::Changepointtype1Click);
    ChangePointtypetoWaypoint1 = item("ChangePointtypetoWaypoint1", QStringLiteral("Change Point-type to Waypoint"),
                                      images[0], &TFNav::ChangePointtypetoWaypoint1Click);
    ChangePointtypetoFailsafe1 = item("ChangePointtypetoFailsafe1", QStringLiteral("Change Point-type to Landing"),
                                      images[3], &TFNav::ChangePointtypetoFailsafe1Click);
    ChangePointtoFailsafe1 = item("ChangePointtoFailsafe1", QStringLiteral("Change Point-type to Failsafe"), images[2],
                                  &TFNav::ChangePointtoFailsafe1Click);
    WaypointPopupMenu->addSeparator();
    ChangePointtypetoFlyZone1 = item("ChangePointtypetoFlyZone1", QStringLiteral("Change Point-type to FlyZone"),
                                     images[5], &TFNav::ChangePointtypetoFlyZone1Click);
    WaypointPopupMenu->addSeparator();
    Delete1 = item("Delete1", QStringLiteral("Delete"), images[4], &TFNav::Delete1Click);

    buildMissionButtons();
    // The click marker takes the right button's release.
    Image3->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    Image3->installEventFilter(this);
}

// The mission buttons sit in a bar of their own above the OSD panel, which
// has no width to spare.
QWidget *TFNav::buildMissionButtons()
{
    auto *bar = new QToolBar(QStringLiteral("Mission"), this);
    bar->setObjectName("PMissionButtons");
    bar->setMovable(false);
    bar->setFloatable(false);
    addToolBar(Qt::TopToolBarArea, bar);
    auto button = [&](const char *name, const QString &text, const QString &hint, const std::function<void()> &click) {
        auto *b = new QToolButton(bar);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(hint);
        b->setAccessibleName(hint);
        connect(b, &QToolButton::clicked, this, click);
        bar->addWidget(b);
        return b;
    };
    BSendToWb = button("BSendToWb", QStringLiteral("Send WP"), QStringLiteral("Send waypoints to WayBoard"),
                       [] { nav::Needs().SendToWayBoard(); });
    BReceiveFromWB = button("BReceiveFromWB", QStringLiteral("Read WP"),
                            QStringLiteral("Receive Waypoints from WayBoard"), [] {
                                nav::Needs().ShowMissionList();
                                nav::Needs().ReceiveFromWayBoard();
                            });
    BHomePosition = button("BHomePosition", QStringLiteral("Home"),
                           QStringLiteral("Delete waypoint and fly to HomePosition..."),
                           [] { nav::Needs().DeleteAndFlyHome(); });
    BFlyTo = button("BFlyTo", QStringLiteral("Fly To"), QStringLiteral("Fly To..."), [] { nav::Needs().ShowFlyTo(); });
    BSimulator = button("BSimulator", QStringLiteral("Sim"), QStringLiteral("Start simulator..."),
                        [] { nav::Needs().ShowSimulator(); });
    BWPGen = button("BWPGen", QStringLiteral("WP Gen"), QStringLiteral("Waypoint Generator"),
                    [this] { Generator1Click(); });
    return bar;
}

// ---- Drawing

nav::PictureFrame TFNav::pictureFrame() const
{
    return {m_picture.size(), Image1->size(), Map};
}

QImage TFNav::MissionCanvas() const
{
    return m_mission->Canvas.isNull() ? m_picture.toImage() : m_mission->Canvas;
}

QLabel *TFNav::MissionMarker(int row) const
{
    return row >= 1 && row <= nav::kMissionPoints ? m_mission->FMarkerImages[std::size_t(row - 1)] : nullptr;
}

QLabel *TFNav::MissionLabel(int row) const
{
    return row >= 1 && row <= nav::kMissionPoints ? m_mission->FMarkerLabels[std::size_t(row - 1)] : nullptr;
}

void TFNav::RefreshMapMarkers()
{
    // Drawn when the map's controls are made.
    if (!m_mission) {
        m_kept.markersDue = true;
        return;
    }
    TNavMission &m = *m_mission;
    const nav::MissionMapPoints points = nav::Needs().MissionPoints();
    const nav::PictureFrame frame = pictureFrame();
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // A fresh copy of the untouched picture: no line of before can remain.
    m.Canvas = m_picture.isNull() ? QImage() : m_picture.toImage();
    m.PictureKey = m_picture.cacheKey();
    const int drawn = m.Lines.Refresh(m.Canvas, points, frame);
    const QColor labelColor = nav::Needs().MissionLabelColor();
    for (int k = 0; k < nav::kMissionPoints; ++k) {
        QLabel *&marker = m.FMarkerImages[std::size_t(k)];
        QLabel *&label = m.FMarkerLabels[std::size_t(k)];
        if (k >= drawn) {
            // Gone, or after a cell that is no number: no marker of an older state stays.
            for (QLabel **l : {&marker, &label})
                if (*l) {
                    (*l)->hide();
                    (*l)->deleteLater();
                    *l = nullptr;
                }
            continue;
        }
        const nav::MissionMapPoint &p = points[std::size_t(k)];
        if (!marker) {
            marker = new QLabel(Panel1);
            marker->setObjectName(QStringLiteral("WaypointMarker%1").arg(k + 1));
            marker->installEventFilter(this);
            label = new QLabel(Panel1);
            label->setObjectName(QStringLiteral("WaypointLabel%1").arg(k + 1));
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            QFont f = label->font();
            f.setPointSize(8);
            f.setBold(true);
            label->setFont(f);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        label->setText(QStringLiteral("P") + QString::number(k + 1));
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, labelColor);
        label->setPalette(pal);
        label->adjustSize();
        const QLabel *pattern = IWaypoint;
        switch (p.type) {
        case nav::point::POI: pattern = IPoi; break;
        case nav::point::Failsafe: pattern = IWPFailsafe; break;
        case nav::point::Landing: pattern = ILandingPoint; break;
        case nav::point::FlyZone: pattern = IFlyZone; break;
        default: pattern = p.altitude.value_or(0) < 0 ? IWaypointWarn : IWaypoint; break;
        }
        marker->setPixmap(pattern->pixmap());
        marker->setFixedSize(pattern->size());
        marker->setToolTip(MarkerHint(p, k + 1, [](const QString &t) { return nav::Tr(t); }));
        placeMarker(marker, *p.longitude, *p.latitude);
        label->move(marker->x() - label->width(), marker->y());
        label->show();
        label->raise();
        marker->raise();
    }
    showMission({}, true);
    QApplication::restoreOverrideCursor();
}

// Image1 shows the picture with its lines: the picture's fitted copy with the
// lines' strips scaled in (`whole`), or only the strips given changed.
void TFNav::showMission(const std::vector<QRect> &strips, bool whole)
{
    TNavMission &m = *m_mission;
    const QSize size = Image1->size();
    const std::vector<QLine> lines = m.Lines.Lines();
    if (m.Canvas.isNull() || size.isEmpty() || (whole && lines.empty())) {
        m.Shown = QPixmap();
        fitPicture();
        return;
    }
    const nav::PictureFrame frame = pictureFrame();
    std::vector<QRect> todo = strips;
    if (whole) {
        todo.clear();
        long long area = 0;
        for (const QLine &l : lines)
            for (const QRect &r : nav::LineStrips(l, m.Lines.Width, frame)) {
                todo.push_back(r);
                area += (long long)r.width() * r.height();
            }
        if (area > (long long)size.width() * size.height() / 2) {
            m.Shown = QPixmap::fromImage(m.Canvas.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            Image1->setPixmap(m.Shown);
            return;
        }
        m.Shown = fittedPicture(m_picture, size);
    }
    if (m.Shown.size() != size)
        m.Shown = QPixmap::fromImage(m.Canvas.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    const double sx = double(m.Canvas.width()) / size.width(), sy = double(m.Canvas.height()) / size.height();
    const QRect canvasRect = m.Canvas.rect();
    QPainter p(&m.Shown);
    for (const QRect &r : todo) {
        const QRect source = QRect(QPoint(int(r.left() * sx), int(r.top() * sy)),
                                   QPoint(int(std::ceil((r.right() + 1) * sx)) - 1, int(std::ceil((r.bottom() + 1) * sy)) - 1))
                             & canvasRect;
        if (source.isEmpty())
            continue;
        p.drawImage(r, m.Canvas.copy(source).scaled(r.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    p.end();
    Image1->setPixmap(m.Shown);
}

void TFNav::raiseMissionMarkers()
{
    if (!m_mission)
        return;
    for (std::size_t k = 0; k < m_mission->FMarkerImages.size(); ++k) {
        if (m_mission->FMarkerLabels[k])
            m_mission->FMarkerLabels[k]->raise();
        if (m_mission->FMarkerImages[k])
            m_mission->FMarkerImages[k]->raise();
    }
}

void TFNav::DrawRoute(int row)
{
    TNavMission &m = *m_mission;
    if (QLabel *label = MissionLabel(row))
        label->hide();
    if (m.Canvas.isNull() || m.PictureKey != m_picture.cacheKey())
        return;
    const nav::PictureFrame frame = pictureFrame();
    const std::vector<QLine> touched = m.Lines.DrawRoute(m.Canvas, row, nav::Needs().MissionPoints(), frame);
    if (touched.empty())
        return;
    std::vector<QRect> strips;
    for (const QLine &l : touched) {
        const std::vector<QRect> s = nav::LineStrips(l, m.Lines.Width, frame);
        strips.insert(strips.end(), s.begin(), s.end());
    }
    showMission(strips, false);
}

// ---- Mouse

bool TFNav::missionEvent(QObject *o, QEvent *e)
{
    if (o == Image3) {
        if (e->type() == QEvent::MouseButtonRelease)
            Image3MouseUp(static_cast<QMouseEvent *>(e)->button());
        return false;
    }
    if (!m_mission)
        return false;
    auto *marker = qobject_cast<QLabel *>(o);
    if (!marker || m_mission->RowOf(marker) == 0)
        return false;
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        IWaypointMouseDown(marker);
        return true;
    case QEvent::MouseMove:
        IWaypointMouseMove(marker, static_cast<QMouseEvent *>(e)->position().toPoint());
        return true;
    case QEvent::MouseButtonRelease:
        IWaypointMouseUp(marker, static_cast<QMouseEvent *>(e)->button());
        return true;
    default:
        return false;
    }
}

void TFNav::Image1MouseDown(Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers modifiers)
{
    BuildWidgets();
    try {
        const QPointF geo = Map.MapPixelToGeo(at.x(), at.y(), Image1->height());
        TargetPointLon = geo.x();
        TargetPointLat = geo.y();
        Image3->show();
        placeClickMarker();
        TargetPointClicked = true;
        nav::NavNeeds &n = nav::Needs();
        n.EnableTargetCommands();
        if (button != Qt::RightButton || !WayPointsMenu->menuAction()->isVisible())
            return;
        if (modifiers & Qt::ControlModifier) {
            n.TickPOI();
            n.AddPresetPoint(nav::point::POI);
        } else if (modifiers & Qt::AltModifier) {
            n.AddPresetPoint(nav::point::FlyZone);
        } else {
            n.AddPresetPoint(nav::point::Waypoint);
        }
    } catch (...) {
        setWindowTitle(QStringLiteral("#"));
    }
}

void TFNav::Image3MouseUp(Qt::MouseButton button)
{
    if (button == Qt::RightButton)
        nav::Needs().AddButtonClick();
}

void TFNav::IWaypointMouseDown(QLabel *marker)
{
    const int row = m_mission->RowOf(marker);
    if (row == 0)
        return;
    MarkerDragging = true;
    nav::Needs().SelectPointRow(row);
    nav::Needs().SetBlinkTimer(false);
}

void TFNav::IWaypointMouseMove(QLabel *marker, QPoint at)
{
    const int row = m_mission->RowOf(marker);
    if (!MarkerDragging || row == 0)
        return;
    try {
        const QPoint p = marker->mapTo(Panel1, at) - Image1->pos();
        const QPointF geo = Map.MapPixelToGeo(p.x(), p.y(), Image1->height());
        TargetPointLon = geo.x();
        TargetPointLat = geo.y();
        marker->move(Map.MarkerPosition(Image1->geometry(), TargetPointLon, TargetPointLat, kDragHalf, kDragHalf));
        nav::Needs().SetPointPosition(row, TargetPointLat, TargetPointLon);
        DrawRoute(row);
    } catch (...) {
        // The drag goes on with the next move.
    }
}

void TFNav::IWaypointMouseUp(QLabel *marker, Qt::MouseButton button)
{
    const int row = m_mission->RowOf(marker);
    MarkerDragging = false;
    nav::Needs().RefreshMapMarkers();
    nav::Needs().SetBlinkTimer(true);
    if (button == Qt::RightButton && row != 0) {
        m_mission->PopupRow = row;
        WaypointPopupMenu->popup(QCursor::pos());
    }
}

void TFNav::BlinkMarkerLabel(int row, int previous, const QColor &color)
{
    // No labels before the first show; that show draws them afresh.
    if (!m_mission)
        return;
    auto setColor = [](QLabel *label, const QColor &c) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, c);
        label->setPalette(pal);
    };
    if (QLabel *old = MissionLabel(previous))
        setColor(old, color);
    if (previous != 0 || row != 0)
        if (QLabel *marker = MissionMarker(row))
            marker->raise();
    if (QLabel *label = MissionLabel(row))
        setColor(label, label->palette().color(QPalette::WindowText) == QColor(Qt::black) ? QColor(Qt::white)
                                                                                        : QColor(Qt::black));
}

void TFNav::ShowMarkerMenu(int row)
{
    BuildWidgets();
    QLabel *marker = MissionMarker(row);
    if (!marker)
        return;
    m_mission->PopupRow = row;
    WaypointPopupMenu->popup(marker->mapToGlobal(QPoint(0, 0)));
}

// ---- The marker menu

void TFNav::setPointType(std::uint8_t type)
{
    const int row = m_mission->PopupRow;
    const nav::MissionMapPoints points = nav::Needs().MissionPoints();
    if (row < 1 || row > int(points.size()))
        return;
    nav::Needs().SetPointType(row, type);
    nav::Needs().RefreshMapMarkers();
}

void TFNav::Changepointtype1Click()
{
    const int row = m_mission->PopupRow;
    const nav::MissionMapPoints points = nav::Needs().MissionPoints();
    if (row < 1 || row > int(points.size()))
        return;
    if (points[std::size_t(row - 1)].type == nav::point::POI) {
        setPointType(nav::point::Waypoint);
        return;
    }
    nav::Needs().TickPOI();
    setPointType(nav::point::POI);
}

void TFNav::ChangePointtypetoWaypoint1Click() { setPointType(nav::point::Waypoint); }
void TFNav::ChangePointtypetoFailsafe1Click() { setPointType(nav::point::Landing); }
void TFNav::ChangePointtoFailsafe1Click() { setPointType(nav::point::Failsafe); }
void TFNav::ChangePointtypetoFlyZone1Click() { setPointType(nav::point::FlyZone); }

void TFNav::Delete1Click()
{
    const int row = m_mission->PopupRow;
    if (row >= 1 && row <= int(nav::Needs().MissionPoints().size()))
        nav::Needs().DeletePoint(row);
}

// ---- The WayPoints menu

void TFNav::Editor1Click() { nav::Needs().ShowMissionList(); }

void TFNav::Generator1Click() { nav::Needs().ShowGenerator(); }

// The aircraft's position from the last OSD record with a fix in this run;
// the menu's captions are no source: they are stored, and a mission file
// writes its first point into them.
void TFNav::AddSVPostoWaypointlist1Click()
{
    const std::optional<nav::Fix> &fix = nav::ProgramLastFix().Get();
    if (!fix) {
        platform::ShowMessage(this,
                              nav::Tr(QStringLiteral("No GPS fix of the aircraft received yet: no position to add.")),
                              nav::Tr(QStringLiteral("ERROR")), platform::MsgIcon::Warning);
        return;
    }
    TargetPointLat = fix->lat;
    TargetPointLon = fix->lon;
    nav::Needs().AddWaypoint(nav::point::Waypoint, ImgPosTag, fix->altitude);
    activateWindow();
    setFocus();
}
