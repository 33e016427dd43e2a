#include "NavOsdPanel.h"
#include "NavPaint.h"

#include "platform/widgets/Gauges.h"
#include "platform/widgets/LedMatrix.h"
#include "platform/widgets/MouseUp.h"

#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

using nav::SetBackground;
using nav::SetFontColor;
using namespace nav::colors;

namespace {

template <class Label = QLabel>
Label *osdLabel(QWidget *parent, const char *name, const QString &text = QString())
{
    auto *l = new Label(text, parent);
    l->setObjectName(QLatin1String(name));
    SetFontColor(l, kWhite);
    SetBackground(l, kBlack);
    return l;
}

// A caption beside an OSD value: silver, on whatever the panel shows
// (black, or maroon while an error is reported), readable on both.
QLabel *caption(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    SetFontColor(l, kSilver);
    return l;
}

// A caption and its value on one line.
QWidget *captioned(QWidget *parent, QLabel *label, QWidget *value)
{
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    h->addWidget(label);
    h->addWidget(value, 1);
    return row;
}

// The meter's fill: dark enough for its silver (and white) text to read at
// 4.5:1 or more.
const QColor kVoltageFill(0, 80, 0);
// The altitude chart's least width, and its plot's width: the same whatever
// the values beside it or its own numbers show, while the room the values
// leave holds it (some 155 pixels at the map window's own size). It shows
// whenever the panel is wider than 1000 pixels, its numbers as large as the
// values beside it.
constexpr int kChartMinWidth = 40;
constexpr int kChartPlotWidth = 120;
constexpr int kChartLeastFontPixels = 12;
// The altitude axis spans at least this many metres: a steady height with a
// metre of noise draws a line, not a band from edge to edge.
constexpr double kChartLeastSpan = 10;
// The trace is the mean of the records over this many pixels of the plot.
constexpr double kTracePixels = 4;
constexpr int kTraceRecords = std::max(1, int(nav::kAltitudeChartWidth * kTracePixels / kChartPlotWidth + 0.5));
// The records beneath the trace: yellow, dimmed.
const QColor kChartRecords(90, 90, 0);

} // namespace

TNavOsdPanel::TNavOsdPanel(QWidget *top, QWidget *mapArea, std::initializer_list<QWidget *> buttons)
    : QObject(top)
    , m_mapArea(mapArea)
{
    setObjectName("NavOsdPanel");
    build(top, buttons);
    buildMapLabels(mapArea);
    // Queued: the parameter window opens once the label has its release.
    for (QLabel *l : {Label7, LCapacity, LCurrent, LActPower, Label2, Label3, Label4, Label5, static_cast<QLabel *>(LWaypointName), Label6})
        platform::OnMouseUp(l, [this](Qt::MouseButton b, Qt::KeyboardModifiers) {
            if (OnLabelRelease)
                OnLabelRelease(b);
        }, platform::MouseUpDelivery::Queued);
    platform::OnMouseUp(LOut1, [this](Qt::MouseButton, Qt::KeyboardModifiers) {
        if (OnOut1Click)
            OnOut1Click();
    });
}

void TNavOsdPanel::build(QWidget *top, std::initializer_list<QWidget *> buttons)
{
    // On a screen narrower than the values with their captions the panel
    // scrolls sideways; the window keeps its minimum width. Its height
    // follows the values in the font they are drawn in (fitHeight).
    m_top = top;
    auto *scroll = new QScrollArea(top);
    m_scroll = scroll;
    scroll->setObjectName("POSDScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    SetBackground(scroll->viewport(), kBlack);
    POSD = new QWidget;
    POSD->setObjectName("POSD");
    POSD->installEventFilter(this);
    SetBackground(POSD, kBlack);
    scroll->setWidget(POSD);
    auto *fill = new QHBoxLayout(top);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(scroll);
    auto *row = new QHBoxLayout(POSD);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(4);

    auto group = [&](std::initializer_list<QWidget *> widgets) {
        auto *col = new QVBoxLayout;
        col->setSpacing(1);
        for (QWidget *w : widgets)
            col->addWidget(w);
        col->addStretch();
        row->addLayout(col);
    };

    // Link, flight mode and satellites
    LDataLink = osdLabel(POSD, "LDataLink", QStringLiteral("Data Link: WAIT"));
    LedDataLink = new platform::TLed(POSD);
    LedDataLink->setObjectName("LedDataLink");
    LedDataLink->setFixedSize(16, 16);
    LFlightMode = osdLabel(POSD, "LFlightMode", QStringLiteral("---"));
    QFont big = LFlightMode->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    LFlightMode->setFont(big);
    LedGPSFix = new platform::TLed(POSD);
    LedGPSFix->setObjectName("LedGPSFix");
    LedGPSFix->setFixedSize(16, 16);
    LNrSat = osdLabel(POSD, "LNrSat", QStringLiteral("#Sat -"));
    LSatFixInfo = osdLabel(POSD, "LSatFixInfo");
    auto *linkRow = new QWidget(POSD);
    auto *lr = new QHBoxLayout(linkRow);
    lr->setContentsMargins(0, 0, 0, 0);
    lr->addWidget(LedDataLink);
    lr->addWidget(LDataLink);
    auto *gpsRow = new QWidget(POSD);
    auto *gr = new QHBoxLayout(gpsRow);
    gr->setContentsMargins(0, 0, 0, 0);
    gr->addWidget(LedGPSFix);
    gr->addWidget(LNrSat);
    gr->addWidget(LSatFixInfo);
    Label7 = osdLabel(POSD, "Label7", QStringLiteral("Mode:"));
    // The buttons in two short rows, the first on its own, so that the
    // column stays narrow and leaves the chart its room.
    QWidget *buttonRows[2] = {new QWidget(POSD), new QWidget(POSD)};
    QHBoxLayout *br[2] = {new QHBoxLayout(buttonRows[0]), new QHBoxLayout(buttonRows[1])};
    for (QHBoxLayout *r : br)
        r->setContentsMargins(0, 0, 0, 0);
    for (QWidget *b : buttons)
        br[b == *buttons.begin() ? 0 : 1]->addWidget(b);
    for (QHBoxLayout *r : br)
        r->addStretch();
    m_buttonRow = br[1];
    group({linkRow, captioned(POSD, Label7, LFlightMode), gpsRow, buttonRows[0], buttonRows[1]});

    // Altitude and speed
    LLAltitude = osdLabel(POSD, "LLAltitude", QStringLiteral("Altitude:"));
    LAltitude = osdLabel(POSD, "LAltitude", QStringLiteral("0m"));
    LSetAltitude = osdLabel(POSD, "LSetAltitude", QStringLiteral("0m"));
    LSpeed = osdLabel(POSD, "LSpeed", QStringLiteral("0.0"));
    HoeheAnzeige = new platform::TVrGauge(Qt::Vertical, POSD);
    HoeheAnzeige->setObjectName("HoeheAnzeige");
    HoeheAnzeige->SetRange(-50, 50);
    HoeheAnzeige->setFixedSize(12, 60);
    VarioFlag = new platform::TVrArrows(POSD);
    VarioFlag->setObjectName("VarioFlag");
    VarioFlag->setFixedSize(14, 30);
    group({captioned(POSD, caption(POSD, "LLHeight", QStringLiteral("Height:")), LAltitude),
           captioned(POSD, LLAltitude, LSetAltitude),
           captioned(POSD, caption(POSD, "LLSpeed", QStringLiteral("Speed (m/s):")), LSpeed)});
    {
        auto *col = new QVBoxLayout;
        col->setSpacing(1);
        auto *bars = new QHBoxLayout;
        bars->addWidget(HoeheAnzeige);
        bars->addWidget(VarioFlag);
        col->addLayout(bars);
        col->addWidget(caption(POSD, "LLVario", QStringLiteral("Vario")), 0, Qt::AlignHCenter);
        col->addStretch();
        row->addLayout(col);
    }

    // Home and target
    DirToHome = new platform::TVrDirection(POSD);
    DirToHome->setObjectName("DirToHome");
    DirToHome->setFixedSize(44, 44);
    LHomeDistance = osdLabel(POSD, "LHomeDistance", QStringLiteral("0m"));
    group({DirToHome, captioned(POSD, caption(POSD, "LLHome", QStringLiteral("Home:")), LHomeDistance)});
    DirToTarget = new platform::TVrDirection(POSD);
    DirToTarget->setObjectName("DirToTarget");
    DirToTarget->setFixedSize(44, 44);
    LTargetDistance = osdLabel(POSD, "LTargetDistance", QStringLiteral("0m"));
    group({DirToTarget, captioned(POSD, caption(POSD, "LLTarget", QStringLiteral("Target:")), LTargetDistance)});

    // Waypoint
    LInfoWaypoint = osdLabel(POSD, "LInfoWaypoint", QStringLiteral("0/0"));
    // The list's name for the point: cut to the panel, whole in its tip.
    LWaypointName = osdLabel<platform::TElidedLabel>(POSD, "LWaypointName");
    LWaypointSpeed = osdLabel(POSD, "LWaypointSpeed");
    LWaypointAltitude = osdLabel(POSD, "LWaypointAltitude");
    LWaypointClimbrate = osdLabel(POSD, "LWaypointClimbrate");
    LWaypointTime = osdLabel(POSD, "LWaypointTime", QStringLiteral("0:00"));
    Label5 = caption(POSD, "Label5", QStringLiteral("Waypoint:"));
    group({captioned(POSD, Label5, LInfoWaypoint), LWaypointName,
           captioned(POSD, caption(POSD, "LLWaypointSpeed", QStringLiteral("WP speed (m/s):")), LWaypointSpeed),
           captioned(POSD, caption(POSD, "LLWaypointAltitude", QStringLiteral("WP alt. (m):")), LWaypointAltitude),
           captioned(POSD, caption(POSD, "LLWaypointClimbrate", QStringLiteral("WP climb (m/s):")), LWaypointClimbrate),
           captioned(POSD, caption(POSD, "LLWaypointTime", QStringLiteral("Hold time:")), LWaypointTime)});

    // Battery
    Spannung = new platform::TVrGauge(Qt::Horizontal, POSD);
    Spannung->setObjectName("Spannung");
    Spannung->setFixedSize(110, 22);
    Spannung->SetRange(87, 126);
    Spannung->SetColors(kVoltageFill, kBlack, kSilver);
    Spannung->SetText(QStringLiteral("0.0V"));
    LCurrent = osdLabel(POSD, "LCurrent", QStringLiteral("0.0A"));
    LActPower = osdLabel(POSD, "LActPower", QStringLiteral("0W"));
    LCapacity = osdLabel(POSD, "LCapacity", QStringLiteral("0mAh"));
    Label2 = caption(POSD, "Label2", QStringLiteral("Current:"));
    Label3 = caption(POSD, "Label3", QStringLiteral("Power:"));
    Label4 = caption(POSD, "Label4", QStringLiteral("Used:"));
    Label6 = caption(POSD, "Label6", QStringLiteral("GPX-Log:"));
    LGPXStatus = osdLabel(POSD, "LGPXStatus", QStringLiteral("waiting"));
    group({captioned(POSD, caption(POSD, "LLBattery", QStringLiteral("Battery:")), Spannung),
           captioned(POSD, Label2, LCurrent), captioned(POSD, Label3, LActPower), captioned(POSD, Label4, LCapacity),
           captioned(POSD, Label6, LGPXStatus)});

    // Time, camera, outputs, thrust and receiver
    LFlytime = osdLabel(POSD, "LFlytime", QStringLiteral("0:00"));
    LShutterCounter = osdLabel(POSD, "LShutterCounter", QStringLiteral("0"));
    LLensBoardData = osdLabel(POSD, "LLensBoardData", QStringLiteral(" "));
    LCareFree = osdLabel(POSD, "LCareFree", QStringLiteral("CareFree"));
    SetFontColor(LCareFree, kGray);
    LOut1 = osdLabel(POSD, "LOut1", QStringLiteral("OUT1"));
    LOut2 = osdLabel(POSD, "LOut2", QStringLiteral("OUT2"));
    for (QLabel *out : {LOut1, LOut2}) {
        SetFontColor(out, kBlack);
        SetBackground(out, kGray);
    }
    auto *outputs = new QWidget(POSD);
    auto *oh = new QHBoxLayout(outputs);
    oh->setContentsMargins(0, 0, 0, 0);
    oh->addWidget(LOut1);
    oh->addWidget(LOut2);
    group({captioned(POSD, caption(POSD, "LLFlytime", QStringLiteral("Flight time:")), LFlytime),
           captioned(POSD, caption(POSD, "LLShutter", QStringLiteral("Shutter:")), LShutterCounter),
           captioned(POSD, caption(POSD, "LLLensBoard", QStringLiteral("Camera:")), LLensBoardData), LCareFree,
           outputs});
    BarThrust = new platform::TVrGauge(Qt::Vertical, POSD);
    BarThrust->setObjectName("BarThrust");
    BarThrust->SetRange(0, 255);
    BarThrust->setFixedSize(12, 60);
    LevelRxQuality = new platform::TVrGauge(Qt::Vertical, POSD);
    LevelRxQuality->setObjectName("LevelRxQuality");
    LevelRxQuality->SetRange(0, 255);
    LevelRxQuality->setFixedSize(12, 60);
    // The bars with their captions underneath.
    auto bar = [&](QWidget *gauge, const char *name, const QString &text) {
        auto *col = new QVBoxLayout;
        col->setSpacing(1);
        col->addWidget(gauge, 0, Qt::AlignHCenter);
        col->addWidget(caption(POSD, name, text), 0, Qt::AlignHCenter);
        col->addStretch();
        row->addLayout(col);
    };
    bar(BarThrust, "LLThrust", QStringLiteral("Thrust"));
    bar(LevelRxQuality, "LLRxQuality", QStringLiteral("RC"));

    ChartAltitude = new QCustomPlot(POSD);
    ChartAltitude->setObjectName("ChartAltitude");
    ChartAltitude->addGraph();
    ChartAltitude->setBackground(QBrush(kBlack));
    // The records themselves, dim: where more of them share a pixel than it
    // can show, the chart draws the band from their lowest to their highest.
    ChartAltitude->graph(0)->setPen(QPen(kChartRecords, 1));
    // Over them the trace a pilot reads: a thin line through their mean, one
    // point of it for every few pixels, nothing filled beneath it.
    QCPGraph *trace = ChartAltitude->addGraph();
    trace->setPen(QPen(kYellow, 1.5));
    trace->setBrush(Qt::NoBrush);
    trace->setLineStyle(QCPGraph::lsLine);
    trace->setAdaptiveSampling(false);
    trace->setAntialiased(true);
    // The numbers as large as the panel's values, read at a glance.
    QFont numbers = POSD->font();
    numbers.setPixelSize(std::max(QFontInfo(numbers).pixelSize(), kChartLeastFontPixels));
    for (QCPAxis *axis : {ChartAltitude->xAxis, ChartAltitude->yAxis}) {
        axis->setBasePen(QPen(kGray));
        axis->setTickPen(QPen(kGray));
        axis->setTickLabelColor(kSilver);
        axis->setTickLabelFont(numbers);
        axis->setTickLabelPadding(2);
        axis->setPadding(0);
        axis->setTickLength(0, 3);
        axis->setSubTicks(false);
        axis->setLabelFont(numbers);
        axis->setLabelColor(kSilver);
        axis->setLabelPadding(1);
        // Few numbers, kept apart in a narrow chart.
        axis->ticker()->setTickCount(2);
    }
    ChartAltitude->yAxis->setLabel(QStringLiteral("Alt [m]"));
    // The heights beside the plot, in the room left of it: the trace never
    // runs over them.
    ChartAltitude->yAxis->setTickLabelSide(QCPAxis::lsOutside);
    ChartAltitude->axisRect()->setMinimumMargins(QMargins(0, 0, 0, 0));
    ChartAltitude->xAxis->setRange(1, nav::kAltitudeChartWidth);
    // The chart takes the room the values leave, the plot its right end
    // (placePlot); fit() shows it.
    ChartAltitude->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ChartAltitude->setMinimumWidth(kChartMinWidth);
    ChartAltitude->installEventFilter(this);
    row->addWidget(ChartAltitude, 1);
    m_osdViewport = scroll->viewport();
    scroll->viewport()->installEventFilter(this);
    top->installEventFilter(this);
    fitHeight();
}

void TNavOsdPanel::buildMapLabels(QWidget *mapArea)
{
    for (int i = 0; i < nav::kMotorCount; ++i) {
        QLabel *l = osdLabel(mapArea, "", QStringLiteral("SB%1: ??").arg(i + 1) + QChar(0xB0) + QStringLiteral("C ??A"));
        l->setObjectName(QStringLiteral("LSB%1").arg(i + 1));
        l->setAutoFillBackground(false);
        // A line of the font each, wide enough for the longest report.
        const QFontMetrics fm(l->font());
        const int line = std::max(15, fm.height());
        const int wide = std::max(96, fm.horizontalAdvance(QStringLiteral("SB8: 100") + QChar(0xB0) + QStringLiteral("C 100A")) + 2);
        l->setGeometry(0, 4 + i * (line + 1), wide, line);
        l->hide();
        LSB[std::size_t(i)] = l;
    }
    LNaviErrorCode = new QLabel(mapArea);
    LNaviErrorCode->setObjectName("LNaviErrorCode");
    QFont f = LNaviErrorCode->font();
    f.setPointSize(f.pointSize() + 10);
    f.setBold(true);
    LNaviErrorCode->setFont(f);
    SetFontColor(LNaviErrorCode, kRed);
    LNaviErrorCode->hide();
}

void TNavOsdPanel::AfterTranslation()
{
    DirToHome->SetCaption(QString());
    DirToTarget->SetCaption(QString());
}

void TNavOsdPanel::FirstShow()
{
    ChartAltitude->xAxis->setRange(1, nav::kAltitudeChartWidth);
    LWaypointName->SetWholeText({});
}

int TNavOsdPanel::WidthWanted() const
{
    POSD->ensurePolished();
    const int bar = m_scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll);
    return POSD->sizeHint().expandedTo(POSD->minimumSizeHint()).width() + 2 * m_scroll->frameWidth() + bar;
}

bool TNavOsdPanel::eventFilter(QObject *o, QEvent *e)
{
    if (o == ChartAltitude && e->type() == QEvent::Resize)
        placePlot();
    if ((o == POSD || o == m_osdViewport) && e->type() == QEvent::Resize)
        fit();
    // New texts, another font or another width: the values may need more
    // or less height, or the scroll bar beneath them.
    if ((o == POSD && e->type() == QEvent::LayoutRequest) || (o == m_top && e->type() == QEvent::Resize))
        fitHeight();
    if (o == POSD && e->type() == QEvent::LayoutRequest && OnValuesRelaid)
        OnValuesRelaid();
    return QObject::eventFilter(o, e);
}

// What the plot does not need of the chart's width stays empty at its left:
// the numbers beside it change length, the plot keeps its width.
void TNavOsdPanel::placePlot()
{
    ChartAltitude->axisRect()->setMinimumMargins(QMargins(std::max(0, ChartAltitude->width() - kChartPlotWidth), 0, 0, 0));
}

// The panel as high as its values and captions need, and their scroll bar
// where the window is too narrow for them; on a low window no more than a
// third of it, the rest scrolls.
void TNavOsdPanel::fitHeight()
{
    const QSize needs = POSD->minimumSizeHint();
    const int bar = m_scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll);
    int height = needs.height() + (needs.width() > m_top->width() ? bar : 0);
    if (const int window = m_top->window()->height(); window > 0)
        height = std::min(height, std::max(window / 3, bar * 3));
    if (m_top->minimumHeight() != height || m_top->maximumHeight() != height)
        m_top->setFixedHeight(height);
}

// The room is what the panel's scroll area shows of it.
void TNavOsdPanel::fit()
{
    const QWidget *view = POSD->parentWidget();
    const int room = view ? view->width() : POSD->width();
    // In a large font the values may leave the chart less than its least
    // width even there: it stays hidden rather than push them into scrolling.
    const int spacing = POSD->layout()->spacing();
    const int values = POSD->layout()->minimumSize().width() - (ChartAltitude->isHidden() ? 0 : kChartMinWidth + spacing);
    const bool shown = room > 1000 && room - values - spacing >= kChartMinWidth;
    if (ChartAltitude->isHidden() == shown)
        ChartAltitude->setVisible(shown);
    // Shown again: drawn with what came while it was hidden.
    if (ChartAltitude->isVisible())
        showHeights();
}

void TNavOsdPanel::ShowKept(const nav::KeptOsd &osd)
{
    if (osd.view)
        ShowOsd(*osd.view);
    if (osd.satText)
        LNrSat->setText(*osd.satText);
    if (!osd.chartX.isEmpty()) {
        restartChart();
        ChartAltitude->graph(0)->addData(osd.chartX, osd.chartY, true);
        ChartAltitude->xAxis->setRange(osd.chartAxisMin, osd.chartAxisMax);
        showHeights();
    }
    for (std::size_t i = 0; i < osd.motors.size(); ++i) {
        const nav::KeptOsd::Motor &m = osd.motors[i];
        if (!m.reported)
            continue;
        QLabel *l = LSB[i];
        l->setText(m.caption);
        l->setToolTip(m.hint);
        SetFontColor(l, m.color);
        if (m.shown) {
            l->show();
            l->raise();
        }
    }
}

void TNavOsdPanel::ShowIncompatible(const QString &text) { LNrSat->setText(text); }

void TNavOsdPanel::ShowDataLink(nav::LinkWatchdog::Show show)
{
    using Show = nav::LinkWatchdog::Show;
    switch (show) {
    case Show::Keep:
        return;
    case Show::Err:
        LDataLink->setText(nav::Tr(QStringLiteral("Data Link: ERR")));
        LedDataLink->SetActive(false);
        return;
    case Show::RxOnly:
        LDataLink->setText(nav::Tr(QStringLiteral("Data Link: RX only")));
        break;
    case Show::Ok:
        LDataLink->setText(nav::Tr(QStringLiteral("Data Link: OK")));
        break;
    }
    LedDataLink->SetActive(true);
}

void TNavOsdPanel::ShowWaypointCount(int index, int number)
{
    LInfoWaypoint->setText(nav::WaypointInfoText(index, number));
}

void TNavOsdPanel::ShowWaypointCells(const std::optional<nav::WaypointCells> &cells)
{
    QLabel *const labels[] = {LWaypointSpeed, LWaypointAltitude, LWaypointClimbrate, LWaypointName};
    if (!cells) {
        for (QLabel *l : labels)
            l->clear();
        LWaypointName->setToolTip({});
        return;
    }
    // A cell that is no number leaves the rest of the labels as they were.
    auto shown = [](std::optional<int> value, std::optional<QString> (*rule)(const QString &)) {
        return value ? rule(QString::number(*value)) : std::nullopt;
    };
    const std::optional<QString> speed = shown(cells->speed, nav::WaypointSpeedText);
    if (!speed)
        return;
    LWaypointSpeed->setText(*speed);
    LWaypointName->SetWholeText(cells->name);
    const std::optional<QString> climb = shown(cells->climbRate, nav::WaypointClimbText);
    if (!climb)
        return;
    LWaypointClimbrate->setText(*climb);
    LWaypointAltitude->setText(climb->isEmpty() ? QString() : cells->altitude);
}

QColor TNavOsdPanel::Background() const
{
    return POSD->palette().color(QPalette::Window);
}

QString TNavOsdPanel::FlightTimeText() const { return LFlytime->text(); }
QString TNavOsdPanel::WaypointNameText() const { return LWaypointName->text(); }

void TNavOsdPanel::AddChartPoint(const nav::OsdView &v)
{
    if (!v.chartRecording)
        return;
    if (v.chartRestart)
        restartChart();
    ChartAltitude->graph(0)->addData(v.chartX, v.chartY);
    ChartAltitude->xAxis->setRange(v.chartAxisMin, v.chartAxisMax);
    showHeights();
}

void TNavOsdPanel::restartChart()
{
    ChartAltitude->graph(0)->data()->clear();
    ChartAltitude->graph(1)->data()->clear();
    m_traceSum = 0;
    m_traced = 0;
}

// The altitude axis over the heights in view, with a little room above and
// below and at least kChartLeastSpan metres; the trace through them.
void TNavOsdPanel::showHeights()
{
    bool found = false;
    const QCPRange heights = ChartAltitude->graph(0)->getValueRange(found, QCP::sdBoth, ChartAltitude->xAxis->range());
    if (found) {
        const double span = std::max(heights.size() * 1.2, kChartLeastSpan);
        ChartAltitude->yAxis->setRange(heights.center() - span / 2, heights.center() + span / 2);
    }
    traceNewRecords();
    ChartAltitude->replot(QCustomPlot::rpQueuedReplot);
}

// At each record the mean of the last kTraceRecords: the line runs up to the
// newest record without a hook at its end. A running sum takes each record
// in once, so a frame costs the same early and late in a flight.
void TNavOsdPanel::traceNewRecords()
{
    const QSharedPointer<QCPGraphDataContainer> records = ChartAltitude->graph(0)->data();
    QCPGraph *trace = ChartAltitude->graph(1);
    for (int i = m_traced; i < records->size(); ++i) {
        m_traceSum += records->at(i)->value;
        if (i >= kTraceRecords)
            m_traceSum -= records->at(i - kTraceRecords)->value;
        trace->addData(records->at(i)->key, m_traceSum / std::min(i + 1, kTraceRecords));
    }
    m_traced = records->size();
}

void TNavOsdPanel::ShowOsd(const nav::OsdView &v)
{
    LedDataLink->SetColor(v.dataLinkLit);
    LFlightMode->setText(v.flightMode);
    SetFontColor(LFlightMode, v.flightModeManual ? kYellow : kWhite);
    LedGPSFix->SetActive(v.gpsFix);
    VarioFlag->setVisible(v.varioVisible);
    VarioFlag->SetLit(v.varioUp, v.varioDown);
    LNrSat->setText(v.satText);
    Spannung->SetRange(v.voltageMin, v.voltageMax);
    Spannung->SetPosition(v.voltage);
    LLensBoardData->setText(v.lensText);
    SetFontColor(LLensBoardData, v.lensRed ? kRed : kWhite);
    if (v.lowVoltage) {
        Spannung->SetColors(kVoltageFill, kMaroon, kWhite);
    } else {
        Spannung->SetColors(kVoltageFill, kBlack, kSilver);
    }
    LSatFixInfo->setText(v.fixInfo);
    LAltitude->setText(v.altitudeText);
    LSetAltitude->setText(v.setAltitudeText);
    DirToHome->SetAngle(v.dirToHome);
    DirToTarget->SetAngle(v.dirToTarget);
    Spannung->SetText(v.voltageText);
    LHomeDistance->setText(v.homeDistanceText);
    LTargetDistance->setText(v.targetDistanceText);
    BarThrust->SetPosition(v.thrust);
    LevelRxQuality->SetPosition(v.rcQuality);
    LCapacity->setText(v.capacityText);
    LCurrent->setText(v.currentText);
    LActPower->setText(v.powerText);
    HoeheAnzeige->SetPosition(v.variometer);
    SetFontColor(LCareFree, v.careFree ? kYellow : kGray);
    SetFontColor(LOut1, v.out1 ? kYellow : kBlack);
    SetFontColor(LOut2, v.out2 ? kYellow : kBlack);

    if (v.errorCode != 0) {
        SetBackground(POSD, kMaroon);
        LNaviErrorCode->setText(nav::Tr(QStringLiteral("Error")) + QStringLiteral("(#") + QString::number(v.errorCode)
                                + QStringLiteral(") ") + v.errorText);
        LNaviErrorCode->adjustSize();
        const int mapWidth = MapWidth ? MapWidth() : m_mapArea->width();
        LNaviErrorCode->move(mapWidth / 2 - LNaviErrorCode->width() / 2, LNaviErrorCode->y());
        LNaviErrorCode->show();
        LNaviErrorCode->raise();
    } else {
        SetBackground(POSD, kBlack);
        LNaviErrorCode->clear();
        LNaviErrorCode->hide();
    }
    for (QLabel *l : {LAltitude, LSpeed, LTargetDistance, LWaypointTime, LInfoWaypoint, LWaypointSpeed, LWaypointAltitude,
                      LWaypointClimbrate, LHomeDistance, LSetAltitude, LFlytime})
        SetBackground(l, Background());
    SetFontColor(LLAltitude, v.setpointActive ? kWhite : kGray);
    LSetAltitude->setVisible(v.setpointActive);
    LFlytime->setText(v.flyTimeText);
    LWaypointTime->setText(v.waypointTimeText);
    LShutterCounter->setText(v.shutterCounterText);
    SetFontColor(LShutterCounter, v.shutterExternal ? kWhite : kSilver);
    LShutterCounter->setToolTip(nav::Tr(v.shutterExternal ? QStringLiteral("Shutter counter (external)")
                                                          : QStringLiteral("Shutter counter (internal)")));
    LSpeed->setText(v.speedText);
}

void TNavOsdPanel::ShowMotor(int index, const QString &caption, const QString &hint, const QColor &color, bool show)
{
    QLabel *l = LSB[std::size_t(index)];
    l->setText(caption);
    l->setToolTip(hint);
    SetFontColor(l, color);
    if (show && l->isHidden()) {
        l->show();
        l->raise();
    }
}

void TNavOsdPanel::HideMotors()
{
    for (QLabel *l : LSB)
        l->hide();
}

void TNavOsdPanel::ShowOutput(int output, bool shown)
{
    (output == 1 ? LOut1 : LOut2)->setVisible(shown);
}

void TNavOsdPanel::PlaceOverMap(QSize map)
{
    for (QLabel *l : LSB)
        l->move(map.width() - l->width() - 4, l->y());
    LNaviErrorCode->adjustSize();
    LNaviErrorCode->move(map.width() / 2 - LNaviErrorCode->width() / 2, map.height() / 3);
}
