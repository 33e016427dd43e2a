#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QDialog;

// The few places where the program hands control to the user or the system:
// its command line, modal windows, quitting, restarting, and showing an
// exception. Each has a seam for tests.
namespace program {

// The command-line parameters, the program's own path excluded.
QStringList Arguments();
// Test seam: use these parameters; Reset... restores the real ones.
void SetArgumentsForTests(const QStringList &args);
void ResetArgumentsForTests();

// True when any parameter, in lower case, equals / contains `sw`.
bool HasSwitch(const QString &sw);
bool ContainsSwitch(const QString &sw);

// Shows a window modally (platform::ShowModal); returns its modal result.
int ShowModal(QDialog *dialog);
// Test seam: called in place of the modal loop (nullptr restores it).
void SetModalHandlerForTests(std::function<int(QDialog *)> handler);

// Ends the message loop (the program ends when control returns to it).
void RequestQuit();
bool QuitRequested();
void ResetQuitForTests();
// The start-up marks the time its message loop runs.
void SetMessageLoopRunning(bool on);

// Starts the program's own executable again, without arguments. The path is
// the running executable's, never one from the settings.
void Relaunch();
// Test seam: receives the path in place of starting it (nullptr restores it).
void SetRelaunchHandlerForTests(std::function<void(const QString &path)> handler);

// Shows an exception that reached the entry or the message loop.
void ShowException(const QString &what);

} // namespace program
