#pragma once

#include "platform/FirstUse.h"
#include "platform/widgets/ProgramControl.h"

#include <QString>

#include <functional>
#include <vector>

class QDialog;
class QWidget;
namespace platform { class RowTable; }
namespace boardlink {
class Bootloader;
class FrameLink;
}

// The program start: the creation of every window in its fixed order while
// the splash window shows the progress, the wiring between the areas, the
// message loop and the teardown in reverse order.
namespace startup {

// Fills what each area needs of the others with the real windows. The
// window creation does it first; tests that create windows by hand call it.
void WireAreas();

// What each area needs of the others, by the area's name.
struct AreaTable {
    const char *area;
    const platform::RowTable *rows;
};
std::vector<AreaTable> AreaTables();

// Gives the windows their handles on each other and what they were told
// before they were built: once all windows the start makes exist, and again
// after each window made on its first use is built.
void ConnectWindows();

// The one link to the boards: the start makes it, and the bootloader
// dialogue on it, before the first window and ends them after the last (null
// outside that run).
boardlink::FrameLink *ProgramLink();
// Connects what the link and the bootloader dialogue report to the windows
// that show it (the window creation does it when it makes them).
void ConnectLink(boardlink::FrameLink &link, boardlink::Bootloader &flash);

// What the entry hands to the program start: the environment the windows
// meet the system through, for the run from CreateWindows to DestroyWindows.
struct ProgramStart {
    program::Environment environment = program::Environment::OfThisProcess();
    // Runs before each window's constructor with the window's class name, and
    // at the place in the order of a window made on its first use; an
    // exception it throws fails that construction (empty: nothing runs).
    std::function<void(const QString &className)> beforeWindow;
};

// Creates the windows in their order (steps 2 to 4 of the entry). False when a
// constructor failed; the failure has been shown and the windows created so
// far are destroyed again.
bool CreateWindows(const ProgramStart &start = ProgramStart());
// Destroys every window created, the most recent first, the main window last,
// and ends the run CreateWindows began.
void DestroyWindows();
// A window made on its first use, built now if it is not yet.
using platform::Built;

// The whole entry on an existing QApplication: create, run the loop, tear
// down. Returns the program's result.
int RunProgram(const ProgramStart &start = ProgramStart());

} // namespace startup
