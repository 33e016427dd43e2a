#pragma once

#include <functional>

class QEvent;
class QWidget;

// Rules every window of the program follows, present and future, held by
// application-wide event filters. The program and the test runner install
// them once at start; calling it again does nothing more.
namespace platform {

// The wheel rule below, and boxes in front: while a dialog that runs Qt's
// modal loop (a message box, file, input or colour dialog, a window-modal
// progress) is open, the windows that stay on top stay among the ordinary
// ones, so that no box opens hidden while the window waiting for it takes no
// input; the box belongs to its owner (or the active window) and stands above
// it, not above other programs.
void InstallWindowRules();

// A group of windows that work together, one of them served by the others
// that stay on top of it (the map and its tools): those stay above every
// window while a window of the group is the active one. When another window
// of the program becomes active they go back among the ordinary windows,
// below it, and cover none of its controls beyond reach; activating a window
// of the group brings them above again. A box, a menu or a window of another
// program changes nothing. `inGroup` tells the windows of the group; one
// group, a later call replaces it.
void KeepOnTopWhileInUse(std::function<bool(const QWidget *)> inGroup);

// The wheel over a control that it would change (a spin box, combo box,
// slider, dial or tab bar) changes it only while the control has the focus;
// otherwise the wheel scrolls the area or window around it. The focus comes
// from a click or Tab, never from the wheel; a control a window focuses as it
// opens (a dialog shown again hands its last control a focus with the reason
// Tab), or code focuses, turns only once the pilot clicks or types into it.
bool TurnsOnWheel(const QWidget *widget);

// A key press typed into a control that takes no typing (a box set only
// through its list or menu), which the control drops: every key but Tab and
// Shift+Tab, which move on to the next control from every control.
bool IsTypingToDrop(const QEvent *event);

} // namespace platform
