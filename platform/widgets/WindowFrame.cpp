#include "WindowFrame.h"

#include <QWidget>
#include <QWindow>

namespace platform {

namespace {
// The frame's edges as the window system reports them now (none for a
// window not shown or not framed).
QMargins FrameMargins(const QWidget *w)
{
    const QWindow *handle = w->windowHandle();
    return w->isWindow() && handle && handle->handle() ? handle->frameMargins() : QMargins();
}
} // namespace

QRect FrameGeometry(const QWidget *w)
{
    const QMargins edges = FrameMargins(w);
    // Not framed: Qt's own answer, which also holds a frame position set by
    // move() before the window was shown.
    if (edges.isNull())
        return w->frameGeometry();
    return w->geometry().marginsAdded(edges);
}

void MoveFrame(QWidget *w, const QPoint &frameTopLeft)
{
    const QMargins edges = FrameMargins(w);
    if (edges.isNull()) {
        w->move(frameTopLeft);   // move() places the frame once there is one
        return;
    }
    w->setGeometry(QRect(frameTopLeft + QPoint(edges.left(), edges.top()), w->size()));
}

} // namespace platform
