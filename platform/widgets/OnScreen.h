#pragma once

class QSize;
class QWidget;

namespace platform {

// Moves a top-level window so that its frame lies within the available area
// of its screen (the desktop without panels). A window is never smaller than
// its contents' minimum (a minimum size set on it may hide that); one larger
// than that area is shrunk to it, and where its contents can't shrink that
// far they scroll.
void KeepOnScreen(QWidget *window);

// A tool window that works over another (the map's tools, the hub's) at a
// size left on a larger screen or by the pilot: its frame keeps to half this
// screen's width or half its height, so the window it works over stays in
// view beside or below it. Too large both ways, it gives way in height, then
// in width, never below `own`, the size it takes for its contents with no
// size stored.
void KeepToolWithinShare(QWidget *window, QSize own);

// Fixes a top-level window's size at `least`, or larger where its layout
// needs more for its contents in their font.
void FixSizeForContents(QWidget *window, QSize least);

// Places a top-level window's frame at the centre of the available area of
// its screen.
void CentreOnScreen(QWidget *window);

// Applies KeepOnScreen to every window of the program each time one is shown
// (also after the window's own show handler has moved or resized it, and
// while the window manager frames and places it, whatever place was stored).
// Needs the QApplication; calling it again does nothing more.
void KeepWindowsOnScreen();

} // namespace platform
