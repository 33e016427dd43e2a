// The markers on the map: the aircraft, the board's target, home and
// failsafe, the click marker, and the mission's points with their labels and
// lines, edited with the mouse and the marker menu.
#include "NavRoute.h"
#include "NavPicture.h"

#include "navigation/model/NavNeeds.h"

#include "platform/widgets/Gauges.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

// Set on a mission marker's press and cleared on any marker release; a mouse move drags a marker
// only while it is set. It is declared at namespace scope without static, so it is not private to
// this file.
bool MarkerDragging = false;

using namespace nav::colors;

namespace {

// The click and a dragged marker are centred by the aircraft marker's half size.
constexpr int kDragHalf = 7;
// The side in pixels of each mission point picture and of the delete icon.
constexpr int kMarkerSize = 15;

// Draws a filled disc with a 1-pixel black rim and a bold 10-pixel sign centred on it. The disc is
// inset by half a pixel so the antialiased rim stays inside the 15 by 15 square.
QPixmap pointPicture(const QColor &fill, const QString &sign)
{
    QPixmap pm(kMarkerSize, kMarkerSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kBlack, 1));
    p.setBrush(fill);
    p.drawEllipse(QRectF(0.5, 0.5, kMarkerSize - 1, kMarkerSize - 1));
    QFont f = p.font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.setPen(kBlack);
    p.drawText(QRect(0, 0, kMarkerSize, kMarkerSize), Qt::AlignCenter, sign);
    return pm;
}

// Draws a dark red X from corner (3,3) to (12,12) and back. It becomes entry 4 of the menu's
// pictures.
QIcon deleteIcon()
{
    QPixmap pm(kMarkerSize, kMarkerSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kDarkRed, 2.5));
    p.drawLine(3, 3, 12, 12);
    p.drawLine(12, 3, 3, 12);
    return QIcon(pm);
}

// The aircraft's, target's, home's and failsafe's pictures: a coloured ring with its sign.
QPixmap markerPicture(int size, const QColor &color, const QString &sign)
{
    // The ring is inset by 1 pixel so the 2-pixel pen fits inside the square. The sign's pixel
    // size is the side less 4, so a 13-pixel marker gets a 9-pixel letter.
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

// A marker picture the map's mouse events pass through.
QLabel *marker(QWidget *parent, const char *name, const QPixmap &picture)
{
    // The label takes exactly the picture's size. Transparency to mouse events lets clicks fall
    // through to the map beneath it.
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setPixmap(picture);
    l->setFixedSize(picture.size());
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

// A hidden template: the mission markers are copies of its picture.
QLabel *pointTemplate(QWidget *parent, const char *name, const QPixmap &picture)
{
    // A template is never shown; only its pixmap and size are copied onto the real markers.
    QLabel *l = marker(parent, name, picture);
    l->hide();
    return l;
}

} // namespace

// Only the host is copied here. No widget exists until BuildMarkers and BuildMissionParts run.
TNavRoute::TNavRoute(const Host &host)
    : m_host(host)
{
}

// Returns the 1-based mission row whose marker is `o`: the third slot gives 3. It returns 0 for
// anything else. The null check comes first because empty slots hold nullptr, and a search for
// null would match the first empty slot.
int TNavRoute::rowOf(const QObject *o) const
{
    if (!o)
        return 0;
    const auto it = std::find(FMarkerImages.begin(), FMarkerImages.end(), o);
    return it == FMarkerImages.end() ? 0 : int(it - FMarkerImages.begin()) + 1;
}

// Must run before BuildMissionParts, which uses m_panel and Image3. The target marker starts
// visible, while home and failsafe stay hidden until placeMarker first shows them.
void TNavRoute::BuildMarkers(QWidget *panel)
{
    m_panel = panel;
    ITarget = marker(panel, "ITarget", markerPicture(13, kRed, QStringLiteral("T")));
    IHome = marker(panel, "IHome", markerPicture(13, kLime, QStringLiteral("H")));
    IHome->hide();
    IWPFailsafe_active
        = marker(panel, "IWPFailsafe_active", markerPicture(13, kOrange, QStringLiteral("F")));
    IWPFailsafe_active->hide();
    // A 14 by 14 dark red disc kept unmarked in m_aircraft. DrawHeadingNeedle paints each needle
    // on a fresh copy of it.
    m_aircraft = QPixmap(14, 14);
    m_aircraft.fill(Qt::transparent);
    {
        QPainter p(&m_aircraft);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kRed, 1));
        p.setBrush(QColor(160, 0, 0));
        p.drawEllipse(QRectF(0.5, 0.5, 13, 13));
    }
    ImgPos = marker(panel, "ImgPos", m_aircraft);
    {
        // An aqua cross, vertical at x 7 and horizontal at y 8. The painter is ended before the
        // pixmap is handed to the label, and the marker stays hidden until the first click on the
        // map.
        QPixmap cross(15, 16);
        cross.fill(Qt::transparent);
        QPainter p(&cross);
        p.setPen(QPen(kAqua, 2));
        p.drawLine(7, 1, 7, 14);
        p.drawLine(1, 8, 13, 8);
        p.end();
        Image3 = marker(panel, "Image3", cross);
        Image3->hide();
    }

}

void TNavRoute::BuildMissionParts()
{
    // All templates are parented to m_panel, so BuildMarkers must already have set it.
    IWaypoint = pointTemplate(m_panel, "IWaypoint", pointPicture(kMidGreen, QStringLiteral("W")));
    IWaypointWarn = pointTemplate(m_panel, "IWaypointWarn", pointPicture(QColor(255, 60, 60), QStringLiteral("!")));
    IPoi = pointTemplate(m_panel, "IPoi", pointPicture(QColor(0, 220, 255), QStringLiteral("P")));
    IPoiDeactiv = pointTemplate(m_panel, "IPoiDeactiv", pointPicture(QColor(150, 150, 150), QStringLiteral("P")));
    IWPFailsafe = pointTemplate(m_panel, "IWPFailsafe", pointPicture(QColor(255, 140, 0), QStringLiteral("F")));
    ILandingPoint = pointTemplate(m_panel, "ILandingPoint", pointPicture(QColor(255, 230, 0), QStringLiteral("L")));
    IFlyZone = pointTemplate(m_panel, "IFlyZone", pointPicture(kWhite, QStringLiteral("Z")));

    // The marker menu; its pictures are the list "ImageList1": 0 Waypoint,
    // 1 POI, 2 Failsafe, 3 Landing, 4 Delete, 5 FlyZone.
    const QIcon images[] = {QIcon(IWaypoint->pixmap()),   QIcon(IPoi->pixmap()), QIcon(IWPFailsafe->pixmap()),
                            QIcon(ILandingPoint->pixmap()), deleteIcon(),         QIcon(IFlyZone->pixmap())};
    // Each entry calls a member through the lambda. The handlers act on PopupRow, so every caller
    // sets PopupRow before popup.
    WaypointPopupMenu = new QMenu(m_host.window);
    WaypointPopupMenu->setObjectName("WaypointPopupMenu");
    auto item = [this](const char *name, const QString &caption, const QIcon &icon, void (TNavRoute::*click)()) {
        QAction *a = WaypointPopupMenu->addAction(icon, caption);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, click] { (this->*click)(); });
        return a;
    };
    // Entries pair captions with handlers by what the handler sets. The object named
    // ChangePointtypetoFailsafe1 sets Landing, and ChangePointtoFailsafe1 sets Failsafe.
    Changepointtype1 = item("Changepointtype1", QStringLiteral("Change Point-type to POI"), images[1],
                            &TNavRoute::Changepointtype1Click);
    ChangePointtypetoWaypoint1 = item("ChangePointtypetoWaypoint1", QStringLiteral("Change Point-type to Waypoint"),
                                      images[0], &TNavRoute::ChangePointtypetoWaypoint1Click);
    ChangePointtypetoFailsafe1 = item("ChangePointtypetoFailsafe1", QStringLiteral("Change Point-type to Landing"),
                                      images[3], &TNavRoute::ChangePointtypetoFailsafe1Click);
    ChangePointtoFailsafe1 = item("ChangePointtoFailsafe1", QStringLiteral("Change Point-type to Failsafe"), images[2],
                                  &TNavRoute::ChangePointtoFailsafe1Click);
    WaypointPopupMenu->addSeparator();
    ChangePointtypetoFlyZone1 = item("ChangePointtypetoFlyZone1", QStringLiteral("Change Point-type to FlyZone"),
                                     images[5], &TNavRoute::ChangePointtypetoFlyZone1Click);
    WaypointPopupMenu->addSeparator();
    Delete1 = item("Delete1", QStringLiteral("Delete"), images[4], &TNavRoute::Delete1Click);

    // The click marker takes the right button's release.
    Image3->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    Image3->installEventFilter(this);
    m_built = true;
}

// The widget position in the panel for a marker centred on lon, lat. The picture's scale computes
// it from the current map rectangle and the given half sizes.
QPoint TNavRoute::markerAt(double lon, double lat, int halfWidth, int halfHeight) const
{
    const TNavPicture &pic = *m_host.picture;
    return pic.Map.MarkerPosition(pic.MapRect(), lon, lat, halfWidth, halfHeight);
}

// Centres `m` on the position using its own half size. It is then shown and raised above the other
// children of the panel.
void TNavRoute::placeMarker(QLabel *m, double lon, double lat)
{
    m->hide();
    m->move(markerAt(lon, lat, m->width() / 2, m->height() / 2));
    m->show();
    m->raise();
}

// Moves only a visible click marker, keeping it on the state's target point. It uses the fixed
// half size kDragHalf rather than its own.
void TNavRoute::PlaceClickMarker()
{
    if (Image3 && !Image3->isHidden()) {
        Image3->move(markerAt(m_host.state->TargetPointLon(), m_host.state->TargetPointLat(), kDragHalf, kDragHalf));
        Image3->raise();
    }
}

// Empty before the controls exist and while the marker is hidden. Otherwise it gives the marker's
// centre in global screen coordinates.
std::optional<QPoint> TNavRoute::ClickMarkerOnScreen() const
{
    if (!Image3 || !Image3->isVisible())
        return std::nullopt;
    return Image3->mapToGlobal(Image3->rect().center());
}

// The state always takes the heading and NeedleEnd always takes the end, even before the aircraft
// marker exists. The needle is drawn only once that marker exists.
void TNavRoute::DrawHeadingNeedle(int heading)
{
    const QPoint end = nav::HeadingNeedleEnd(heading);
    m_host.state->SetAircraftHeading(heading);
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

// Bundles the decoded picture size, the size shown on screen and the scale. The line strips and
// route drawing need all three.
nav::PictureFrame TNavRoute::pictureFrame() const
{
    return {m_host.picture->MapPicture().size(), m_host.picture->MapRect().size(), m_host.picture->Map};
}

// Drops the drawn canvas, the shown copy and the lines. LinesShown answers null until
// RefreshMapMarkers draws again.
void TNavRoute::ForgetLines()
{
    Canvas = QImage();
    Shown = QPixmap();
    Lines.Clear();
}

// Gives the lined picture only while it was made from picture `key` at exactly `size`. After a new
// map, or at another size, it returns null and the plain picture is shown.
QPixmap TNavRoute::LinesShown(qint64 key, QSize size) const
{
    if (!Shown.isNull() && Shown.size() == size && PictureKey == key)
        return Shown;
    return QPixmap();
}

// The board's failsafe, target and home markers, each centred on its position.
void TNavRoute::ShowFailsafe(double lon, double lat) { placeMarker(IWPFailsafe_active, lon, lat); }
void TNavRoute::ShowOsdTarget(double lon, double lat) { placeMarker(ITarget, lon, lat); }
void TNavRoute::ShowHome(double lon, double lat) { placeMarker(IHome, lon, lat); }

// The aircraft: whole pixels before the picture's place and the half size.
QPoint TNavRoute::ShowAircraft(double lon, double lat)
{
    // Converts to whole picture pixels first, then offsets by the map's top-left and the marker's
    // half size. For pixel (100,50), a map at (10,20) and a 14-pixel marker, the marker goes to
    // (103,63). It returns the picture pixel.
    const TNavPicture &pic = *m_host.picture;
    const QPoint px = pic.Map.WholePixels(lon, lat);
    ImgPos->hide();
    ImgPos->move(pic.MapRect().topLeft() + px - QPoint(ImgPos->width() / 2, ImgPos->height() / 2));
    ImgPos->show();
    ImgPos->raise();
    return px;
}

QImage TNavRoute::MissionCanvas() const
{
    // The canvas with the mission drawn on it if one exists. Otherwise it returns a fresh image of
    // the bare picture.
    return Canvas.isNull() ? m_host.picture->MapPicture().toImage() : Canvas;
}

QLabel *TNavRoute::MissionMarker(int row) const
{
    // Rows run from 1 to kMissionPoints; outside that range the result is null. A slot inside the
    // range may also be null when its point has no marker.
    return row >= 1 && row <= nav::kMissionPoints ? FMarkerImages[std::size_t(row - 1)] : nullptr;
}

QLabel *TNavRoute::MissionLabel(int row) const
{
    return row >= 1 && row <= nav::kMissionPoints ? FMarkerLabels[std::size_t(row - 1)] : nullptr;
}

void TNavRoute::RefreshMapMarkers()
{
    // Drawn when the map's controls are made.
    if (!m_built)
        return;
    // Points and frame are read once so every marker and line below uses the same state. The busy
    // cursor is restored at the end.
    const nav::MissionMapPoints points = nav::Needs().MissionPoints();
    const nav::PictureFrame frame = pictureFrame();
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // A fresh copy of the untouched picture: no line of before can remain.
    Canvas = m_host.picture->MapPicture().isNull() ? QImage() : m_host.picture->MapPicture().toImage();
    // Ties the canvas to this picture. DrawRoute draws nothing, and LinesShown returns null, once
    // the picture's key differs.
    PictureKey = m_host.picture->MapPicture().cacheKey();
    Lines.Refresh(Canvas, points, frame);
    const QColor labelColor = nav::Needs().MissionLabelColor();
    for (int k = 0; k < nav::kMissionPoints; ++k) {
        QLabel *&marker = FMarkerImages[std::size_t(k)];
        QLabel *&label = FMarkerLabels[std::size_t(k)];
        // Both the marker and its label of such a row are deleted and their slots cleared.
        if (k >= int(points.size()) || !nav::PointReadable(points[std::size_t(k)])) {
            // Gone, or without a position: no marker of an older state stays.
            for (QLabel **l : {&marker, &label})
                if (*l) {
                    (*l)->hide();
                    (*l)->deleteLater();
                    *l = nullptr;
                }
            continue;
        }
        const nav::MissionMapPoint &p = points[std::size_t(k)];
        // Created on first need. A marker and its label are always made together, so a marker slot
        // that is set implies a label. Only the marker is filtered for mouse events; the label
        // lets them through.
        if (!marker) {
            marker = new QLabel(m_panel);
            marker->setObjectName(QStringLiteral("WaypointMarker%1").arg(k + 1));
            marker->installEventFilter(this);
            label = new QLabel(m_panel);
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
        // The picture follows the point's type, with Waypoint for any other type. A warning
        // overrides every type.
        const QLabel *pattern = IWaypoint;
        switch (p.type) {
        case nav::point::POI: pattern = IPoi; break;
        case nav::point::Failsafe: pattern = IWPFailsafe; break;
        case nav::point::Landing: pattern = ILandingPoint; break;
        case nav::point::FlyZone: pattern = IFlyZone; break;
        default: pattern = IWaypoint; break;
        }
        if (nav::PointWarns(p))
            pattern = IWaypointWarn;
        marker->setPixmap(pattern->pixmap());
        marker->setFixedSize(pattern->size());
        marker->setToolTip(MarkerHint(p, k + 1, [](const QString &t) { return nav::Tr(t); }));
        // After placing the marker, the label's right edge is put at the marker's left edge, on
        // the same top line.
        placeMarker(marker, *p.longitude, *p.latitude);
        label->move(marker->x() - label->width(), marker->y());
        label->show();
        label->raise();
        marker->raise();
    }
    // A whole redraw, which picks between partial strips and a full rescale.
    showMission({}, true);
    QApplication::restoreOverrideCursor();
}

// Shows the mission canvas scaled to the map area. With `whole` it repaints every line's strips;
// otherwise it repaints only `strips`. It falls back to the plain picture when there is no canvas,
// the area is empty, or a whole redraw has no lines.
void TNavRoute::showMission(const std::vector<QRect> &strips, bool whole)
{
    const QSize size = m_host.picture->MapRect().size();
    const std::vector<QLine> lines = Lines.Lines();
    if (Canvas.isNull() || size.isEmpty() || (whole && lines.empty())) {
        Shown = QPixmap();
        m_host.picture->FitPicture();
        return;
    }
    const nav::PictureFrame frame = pictureFrame();
    std::vector<QRect> todo = strips;
    if (whole) {
        todo.clear();
        long long area = 0;
        for (const QLine &l : lines)
            for (const QRect &r : nav::LineStrips(l, Lines.Width, frame)) {
                todo.push_back(r);
                area += (long long)r.width() * r.height();
            }
        // If the strips cover more than half the area it scales the canvas once. For an 800 by 600
        // map that threshold is 240000 pixels. Overlapping strips count twice.
        if (area > (long long)size.width() * size.height() / 2) {
            Shown = QPixmap::fromImage(Canvas.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            m_host.picture->ShowOnMap(Shown);
            return;
        }
        // Otherwise it starts from the cached plain copy and repaints only the strips over it.
        Shown = m_host.picture->Fitted(m_host.picture->MapPicture(), size);
    }
    // A partial redraw whose shown copy is null or of an old size starts from the whole canvas
    // scaled.
    if (Shown.size() != size)
        Shown = QPixmap::fromImage(Canvas.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    // Canvas pixels per shown pixel. With a 1600 canvas shown at 800, sx is 2, and strip columns
    // 10 to 19 read canvas columns 20 to 39. The source is clipped to the canvas.
    const double sx = double(Canvas.width()) / size.width(), sy = double(Canvas.height()) / size.height();
    const QRect canvasRect = Canvas.rect();
    QPainter p(&Shown);
    for (const QRect &r : todo) {
        const QRect source = QRect(QPoint(int(r.left() * sx), int(r.top() * sy)),
                                   QPoint(int(std::ceil((r.right() + 1) * sx)) - 1, int(std::ceil((r.bottom() + 1) * sy)) - 1))
                             & canvasRect;
        if (source.isEmpty())
            continue;
        p.drawImage(r, Canvas.copy(source).scaled(r.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    p.end();
    m_host.picture->ShowOnMap(Shown);
}

// Labels first and markers after, so each marker stays above the labels.
void TNavRoute::RaiseMissionMarkers()
{
    if (!m_built)
        return;
    for (std::size_t k = 0; k < FMarkerImages.size(); ++k) {
        if (FMarkerLabels[k])
            FMarkerLabels[k]->raise();
        if (FMarkerImages[k])
            FMarkerImages[k]->raise();
    }
}

// Hides the dragged row's label. It redraws only while the canvas belongs to the current picture,
// then repaints just the strips of the lines that Lines.DrawRoute reports as touched.
void TNavRoute::DrawRoute(int row)
{
    if (QLabel *label = MissionLabel(row))
        label->hide();
    if (Canvas.isNull() || PictureKey != m_host.picture->MapPicture().cacheKey())
        return;
    const nav::PictureFrame frame = pictureFrame();
    const std::vector<QLine> touched = Lines.DrawRoute(Canvas, row, nav::Needs().MissionPoints(), frame);
    if (touched.empty())
        return;
    std::vector<QRect> strips;
    for (const QLine &l : touched) {
        const std::vector<QRect> s = nav::LineStrips(l, Lines.Width, frame);
        strips.insert(strips.end(), s.begin(), s.end());
    }
    showMission(strips, false);
}

// The click marker's release is forwarded but not consumed. A press, move or release on a mission
// marker is consumed. Objects with row 0 pass through.
bool TNavRoute::eventFilter(QObject *o, QEvent *e)
{
    if (o == Image3) {
        if (e->type() == QEvent::MouseButtonRelease)
            Image3MouseUp(static_cast<QMouseEvent *>(e)->button());
        return false;
    }
    if (!m_built)
        return false;
    auto *marker = qobject_cast<QLabel *>(o);
    if (!marker || rowOf(marker) == 0)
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

// Controls are built first, since Image3 must exist. The geo point comes back as x for longitude
// and y for latitude, and the state takes latitude first. Any exception only sets the window title
// to "#".
void TNavRoute::Image1MouseDown(Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers modifiers)
{
    m_host.buildControls();
    try {
        const QPointF geo = m_host.picture->Map.MapPixelToGeo(at.x(), at.y(), m_host.picture->MapRect().height());
        m_host.state->SetTargetPoint(geo.y(), geo.x());
        Image3->show();
        PlaceClickMarker();
        m_host.state->MarkTargetPointClicked();
        nav::NavNeeds &n = nav::Needs();
        n.EnableTargetCommands();
        if (button != Qt::RightButton || !m_host.waypointsMenuShown())
            return;
        // Control is checked before Alt, so Ctrl+Alt adds a POI.
        if (modifiers & Qt::ControlModifier) {
            n.TickPOI();
            n.AddPresetPoint(nav::point::POI);
        } else if (modifiers & Qt::AltModifier) {
            n.AddPresetPoint(nav::point::FlyZone);
        } else {
            n.AddPresetPoint(nav::point::Waypoint);
        }
    } catch (...) {
        m_host.window->setWindowTitle(QStringLiteral("#"));
    }
}

// Only a right-button release on the click marker counts.
void TNavRoute::Image3MouseUp(Qt::MouseButton button)
{
    if (button == Qt::RightButton)
        nav::Needs().AddButtonClick();
}

// Starts a drag, selects the marker's row and stops the blink timer until the release.
void TNavRoute::IWaypointMouseDown(QLabel *marker)
{
    const int row = rowOf(marker);
    if (row == 0)
        return;
    MarkerDragging = true;
    nav::Needs().SelectPointRow(row);
    nav::Needs().SetBlinkTimer(false);
}

// `at` is in the marker's own coordinates. It is mapped to the panel, then made relative to the
// map's top-left before becoming geo. The marker moves with kDragHalf rather than its own half
// size, and the route is redrawn for that row.
void TNavRoute::IWaypointMouseMove(QLabel *marker, QPoint at)
{
    const int row = rowOf(marker);
    if (!MarkerDragging || row == 0)
        return;
    try {
        const QRect map = m_host.picture->MapRect();
        const QPoint p = marker->mapTo(m_panel, at) - map.topLeft();
        const QPointF geo = m_host.picture->Map.MapPixelToGeo(p.x(), p.y(), map.height());
        m_host.state->SetTargetPoint(geo.y(), geo.x());
        marker->move(markerAt(geo.x(), geo.y(), kDragHalf, kDragHalf));
        nav::Needs().SetPointPosition(row, geo.y(), geo.x());
        DrawRoute(row);
    } catch (...) {
        // The drag goes on with the next move.
    }
}

// Any release ends the drag, even on row 0, and restarts the blink timer. A right release on a
// mission marker opens the menu at the cursor for its row.
void TNavRoute::IWaypointMouseUp(QLabel *marker, Qt::MouseButton button)
{
    const int row = rowOf(marker);
    MarkerDragging = false;
    nav::Needs().RefreshMapMarkers();
    nav::Needs().SetBlinkTimer(true);
    if (button == Qt::RightButton && row != 0) {
        PopupRow = row;
        WaypointPopupMenu->popup(QCursor::pos());
    }
}

// The previous row's label takes `color`. The row's marker is raised unless both rows are 0. The
// row's label swaps between black and white: black becomes white, and any other colour becomes
// black.
void TNavRoute::BlinkMarkerLabel(int row, int previous, const QColor &color)
{
    // No labels before the first show; that show draws them afresh.
    if (!m_built)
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
        setColor(label, label->palette().color(QPalette::WindowText) == kBlack ? kWhite : kBlack);
}

// Builds the controls first, then opens the menu at the marker's top-left corner. A row without a
// marker opens nothing.
void TNavRoute::ShowMarkerMenu(int row)
{
    m_host.buildControls();
    QLabel *marker = MissionMarker(row);
    if (!marker)
        return;
    PopupRow = row;
    WaypointPopupMenu->popup(marker->mapToGlobal(QPoint(0, 0)));
}

// PopupRow is checked against the current points, since the mission may have shrunk since the menu
// opened.
void TNavRoute::setPointType(std::uint8_t type)
{
    const int row = PopupRow;
    const nav::MissionMapPoints points = nav::Needs().MissionPoints();
    if (row < 1 || row > int(points.size()))
        return;
    nav::Needs().SetPointType(row, type);
    nav::Needs().RefreshMapMarkers();
}

// Toggles a POI back to a Waypoint. For any other type it calls TickPOI first and then sets POI.
void TNavRoute::Changepointtype1Click()
{
    const int row = PopupRow;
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

void TNavRoute::ChangePointtypetoWaypoint1Click() { setPointType(nav::point::Waypoint); }

void TNavRoute::ChangePointtypetoFailsafe1Click() { setPointType(nav::point::Landing); }

void TNavRoute::ChangePointtoFailsafe1Click() { setPointType(nav::point::Failsafe); }

void TNavRoute::ChangePointtypetoFlyZone1Click() { setPointType(nav::point::FlyZone); }

// A row that is no longer in the mission is ignored.
void TNavRoute::Delete1Click()
{
    const int row = PopupRow;
    if (row >= 1 && row <= int(nav::Needs().MissionPoints().size()))
        nav::Needs().DeletePoint(row);
}
