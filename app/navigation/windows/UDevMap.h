#pragma once

#include "navigation/model/DeviationTrack.h"

#include "platform/widgets/FormStorage.h"

#include <QDialog>
#include <QWidget>

#include <array>
#include <functional>

class QAction;
class QMenu;
class QTimer;
class QToolButton;

// The chart of the deviation map: the track in metres on the crossing
// bottom and left axes with distance rings, and the sky plot on hidden
// axes from -10 to 10 over the same area.
class TDevChart : public QWidget {
    Q_OBJECT
public:
    TDevChart(const nav::DeviationTrack &track, const nav::SkyPlot &sky, QWidget *parent = nullptr);

    bool SkyPlotOn = false;
    // The area the axes span, inside the margins that hold the labels.
    QRect ChartRect() const;
    QPointF ToMetres(const QPoint &pixel) const;
    QPointF FromMetres(const QPointF &metres) const;
    QPointF FromSky(const QPointF &sky) const;
    // Index of the satellite point under the pixel, -1 for none.
    int SatelliteAt(const QPoint &pixel) const;

    std::function<void(QMouseEvent *)> OnMouseDown, OnMouseMove;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;

private:
    void drawRings(QPainter &p, const QRect &area) const;
    void drawAxes(QPainter &p, const QRect &area) const;
    const nav::DeviationTrack &m_track;
    const nav::SkyPlot &m_sky;
};

// "Deviation map": how a reported position wanders around a reference
// point, and the satellites the receiver reports.
class TFDevMap : public QDialog {
    Q_OBJECT
public:
    explicit TFDevMap(QWidget *parent = nullptr);
    ~TFDevMap() override;

    QWidget *Panel1 = nullptr;
    QToolButton *BResetGraph = nullptr;
    QToolButton *VrBitmapButton1 = nullptr;
    TDevChart *Chart = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *N1min = nullptr, *N2min = nullptr, *N5min = nullptr, *N10min = nullptr, *N15min = nullptr,
            *N30min = nullptr, *N60min = nullptr;
    QAction *MenuShowSatellites = nullptr;
    QTimer *Timer1 = nullptr;
    platform::TFormStorage FormStorage1{QStringLiteral("DevMap")};

    // Callers: the map window (AddNavPosition, SetTargetPosition) and the GPS
    // monitor (AddPosition with its rate, AddSatellite).
    void AddPosition(int rate, double lon, double lat);
    void AddNavPosition(double lon, double lat) { AddPosition(3, lon, lat); }
    void SetTargetPosition(double lon, double lat);
    void AddSatellite(int number, int elevation, int azimuth, const QString &letter, const QColor &color,
                      const QString &hint, int systemNumber);

    void SetReference(double lon, double lat);
    void ResetGraph(bool useCurrent);

    const nav::DeviationTrack &Track() const { return m_track; }
    const nav::SkyPlot &Sky() const { return m_sky; }
    // The time range in minutes (the menu's Tag).
    int TimeRange() const { return m_track.TimeRange; }

    // Handlers
    void FormShow();
    void Timer1Timer();
    void ChartMouseMove(QMouseEvent *e);
    void ChartMouseDown(QMouseEvent *e);
    void BResetGraphMouseDown(Qt::MouseButton button);
    void VrBitmapButton1Click();
    void N1minClick(QAction *item);
    void MenuShowSatellitesClick();

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void buildMenu();
    void restoreSettings();
    void saveSettings();
    std::array<QAction *, 7> timeRangeItems() const;

    nav::DeviationTrack m_track;
    nav::SkyPlot m_sky;
    bool m_resizing = false;
};

extern TFDevMap *FDevMap;
