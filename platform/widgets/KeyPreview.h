#pragma once
// A window's key preview: the window sees each key pressed in it once, before
// the control that has the focus, whichever control that is.
#include <functional>

class QKeyEvent;
class QWidget;

namespace platform {

// True swallows the key: the control never sees it.
using KeyPreviewHandler = std::function<bool(QKeyEvent *)>;

// Calls the handler once for every key pressed on the keyboard while a
// control of `window` (or the window itself) receives the keys; a key event
// the program sends itself is not previewed. The preview lives as long as the
// window.
void PreviewKeys(QWidget *window, KeyPreviewHandler handler);

} // namespace platform
