#pragma once

class QWidget;

// Modal windows as the program's windows expect them. Qt's application
// modality blocks every other window, also the ones opened later; here a
// modal window blocks only the windows that were in use when it came up, so
// the tool windows it opens itself (the map from the hub, a parameter window
// from the map) can be worked in and raised above it.
namespace platform {

// Shows `window` modally: the top-level windows that are visible and take
// input at this moment take none until it closes, then a local loop runs
// until the window is hidden (or the program terminates) and the same windows
// take input again. Shown modally again, a window leaves usable the windows
// that were opened beside it and still open as it closed last (the map and
// its tools beside the hub). A window that is already the modal one returns
// at once.
// Returns a dialog's result; 0 for other windows.
int ShowModal(QWidget *window);

// True while `window`'s top-level window takes no input because of a modal
// window shown after it.
bool ModalBlocked(const QWidget *window);

// The modal window shown last and still running; nullptr when none runs.
QWidget *ActiveModalWindow();

} // namespace platform
