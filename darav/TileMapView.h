#pragma once

#include "TileFetcher.h"
#include "TileMath.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QWidget>

#include <optional>

namespace darav {

// A slippy map: the tiles touching the view, fetched as the view moves. A
// tile that has not come (failed, timed out, not a picture) is left blank and
// asked for again at the next move. Drag pans, the wheel zooms about the
// pointer.
class TileMapView : public QWidget {
    Q_OBJECT
    // Read by the program through the widget it is handed (see DaravExports.h).
    Q_PROPERTY(bool tilesShown READ AnyTileShown)
public:
    explicit TileMapView(const TileSourceSettings &settings, QWidget *parent = nullptr);

    int Zoom() const { return m_zoom; }
    void SetZoom(int zoom);
    // Centres the map on a position.
    void GoTo(double lat, double lon);
    // Centres the map on a position at a zoom level.
    void Show(double lat, double lon, int zoom);
    // Moves the map to a position (the same jump: tiles are fetched only for
    // what is finally shown, not along the way).
    void PanTo(double lat, double lon) { GoTo(lat, lon); }
    // The aircraft symbol's position.
    void SetAircraft(double lat, double lon);
    // The position at the view's centre.
    double CentreLatitude() const;
    double CentreLongitude() const;
    // The world pixel at the view's top-left at the current zoom.
    QPoint TopLeft() const;
    Edges VisibleEdges() const { return ViewEdges(TopLeft(), size(), m_zoom); }
    // Tiles the view shows now.
    QList<TileKey> VisibleTiles() const { return TilesTouching(TopLeft(), size(), m_zoom); }
    bool TileShown(const TileKey &key) const { return m_tiles.contains(key); }
    // Whether any tile in view is drawn: before that the map is blank.
    bool AnyTileShown() const;

    // The visible map without the aircraft symbol, as a picture of the view's size.
    QImage RenderMap() const;
    // Writes the visible map as a JPEG picture carrying the geo text of its
    // corners into `folder` (made when missing); the picture's full name, or
    // an empty text when nothing could be written or no tile is drawn yet.
    QString SaveMap(const QString &folder) const;

    TileFetcher *Fetcher() const { return m_fetcher; }

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;

private:
    void moved();
    void fetchVisible();
    void paintMap(QPainter &p) const;
    void setCentre(QPointF worldCentre);

    TileFetcher *m_fetcher;
    QString m_attribution;
    int m_zoom = 3;
    QPointF m_centre;   // world pixel at m_zoom
    std::optional<QPointF> m_aircraft;   // latitude (x), longitude (y)
    // Decoded tiles, a few screens' worth (cost: tiles).
    QCache<TileKey, QImage> m_tiles{400};
    std::optional<QPoint> m_dragFrom;
    bool m_fetchQueued = false;
    int m_wheelRest = 0;
};

} // namespace darav
