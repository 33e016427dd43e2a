#include "WindowRules.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTabBar>
#include <QWidget>
#include <QWindow>

#include <utility>
#include <algorithm>
#include <vector>

namespace platform {
namespace {

// The control the wheel at `w` would turn: `w` itself or the control it is
// part of (a spin box's or combo box's line edit).
QWidget *TurnedByWheelAt(QWidget *w)
{
    for (; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (TurnsOnWheel(w))
            return w;
        // What lies in a scrolling area belongs to it, not to an input around it.
        if (qobject_cast<QAbstractScrollArea *>(w))
            return nullptr;
    }
    return nullptr;
}

// An editor the pilot opened in a cell of a grid or list (a double click, a
// key): it lies on the view's viewport.
bool IsCellEditor(const QWidget *w)
{
    const QWidget *viewport = w->parentWidget();
    const auto *view = viewport ? qobject_cast<const QAbstractItemView *>(viewport->parentWidget()) : nullptr;
    return view && view->viewport() == viewport;
}

// A box: a dialog that runs Qt's own modal loop (message boxes, file,
// input and colour dialogs) or blocks its window (progress).
bool IsBox(const QWidget *w)
{
    return w->isWindow() && qobject_cast<const QDialog *>(w) && w->windowModality() != Qt::NonModal;
}

// The window a window system's window belongs to, if it is a widget's.
QWidget *WidgetOf(QWindow *window)
{
    while (window && window->parent())
        window = window->parent();
    if (!window)
        return nullptr;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        if (w->windowHandle() == window)
            return w;
    return nullptr;
}

// Windows that pass and leave the input where it was.
bool Passing(const QWidget *w)
{
    switch (w->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
        return true;
    default:
        return IsBox(w);
    }
}

class WindowRules : public QObject {
public:
    explicit WindowRules(QObject *parent)
        : QObject(parent)
    {
        connect(qApp, &QGuiApplication::focusWindowChanged, this, &WindowRules::activeWindowChanged);
    }

    void keepOnTopWhileInUse(std::function<bool(const QWidget *)> inGroup)
    {
        m_inGroup = std::move(inGroup);
        m_groupInUse = true;
        activeWindowChanged(QGuiApplication::focusWindow());
        onTopAsUsed();
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::Polish:
            if (o->isWidgetType())
                noFocusFromWheel(static_cast<QWidget *>(o));
            return false;
        case QEvent::Wheel:
            return o->isWidgetType() && passWheelOn(static_cast<QWidget *>(o), e);
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            if (o->isWidgetType())
                focusMoved(static_cast<QWidget *>(o), static_cast<QFocusEvent *>(e));
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
            // Clicked or typed into, the control that has the focus is the pilot's.
            if (o->isWidgetType())
                if (QWidget *input = TurnedByWheelAt(static_cast<QWidget *>(o)); input && input->hasFocus())
                    choose(input, true);
            return false;
        case QEvent::Show:
            if (o->isWidgetType() && IsBox(static_cast<QWidget *>(o)))
                boxShown(static_cast<QWidget *>(o));
            else if (o->isWidgetType() && staysOnTop(static_cast<QWidget *>(o)))
                onTopAsUsed(static_cast<QWidget *>(o));
            return false;
        case QEvent::Hide:
            // Opened again, a window hands out its focus anew: not the pilot's.
            if (o->isWidgetType() && static_cast<QWidget *>(o)->isWindow())
                forgetIn(static_cast<const QWidget *>(o));
            if (o->isWidgetType() && IsBox(static_cast<QWidget *>(o)))
                boxHidden(static_cast<QWidget *>(o));
            return false;
        default:
            return false;
        }
    }

private:
    // Qt gives a control with wheel focus the focus before its wheel
    // handler runs: the wheel would then turn it.
    static void noFocusFromWheel(QWidget *w)
    {
        if ((w->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
            w->setFocusPolicy(Qt::StrongFocus);
    }

    // The focus the pilot gives a control (a click, Tab, its key, a cell
    // editor opened) lets the wheel turn it; the focus a window hands out as
    // it opens, or code sets, does not: a pointer passing over the first
    // field of a window just opened leaves it as it is. A window left and
    // come back to, or a popup closed, gives back what the control had.
    void focusMoved(QWidget *w, const QFocusEvent *e)
    {
        QWidget *input = TurnedByWheelAt(w);
        if (!input)
            return;
        switch (e->reason()) {
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
            return;
        case Qt::MouseFocusReason:
            choose(input, e->gotFocus());
            return;
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
            // A dialog shown hands its focus widget a focus event with the
            // reason Tab before its window is active; only a key pressed in
            // the active window moves the focus this way for real.
            choose(input, e->gotFocus() && input->hasFocus() && input->isActiveWindow());
            return;
        default:
            choose(input, e->gotFocus() && IsCellEditor(input));
            return;
        }
    }

    void choose(QWidget *input, bool chosen)
    {
        m_chosen.erase(std::remove_if(m_chosen.begin(), m_chosen.end(),
                                      [input](const QPointer<QWidget> &p) { return !p || p == input; }),
                       m_chosen.end());
        if (chosen)
            m_chosen.emplace_back(input);
    }

    void forgetIn(const QWidget *window)
    {
        m_chosen.erase(std::remove_if(m_chosen.begin(), m_chosen.end(),
                                      [window](const QPointer<QWidget> &p) { return !p || p->window() == window; }),
                       m_chosen.end());
    }

    bool chosen(const QWidget *input) const
    {
        return std::any_of(m_chosen.begin(), m_chosen.end(), [input](const QPointer<QWidget> &p) { return p == input; });
    }

    // Ignored, a spontaneous wheel goes on to the parents: the scroll area
    // or window around the control scrolls.
    bool passWheelOn(QWidget *w, QEvent *e) const
    {
        const QWidget *input = TurnedByWheelAt(w);
        if (!input || (input->hasFocus() && chosen(input)))
            return false;
        e->ignore();
        return true;
    }

    // Windows that stay on top would cover a box, and the window that waits
    // for it would take no input meanwhile. While a box is open they stay
    // among the ordinary windows; the box stands above its owner, the window
    // it belongs to, as the window manager keeps a transient window, and
    // above other programs only as any window the pilot turned to does.
    // Shown now, the box is not yet mapped: the window system hears of its
    // owner with its first map.
    void boxShown(QWidget *box)
    {
        if (QWindow *handle = box->windowHandle(); handle && !handle->transientParent())
            if (QWidget *owner = ownerFor(box))
                handle->setTransientParent(owner->windowHandle());
        m_boxes.erase(std::remove_if(m_boxes.begin(), m_boxes.end(), [box](const QPointer<QWidget> &b) { return !b || b == box; }),
                      m_boxes.end());
        m_boxes.emplace_back(box);
        onTopAsUsed();
    }
    // A box shown without an owner belongs to the active window, else to
    // any window of the program in view.
    static QWidget *ownerFor(const QWidget *box)
    {
        const auto fits = [box](const QWidget *w) {
            return w && w != box && w->isVisible() && w->windowHandle() && !Passing(w);
        };
        if (QWidget *active = QApplication::activeWindow(); fits(active))
            return active;
        const QWidgetList windows = QApplication::topLevelWidgets();
        const auto found = std::find_if(windows.begin(), windows.end(), fits);
        return found != windows.end() ? *found : nullptr;
    }
    void boxHidden(QWidget *box)
    {
        m_boxes.erase(std::remove_if(m_boxes.begin(), m_boxes.end(), [box](const QPointer<QWidget> &b) { return !b || b == box; }),
                      m_boxes.end());
        onTopAsUsed();
    }
    bool boxOpen() const
    {
        return std::any_of(m_boxes.begin(), m_boxes.end(), [](const QPointer<QWidget> &b) { return b && b->isVisible(); });
    }

    // A window that stays on top by its design (the map's tools, a
    // parameter window, the announcements).
    static bool staysOnTop(const QWidget *w)
    {
        return w->isWindow() && (w->windowFlags() & Qt::WindowStaysOnTopHint) && !IsBox(w) && !Passing(w);
    }
    bool inGroup(const QWidget *w) const { return m_inGroup && m_inGroup(w); }

    void activeWindowChanged(QWindow *window)
    {
        const QWidget *active = m_inGroup ? WidgetOf(window) : nullptr;
        if (!active || Passing(active) || m_inGroup(active) == m_groupInUse)
            return;
        m_groupInUse = !m_groupInUse;
        onTopAsUsed();
    }

    // Only the window system's window changes: the window stays as it is,
    // shown, where it is; on X the window manager hears of a window's
    // "above" state at once, of a window not yet shown with its first map.
    void onTopAsUsed(QWidget *w) const
    {
        QWindow *handle = w->windowHandle();
        if (!handle)
            return;
        const Qt::WindowFlags flags = handle->flags();
        const bool onTop = !boxOpen() && (!inGroup(w) || m_groupInUse);
        const Qt::WindowFlags wanted =
            onTop ? flags | Qt::WindowStaysOnTopHint : flags & ~Qt::WindowFlags(Qt::WindowStaysOnTopHint);
        if (wanted != flags)
            handle->setFlags(wanted);
    }
    void onTopAsUsed() const
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget *w : windows)
            if (staysOnTop(w))
                onTopAsUsed(w);
    }

    std::function<bool(const QWidget *)> m_inGroup;
    bool m_groupInUse = true;
    // The boxes shown and not yet hidden.
    std::vector<QPointer<QWidget>> m_boxes;
    // The controls whose focus the pilot gave (some may have lost it since).
    std::vector<QPointer<QWidget>> m_chosen;
};

QPointer<WindowRules> g_rules;

} // namespace

void KeepOnTopWhileInUse(std::function<bool(const QWidget *)> inGroup)
{
    InstallWindowRules();
    if (g_rules)
        g_rules->keepOnTopWhileInUse(std::move(inGroup));
}

bool TurnsOnWheel(const QWidget *w)
{
    if (qobject_cast<const QScrollBar *>(w))
        return false;
    return qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QComboBox *>(w)
           || qobject_cast<const QAbstractSlider *>(w) || qobject_cast<const QTabBar *>(w);
}

bool IsTypingToDrop(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key != Qt::Key_Tab && key != Qt::Key_Backtab;
}

void InstallWindowRules()
{
    if (g_rules || !qApp)
        return;
    g_rules = new WindowRules(qApp);
    qApp->installEventFilter(g_rules);
}

} // namespace platform
