#pragma once
// The frame a window manager draws around a top-level window.
#include <QPoint>
#include <QRect>

class QWidget;

namespace platform {

// The window's frame on the screen. QWidget::frameGeometry() and pos() go by
// a frame size Qt learns when the window moves; a window manager that frames
// the window without moving it leaves that at none, and they then give the
// client area. The platform window asks the window system.
QRect FrameGeometry(const QWidget *window);

// Puts the frame's top-left corner at `frameTopLeft`.
void MoveFrame(QWidget *window, const QPoint &frameTopLeft);

} // namespace platform
