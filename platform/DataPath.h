#pragma once

#include <functional>

// Handlers on a data path (a received packet or frame, the poll's tick, the
// port's read, a fetch's end, a file job's progress) never run a modal loop:
// a box opened there holds the data behind it (the map's live values stand
// still while it is open, and each further packet of its kind opens another).
// They record a failure and say it after they returned (ShowMessageLater in
// Dialogs.h). The time inside such a handler is marked here, so the rule can
// be checked where a modal loop starts.
namespace platform {

// Marks the time inside a handler on a data path; `name` names the handler
// and stays valid while the mark lives (a literal).
class DataPathHandler {
public:
    explicit DataPathHandler(const char *name);
    ~DataPathHandler();
    DataPathHandler(const DataPathHandler &) = delete;
    DataPathHandler &operator=(const DataPathHandler &) = delete;

private:
    const char *m_outer;
};

// A wait that runs other events (Delay, WaitUntil): what runs inside it is
// not inside the handler that waits.
class OutsideDataPath {
public:
    OutsideDataPath();
    ~OutsideDataPath();
    OutsideDataPath(const OutsideDataPath &) = delete;
    OutsideDataPath &operator=(const OutsideDataPath &) = delete;

private:
    const char *m_outer;
};

// The handler running now (the innermost one); nullptr outside them.
const char *RunningDataPathHandler();

// Called where a modal loop starts: a message box, a file dialog, a window
// shown modally. `what` says which.
void ModalLoopStarting(const char *what);

// Marks the time a modal loop runs (a message box, a file dialog, a window
// shown modally), its start checked by ModalLoopStarting. What was running
// when it began (a poll tick that took up a click) does not go on until it
// ends: a periodic job asks ModalLoopsRunning whether it may run again
// inside it.
class ModalLoop {
public:
    explicit ModalLoop(const char *what);
    ~ModalLoop();
    ModalLoop(const ModalLoop &) = delete;
    ModalLoop &operator=(const ModalLoop &) = delete;
};

// The modal loops running now, one inside the other.
int ModalLoopsRunning();

// What happens when a modal loop starts inside a handler: the test build
// fails the running test with the handler's name. None by default.
using ModalInDataPathHook = std::function<void(const char *handler, const char *what)>;
void SetModalInDataPathHook(ModalInDataPathHook hook);

} // namespace platform
