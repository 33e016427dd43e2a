#pragma once
// The mouse wheel as the window system turns it: delivered to the window at
// a point, from where Qt hands it to the widget there (giving the focus as
// its focus policy says) and on to the parents until one takes it.
#include <QApplication>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

// Turns the wheel over `at`'s centre by `notches` (positive: away from the
// pilot, which scrolls up). Returns false when `at`'s window has no window
// handle yet.
inline bool TurnWheelOver(QWidget *at, int notches)
{
    QWidget *window = at->window();
    QWindow *handle = window->windowHandle();
    if (!handle)
        return false;
    const QPoint centre(at->width() / 2, at->height() / 2);
    QWheelEvent e(QPointF(at->mapTo(window, centre)), QPointF(at->mapToGlobal(centre)), QPoint(),
                  QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&e);
    qApp->notify(handle, &e);
    return true;
}
