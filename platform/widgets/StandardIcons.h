#pragma once

#include <QIcon>
#include <QStyle>

class QWidget;

namespace platform {

// A standard icon of the buttons (information, reload, skip back, detailed
// view) from the pictures the widget library carries, without asking the
// desktop's icon theme: the theme lookup reads the theme's index and searches
// its folders, the largest single cost of building the main window. Any
// other icon, or one the library does not carry, comes from the widget's
// style as before.
QIcon StandardIcon(QStyle::StandardPixmap which, const QWidget *widget);

} // namespace platform
