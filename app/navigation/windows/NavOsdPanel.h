#pragma once

#include "navigation/model/KeptOsd.h"
#include "navigation/model/LinkWatchdog.h"
#include "navigation/model/NavNeeds.h"
#include "navigation/model/OsdDisplay.h"
#include "navigation/model/WaypointLabels.h"
#include "platform/widgets/ElidedLabel.h"

#include <QObject>

#include <array>
#include <functional>
#include <initializer_list>

class QBoxLayout;
class QScrollArea;
class QCustomPlot;
class QLabel;
class QWidget;
namespace platform {
class TLed;
class TVrArrows;
class TVrDirection;
class TVrGauge;
} // namespace platform

// The map window's OSD panel: the WayBoard's values, the data-link and GPS
// lamps, the waypoint labels, the gauges and the altitude chart above the
// map; over the map, the motor status labels and the navigation error.
class TNavOsdPanel : public QObject {
public:
    // Builds the panel into `top` (`buttons` in its first column) and its
    // labels over `mapArea`.
    TNavOsdPanel(QWidget *top, QWidget *mapArea, std::initializer_list<QWidget *> buttons);

    // The GPX log's status label.
    QLabel *GpxStatusLabel() const { return LGPXStatus; }
    // The row of the panel's buttons after the first: other parts add theirs
    // to it.
    QBoxLayout *ButtonRow() const { return m_buttonRow; }
    // A right-button release over the OSD labels; a click on "OUT1".
    std::function<void(Qt::MouseButton button)> OnLabelRelease;
    std::function<void()> OnOut1Click;
    // The readouts' layout changed: they may want more width than before.
    std::function<void()> OnValuesRelaid;
    // The map picture's width: the navigation error is centred over it.
    std::function<int()> MapWidth;

    // After the translation: the direction gauges show no caption.
    void AfterTranslation();
    // The window's first show.
    void FirstShow();
    // The width the readouts need side by side, with room for the panel's
    // own scroll bar: the map opens at least as wide where the screen allows.
    int WidthWanted() const;
    // The record on the controls; the same record shown twice shows the same.
    void ShowOsd(const nav::OsdView &v);
    void AddChartPoint(const nav::OsdView &v);
    // What arrived while the panel did not exist.
    void ShowKept(const nav::KeptOsd &osd);
    void ShowIncompatible(const QString &text);
    void ShowDataLink(nav::LinkWatchdog::Show show);
    // "3/12": the point the board flies to, of how many.
    void ShowWaypointCount(int index, int number);
    // The cells of that point; none: the labels empty.
    void ShowWaypointCells(const std::optional<nav::WaypointCells> &cells);
    void ShowMotor(int index, const QString &caption, const QString &hint, const QColor &color, bool show);
    void HideMotors();
    void ShowOutput(int output, bool shown);
    // The labels over the map follow its size.
    void PlaceOverMap(QSize map);
    // The panel's colour: black, or maroon while an error is reported.
    QColor Background() const;
    // What the GPX log writes of the panel.
    QString FlightTimeText() const;
    QString WaypointNameText() const;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void build(QWidget *top, std::initializer_list<QWidget *> buttons);
    void buildMapLabels(QWidget *mapArea);
    // Shows the chart while the panel is wider than 1000 pixels and the
    // values beside it leave it its least width.
    void fit();
    void fitHeight();
    // The altitude axis over the heights in view, and the trace.
    void showHeights();
    // The plot at its width, at the chart's right end.
    void placePlot();
    // A new flight: no records, no trace.
    void restartChart();
    // The trace through the records it has not taken in yet.
    void traceNewRecords();

    QWidget *POSD = nullptr;
    QWidget *m_top = nullptr;
    QScrollArea *m_scroll = nullptr;
    // The scroll area's viewport around POSD; compared, never called: its
    // last events come while the scroll area around it is destroyed.
    const QWidget *m_osdViewport = nullptr;
    QWidget *m_mapArea = nullptr;
    QBoxLayout *m_buttonRow = nullptr;
    QLabel *LDataLink = nullptr;
    platform::TLed *LedDataLink = nullptr;
    platform::TLed *LedGPSFix = nullptr;
    QLabel *Label7 = nullptr;   // "Mode:"
    QLabel *LFlightMode = nullptr, *LNrSat = nullptr, *LSatFixInfo = nullptr;
    QLabel *LLAltitude = nullptr, *LAltitude = nullptr, *LSetAltitude = nullptr, *LSpeed = nullptr;
    QLabel *LHomeDistance = nullptr, *LTargetDistance = nullptr, *LFlytime = nullptr, *LWaypointTime = nullptr;
    QLabel *LCapacity = nullptr, *LCurrent = nullptr, *LActPower = nullptr, *LShutterCounter = nullptr;
    QLabel *LLensBoardData = nullptr, *LCareFree = nullptr, *LOut1 = nullptr, *LOut2 = nullptr;
    QLabel *LInfoWaypoint = nullptr, *LWaypointSpeed = nullptr;
    platform::TElidedLabel *LWaypointName = nullptr;
    QLabel *LWaypointAltitude = nullptr, *LWaypointClimbrate = nullptr;
    QLabel *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr;
    QLabel *Label6 = nullptr;   // "GPX-Log:"
    QLabel *LGPXStatus = nullptr;
    platform::TVrGauge *Spannung = nullptr, *BarThrust = nullptr, *LevelRxQuality = nullptr, *HoeheAnzeige = nullptr;
    platform::TVrDirection *DirToHome = nullptr, *DirToTarget = nullptr;
    platform::TVrArrows *VarioFlag = nullptr;
    QCustomPlot *ChartAltitude = nullptr;
    double m_traceSum = 0;   // the records in the trace's last mean
    int m_traced = 0;        // the records the trace has taken in
    std::array<QLabel *, nav::kMotorCount> LSB{};
    QLabel *LNaviErrorCode = nullptr;
};
