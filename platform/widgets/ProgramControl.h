#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <future>

class QDialog;

// The few places where the program hands control to the user or the system:
// its command line, modal windows, quitting, restarting, the machine's serial
// ports and showing an exception. The entry hands them to the program start
// as one Environment; a test hands its own.
namespace program {

// What the world around the program answers. Empty functions take the
// system's own answer.
struct Environment {
    // The command-line parameters, the program's own path excluded.
    QStringList arguments;
    // Runs a modal window and returns its modal result (empty: platform::ShowModal).
    std::function<int(QDialog *)> showModal;
    // Starts the executable at `path` again (empty: a detached process).
    std::function<void(const QString &path)> relaunch;
    // The machine's serial ports, unordered (empty: platform::ListPorts).
    std::function<QStringList()> serialPorts;

    // This process's own: its command line and the system's answers.
    static Environment OfThisProcess();
};

// The environment of one program run, from its start to its end: installed
// while the object lives, the one installed before comes back after it.
// Outside of any run the process's own environment answers.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(Environment environment);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    friend struct Current;
    struct State {
        bool quitRequested = false;
        bool loopRunning = false;
        std::future<QStringList> portsListing;   // started ahead, for the first asker
    };
    Environment m_environment;
    State m_state;
    ScopedEnvironment *m_outer;
};

// The command-line parameters, the program's own path excluded.
QStringList Arguments();

// True when any parameter, in lower case, equals / contains `sw`.
bool HasSwitch(const QString &sw);
bool ContainsSwitch(const QString &sw);

// Shows a window modally; returns its modal result.
int ShowModal(QDialog *dialog);

// Ends the message loop (the program ends when control returns to it). A
// new run starts with no quit requested.
void RequestQuit();
bool QuitRequested();
// The start-up marks the time its message loop runs.
void SetMessageLoopRunning(bool on);

// Starts the program's own executable again, without arguments. The path is
// the running executable's, never one from the settings.
void Relaunch();

// The machine's serial ports in the order platform::OrderedPorts gives.
QStringList SerialPorts();
// The same list, taken on a worker thread from now on (the system's scan of
// its devices is slow); an environment that lists the ports itself is asked
// at once. The first call in a run gets the list StartListingSerialPorts
// began, when it did.
std::future<QStringList> SerialPortsSoon();
// Begins taking the list for the run's next SerialPortsSoon, so that the scan
// runs beside as much of the start-up as it can.
void StartListingSerialPorts();

// Shows an exception that reached the entry or the message loop.
void ShowException(const QString &what);

} // namespace program
