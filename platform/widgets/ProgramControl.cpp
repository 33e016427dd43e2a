#include "ProgramControl.h"
#include "ModalShow.h"

#include "platform/Delay.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QProcess>

#include <optional>

namespace program {
namespace {

std::optional<QStringList> g_args;
std::function<int(QDialog *)> g_modal;
std::function<void(const QString &)> g_relaunch;
bool g_quitRequested = false;
bool g_loopRunning = false;

} // namespace

QStringList Arguments()
{
    if (g_args)
        return *g_args;
    return QCoreApplication::arguments().mid(1);
}

void SetArgumentsForTests(const QStringList &args) { g_args = args; }
void ResetArgumentsForTests() { g_args.reset(); }

bool HasSwitch(const QString &sw)
{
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
    if (g_modal)
        return g_modal(dialog);
    return platform::ShowModal(dialog);
}

void SetModalHandlerForTests(std::function<int(QDialog *)> handler) { g_modal = std::move(handler); }

void RequestQuit()
{
    g_quitRequested = true;
    if (g_loopRunning) {
        platform::SetTerminating(true);
        QCoreApplication::quit();
    }
}

bool QuitRequested() { return g_quitRequested; }
void ResetQuitForTests() { g_quitRequested = false; }

void SetMessageLoopRunning(bool on) { g_loopRunning = on; }

void Relaunch()
{
    const QString path = QCoreApplication::applicationFilePath();
    if (g_relaunch) {
        g_relaunch(path);
        return;
    }
    QProcess::startDetached(path, {});
}

void SetRelaunchHandlerForTests(std::function<void(const QString &)> handler) { g_relaunch = std::move(handler); }

void ShowException(const QString &what)
{
    platform::ShowMessage(nullptr, what, QCoreApplication::applicationName(), platform::MsgIcon::Error,
                          platform::MB_OK);
}

} // namespace program
