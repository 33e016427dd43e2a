/*
 * Draws a map that pans and zooms, built from tiles that a TileFetcher brings, and saves the view
 * as a JPEG. The view's place is one world pixel, m_centre, at m_zoom. Every change to it goes
 * through setCentre, which wraps and clamps it and then calls moved. moved repaints at once and
 * fetches the visible tiles once per turn of the event loop. Tiles that arrive are kept in a
 * QCache and drawn by paintMap, which paintEvent and RenderMap share; only paintEvent adds the
 * aircraft symbol.
 */
#include "TileMapView.h"

#include "common/mappicture/GeoComment.h"
#include "common/mappicture/JpegComment.h"
#include "common/mappicture/MapPicture.h"
#include "platform/Colors.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include "platform/FileSave.h"
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace darav {
namespace {
const QColor kBlank(224, 224, 224);
constexpr int kAircraftSize = 16;
} // namespace

// The centre starts at latitude 0, longitude 0 without going through setCentre, so no tile is
// asked for until the first resize or move.
TileMapView::TileMapView(const TileSourceSettings &settings, QWidget *parent)
    : QWidget(parent)
    , m_fetcher(new TileFetcher(settings, this))
    , m_attribution(settings.attribution)
{
    setObjectName(QStringLiteral("TileMap"));
    setMouseTracking(false);
    setCursor(Qt::OpenHandCursor);
    m_centre = WorldPixel(0, 0, m_zoom);
    connect(m_fetcher, &TileFetcher::TileReady, this, [this](const TileKey &key, const QImage &image) {
        // QCache takes ownership of the copy at cost 1, so the 400-cost cache holds up to 400
        // tiles and deletes the least recently used beyond that.
        m_tiles.insert(key, new QImage(image));
        update();
    });
    // A failed tile stays out of m_tiles, so the next fetchVisible asks for it again; this repaint
    // only refreshes the view.
    connect(m_fetcher, &TileFetcher::TileFailed, this, [this](const TileKey &) { update(); });
}

QPoint TileMapView::TopLeft() const
{
    // Rounds to whole pixels so tiles land on pixel edges; for example, centre x 500.3 in a
    // 301-wide view gives floor(500.3 - 150.5 + 0.5) = 350.
    return QPoint(int(std::floor(m_centre.x() - width() / 2.0 + 0.5)), int(std::floor(m_centre.y() - height() / 2.0 + 0.5)));
}

double TileMapView::CentreLatitude() const { return PixelLatitude(TopLeft().y() + height() / 2.0, m_zoom); }
double TileMapView::CentreLongitude() const { return PixelLongitude(TopLeft().x() + width() / 2.0, m_zoom); }

void TileMapView::setCentre(QPointF c)
{
    const double world = WorldSize(m_zoom);
    // Round the world sideways; up and down the map ends at its edges.
    c.setX(std::fmod(std::fmod(c.x(), world) + world, world));
    // After the wrap, x = -10 in a 512-pixel world becomes 502. The y of the centre stays at least
    // half a view from each edge. A world no taller than the view, such as 256 pixels at zoom 0 in
    // a 400-high view, is centred at 128.
    const double half = height() / 2.0;
    c.setY(world > height() ? std::clamp(c.y(), half, world - half) : world / 2.0);
    m_centre = c;
    moved();
}

void TileMapView::SetZoom(int zoom)
{
    Show(CentreLatitude(), CentreLongitude(), zoom);
}

void TileMapView::GoTo(double lat, double lon) { Show(lat, lon, m_zoom); }

void TileMapView::Show(double lat, double lon, int zoom)
{
    if (!std::isfinite(lat) || !std::isfinite(lon))
        return;
    // Zoom is clamped before projecting, so the world pixel matches the zoom actually used.
    m_zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    setCentre(WorldPixel(lat, lon, m_zoom));
}

void TileMapView::SetAircraft(double lat, double lon)
{
    if (!std::isfinite(lat) || !std::isfinite(lon))
        return;
    // Stored as latitude in x and longitude in y; paintEvent projects it again at the current zoom
    // on every paint.
    m_aircraft = QPointF(lat, lon);
    update();
}

// Every move asks for the tiles now in view that are not there yet (those
// that failed before among them) and drops requests for tiles gone from it,
// once the moves of one turn of the event loop are done: only the view that
// is finally shown is fetched.
void TileMapView::moved()
{
    update();
    if (m_fetchQueued)
        return;
    m_fetchQueued = true;
    // The zero timer runs after the pending events, so the many moves of a drag within one turn
    // cost a single fetch.
    QTimer::singleShot(0, this, [this] {
        m_fetchQueued = false;
        fetchVisible();
    });
}

void TileMapView::fetchVisible()
{
    // A hidden view wants nothing, so KeepOnly drops every request.
    const QList<TileKey> wanted = isVisible() ? VisibleTiles() : QList<TileKey>();
    m_fetcher->KeepOnly(wanted);
    for (const TileKey &key : wanted)
        if (!m_tiles.contains(key))
            m_fetcher->Fetch(key);
}

void TileMapView::paintMap(QPainter &p) const
{
    const QPoint topLeft = TopLeft();
    p.fillRect(rect(), kBlank);
    const int tiles = 1 << m_zoom;
    const QList<int> columns = ColumnsTouching(topLeft.x(), width());
    for (int row : ColumnsTouching(topLeft.y(), height())) {
        if (row < 0 || row >= tiles)
            continue;
        for (int column : columns) {
            // The column stays unwrapped for the drawing position while the key wraps it: with 8
            // tiles, column -1 shows tile 7 just left of column 0.
            const TileKey key{m_zoom, ((column % tiles) + tiles) % tiles, row};
            if (const QImage *tile = m_tiles.object(key))
                p.drawImage(QPoint(column * kTileSize - topLeft.x(), row * kTileSize - topLeft.y()), *tile);
        }
    }
    if (m_attribution.isEmpty())
        return;
    QFont f = p.font();
    f.setPixelSize(11);
    p.setFont(f);
    // Sized to the text plus 4 pixels on each side and 1 above and below, then set in the
    // bottom-right corner.
    const QRect text = p.fontMetrics().boundingRect(m_attribution).adjusted(-4, -1, 4, 1);
    const QRect box(width() - text.width(), height() - text.height(), text.width(), text.height());
    p.fillRect(box, QColor(255, 255, 255, 190));
    p.setPen(QColor(40, 40, 40));
    p.drawText(box, Qt::AlignCenter, m_attribution);
}

void TileMapView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintMap(p);
    if (!m_aircraft)
        return;
    const QPointF at = WorldPixel(m_aircraft->x(), m_aircraft->y(), m_zoom) - QPointF(TopLeft());
    // The aircraft may stand a world's width to the side of the view.
    const double world = WorldSize(m_zoom);
    // Tries the unshifted place and one world to the left and right; each copy within 16 pixels of
    // the view is drawn.
    for (double shift : {0.0, -world, world}) {
        const QPointF c = at + QPointF(shift, 0);
        if (!rect().adjusted(-kAircraftSize, -kAircraftSize, kAircraftSize, kAircraftSize).contains(c.toPoint()))
            continue;
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(platform::colors::kWhite, 2));
        p.setBrush(platform::colors::kDarkRed);
        p.drawEllipse(c, kAircraftSize / 2.0, kAircraftSize / 2.0);
        p.drawLine(c - QPointF(kAircraftSize, 0), c - QPointF(kAircraftSize / 2.0, 0));
        p.drawLine(c + QPointF(kAircraftSize, 0), c + QPointF(kAircraftSize / 2.0, 0));
    }
}

QImage TileMapView::RenderMap() const
{
    // Format_RGB32 has no alpha; paintMap first fills the whole rect with kBlank, so no pixel is
    // left undefined.
    QImage image(size(), QImage::Format_RGB32);
    QPainter p(&image);
    paintMap(p);
    return image;
}

bool TileMapView::AnyTileShown() const
{
    const QList<TileKey> visible = VisibleTiles();
    return std::any_of(visible.begin(), visible.end(), [this](const TileKey &key) { return m_tiles.contains(key); });
}

QString TileMapView::SaveMap(const QString &folder) const
{
    // A blank picture is no map.
    if (width() <= 0 || height() <= 0 || !AnyTileShown() || !QDir().mkpath(folder))
        return QString();
    const Edges e = VisibleEdges();
    // GeoText takes the edges in the order top, bottom, left, right; the file name carries the
    // time to the second.
    const QByteArray bytes = nav::WriteJpegComment(nav::EncodeJpeg(RenderMap()), nav::GeoText(e.top, e.bottom, e.left, e.right));
    const QDir dir(folder);
    const QString stem = QStringLiteral("OnlineMap_") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    // Never over a file, not even one made meanwhile: "_2", "_3"... instead.
    QString name = dir.absoluteFilePath(stem + QStringLiteral(".jpg"));
    return platform::SaveNewFile(name, bytes) ? name : QString();
}

void TileMapView::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // Wraps and clamps the centre again for the new height, and starts a fetch for the tiles that
    // the new size shows.
    setCentre(m_centre);
}

void TileMapView::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(e);
    m_dragFrom = e->position().toPoint();
    setCursor(Qt::ClosedHandCursor);
}

void TileMapView::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_dragFrom)
        return QWidget::mouseMoveEvent(e);
    const QPoint now = e->position().toPoint();
    const QPoint step = now - *m_dragFrom;
    // The drag origin moves with every event, so each step is the movement since the last event.
    // The centre moves opposite to the pointer, so the map follows the pointer.
    m_dragFrom = now;
    if (!step.isNull())
        setCentre(m_centre - QPointF(step));
}

void TileMapView::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(e);
    // Only the left button ends a drag, matching the press.
    m_dragFrom.reset();
    setCursor(Qt::OpenHandCursor);
}

void TileMapView::wheelEvent(QWheelEvent *e)
{
    // One zoom step per notch; touchpads send smaller steps that add up.
    m_wheelRest += e->angleDelta().y();
    // Integer division truncates toward zero: 60 + 60 gives one step with nothing left over, while
    // -90 gives no step and keeps -90 for the next event.
    const int steps = m_wheelRest / 120;
    m_wheelRest -= steps * 120;
    const int zoom = std::clamp(m_zoom + steps, kMinZoom, kMaxZoom);
    // Accepted even at a zoom limit, so the wheel event does not pass on to the parent widget.
    e->accept();
    if (zoom == m_zoom)
        return;
    // The place under the pointer stays under it.
    const QPointF pointer = e->position();
    const QPointF offset = pointer - QPointF(width() / 2.0, height() / 2.0);
    const QPointF world = QPointF(TopLeft()) + pointer;
    // Going from zoom 3 to 4 gives scale 2: the world pixel under the pointer doubles, and
    // subtracting the pointer's offset from the view centre keeps that place under the pointer.
    const double scale = std::ldexp(1.0, zoom - m_zoom);
    m_zoom = zoom;
    setCentre(world * scale - offset);
}

} // namespace darav

#include "moc_TileMapView.cpp"
