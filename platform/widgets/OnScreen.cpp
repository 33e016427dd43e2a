#include "OnScreen.h"

#include "WindowFrame.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QFrame>
#include <QLayout>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace platform {
namespace {

const char *const kScrollsProperty = "platformScrollsContents";
const char *const kPendingProperty = "platformOnScreenPending";
// Set once the window manager's frame around a shown window has been seen.
const char *const kFramedProperty = "platformOnScreenFramed";

bool IsProgramWindow(const QWidget *w)
{
    if (!w->isWindow())
        return false;
    switch (w->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Tool:
    case Qt::SplashScreen:
        return true;
    default:
        return false;   // menus, tool tips, combo lists place themselves
    }
}

// Made inside the window from the start: contents that passed through a
// widget without parent would take the program's font, not the window's.
QScrollArea *NewScrollArea(QWidget *window, QWidget *contents)
{
    auto *area = new QScrollArea(window);
    area->setObjectName("OnScreenScrollArea");
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(contents);
    return area;
}

// Puts the window's contents into a scroll area that fills the window.
void MakeScrollable(QWidget *w)
{
    if (w->property(kScrollsProperty).toBool())
        return;
    QScrollArea *area = nullptr;
    if (auto *main = qobject_cast<QMainWindow *>(w)) {
        QWidget *central = main->takeCentralWidget();
        if (!central)
            return;
        area = NewScrollArea(w, central);
        main->setCentralWidget(area);
    } else {
        auto *inner = new QWidget(w);
        inner->setObjectName("OnScreenContents");
        if (QLayout *layout = w->layout()) {
            // Takes the layout over together with the widgets it manages.
            inner->setLayout(layout);
        } else {
            // Placed by coordinates: the children move over as they stand.
            const QRect used = w->childrenRect();
            const QList<QWidget *> children = w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
            for (QWidget *c : children) {
                if (c->isWindow() || c == inner)
                    continue;
                const bool hidden = c->isHidden();
                const QRect g = c->geometry();
                c->setParent(inner);
                c->setGeometry(g);
                c->setVisible(!hidden);
            }
            inner->setMinimumSize(used.right() + 1, used.bottom() + 1);
        }
        auto *outer = new QVBoxLayout(w);
        outer->setContentsMargins(0, 0, 0, 0);
        area = NewScrollArea(w, inner);
        outer->addWidget(area);
    }
    // A layout shows a widget added to a visible window only with a queued
    // call; inside a modal wait that may come much later, and the window
    // would be drawn empty until then.
    area->show();
    // The window itself may now be as small as the screen needs.
    w->setMinimumSize(0, 0);
    w->setProperty(kScrollsProperty, true);
}

// Does now what a shown window's widgets still wait for from the event
// loop: widgets added to a visible parent are shown by a queued call, and
// each layout runs on a queued request, one nesting level per round. Done
// before the window is mapped, the contents added on its first show give it
// its final size at once, not as a series of new sizes for a mapped window.
void RunPendingLayouts(QWidget *w)
{
    std::vector<std::pair<int, QLayout *>> layouts;
    // Parents come before their children.
    const QList<QWidget *> children = w->findChildren<QWidget *>();
    for (QWidget *c : children) {
        if (c->window() != w)
            continue;
        // Qt's queued show skips a widget hidden on purpose.
        const bool hiddenOnPurpose = c->isHidden() && c->testAttribute(Qt::WA_WState_ExplicitShowHide);
        if (!c->isVisible() && !hiddenOnPurpose && c->parentWidget()->isVisible())
            c->setVisible(true);
        if (QLayout *layout = c->layout()) {
            int depth = 0;
            for (QWidget *p = c; p != w; p = p->parentWidget())
                ++depth;
            layouts.emplace_back(depth, layout);
        }
    }
    std::stable_sort(layouts.begin(), layouts.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &[depth, layout] : layouts)
        layout->activate();
    if (QLayout *layout = w->layout())
        layout->activate();
}

// The least client size that squeezes none of the window's controls: its
// layout's minimum, which a minimum size set on the window would hide.
QSize ContentsMinimum(const QWidget *w)
{
    if (w->property(kScrollsProperty).toBool())
        return {};
    const QLayout *layout = w->layout();
    if (!layout)
        return {};
    // A wrapped text needs the more height the narrower it is.
    QSize least = layout->totalMinimumSize();
    if (layout->hasHeightForWidth())
        least.setHeight(std::max(least.height(), layout->totalHeightForWidth(std::max(w->width(), least.width()))));
    return least;
}

bool Squeezed(const QWidget *w)
{
    const QSize needs = ContentsMinimum(w);
    return w->width() < needs.width() || w->height() < needs.height();
}

QScreen *ScreenOf(const QWidget *w)
{
    if (QScreen *s = QGuiApplication::screenAt(FrameGeometry(w).center()))
        return s;
    if (QScreen *s = w->screen())
        return s;
    return QGuiApplication::primaryScreen();
}

void WatchFrame(QWidget *w);

class OnScreenFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // Show comes before the window's own handler (no visible jump),
        // ShowToParent after it (a stored position or a size set there), and
        // a Resize when contents filled in later make the layout grow the
        // window past the screen's edge.
        // A LayoutRequest when its contents grew past the window's size.
        // The first Move that shows the window manager's frame: a window
        // that fitted without it may not fit with it (a title bar pushes its
        // bottom off a low screen). Later moves are the user's.
        // The frame may also come without a Move, or with a Move before
        // the window system tells its size: a shown window is watched while
        // the window manager frames and places it (FrameWatch).
        const QEvent::Type type = e->type();
        if (type != QEvent::Show && type != QEvent::ShowToParent && type != QEvent::Resize
            && type != QEvent::LayoutRequest && type != QEvent::Move)
            return false;
        if (!o->isWidgetType() || !IsProgramWindow(static_cast<QWidget *>(o)))
            return false;
        auto *w = static_cast<QWidget *>(o);
        if (type == QEvent::Move) {
            if (!w->isVisible() || w->property(kFramedProperty).toBool() || FrameGeometry(w) == w->geometry())
                return false;
            w->setProperty(kFramedProperty, true);
        }
        if (type == QEvent::Show) {
            w->setProperty(kFramedProperty, false);
            KeepOnScreen(w);
            WatchFrame(w);
        } else if (type == QEvent::ShowToParent) {
            KeepOnScreen(w);
        } else if (w->isVisible() && !w->property(kPendingProperty).toBool() && (!Fits(w) || Squeezed(w))) {
            // Later, not inside the layout run that resized the window: its
            // contents may move into a scroll area.
            w->setProperty(kPendingProperty, true);
            QMetaObject::invokeMethod(
                w,
                [w] {
                    w->setProperty(kPendingProperty, false);
                    if (w->isVisible())
                        KeepOnScreen(w);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

public:
    static bool Fits(const QWidget *w)
    {
        const QScreen *screen = ScreenOf(w);
        return !screen || screen->availableGeometry().contains(FrameGeometry(w));
    }
};

QPointer<OnScreenFilter> g_filter;

// How long a shown window is watched for its frame: the window manager
// frames and places it within a few of its rounds.
constexpr int kFrameSettleMs = 3000;
constexpr int kFrameCheckMs = 50;

// Brings a shown window within the screen whenever its frame, as the window
// system now tells it, lies beyond; ends with the settling time, or when the
// window hides. Later moves are the user's.
void WatchFrame(QWidget *w)
{
    auto *watch = new QTimer(w);
    watch->setObjectName(QStringLiteral("OnScreenFrameWatch"));
    const QDeadlineTimer settled(kFrameSettleMs);
    QObject::connect(watch, &QTimer::timeout, w, [w, watch, settled] {
        if (!w->isVisible() || settled.hasExpired()) {
            watch->deleteLater();
            return;
        }
        if (FrameGeometry(w) != w->geometry() && !OnScreenFilter::Fits(w))
            KeepOnScreen(w);
    });
    watch->start(kFrameCheckMs);
}

} // namespace

void KeepOnScreen(QWidget *w)
{
    if (!w || !w->isWindow())
        return;
    // A layout not yet run would grow the window past the screen after this check.
    RunPendingLayouts(w);
    const QScreen *screen = ScreenOf(w);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect frame = FrameGeometry(w);
    const QRect client = w->geometry();
    // The frame's edges around the client area (none before the window
    // manager framed the window).
    const int extraW = std::max(0, frame.width() - client.width());
    const int extraH = std::max(0, frame.height() - client.height());
    const QSize room(area.width() - extraW, area.height() - extraH);
    // Never smaller than its contents need: what does not fit scrolls.
    const QSize needs = ContentsMinimum(w);
    const QSize wanted = client.size().expandedTo(needs);
    if (wanted.width() > room.width() || wanted.height() > room.height()) {
        const QSize fit = wanted.boundedTo(room);
        // A minimum size set on the window yields to the screen where the
        // contents' own minimum fits: they lay out smaller, nothing scrolls.
        if (w->layout()) {
            const QSize least = w->minimumSize();
            w->setMinimumSize(needs.width() <= fit.width() ? std::min(least.width(), fit.width()) : least.width(),
                              needs.height() <= fit.height() ? std::min(least.height(), fit.height()) : least.height());
        }
        w->resize(fit);
        // A layout keeps the window from shrinking; without one, the
        // children placed by coordinates would be cut off.
        const QRect used = w->layout() || qobject_cast<QMainWindow *>(w) ? QRect() : w->childrenRect();
        if (w->width() > fit.width() || w->height() > fit.height() || needs.width() > fit.width()
            || needs.height() > fit.height() || used.right() >= fit.width() || used.bottom() >= fit.height()) {
            MakeScrollable(w);
            // Room beside the contents for the scroll bar, so that they
            // scroll only up and down where the screen is wide enough.
            const int bar = needs.height() > fit.height() ? w->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w) : 0;
            w->resize(std::min(room.width(), std::max(fit.width(), needs.width() + bar)), fit.height());
        }
    } else if (wanted != client.size()) {
        w->resize(wanted);
    }
    const QRect now = FrameGeometry(w);
    const int x = std::clamp(now.x(), area.left(), std::max(area.left(), area.right() + 1 - now.width()));
    const int y = std::clamp(now.y(), area.top(), std::max(area.top(), area.bottom() + 1 - now.height()));
    if (x != now.x() || y != now.y())
        MoveFrame(w, QPoint(x, y));
}

void KeepToolWithinShare(QWidget *w, QSize own)
{
    if (!w || !w->isWindow())
        return;
    const QScreen *screen = ScreenOf(w);
    if (!screen)
        return;
    // Before the window manager framed the window its frame is not known:
    // a title bar and thin edges are allowed for.
    constexpr int kTitleAllowance = 32, kEdgesAllowance = 8;
    const QRect frame = FrameGeometry(w);
    const int extraW = frame.width() > w->width() ? frame.width() - w->width() : kEdgesAllowance;
    const int extraH = frame.height() > w->height() ? frame.height() - w->height() : kTitleAllowance;
    const QRect area = screen->availableGeometry();
    const QSize half(area.width() / 2 - extraW, area.height() / 2 - extraH);
    QSize size = w->size();
    if (size.width() <= half.width() || size.height() <= half.height())
        return;
    own = own.expandedTo(w->minimumSizeHint());
    size.setHeight(std::min(size.height(), std::max(half.height(), own.height())));
    if (size.height() > half.height())
        size.setWidth(std::min(size.width(), std::max(half.width(), own.width())));
    w->resize(size);
}

void FixSizeForContents(QWidget *w, QSize least)
{
    w->ensurePolished();
    if (QLayout *layout = w->layout()) {
        layout->invalidate();
        least = least.expandedTo(layout->totalMinimumSize());
        if (layout->hasHeightForWidth())
            least.setHeight(std::max(least.height(), layout->totalHeightForWidth(least.width())));
    }
    w->setFixedSize(least);
}

void CentreOnScreen(QWidget *w)
{
    if (!w || !w->isWindow())
        return;
    const QScreen *screen = ScreenOf(w);
    if (!screen)
        return;
    QRect frame = FrameGeometry(w);
    frame.moveCenter(screen->availableGeometry().center());
    MoveFrame(w, frame.topLeft());
}

void KeepWindowsOnScreen()
{
    if (g_filter || !qApp)
        return;
    g_filter = new OnScreenFilter(qApp);
    qApp->installEventFilter(g_filter);
}

} // namespace platform
