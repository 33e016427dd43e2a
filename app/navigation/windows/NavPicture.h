#pragma once

#include "navigation/model/MapScale.h"

#include <QObject>
#include <QPixmap>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <functional>

class QLabel;
class QToolButton;
class QWidget;
class TNavSources;
namespace platform {
class TOverlayImage;
} // namespace platform

// The map picture of the map window: the file it comes from, its scale from
// the corners in its comment, the two pictures of a packed map and the zoom
// between them, and the layout of the map area that shows it stretched.
class TNavPicture : public QObject {
public:
    // What the picture asks of the window that holds it.
    struct Host {
        QWidget *window = nullptr;           // messages, caption, minimum width
        TNavSources *sources = nullptr;      // packed maps
        std::function<void()> buildControls; // the window's controls, unless they exist
        std::function<QPointF()> targetPoint;                       // lon, lat
        std::function<void(double lon, double lat)> setTargetPoint;
        // The scale changed: the click marker follows it.
        std::function<void()> scaleChanged;
        // A new map's overlay (the zoom asks for markers and overlay itself).
        std::function<void()> drawOverlay;
        std::function<void()> afterZoom;
        // The map area was laid out anew (the labels over the map follow it).
        std::function<void(QSize map)> afterLayout;
        // The picture changed: the lines drawn on the old one are gone.
        std::function<void()> pictureChanged;
        // The picture with lines over it while they belong to `key` at `size`; null otherwise.
        std::function<QPixmap(qint64 key, QSize size)> withLines;
    };

    explicit TNavPicture(const Host &host);

    // The picture, its overlay and the ladder in the map area `panel`; the
    // zoom button on `buttons`.
    void BuildControls(QWidget *panel);
    QToolButton *BuildZoomButton(QWidget *buttons);

    // The picture dialog: its file name is the current map file (stored).
    struct {
        QString FileName;
        QString Filter = QStringLiteral("(*.jpg)|*.jpg");
    } OpenPictureDialog;
    nav::MapScale Map;
    float MapAspect = 1.0f;                 // width by height of the last decoded picture
    int ToogleMapViewTag = 1;               // 0 the first picture of a packed map, 1 the second

    // Answers whether a picture was decoded.
    bool LoadMapPicture(const QString &file, bool clearList);
    bool OpenMapFile(const QString &file);   // false: not loaded (and said why)
    void BLoadPictureClick();
    void GeoTag1Click();
    void GeoTagPicture();
    bool CreateMap(double lat, double lon, double widthM, double heightM);
    void BToogleMapViewClick();
    void FormMouseWheelUp();
    void FormMouseWheelDown();
    void Panel1Resize();
    void Image1MouseMove(QPoint at);
    // The first show: the stored map, else a default one beside the program.
    QString DefaultMapFile() const;

    // The map picture at its decoded size (none: the map area is empty).
    const QPixmap &MapPicture() const { return m_picture; }
    // The picture at `size`, scaled once per picture and size.
    QPixmap Fitted(const QPixmap &picture, QSize size);
    // Shows the picture (with its lines, while they belong to it) at Image1's size.
    void FitPicture();
    QWidget *Panel() const { return m_panel; }
    // Where the map picture lies in the map area (empty before the controls).
    QRect MapRect() const;
    // Shows `picture` stretched over the map.
    void ShowOnMap(const QPixmap &picture);
    // The layer over the map that the grid, the track and the shutter marks
    // are drawn on; there from BuildControls on.
    platform::TOverlayImage &Overlay() const { return *ImageGrid; }
    // Whether `o` is that layer: false before it is built, when the map
    // area's own events already reach the window's filter.
    bool IsOverlay(const QObject *o) const;
    // The zoom button, after which the sources' buttons follow.
    QToolButton *ZoomButton() const { return BToogleMapView; }
    // The first show: the hint to load a picture, the overlay on the map.
    void FirstShow();

private:
    QLabel *Panel1Caption = nullptr;
    QLabel *Image1 = nullptr;
    platform::TOverlayImage *ImageGrid = nullptr;
    QLabel *ImgAltitudeLadder = nullptr;    // passes its mouse events to the map
    QToolButton *BToogleMapView = nullptr;  // "Toogle Zoom": the picture of a packed map

    void showPicture(const QPixmap &picture, float aspect);
    void reloadPackedPicture();
    void showGeoTagEdges();
    void afterCorners();

    Host m_host;
    QWidget *m_panel = nullptr;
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
    QString m_shownCorners;            // the geo text of the map on show; empty: none read
    QPixmap m_picture;
    // The fitted copies of the last pictures: a zoom between a packed map's
    // two pictures scales nothing.
    struct FittedCopy {
        qint64 key = 0;
        QSize size;
        QPixmap picture;
    };
    std::array<FittedCopy, 2> m_fitted;
};
