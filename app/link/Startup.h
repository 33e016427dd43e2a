#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QWidget;

// The program start: the command line, the creation of every window in its
// fixed order while the splash window shows the progress, the message loop and
// the teardown in reverse order. Also the few places where the program hands
// control to the user or the system (modal windows, quitting, restarting),
// each with a seam for tests.
namespace startup {

// The command-line parameters, the program's own path excluded.
QStringList Arguments();
// Test seam: use these parameters; Reset... restores the real ones.
void SetArgumentsForTests(const QStringList &args);
void ResetArgumentsForTests();

// True when any parameter, in lower case, equals / contains `sw`.
bool HasSwitch(const QString &sw);
bool ContainsSwitch(const QString &sw);

// Shows a window modally; returns its modal result.
int ShowModal(QDialog *dialog);
// Test seam: called in place of the modal loop (nullptr restores it).
void SetModalHandlerForTests(std::function<int(QDialog *)> handler);

// Ends the message loop (the program ends when control returns to it).
void RequestQuit();
bool QuitRequested();
void ResetQuitForTests();

// Starts the program's own executable again, without arguments. The path is
// the running executable's, never one from the settings.
void Relaunch();
// Test seam: receives the path in place of starting it (nullptr restores it).
void SetRelaunchHandlerForTests(std::function<void(const QString &path)> handler);

// Shows an exception that reached the entry or the message loop.
void ShowException(const QString &what);

// Creates the windows in their order (steps 2 to 4 of the entry). False when a
// constructor failed; the failure has been shown and the windows created so
// far are destroyed again.
bool CreateWindows();
// Destroys every window created, the most recent first, the main window last.
void DestroyWindows();
// Test seam: the constructor of this window class fails with a standard
// exception (empty: none fails).
void FailConstructionForTests(const QString &className);
// Class names of the windows in the order they were created.
QStringList CreationOrder();
// The splash bar's value just before it was set to 100; and every report.
int SplashBarBeforeEnd();
QStringList SplashReports();

// The whole entry on an existing QApplication: create, run the loop, tear
// down. Returns the program's result.
int RunProgram();

// Called by the main window at the end of its first paint (start-up timing).
void FirstPaintDone();

} // namespace startup
