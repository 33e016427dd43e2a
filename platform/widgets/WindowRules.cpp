#include "WindowRules.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTabBar>
#include <QWidget>
#include <QWindow>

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

// A box: a dialog that runs Qt's own modal loop (message boxes, file,
// input and colour dialogs) or blocks its window (progress).
bool IsBox(const QWidget *w)
{
    return w->isWindow() && qobject_cast<const QDialog *>(w) && w->windowModality() != Qt::NonModal;
}

class WindowRules : public QObject {
public:
    using QObject::QObject;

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
        case QEvent::Show:
            if (o->isWidgetType() && IsBox(static_cast<QWidget *>(o)))
                inFront(static_cast<QWidget *>(o));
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

    // Ignored, a spontaneous wheel goes on to the parents: the scroll area
    // or window around the control scrolls.
    static bool passWheelOn(QWidget *w, QEvent *e)
    {
        const QWidget *input = TurnedByWheelAt(w);
        if (!input || input->hasFocus())
            return false;
        e->ignore();
        return true;
    }

    // Windows that stay on top would cover a box that does not, and the
    // window that waits for it would take no input meanwhile. Shown now, the
    // box is not yet mapped: the window system hears of it with its first map.
    static void inFront(QWidget *box)
    {
        if (box->windowFlags() & Qt::WindowStaysOnTopHint)
            return;
        box->overrideWindowFlags(box->windowFlags() | Qt::WindowStaysOnTopHint);
        if (QWindow *handle = box->windowHandle())
            handle->setFlags(handle->flags() | Qt::WindowStaysOnTopHint);
    }
};

QPointer<WindowRules> g_rules;

} // namespace

bool TurnsOnWheel(const QWidget *w)
{
    if (qobject_cast<const QScrollBar *>(w))
        return false;
    return qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QComboBox *>(w)
           || qobject_cast<const QAbstractSlider *>(w) || qobject_cast<const QTabBar *>(w);
}

void InstallWindowRules()
{
    if (g_rules || !qApp)
        return;
    g_rules = new WindowRules(qApp);
    qApp->installEventFilter(g_rules);
}

} // namespace platform
