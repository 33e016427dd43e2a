#include "ProgramControl.h"
#include "ModalShow.h"

#include "platform/Delay.h"
#include "platform/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <ctime>
#include <optional>

namespace program {
namespace {

std::optional<QStringList> g_args;
std::function<int(QDialog *)> g_modal;
std::function<void(const QString &)> g_relaunch;
bool g_quitRequested = false;
bool g_loopRunning = false;

long ResidentKb()
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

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

namespace {

// Prints "<what>-first-paint-ms" and "rss-kb"; true when the benchmark runs.
bool reportFirstPaint(const char *what)
{
    const QByteArray t0 = qgetenv("CUBELOGIC_BENCH_T0_NS");
    if (t0.isEmpty())
        return false;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const double nowNs = double(now.tv_sec) * 1e9 + double(now.tv_nsec);
    const double ms = (nowNs - t0.toDouble()) / 1e6;
    std::printf("%s-ms %.1f\nrss-kb %ld\n", what, ms, ResidentKb());
    std::fflush(stdout);
    return true;
}

bool benchEndsAt(const char *window)
{
    const QByteArray until = qgetenv("CUBELOGIC_BENCH_UNTIL");
    return until.isEmpty() ? qstrcmp(window, "main") == 0 : until == window;
}

void endProgram() { QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection); }

} // namespace

bool FirstPaintDone()
{
    if (!reportFirstPaint("first-paint") || !benchEndsAt("main"))
        return false;
    endProgram();
    return true;
}

void HubPainted(QWidget *hub)
{
    static bool painted = false;
    if (painted)
        return;
    painted = true;
    if (!reportFirstPaint("hub-first-paint"))
        return;
    // Pressed after the paint, as a user would.
    const QString button = qEnvironmentVariable("CUBELOGIC_BENCH_CLICK");
    if (auto *b = button.isEmpty() ? nullptr : hub->findChild<QAbstractButton *>(button))
        QMetaObject::invokeMethod(b, &QAbstractButton::click, Qt::QueuedConnection);
    if (benchEndsAt("hub"))
        endProgram();
}

} // namespace program
