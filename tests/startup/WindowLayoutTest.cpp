// Every window as the pilot sees it on the screen the test runs on (the
// offscreen platform set to 1024 x 600, 1280 x 1024 or 1920 x 1080, the last
// also with a large font and at scale 2): no text cut, no two controls over
// each other, no control squeezed below the height its contents need, every
// control on the screen and not cut off by the panel that holds it, unless a
// scroll area holds it and scrolls to it, and every text readable on what is
// drawn behind it.
#include "EveryWindow.h"
#include "StartupFixture.h"

#include "../support/Named.h"
#include "../support/WaitUntil.h"
#include "../support/WheelTurns.h"
#include "SimOsd.h"

#include "hub/windows/UDebug.h"
#include "hub/windows/UDebugOutput.h"
#include "hub/windows/UHottSpeak.h"
#include "hub/windows/UJetiBox.h"
#include "hub/windows/UJoystick.h"
#include "hub/windows/UNickRoll.h"
#include "hub/windows/USerChannel.h"
#include "hub/windows/UStatusInfo.h"
#include "hub/windows/UTelemetryDisplay.h"
#include "link/windows/UDialUp.h"
#include "link/windows/UUpdate.h"
#include "missions/windows/UCameraTool.h"
#include "missions/windows/UFTPServer.h"
#include "missions/windows/UWPGenerator.h"
#include "missions/windows/UFlyTo.h"
#include "missions/windows/USaveToSDcard.h"
#include "missions/windows/USendPoints.h"
#include "missions/windows/USimulator.h"
#include "missions/windows/UWaypointList.h"
#include "navigation/windows/UDevMap.h"
#include "navigation/windows/UGPS.h"
#include "navigation/windows/UGeoTag.h"
#include "navigation/windows/NavPicture.h"
#include "navigation/windows/UNav.h"
#include "platform/widgets/ElidedLabel.h"
#include "platform/widgets/FormStorage.h"
#include "platform/widgets/LedMatrix.h"
#include "platform/widgets/WindowRules.h"
#include "settings/windows/USB_Config.h"
#include "settings/windows/USV_Config.h"
#include "settings/windows/USettingTemperature.h"
#include "settings/windows/UWBParam.h"

#include <qcustomplot.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

QString name(const QWidget *w)
{
    QString n = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    if (const auto *l = qobject_cast<const QLabel *>(w))
        n += QStringLiteral(" \"") + l->text() + QStringLiteral("\"");
    return n;
}

// Counts the layout requests the event loop delivers, and to which widgets.
class LayoutRequests : public QObject {
public:
    LayoutRequests() { QCoreApplication::instance()->installEventFilter(this); }
    QStringList to;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::LayoutRequest && o->isWidgetType())
            to << name(static_cast<QWidget *>(o));
        return false;
    }
};

// Widgets whose layout never settles: a request answered with another one
// keeps the program busy for good, and its windows no longer paint. Settled,
// a few passes of the event loop in a row deliver no request.
QStringList unsettled()
{
    LayoutRequests requests;
    int quiet = 0;
    for (int pass = 0; pass < 200 && quiet < 3; ++pass) {
        requests.to.clear();
        if (!waitForQueuedCalls())
            return {QStringLiteral("event loop")};
        quiet = requests.to.isEmpty() ? quiet + 1 : 0;
    }
    return quiet < 3 ? requests.to : QStringList();
}

bool shown(const QWidget *w, const QWidget *window) { return w->isVisibleTo(window) && w->width() > 0 && w->height() > 0; }

// Plain one-line label texts wider than the room the label gives them.
QStringList cutLabels(const QWidget *window)
{
    QStringList cut;
    for (const QLabel *l : window->findChildren<QLabel *>()) {
        // A label made to cut its text with "…" holds it whole in its tip.
        if (!shown(l, window) || l->wordWrap() || l->text().isEmpty() || Qt::mightBeRichText(l->text())
            || dynamic_cast<const platform::TElidedLabel *>(l))
            continue;
        int widest = 0;
        for (const QString &line : l->text().split(QLatin1Char('\n')))
            widest = std::max(widest, l->fontMetrics().horizontalAdvance(line));
        const int room = l->contentsRect().width() - 2 * std::max(0, l->margin()) - std::max(0, l->indent());
        if (widest > room)
            cut << QStringLiteral("%1: %2 px text in %3 px").arg(name(l)).arg(widest).arg(room);
    }
    return cut;
}

// Combo boxes too narrow for one of their choices (its ink, as the box
// measures it): chosen, it would show cut.
QStringList cutChoices(const QWidget *window)
{
    QStringList cut;
    for (const QComboBox *c : window->findChildren<QComboBox *>()) {
        if (!shown(c, window))
            continue;
        QStyleOptionComboBox option;
        option.initFrom(c);
        option.editable = c->isEditable();
        const QFontMetrics fm = c->fontMetrics();
        for (int i = 0; i < c->count(); ++i) {
            const QString text = c->itemText(i);
            const int needs = c->style()
                                  ->sizeFromContents(QStyle::CT_ComboBox, &option,
                                                     QSize(fm.boundingRect(text).width(), fm.height()), c)
                                  .width();
            if (needs > c->width())
                cut << QStringLiteral("%1 \"%2\": %3 px in %4 px").arg(name(c), text).arg(needs).arg(c->width());
        }
    }
    return cut;
}

// Header captions wider than their column (drawn in the header's bold font).
QStringList cutHeaders(const QWidget *window)
{
    QStringList cut;
    for (const QHeaderView *h : window->findChildren<QHeaderView *>()) {
        if (!shown(h, window) || h->orientation() != Qt::Horizontal || !h->model())
            continue;
        QFont f = h->font();
        f.setBold(true);
        const QFontMetrics fm(f);
        for (int i = 0; i < h->count(); ++i) {
            const QString text = h->model()->headerData(i, Qt::Horizontal).toString();
            // The caption starts 2 px in and ends at the section's 1 px border.
            if (!h->isSectionHidden(i) && fm.horizontalAdvance(text) + 3 > h->sectionSize(i))
                cut << QStringLiteral("%1 column %2 \"%3\": %4 px").arg(name(h)).arg(i).arg(text).arg(h->sectionSize(i));
        }
    }
    return cut;
}

// Shown siblings whose rectangles share pixels. `layered`: parents whose
// children lie over each other on purpose (the map's picture and overlays).
QStringList overlaps(const QWidget *window, const std::function<bool(const QWidget *)> &layered)
{
    QStringList found;
    QList<const QWidget *> parents{window};
    for (const QWidget *w : window->findChildren<QWidget *>())
        parents << w;
    for (const QWidget *parent : parents) {
        // A tab widget's page frame lies under its tabs' base line, as its
        // style draws it (a pixel or more, with the font's dots per inch).
        if ((parent != window && !shown(parent, window)) || (layered && layered(parent))
            || qobject_cast<const QTabWidget *>(parent))
            continue;
        QList<const QWidget *> kids;
        for (QObject *o : parent->children())
            if (o->isWidgetType() && !static_cast<QWidget *>(o)->isWindow() && shown(static_cast<QWidget *>(o), window))
                kids << static_cast<QWidget *>(o);
        for (int i = 0; i < kids.size(); ++i)
            for (int j = i + 1; j < kids.size(); ++j)
                if (kids[i]->geometry().intersects(kids[j]->geometry()))
                    found << QStringLiteral("%1 over %2 in %3").arg(name(kids[i]), name(kids[j]), name(parent));
    }
    return found;
}

// A shown control: something the pilot reads or works.
bool isControl(const QWidget *w)
{
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
           || qobject_cast<const QComboBox *>(w)
           || (qobject_cast<const QLineEdit *>(w) && !qobject_cast<const QAbstractSpinBox *>(w->parentWidget()))
           || (qobject_cast<const QLabel *>(w) && !static_cast<const QLabel *>(w)->text().isEmpty());
}

// The scroll area whose viewport `p` is, if it is one.
const QAbstractScrollArea *scrollAreaOf(const QWidget *p)
{
    const auto *area = qobject_cast<const QAbstractScrollArea *>(p->parentWidget());
    return area && area->viewport() == p ? area : nullptr;
}

// Where a widget can be seen: its rectangle cut by every parent up to its
// window (`cutBy`: the first one that cuts it). A scroll area's viewport does
// not cut what it can scroll into view whole, in the ways it scrolls: the
// rectangle counts as scrolled there.
QRect seenPart(const QWidget *w, QString *cutBy = nullptr)
{
    QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
    for (const QWidget *p = w->parentWidget(); p; p = p->isWindow() ? nullptr : p->parentWidget()) {
        const QRect room(p->mapToGlobal(QPoint(0, 0)), p->size());
        // Only a way the area scrolls brings a part into view.
        if (const QAbstractScrollArea *area = scrollAreaOf(p)) {
            if (area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && r.width() <= room.width())
                r.moveLeft(std::clamp(r.left(), room.left(), room.right() + 1 - r.width()));
            if (area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && r.height() <= room.height())
                r.moveTop(std::clamp(r.top(), room.top(), room.bottom() + 1 - r.height()));
        }
        const QRect cut = r & room;
        if (cut != r && cutBy && cutBy->isEmpty())
            *cutBy = name(p) + QStringLiteral(" %1x%2").arg(p->width()).arg(p->height());
        r = cut;
    }
    return r;
}

// Controls not whole on the screen, or cut by the panel that holds them.
QStringList offScreen(const QWidget *window, const std::function<bool(const QWidget *)> &layered = nullptr)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QStringList off;
    for (const QWidget *w : window->findChildren<QWidget *>()) {
        if (!isControl(w) || !shown(w, window) || (layered && layered(w->parentWidget())))
            continue;
        const QRect whole(w->mapToGlobal(QPoint(0, 0)), w->size());
        QString cutBy;
        const QRect seen = seenPart(w, &cutBy);
        if (seen.size() != whole.size() || !screen.contains(seen))
            off << QStringLiteral("%1 at %2,%3 %4x%5, seen %6x%7 (cut by %8)")
                       .arg(name(w))
                       .arg(whole.x())
                       .arg(whole.y())
                       .arg(whole.width())
                       .arg(whole.height())
                       .arg(seen.width())
                       .arg(seen.height())
                       .arg(cutBy);
    }
    return off;
}

// Controls lower than their size hint: digits and captions cut at the top
// and bottom. A wrapped label needs the height of its text at its width, a
// button without text the height of its picture.
QStringList squeezed(const QWidget *window, const std::function<bool(const QWidget *)> &layered = nullptr)
{
    QStringList low;
    for (const QWidget *w : window->findChildren<QWidget *>()) {
        if (!isControl(w) || !shown(w, window) || (layered && layered(w->parentWidget()))
            || qobject_cast<const QComboBox *>(w->parentWidget()))
            continue;
        const auto *button = qobject_cast<const QAbstractButton *>(w);
        const bool box = qobject_cast<const QCheckBox *>(w) || qobject_cast<const QRadioButton *>(w);
        const int needed = button && button->text().isEmpty()
                               ? (box ? w->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, w)
                                      : button->iconSize().height())
                           : w->hasHeightForWidth() ? w->heightForWidth(w->width())
                                                    : w->sizeHint().height();
        if (w->height() < needed)
            low << QStringLiteral("%1: %2 px high, needs %3").arg(name(w)).arg(w->height()).arg(needed);
    }
    return low;
}

// Text panes whose lines run past their right edge: long texts wrap.
QStringList unwrapped(const QWidget *window)
{
    QStringList wide;
    for (const QPlainTextEdit *pane : window->findChildren<QPlainTextEdit *>()) {
        if (shown(pane, window) && pane->horizontalScrollBar()->maximum() > 0)
            wide << QStringLiteral("%1: \"%2\"").arg(name(pane), pane->toPlainText());
    }
    return wide;
}

// WCAG's relative luminance of a colour as the screen shows it.
double luminance(QRgb c)
{
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

// Where a label or button draws its text, in its own coordinates.
QRect textArea(const QWidget *w)
{
    // A dot-matrix display spreads its text over its whole face.
    if (qobject_cast<const platform::TVrMatrix *>(w))
        return w->contentsRect();
    if (const auto *l = qobject_cast<const QLabel *>(w)) {
        const int inset = std::max(0, l->margin());
        const QRect room = l->contentsRect().adjusted(inset, inset, -inset, -inset);
        if (l->wordWrap() || Qt::mightBeRichText(l->text()))
            return room;
        const QSize text = l->fontMetrics().size(0, l->text());
        return QStyle::alignedRect(l->layoutDirection(), l->alignment(), text, room) & room;
    }
    const auto *b = static_cast<const QAbstractButton *>(w);
    if (qobject_cast<const QCheckBox *>(b) || qobject_cast<const QRadioButton *>(b)) {
        QStyleOptionButton option;
        option.initFrom(b);
        option.text = b->text();
        option.icon = b->icon();
        option.iconSize = b->iconSize();
        const bool check = qobject_cast<const QCheckBox *>(b);
        return b->style()->subElementRect(check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &option, b);
    }
    // Inside the button's frame.
    return b->rect().adjusted(3, 3, -3, -3);
}

// Shown labels and buttons whose text colour stands out from the pixels
// drawn behind it at less than 4.5 : 1. A disabled control is greyed on
// purpose and left out, as are the overlays on the map's picture (`layered`),
// which stand on whatever the map shows.
QStringList unreadable(QWidget *window, const std::function<bool(const QWidget *)> &layered = nullptr)
{
    const QImage shot = window->grab().toImage();
    const qreal scale = shot.devicePixelRatio();
    QStringList faint;
    for (const QWidget *w : window->findChildren<QWidget *>()) {
        const auto *label = qobject_cast<const QLabel *>(w);
        const auto *button = qobject_cast<const QAbstractButton *>(w);
        const QString text = label ? label->text() : button ? button->text() : QString();
        if (text.trimmed().isEmpty() || !shown(w, window) || !w->isEnabled() || (layered && layered(w->parentWidget())))
            continue;
        // What the window shows of the text now (a scroll area may hold the rest).
        const QRect area = (textArea(w) & w->visibleRegion().boundingRect()).translated(w->mapTo(window, QPoint(0, 0)));
        if (area.isEmpty())
            continue;
        const QRect pixels = QRect(QPoint(int(area.left() * scale), int(area.top() * scale)),
                                   QPoint(int((area.right() + 1) * scale) - 1, int((area.bottom() + 1) * scale) - 1))
                             & shot.rect();
        // Rich text may colour itself: its ink is what is drawn farthest from the ground.
        const bool marked = label && Qt::mightBeRichText(label->text());
        const QColor ink = w->palette().color(w->foregroundRole());
        double inkLuminance = luminance(ink.rgb());
        // The ground: the median of the pixels that are not the text's own
        // colour (its glyphs' edges blend the two and stay a minority).
        std::vector<double> ground;
        int all = 0;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y)
            for (int x = pixels.left(); x <= pixels.right(); ++x) {
                const QRgb p = shot.pixel(x, y);
                ++all;
                if (marked
                    || std::abs(qRed(p) - ink.red()) + std::abs(qGreen(p) - ink.green()) + std::abs(qBlue(p) - ink.blue()) > 24)
                    ground.push_back(luminance(p));
            }
        // Nearly every pixel in the text's colour: text drawn on its own colour.
        double groundLuminance = inkLuminance;
        if (int(ground.size()) * 4 >= all) {
            std::nth_element(ground.begin(), ground.begin() + ground.size() / 2, ground.end());
            groundLuminance = ground[ground.size() / 2];
        }
        if (marked && !ground.empty()) {
            const auto [darkest, lightest] = std::minmax_element(ground.begin(), ground.end());
            inkLuminance = contrast(*darkest, groundLuminance) > contrast(*lightest, groundLuminance) ? *darkest : *lightest;
        }
        const double ratio = contrast(inkLuminance, groundLuminance);
        if (ratio < 4.5)
            faint << QStringLiteral("%1 (%2 on luminance %3): %4 : 1")
                         .arg(name(w), ink.name())
                         .arg(groundLuminance, 0, 'f', 2)
                         .arg(ratio, 0, 'f', 1);
    }
    return faint;
}

// Tick labels of a chart axis that run into each other.
QStringList crowdedTicks(QCPAxis *axis)
{
    const QVector<double> ticks = axis->tickVector();
    const QVector<QString> labels = axis->tickVectorLabels();
    const QFontMetrics fm(axis->tickLabelFont());
    QStringList crowded;
    for (int i = 1; i < ticks.size() && i < labels.size(); ++i) {
        const double gap = std::abs(axis->coordToPixel(ticks[i]) - axis->coordToPixel(ticks[i - 1]));
        const double room = axis->orientation() == Qt::Horizontal
                                ? (fm.horizontalAdvance(labels[i]) + fm.horizontalAdvance(labels[i - 1])) / 2.0
                                : fm.height();
        if (gap < room)
            crowded << labels[i - 1] + QStringLiteral("|") + labels[i];
    }
    return crowded;
}

// Where an axis draws its tick numbers, as near the plot as they can stand
// (the axis's own padding left out: the least room they take).
QList<QRect> tickLabelRects(QCPAxis *axis)
{
    const QRect plot = axis->axisRect()->rect();
    const QFontMetrics fm(axis->tickLabelFont());
    const QVector<double> ticks = axis->tickVector();
    const QVector<QString> labels = axis->tickVectorLabels();
    QList<QRect> rects;
    for (int i = 0; i < ticks.size() && i < labels.size(); ++i) {
        const int at = qRound(axis->coordToPixel(ticks[i]));
        const QSize size(fm.horizontalAdvance(labels[i]), fm.height());
        switch (axis->axisType()) {
        case QCPAxis::atBottom:
            rects << QRect(QPoint(at - size.width() / 2, plot.bottom() + 1), size);
            break;
        case QCPAxis::atTop:
            rects << QRect(QPoint(at - size.width() / 2, plot.top() - size.height()), size);
            break;
        case QCPAxis::atRight:
            rects << QRect(QPoint(plot.right() + 1 + axis->tickLabelPadding(), at - size.height() / 2), size);
            break;
        case QCPAxis::atLeft:
            rects << QRect(QPoint(plot.left() - axis->tickLabelPadding() - size.width(), at - size.height() / 2), size);
            break;
        }
    }
    return rects;
}

// Tick numbers of two axes of one chart drawn over each other (at a corner).
QStringList axesOverprint(QCustomPlot *chart)
{
    QStringList found;
    QList<QCPAxis *> axes;
    for (QCPAxis *axis : chart->axisRect()->axes())
        if (axis->visible() && axis->tickLabels())
            axes << axis;
    for (int a = 0; a < axes.size(); ++a)
        for (int b = a + 1; b < axes.size(); ++b)
            for (const QRect &ra : tickLabelRects(axes[a]))
                for (const QRect &rb : tickLabelRects(axes[b]))
                    if (ra.intersects(rb))
                        found << QStringLiteral("axes %1 and %2").arg(int(axes[a]->axisType())).arg(int(axes[b]->axisType()));
    return found;
}

// Fly To's sliders and heading wheel keep a pilot's travel in any font: a
// slider some six lines of its window's text long, the wheel five across.
void flyToControlsReach(QWidget *window)
{
    const int line = window->fontMetrics().height();
    for (const char *slider : {"SliderAltitude", "SliderClimbRate", "SliderSpeed"})
        EXPECT_GE(Named<QWidget>(window, slider)->height(), 6 * line) << slider;
    const QWidget *wheel = Named<QWidget>(window, "WheelHeading");
    EXPECT_GE(std::min(wheel->width(), wheel->height()), 5 * line);
}

using WindowLayout = StartupFixture;

TEST_F(WindowLayout, EveryWindowFitsItsTextsAndTheScreen)
{
    ASSERT_TRUE(startup::CreateWindows(start));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QString expected = qEnvironmentVariable("EXPECT_SCREEN");
    // The screen's own pixels: at scale 2 the windows see half as many.
    const qreal scale = QGuiApplication::primaryScreen()->devicePixelRatio();
    if (!expected.isEmpty()) {
        ASSERT_EQ(QStringLiteral("%1x%2").arg(qRound(screen.width() * scale)).arg(qRound(screen.height() * scale)), expected);
    }
    // The font's size follows the screen's dots per inch where a row sets them.
    if (const int dpi = qEnvironmentVariableIntValue("EXPECT_FONT_DPI")) {
        ASSERT_EQ(qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch()), dpi);
    }
    SCOPED_TRACE(QStringLiteral("screen %1x%2 at scale %3, %4 dpi")
                     .arg(screen.width())
                     .arg(screen.height())
                     .arg(scale)
                     .arg(QGuiApplication::primaryScreen()->logicalDotsPerInch())
                     .toStdString());
    // The map as the pilot leaves it: not at the screen's corner, as large as fits.
    auto showMap = [&] {
        FNav->show();
        FNav->setGeometry(screen.adjusted(screen.width() / 10, 0, 0, 0));
    };

    // The altitude chart, where shown, with room for its axes' numbers.
    const auto chartReads = [](QWidget *) {
        QCustomPlot *chart = Named<QCustomPlot>(FNav, "ChartAltitude");
        if (!chart->isVisible())
            return;
        EXPECT_GE(chart->width(), 150);
        chart->replot();
        EXPECT_EQ(crowdedTicks(chart->xAxis), QStringList());
        EXPECT_EQ(crowdedTicks(chart->yAxis), QStringList());
        // No number stands inside the plot, where the trace runs: drawn
        // without the trace and the grid, the plot holds no text.
        std::vector<bool> grid;
        for (QCPAxis *axis : {chart->xAxis, chart->yAxis}) {
            grid.push_back(axis->grid()->visible());
            axis->grid()->setVisible(false);
        }
        for (int g = 0; g < chart->graphCount(); ++g)
            chart->graph(g)->setVisible(false);
        chart->replot();
        const QImage drawn = chart->toPixmap().toImage();
        const QRect plot = chart->axisRect()->rect().adjusted(2, 1, -1, -2);
        int lit = 0;
        for (int y = plot.top(); y <= plot.bottom(); ++y)
            for (int x = plot.left(); x <= plot.right(); ++x)
                lit += QColor(drawn.pixel(x, y)).lightness() > 60;
        EXPECT_EQ(lit, 0);
        chart->xAxis->grid()->setVisible(grid[0]);
        chart->yAxis->grid()->setVisible(grid[1]);
        for (int g = 0; g < chart->graphCount(); ++g)
            chart->graph(g)->setVisible(true);
        chart->replot();
    };
    const struct Case {
        const char *window;
        std::function<QWidget *()> open;
        std::function<void(QWidget *)> check;   // what else the window must show
        std::function<bool(const QWidget *)> layered;
    } cases[] = {
        {"hub",
         [] {
             FDebug->show();
             return FDebug;
         },
         [](QWidget *) {
             for (platform::TLed *lamp : FDebug->StatusLED)
                 EXPECT_EQ(lamp->size(), FDebug->StatusLED[0]->size()) << lamp->objectName().toStdString();
             EXPECT_LE(FDebug->StatusLED[0]->width(), 20);
             // The scope's numbers stand apart along both its axes.
             QCustomPlot *scope = Named<QCustomPlot>(FDebug, "Chart1");
             scope->replot();
             EXPECT_EQ(crowdedTicks(scope->xAxis), QStringList());
             EXPECT_EQ(crowdedTicks(scope->yAxis2), QStringList());
             EXPECT_EQ(axesOverprint(scope), QStringList());
         },
         nullptr},
        {"map as it opens",
         [] {
             // First shown here, with the WayBoard's values come before the
             // pilot opens it.
             const sim::SimOsd board;
             const QByteArray record = board.FullRecord();
             FNav->DecodeOsdData({reinterpret_cast<const std::uint8_t *>(record.constData()), int(record.size())});
             FNav->show();
             return FNav;
         },
         [screen](QWidget *map) {
             // The readouts above the map whole, not scrolled to, where the
             // screen has room for them.
             const auto *readouts = Named<QScrollArea>(map, "POSDScroll");
             if (map->frameGeometry().width() < screen.width()) {
                 EXPECT_EQ(readouts->horizontalScrollBar()->maximum(), 0);
             }
         },
         [](const QWidget *parent) { return parent == Named<QWidget>(FNav, "Panel1"); }},
        {"map with the zoom button",
         [&] {
             showMap();
             // A packed map shows it; the values beside the chart widen.
             Named<QToolButton>(FNav, "BToogleMapView")->show();
             return FNav;
         },
         chartReads, [](const QWidget *parent) { return parent == Named<QWidget>(FNav, "Panel1"); }},
        {"map 1056 pixels wide with the zoom button",
         [&] {
             showMap();
             FNav->resize(1056, FNav->height());
             Named<QToolButton>(FNav, "BToogleMapView")->show();
             return FNav;
         },
         chartReads, [](const QWidget *parent) { return parent == Named<QWidget>(FNav, "Panel1"); }},
        {"mission list",
         [&] {
             showMap();
             startup::Built(FWaypointList)->show();
             return FWaypointList;
         },
         [&](QWidget *list) {
             // Placed when shown; the first click moves it no more.
             const QPoint at = list->pos();
             list->activateWindow();
             ASSERT_TRUE(waitUntil([&] { return list->isActiveWindow(); }, 3000));
             ASSERT_TRUE(waitForQueuedCalls());
             EXPECT_EQ(list->pos(), at);
             // Clear of the readouts above the map.
             EXPECT_GE(list->y(), Named<QWidget>(FNav, "POSD")->mapToGlobal(QPoint(0, Named<QWidget>(FNav, "POSD")->height())).y());
             EXPECT_EQ(offScreen(list), QStringList());
             // No more than about a third of the map on a small screen; the
             // map above it takes the pilot's clicks.
             const QRect map = FNav->frameGeometry();
             EXPECT_LE(list->frameGeometry().height(), map.height() / 3 + 2);
             const QRect image(Named<QWidget>(FNav, "Image1")->mapToGlobal(QPoint(0, 0)), Named<QWidget>(FNav, "Image1")->size());
             for (double f : {0.1, 0.5, 0.9}) {
                 const QPoint click(image.left() + int(f * image.width()), list->frameGeometry().top() - 10);
                 const QWidget *hit = QApplication::widgetAt(click);
                 EXPECT_TRUE(hit && hit->window() == FNav) << click.x() << "," << click.y();
             }
             // The grid itself scrolls to its last column, the whole list does not.
             const auto *grid = Named<QTableView>(list, "WPList");
             EXPECT_FALSE(list->property("platformScrollsContents").toBool());
             // The position, the last columns, one pull of the scroll bar away.
             auto *bar = grid->horizontalScrollBar();
             bar->setValue(bar->maximum());
             const int lat = grid->horizontalHeader()->count() - 2, lon = lat + 1;
             EXPECT_TRUE(waitUntil([&] {
                 return grid->columnViewportPosition(lat) >= 0
                        && grid->columnViewportPosition(lon) + 20 <= grid->viewport()->width();
             })) << grid->columnViewportPosition(lat) << " " << grid->columnViewportPosition(lon) << " of "
                 << grid->viewport()->width();
             bar->setValue(0);
             EXPECT_TRUE(screen.contains(QRect(grid->viewport()->mapToGlobal(QPoint(0, 0)), grid->viewport()->size())));
         },
         nullptr},
        {"GPS monitor with three-digit ids",
         [] {
             TFGPS *gps = startup::Built(FGPS);
             gps->show();
             for (QLabel *id : gps->SatelliteIds)
                 if (id)
                     id->setNum(213);
             return gps;
         },
         [](QWidget *gps) {
             // Every id is drawn whole in its place.
             for (const QLabel *id : FGPS->SatelliteIds) {
                 const QImage drawn = gps->grab(id->geometry()).toImage();
                 int lit = 0;
                 for (int y = 0; y < drawn.height(); ++y)
                     for (int x = 0; x < drawn.width(); ++x)
                         lit += QColor(drawn.pixel(x, y)).lightness() > 60;
                 EXPECT_GT(lit, 20) << id->x();
             }
         },
         nullptr},
        {"GeoTag with long corners",
         [] {
             // Shown with its first corners, then the pilot types longer ones.
             TFGeoTag *geo = startup::Built(FGeoTag);
             geo->show();
             EXPECT_TRUE(waitForQueuedCalls());
             geo->SetEdges(48.140123, 48.130123, 11.565123, 11.575123);
             return geo;
         },
         nullptr, nullptr},
        {"fly-to", builtAndShown(FFlyTo), flyToControlsReach, nullptr},
        {"save to card", builtAndShown(FSaveToSDcard), nullptr, nullptr},
        {"simulator", builtAndShown(FSimulator), nullptr, nullptr},
        {"send range", builtAndShown(FSendPoints), nullptr, nullptr},
        {"main window",
         [] {
             FMain->show();
             return FMain;
         },
         nullptr, nullptr},
        {"waypoint generator", builtAndShown(FWPGenerator), nullptr, nullptr},
        {"update without a server",
         [] {
             // It says which settings to set, in which file.
             startup::Built(FUpdate)->show();
             FUpdate->BCheckForUpdates->click();
             return FUpdate;
         },
         [](QWidget *) { EXPECT_TRUE(FUpdate->MText->toPlainText().contains("VersionListUrl")); }, nullptr},
        {"parameter editor", builtAndShown(FSV_Config), nullptr, nullptr},
        {"motor controllers", builtAndShown(FSB_Config), nullptr, nullptr},
        {"WayBoard parameters", builtAndShown(FWBParam), nullptr, nullptr},
        {"temperature", builtAndShown(FSettingTemperature), nullptr, nullptr},
        {"deviation map", builtAndShown(FDevMap), nullptr, nullptr},
        {"camera tool", builtAndShown(FCameraTool),
         [](QWidget *tool) {
             // The drawing's captions end inside it: no ink on its edges.
             const QImage drawn = Named<QLabel>(tool, "ImageGeometry")->pixmap().toImage();
             ASSERT_FALSE(drawn.isNull());
             int inkOnEdge = 0;
             for (int y = 0; y < drawn.height(); ++y)
                 for (int x : {0, 1, drawn.width() - 2, drawn.width() - 1})
                     inkOnEdge += QColor(drawn.pixel(x, y)).lightness() < 60;
             for (int x = 0; x < drawn.width(); ++x)
                 for (int y : {0, drawn.height() - 2, drawn.height() - 1})
                     inkOnEdge += QColor(drawn.pixel(x, y)).lightness() < 60;
             EXPECT_EQ(inkOnEdge, 0);
         },
         nullptr},
        {"memory card",
         [] {
             // Any free port: the test must not take the real one.
             platform::OpenSettingsStore()->setValue("Setup_FTP/FtpServer1.Port", 0);
             startup::Built(FFTPServer)->show();
             return FFTPServer;
         },
         nullptr, nullptr},
        {"status", builtAndShown(FStatusInfo), nullptr, nullptr},
        {"balance and sticks", builtAndShown(FNickRoll), nullptr, nullptr},
        {"joystick", builtAndShown(FJoystick), nullptr, nullptr},
        {"serial channels", builtAndShown(FSerChannel), nullptr, nullptr},
        {"telemetry menus", builtAndShown(FTelemetryDisplay), nullptr, nullptr},
        {"announcements", builtAndShown(FHottSpeak), nullptr, nullptr},
        {"debug console", builtAndShown(FDebugOutput), nullptr, nullptr},
        {"JetiBox", builtAndShown(FJetiBox), nullptr, nullptr},
        {"dial-up", builtAndShown(FDialUp), nullptr, nullptr},
        {"terms of use", builtAndShown(FAcceptLicense), nullptr, nullptr},
        {"tool settings", builtAndShown(FSVToolConfig), nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        QWidget *w = c.open();
        ASSERT_TRUE(w);
        // Queued layouts and shows have run.
        ASSERT_TRUE(waitForQueuedCalls());
        EXPECT_EQ(unsettled(), QStringList());
        const QRect frame = w->frameGeometry();
        EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        const auto measure = [&] {
            EXPECT_EQ(cutLabels(w), QStringList());
            EXPECT_EQ(cutChoices(w), QStringList());
            EXPECT_EQ(cutHeaders(w), QStringList());
            EXPECT_EQ(overlaps(w, c.layered), QStringList());
            EXPECT_EQ(offScreen(w, c.layered), QStringList());
            EXPECT_EQ(squeezed(w, c.layered), QStringList());
            EXPECT_EQ(unwrapped(w), QStringList());
            EXPECT_EQ(unreadable(w, c.layered), QStringList());
        };
        measure();
        if (c.check)
            c.check(w);
        // Every page of every stack of pages a list or buttons turn.
        for (QStackedWidget *stack : w->findChildren<QStackedWidget *>()) {
            if (!shown(stack, w) || qobject_cast<QTabWidget *>(stack->parentWidget()))
                continue;
            const int first = stack->currentIndex();
            for (int i = 0; i < stack->count(); ++i) {
                SCOPED_TRACE(QStringLiteral("page %1 of %2").arg(i).arg(name(stack)).toStdString());
                stack->setCurrentIndex(i);
                ASSERT_TRUE(waitForQueuedCalls());
                measure();
            }
            stack->setCurrentIndex(first);
        }
        // Every page of every tabbed panel, as the pilot turns to it.
        for (QTabWidget *tabs : w->findChildren<QTabWidget *>()) {
            if (!shown(tabs, w))
                continue;
            const int first = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                SCOPED_TRACE(tabs->tabText(i).toStdString());
                tabs->setCurrentIndex(i);
                ASSERT_TRUE(waitForQueuedCalls());
                measure();
            }
            tabs->setCurrentIndex(first);
        }
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top != FMain)
                top->hide();
    }
}

// The nearest area around `w` that scrolls what it holds.
QAbstractScrollArea *scrollingAround(QWidget *w)
{
    for (QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (const QAbstractScrollArea *area = scrollAreaOf(p))
            return const_cast<QAbstractScrollArea *>(area);
    return nullptr;
}

// Turns the wheel once over every shown control of `window` it would
// change, none of them focused: no value changes, no control takes the
// focus, and the area around a control scrolls where it can.
QStringList wheelTurnsInputs(QWidget *window)
{
    QStringList faults;
    for (QWidget *input : window->findChildren<QWidget *>()) {
        if (!platform::TurnsOnWheel(input) || !shown(input, window) || !input->isEnabled())
            continue;
        if (auto *area = qobject_cast<QScrollArea *>(scrollingAround(input)))
            area->ensureWidgetVisible(input);
        // Only a control the pilot can point at: not one under another.
        const QPoint centre = input->mapTo(window, QPoint(input->width() / 2, input->height() / 2));
        const QWidget *hit = window->childAt(centre);
        if (!hit || (hit != input && !input->isAncestorOf(hit)))
            continue;
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        QAbstractScrollArea *around = scrollingAround(input);
        QScrollBar *bar = around ? around->verticalScrollBar() : nullptr;
        const bool canScroll = bar && bar->maximum() > bar->minimum();
        const int scrolled = bar ? bar->value() : 0;
        const int notches = canScroll && scrolled == bar->maximum() ? 1 : -1;
        const QString value = valueOf(input);
        if (!TurnWheelOver(input, notches)) {
            faults << name(input) + QStringLiteral(": no window to turn the wheel in");
            continue;
        }
        if (valueOf(input) != value)
            faults << QStringLiteral("%1: %2 became %3").arg(name(input), value, valueOf(input));
        if (input->hasFocus())
            faults << name(input) + QStringLiteral(": took the focus from the wheel");
        if (canScroll && bar->value() == scrolled)
            faults << name(input) + QStringLiteral(": the area around it did not scroll");
    }
    return faults;
}

// Turns the wheel over the control a window just opened has focused itself
// (its first field): not the pilot's choice, it keeps its value.
QStringList wheelTurnsFocusAtOpen(QWidget *window)
{
    if (window->windowFlags() & Qt::WindowDoesNotAcceptFocus)
        return {};
    window->activateWindow();
    if (!waitUntil([&] { return window->isActiveWindow(); }))
        return {QStringLiteral("the window did not become active")};
    QWidget *input = QApplication::focusWidget();
    while (input && input != window && !platform::TurnsOnWheel(input))
        input = input->parentWidget();
    if (!input || input == window || !shown(input, window))
        return {};
    const QString value = valueOf(input);
    if (!TurnWheelOver(input, -1))
        return {name(input) + QStringLiteral(": no window to turn the wheel in")};
    if (valueOf(input) != value)
        return {QStringLiteral("%1, focused as the window opened: %2 became %3").arg(name(input), value, valueOf(input))};
    return {};
}

TEST_F(WindowLayout, TheWheelTurnsNoControlWithoutFocusAndScrollsTheWindow)
{
    ASSERT_TRUE(startup::CreateWindows(start));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    SCOPED_TRACE(QStringLiteral("screen %1x%2").arg(screen.width()).arg(screen.height()).toStdString());
    for (const OpenedWindow &c : EveryWindow()) {
        SCOPED_TRACE(c.window);
        QWidget *w = c.open();
        ASSERT_TRUE(w);
        ASSERT_TRUE(waitForQueuedCalls());
        // A window with a title bar says there what it is.
        if (!(w->windowFlags() & Qt::FramelessWindowHint)) {
            EXPECT_FALSE(w->windowTitle().trimmed().isEmpty());
        }
        EXPECT_EQ(wheelTurnsFocusAtOpen(w), QStringList());
        EXPECT_EQ(wheelTurnsInputs(w), QStringList());
        // Every page of every stack of pages, the parameter editor's too.
        for (QStackedWidget *pages : w->findChildren<QStackedWidget *>()) {
            if (!shown(pages, w))
                continue;
            auto *tabs = qobject_cast<QTabWidget *>(pages->parentWidget());
            const int first = pages->currentIndex();
            for (int i = 0; i < pages->count(); ++i) {
                SCOPED_TRACE(i);
                tabs ? tabs->setCurrentIndex(i) : pages->setCurrentIndex(i);
                ASSERT_TRUE(waitForQueuedCalls());
                EXPECT_EQ(wheelTurnsInputs(w), QStringList());
            }
            tabs ? tabs->setCurrentIndex(first) : pages->setCurrentIndex(first);
        }
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top != FMain)
                top->hide();
    }
}

} // namespace

// The mission list's presets widen to a longer text (another language), and
// the list's layout settles again.
TEST_F(WindowLayout, TheMissionPresetsWidenToTheirTexts)
{
    ASSERT_TRUE(startup::CreateWindows(start));
    startup::Built(FWaypointList)->show();
    ASSERT_TRUE(waitForQueuedCalls());
    auto *presets = Named<QWidget>(FWaypointList, "PEdit");
    const int before = presets->width();
    QLabel *label = nullptr;
    for (QLabel *l : presets->findChildren<QLabel *>())
        if (l->text().startsWith(QStringLiteral("Radius")))
            label = l;
    ASSERT_TRUE(label);
    label->setText(label->text() + QStringLiteral(" of a much longer language"));
    EXPECT_TRUE(waitUntil([&] {
        return presets->width() > before && presets->width() >= presets->layout()->minimumSize().width();
    })) << before << " " << presets->width() << " " << presets->layout()->minimumSize().width();
    EXPECT_EQ(unsettled(), QStringList());
}
