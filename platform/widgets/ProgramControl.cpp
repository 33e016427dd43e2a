/*
 * Answers the command line, modal windows, quitting, relaunch and serial-port listing from the
 * innermost live ScopedEnvironment, or from this process when none is installed. Each one links
 * itself ahead of the previous one on construction, unlinks itself on destruction, and keeps its
 * own quit flags and pending port listing; empty environment functions fall back to the platform
 * calls.
 */
#include "ProgramControl.h"
#include "ModalShow.h"

#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "platform/PortList.h"

#include <QApplication>
#include <QDialog>
#include <QProcess>

#include <system_error>

namespace program {

// The run installed last; outside of any run the process's own answers.
struct Current {
    static ScopedEnvironment *&Installed()
    {
        // Head of the chain of live runs, newest first; null outside any run.
        static ScopedEnvironment *installed = nullptr;
        return installed;
    }
    static ScopedEnvironment::State &State()
    {
        // Shared by all calls made while no run is installed, so its flags persist across them.
        static ScopedEnvironment::State outside;
        ScopedEnvironment *run = Installed();
        return run ? run->m_state : outside;
    }
    static Environment Env()
    {
        ScopedEnvironment *run = Installed();
        return run ? run->m_environment : Environment::OfThisProcess();
    }
};

Environment Environment::OfThisProcess()
{
    Environment e;
    // mid(1) drops the executable path, the first argument.
    e.arguments = QCoreApplication::arguments().mid(1);
    return e;
}

ScopedEnvironment::ScopedEnvironment(Environment environment)
    : m_environment(std::move(environment))
    , m_outer(Current::Installed())
{
    Current::Installed() = this;
}

ScopedEnvironment::~ScopedEnvironment()
{
    // Runs may end in any order: this one leaves the chain wherever it is.
    for (ScopedEnvironment **link = &Current::Installed(); *link; link = &(*link)->m_outer) {
        if (*link == this) {
            *link = m_outer;
            break;
        }
    }
}

QStringList Arguments() { return Current::Env().arguments; }

bool HasSwitch(const QString &sw)
{
    // sw is compared as given, so only a lowercase sw can match.
    for (const QString &a : Arguments())
        if (a.toLower() == sw)
            return true;
    return false;
}

bool ContainsSwitch(const QString &sw)
{
    for (const QString &a : Arguments())
        if (a.toLower().contains(sw))
            return true;
    return false;
}

int ShowModal(QDialog *dialog)
{
    if (const auto show = Current::Env().showModal)
        return show(dialog);
    return platform::ShowModal(dialog);
}

void RequestQuit()
{
    auto &state = Current::State();
    state.quitRequested = true;
    // Before the loop runs, only the flag is set, for QuitRequested to report.
    if (state.loopRunning) {
        platform::SetTerminating(true);
        QCoreApplication::quit();
    }
}

bool QuitRequested() { return Current::State().quitRequested; }

void SetMessageLoopRunning(bool on) { Current::State().loopRunning = on; }

void Relaunch()
{
    const QString path = QCoreApplication::applicationFilePath();
    if (const auto relaunch = Current::Env().relaunch) {
        relaunch(path);
        return;
    }
    QProcess::startDetached(path, {});
}

QStringList SerialPorts()
{
    if (const auto ports = Current::Env().serialPorts)
        return platform::OrderedPorts(ports());
    return platform::ListPorts();
}

std::future<QStringList> SerialPortsSoon()
{
    // A listing begun by StartListingSerialPorts is handed over once; moving it leaves the state
    // invalid, so later calls start afresh.
    if (auto &started = Current::State().portsListing; started.valid())
        return std::move(started);
    if (Current::Env().serialPorts) {
        std::promise<QStringList> listed;
        listed.set_value(SerialPorts());
        return listed.get_future();
    }
    const auto list = [] { return platform::ListPorts(); };
    try {
        return std::async(std::launch::async, list);
    } catch (const std::system_error &) {
        return std::async(std::launch::deferred, list);   // no thread to be had: listed when asked
    }
}

void StartListingSerialPorts()
{
    auto &state = Current::State();
    // A second call while a listing is pending starts nothing.
    if (!state.portsListing.valid())
        state.portsListing = SerialPortsSoon();
}

void ShowException(const QString &what)
{
    platform::ShowMessage(nullptr, what, QCoreApplication::applicationName(), platform::MsgIcon::Error,
                          platform::MB_OK);
}

} // namespace program
