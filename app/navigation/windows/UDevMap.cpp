/*
 * Shows the aircraft's deviation from a reference point in metres as a chart with distance rings,
 * axes and a coloured track, with an optional sky plot of satellites drawn on top. TFDevMap owns
 * the track and sky models and hands references to TDevChart, which paints them and passes mouse
 * presses and moves back through OnMouseDown and OnMouseMove. Positions and satellites arrive
 * through AddPosition and AddSatellite, and Timer1 ticks the sky every 5150 ms and repaints. The
 * time range, the satellite choice and the placement are saved at hide and at destruction and
 * restored at construction; resizeEvent keeps the width equal to the height minus the button bar.
 */
#include "UDevMap.h"

#include "common/translation/MultiLang.h"
#include "platform/Colors.h"
#include "platform/Delay.h"
#include "platform/InitSteps.h"
#include "platform/widgets/OnScreen.h"
#include "platform/widgets/SetFromCode.h"
#include "platform/widgets/StandardIcons.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

TFDevMap *FDevMap = nullptr;

namespace {

// Height of the button bar; it is also taken off the window's height in the square rule, so a 726
// px tall window gets 701 px width.
constexpr int kPanelHeight = 25;
constexpr int kSkyTimerMs = 5150;
// How long a right-click waits with tracking off before recentring.
constexpr int kRecenterWaitMs = 100;
// Dot size in pixels; half of it (6 px) is also the hit radius in SatelliteAt.
constexpr int kSatDiameter = 12;
// Room around the axes for the labels and the "[m]" beside the chart area.
constexpr int kMarginLeft = 10, kMarginTop = 10, kMarginRight = 40, kMarginBottom = 10;

constexpr const QColor &kAxisGrey = platform::colors::kGray;
constexpr const QColor &kLabelSilver = platform::colors::kSilver;

} // namespace

// Keeps references to the track and sky, so both must outlive the chart; TFDevMap passes its own
// members. Mouse tracking delivers moves without a pressed button, for the satellite tooltips.
TDevChart::TDevChart(const nav::DeviationTrack &track, const nav::SkyPlot &sky, QWidget *parent)
    : QWidget(parent)
    , m_track(track)
    , m_sky(sky)
{
    setObjectName("Chart");
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, platform::colors::kBlack);
    setPalette(pal);
}

QRect TDevChart::ChartRect() const
{
    // E.g. a 701 x 701 chart gives an area from (10,10) 651 px wide and 681 px high.
    return rect().adjusted(kMarginLeft, kMarginTop, -kMarginRight, -kMarginBottom);
}

QPointF TDevChart::FromMetres(const QPointF &m) const
{
    // Linear in both axes, y growing upwards. With Bottom.Minimum -50 and Range() 100 on a 651 px
    // area starting at x 10, 0 m lands at 10 + 0.5 * 651 = 335.5.
    const QRectF a = ChartRect();
    const nav::AxisRange &bx = m_track.Bottom, &ly = m_track.Left;
    return {a.left() + (m.x() - bx.Minimum) / bx.Range() * a.width(),
            a.bottom() - (m.y() - ly.Minimum) / ly.Range() * a.height()};
}

QPointF TDevChart::ToMetres(const QPoint &px) const
{
    // The inverse of FromMetres; turns a right-click pixel back into metres.
    const QRectF a = ChartRect();
    const nav::AxisRange &bx = m_track.Bottom, &ly = m_track.Left;
    return {bx.Minimum + (px.x() - a.left()) / a.width() * bx.Range(),
            ly.Minimum + (a.bottom() - px.y()) / a.height() * ly.Range()};
}

QPointF TDevChart::FromSky(const QPointF &s) const
{
    const QRectF a = ChartRect();
    // The sky uses a fixed square from -kSkyHorizon to +kSkyHorizon on both axes, independent of
    // the track's ranges.
    const double span = 2 * nav::kSkyHorizon;
    return {a.left() + (s.x() + nav::kSkyHorizon) / span * a.width(),
            a.bottom() - (s.y() + nav::kSkyHorizon) / span * a.height()};
}

int TDevChart::SatelliteAt(const QPoint &pixel) const
{
    // -1 while the sky plot is off, so no tooltip appears.
    if (!SkyPlotOn)
        return -1;
    const auto &pts = m_sky.Points();
    // Searched from the last point backwards: paintEvent draws the last on top, so where dots
    // overlap the visible one wins.
    for (int i = static_cast<int>(pts.size()) - 1; i >= 0; --i) {
        const QPointF c = FromSky({pts[i].X, pts[i].Y});
        if (std::hypot(c.x() - pixel.x(), c.y() - pixel.y()) <= kSatDiameter / 2.0)
            return i;
    }
    return -1;
}

void TDevChart::drawRings(QPainter &p, const QRect &area) const
{
    // Ring count and radii come from DistanceRings; separate x and y radii give ellipses when the
    // two axes scale differently.
    const nav::RingLayout rings = nav::DistanceRings(area.width(), area.height(), m_track.Left, m_track.Bottom);
    const QPointF centre = FromMetres({0, 0});
    p.setPen(QPen(kAxisGrey, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    for (int i = 1; i <= rings.Count; ++i)
        p.drawEllipse(centre, i * rings.Dx, i * rings.Dy);

    p.setPen(kAxisGrey);
    QFont f("Arial");
    f.setPixelSize(11);
    p.setFont(f);
    const QFontMetrics fm(f);
    // Fixed places: "N" at the top beside the vertical axis, "[m]" in the right margin at the
    // horizontal axis, "W" at the left edge just above it.
    p.drawText(QPointF(centre.x() + 5, 5 + fm.ascent()), QStringLiteral("N"));
    p.drawText(QPointF(area.right() + 10, centre.y() + 5 + fm.ascent()), QStringLiteral("[m]"));
    p.drawText(QPointF(0, centre.y() - 2), QStringLiteral("W"));
}

void TDevChart::drawAxes(QPainter &p, const QRect &area) const
{
    const QPointF centre = FromMetres({0, 0});
    p.setPen(kAxisGrey);
    p.drawLine(QPointF(area.left(), centre.y()), QPointF(area.right(), centre.y()));
    p.drawLine(QPointF(centre.x(), area.top()), QPointF(centre.x(), area.bottom()));

    QFont f("Arial");
    f.setPixelSize(11);
    p.setFont(f);
    p.setPen(kLabelSilver);
    const QFontMetrics fm(f);
    const nav::AxisRange &bx = m_track.Bottom, &ly = m_track.Left;
    // Ticks run from Minimum to Maximum in Increment steps; the 1e-9 slack keeps the last tick
    // despite accumulated rounding. From -50 to 50 in steps of 25 this gives -50, -25, 25, 50,
    // since 0 is skipped where the axes cross.
    for (double v = bx.Minimum; v <= bx.Maximum + 1e-9; v += bx.Increment) {
        if (std::abs(v) < 1e-9)
            continue;
        const QString t = QString::number(v);
        const QPointF at = FromMetres({v, 0});
        p.drawLine(at, at + QPointF(0, 3));
        p.drawText(QPointF(at.x() - fm.horizontalAdvance(t) / 2.0, at.y() + 4 + fm.ascent()), t);
    }
    for (double v = ly.Minimum; v <= ly.Maximum + 1e-9; v += ly.Increment) {
        if (std::abs(v) < 1e-9)
            continue;
        const QString t = QString::number(v);
        const QPointF at = FromMetres({0, v});
        p.drawLine(at, at - QPointF(3, 0));
        p.drawText(QPointF(at.x() - 5 - fm.horizontalAdvance(t), at.y() + fm.ascent() / 2.0 - 1), t);
    }
}

void TDevChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect area = ChartRect();
    // Rings and axes first, then the track, then the satellites, so later layers cover earlier
    // ones.
    drawRings(p, area);
    drawAxes(p, area);

    // Each segment takes the colour of the point it leads to.
    const auto &pts = m_track.Points();
    // Segment i-1 to i takes the colour of point i.
    for (std::size_t i = 1; i < pts.size(); ++i) {
        p.setPen(QPen(QColor::fromRgb(pts[i].Color), 2));
        p.drawLine(FromMetres({pts[i - 1].X, pts[i - 1].Y}), FromMetres({pts[i].X, pts[i].Y}));
    }
    // A single point has no segment, so it is drawn as a dot; an empty track draws nothing.
    if (pts.size() == 1) {
        p.setPen(QPen(QColor::fromRgb(pts[0].Color), 2));
        p.drawPoint(FromMetres({pts[0].X, pts[0].Y}));
    }

    if (!SkyPlotOn)
        return;
    QFont f("Arial");
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    const QFontMetrics fm(f);
    for (const nav::SatPoint &s : m_sky.Points()) {
        const QPointF c = FromSky({s.X, s.Y});
        p.setPen(Qt::NoPen);
        p.setBrush(s.Color);
        p.drawEllipse(c, kSatDiameter / 2.0, kSatDiameter / 2.0);
        p.setPen(platform::colors::kWhite);
        // The label is centred 2 px above the dot.
        p.drawText(QPointF(c.x() - fm.horizontalAdvance(s.Label) / 2.0, c.y() - kSatDiameter / 2.0 - 2), s.Label);
    }
}

void TDevChart::mousePressEvent(QMouseEvent *e)
{
    // Without a handler the press is ignored.
    if (OnMouseDown)
        OnMouseDown(e);
}

void TDevChart::mouseMoveEvent(QMouseEvent *e)
{
    if (OnMouseMove)
        OnMouseMove(e);
}

TFDevMap::TFDevMap(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FDevMap");
    // Ties the form storage to this dialog before restoreSettings and saveSettings use it.
    FormStorage1.BelongTo(this);
    setWindowTitle(QStringLiteral("Deviation map"));
    platform::ShowInitStep(4, "DevMap");

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    // At least its first height; higher where the buttons' pictures need it.
    Panel1->setMinimumHeight(kPanelHeight);
    Panel1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    Panel1->setAutoFillBackground(true);
    QPalette pal = Panel1->palette();
    pal.setColor(QPalette::Window, platform::colors::kBlack);
    Panel1->setPalette(pal);
    auto *bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(2, 1, 2, 1);
    BResetGraph = new QToolButton(Panel1);
    BResetGraph->setObjectName("BResetGraph");
    BResetGraph->setIcon(platform::StandardIcon(QStyle::SP_BrowserReload, this));
    BResetGraph->setToolTip(QStringLiteral("Reset graph to actual position"));
    // The press goes through eventFilter rather than clicked, so the mouse button is known: left
    // resets to the current position, any other to the target.
    BResetGraph->installEventFilter(this);
    VrBitmapButton1 = new QToolButton(Panel1);
    VrBitmapButton1->setObjectName("VrBitmapButton1");
    VrBitmapButton1->setIcon(platform::StandardIcon(QStyle::SP_FileDialogDetailedView, this));
    VrBitmapButton1->setToolTip(QStringLiteral("Settings..."));
    connect(VrBitmapButton1, &QToolButton::clicked, this, &TFDevMap::VrBitmapButton1Click);
    bar->addWidget(BResetGraph);
    bar->addWidget(VrBitmapButton1);
    bar->addStretch();
    layout->addWidget(Panel1);

    Chart = new TDevChart(m_track, m_sky, this);
    Chart->OnMouseDown = [this](QMouseEvent *e) { ChartMouseDown(e); };
    Chart->OnMouseMove = [this](QMouseEvent *e) { ChartMouseMove(e); };
    layout->addWidget(Chart, 1);

    buildMenu();

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(kSkyTimerMs);
    connect(Timer1, &QTimer::timeout, this, &TFDevMap::Timer1Timer);
    // Started at once, so the sky ticks even while the dialog is hidden.
    Timer1->start();

    if (TMultiLang *tr = ProgramTranslator())
        tr->TranslateForm(this);

    // 701 wide and 701 + 25 high: the chart area is square and the size already fits the rule in
    // resizeEvent.
    resize(701, 701 + kPanelHeight);
    // Not the ticked "5 min": the range starts at 3 until a choice is made or restored.
    m_track.TimeRange = 3;
    // After TimeRange is set to 3, so a stored range replaces it and a missing one leaves 3.
    restoreSettings();
}

TFDevMap::~TFDevMap()
{
    saveSettings();
}

void TFDevMap::buildMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    QMenu *range = PopupMenu1->addMenu(QStringLiteral("Time Range"));
    range->setObjectName("TimeRange1");
    auto *group = new QActionGroup(this);
    // Each item holds its minutes in data(), so one click handler serves all seven; the action
    // group makes them exclusive.
    auto item = [&](const char *name, int minutes) {
        QAction *a = range->addAction(QStringLiteral("%1 min").arg(minutes));
        a->setObjectName(QLatin1String(name));
        a->setCheckable(true);
        a->setData(minutes);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, a] { N1minClick(a); });
        return a;
    };
    N1min = item("N1min", 1);
    N2min = item("N2min", 2);
    N5min = item("N5min", 5);
    N10min = item("N10min", 10);
    N15min = item("N15min", 15);
    N30min = item("N30min", 30);
    N60min = item("N60min", 60);
    N5min->setChecked(true);
    PopupMenu1->addSeparator();
    MenuShowSatellites = PopupMenu1->addAction(QStringLiteral("Show satellites"));
    MenuShowSatellites->setObjectName("MenuShowSatellites");
    MenuShowSatellites->setCheckable(true);
    MenuShowSatellites->setChecked(true);
    // Disabled until the first satellite arrives.
    MenuShowSatellites->setEnabled(false);
    connect(MenuShowSatellites, &QAction::triggered, this, &TFDevMap::MenuShowSatellitesClick);
}

std::array<QAction *, 7> TFDevMap::timeRangeItems() const
{
    // The fixed order used for the "<name>.Checked" keys when saving and restoring.
    return {N1min, N2min, N5min, N10min, N15min, N30min, N60min};
}

void TFDevMap::restoreSettings()
{
    // Placement is restored only when a width was stored.
    if (FormStorage1.Contains("Width")) {
        const QSize own = size();
        FormStorage1.RestorePlacement(this);
        // The chart stays about square: the stored height sets the width
        // before the size keeps to the share of a tool window.
        resize(std::max(height() - kPanelHeight, minimumWidth()), height());
        platform::KeepToolWithinShare(this, own);
    }
    MenuShowSatellites->setChecked(FormStorage1.ReadBool("MenuShowSatellites.Checked", MenuShowSatellites->isChecked()));
    const int range = FormStorage1.ReadInteger("PopupMenu1.Tag", m_track.TimeRange);
    // A zero or negative stored range is ignored.
    if (range > 0)
        m_track.TimeRange = range;
    for (QAction *a : timeRangeItems()) {
        const QString key = a->objectName() + ".Checked";
        // Items without a stored key keep their state from buildMenu.
        if (FormStorage1.Contains(key))
            a->setChecked(FormStorage1.ReadBool(key));
    }
}

// Runs at each hide and again at destruction.
void TFDevMap::saveSettings()
{
    FormStorage1.SavePlacement(this);
    FormStorage1.WriteBool("MenuShowSatellites.Checked", MenuShowSatellites->isChecked());
    FormStorage1.WriteInteger("PopupMenu1.Tag", m_track.TimeRange);
    for (QAction *a : timeRangeItems())
        FormStorage1.WriteBool(a->objectName() + ".Checked", a->isChecked());
    FormStorage1.Flush();
}

void TFDevMap::AddPosition(int rate, double lon, double lat)
{
    // Repaints when the track reports a change, and also whenever the track is empty.
    if (m_track.AddPosition(rate, lon, lat) || m_track.Points().empty())
        Chart->update();
}

void TFDevMap::SetTargetPosition(double lon, double lat)
{
    // Only stored; no repaint.
    m_track.SetTargetPosition(lon, lat);
}

void TFDevMap::SetReference(double lon, double lat)
{
    m_track.SetReference(lon, lat);
    // The next satellite enables it again.
    MenuShowSatellites->setEnabled(false);
}

void TFDevMap::ResetGraph(bool useCurrent)
{
    // With useCurrent the reference becomes the current position, otherwise the target.
    SetReference(useCurrent ? m_track.CurLon : m_track.TargetLon, useCurrent ? m_track.CurLat : m_track.TargetLat);
    m_track.ResetGraph(useCurrent);
    Chart->update();
}

void TFDevMap::AddSatellite(int number, int elevation, int azimuth, const QString &letter, const QColor &color,
                            const QString &hint, int systemNumber)
{
    // Ignored while tracking is off (also during a right-click recentre) and for numbers outside 0
    // to kSatellites - 1.
    if (!m_track.TrackingEnabled || number < 0 || number >= nav::SkyPlot::kSatellites)
        return;
    MenuShowSatellites->setEnabled(true);
    // While unchecked the item is enabled but the satellite is not stored.
    if (!MenuShowSatellites->isChecked())
        return;
    Chart->SkyPlotOn = true;
    m_sky.AddSatellite(number, elevation, azimuth, letter, color, hint, systemNumber);
    Chart->update();
}

void TFDevMap::Timer1Timer()
{
    m_sky.Tick();
    Chart->update();
}

void TFDevMap::ChartMouseMove(QMouseEvent *e)
{
    const int index = Chart->SatelliteAt(e->position().toPoint());
    // An index of -1 is passed on as well; any negative number hides the tooltip.
    const int number = m_sky.NumberAt(index);
    if (number >= 0)
        QToolTip::showText(e->globalPosition().toPoint(), m_sky.HintOf(number), Chart);
    else
        QToolTip::hideText();
}

void TFDevMap::ChartMouseDown(QMouseEvent *e)
{
    // Only the right button recentres.
    if (e->button() != Qt::RightButton)
        return;
    const QPointF at = Chart->ToMetres(e->position().toPoint());
    // Positions arriving during the wait would land on the old origin.
    m_track.TrackingEnabled = false;
    platform::Delay(kRecenterWaitMs);
    m_track.Recenter(at.x(), at.y());
    m_track.TrackingEnabled = true;
    Chart->update();
}

void TFDevMap::BResetGraphMouseDown(Qt::MouseButton button)
{
    // Left button: the current position; any other: the target.
    ResetGraph(button == Qt::LeftButton);
}

void TFDevMap::VrBitmapButton1Click()
{
    // Opens at the button's centre.
    PopupMenu1->popup(VrBitmapButton1->mapToGlobal(VrBitmapButton1->rect().center()));
}

void TFDevMap::N1minClick(QAction *item)
{
    m_track.TimeRange = item->data().toInt();
    // Any range choice resets the graph to the current position.
    ResetGraph(true);
    platform::SetChecked(item, true);
}

void TFDevMap::MenuShowSatellitesClick()
{
    // Turning the item on shows the sky at once, even before the next satellite.
    Chart->SkyPlotOn = MenuShowSatellites->isChecked();
    Chart->update();
}

void TFDevMap::FormShow()
{
    // Each show starts with the sky hidden and its item disabled until a satellite arrives.
    MenuShowSatellites->setEnabled(false);
    Chart->SkyPlotOn = false;
    Chart->update();
}

void TFDevMap::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TFDevMap::hideEvent(QHideEvent *e)
{
    // Saved before the base class hides the dialog.
    saveSettings();
    QDialog::hideEvent(e);
}

void TFDevMap::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    // The chart stays about square.
    if (m_resizing || !isVisible())
        return;
    // E.g. a height of 526 forces a width of 501.
    const int wanted = height() - kPanelHeight;
    if (width() != wanted) {
        m_resizing = true;
        resize(wanted, height());
        m_resizing = false;
    }
}

bool TFDevMap::eventFilter(QObject *o, QEvent *e)
{
    // The press is only watched, not consumed: the base class gets it and the button still reacts.
    if (o == BResetGraph && e->type() == QEvent::MouseButtonPress)
        BResetGraphMouseDown(static_cast<QMouseEvent *>(e)->button());
    return QDialog::eventFilter(o, e);
}

#include "moc_UDevMap.cpp"
