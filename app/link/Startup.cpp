/*
 * Starts the program: CreateForm builds each window in a fixed order and records it in g_windows
 * with a function that clears its global, RunProgram runs the Qt message loop, and DestroyWindows
 * deletes the windows newest first. A quit requested before the loop starts only sets a flag, and
 * RunProgram then skips the loop. The g_args, g_modal, g_relaunch and g_failClass globals let
 * tests replace the arguments, the modal loop and the restart, or make one window constructor
 * throw. FirstPaintDone prints start-up timing only when the benchmark variable is set.
 */
#include "Startup.h"

#include "UAcceptLicense.h"
#include "UDialUp.h"
#include "UMain.h"
#include "USVToolConfig.h"
#include "USplashScreen.h"
#include "UUpdate.h"

#include "hub/UDebug.h"
#include "hub/UDebugOutput.h"
#include "hub/UHottSpeak.h"
#include "hub/UJetiBox.h"
#include "hub/UJoystick.h"
#include "hub/UNickRoll.h"
#include "hub/USerChannel.h"
#include "hub/UStatusInfo.h"
#include "hub/UTelemetryDisplay.h"
#include "missions/UCameraTool.h"
#include "missions/UFTPServer.h"
#include "missions/UFlyTo.h"
#include "missions/USaveToSDcard.h"
#include "missions/USendPoints.h"
#include "missions/USimulator.h"
#include "missions/UWPGenerator.h"
#include "missions/UWaypointList.h"
#include "navigation/UDevMap.h"
#include "navigation/UGPS.h"
#include "navigation/UGeoTag.h"
#include "settings/USB_Config.h"
#include "settings/USV_Config.h"
#include "settings/USettingTemperature.h"
#include "settings/UWBParam.h"

#include "platform/Delay.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

namespace startup {
namespace {

// An empty optional means the real command line is used; any set value, even an empty list,
// replaces it until ResetArgumentsForTests.
std::optional<QStringList> g_args;
std::function<int(QDialog *)> g_modal;
std::function<void(const QString &)> g_relaunch;
bool g_quitRequested = false;
bool g_loopRunning = false;

// Each window is paired with a capture-less lambda that nulls its global, so teardown can clear
// the right global without knowing its type.
struct Created {
    QWidget *window;
    void (*clear)();   // sets the window's global to nullptr
};
std::vector<Created> g_windows;
QStringList g_order;
QStringList g_reports;
// Stays -1 until a CreateWindows run gets past every constructor.
int g_barBeforeEnd = -1;
QString g_failClass;

// Creates a window the way the class library does: the global refers to the
// window before its constructor runs; a constructor that throws leaves the
// global cleared.
template <class T>
void CreateForm(T *&global, void (*clear)())
{
    // If placement new throws, no object exists, so only the raw memory is freed and no destructor
    // runs. The window is never recorded, so DestroyWindows cannot delete it.
    void *memory = ::operator new(sizeof(T));
    global = static_cast<T *>(memory);
    try {
        // The test failure is thrown inside the try, so it takes the same path as a real failing
        // constructor.
        if (g_failClass == QLatin1String(T::staticMetaObject.className()))
            throw std::runtime_error(std::string("Cannot create ") + T::staticMetaObject.className());
        new (memory) T(nullptr);
    } catch (...) {
        global = nullptr;
        ::operator delete(memory);
        throw;
    }
    // A window is recorded only after its constructor has returned.
    g_order << QString::fromLatin1(T::staticMetaObject.className());
    g_windows.push_back({global, clear});
}

// The lambda refers to a namespace-scope global without capturing it, so it converts to the plain
// function pointer that Created holds.
#define CREATE(cls, global) CreateForm<cls>(global, [] { global = nullptr; })

// Reads the resident set size from /proc/self/status. For example, "VmRSS:   12345 kB" becomes
// "12345 kB" after mid(6) and trimmed, and its first word gives 12345. Returns -1 where the file
// or the line is absent.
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
    // mid(1) drops the program's own path, which is the first argument.
    return QCoreApplication::arguments().mid(1);
}

void SetArgumentsForTests(const QStringList &args) { g_args = args; }
void ResetArgumentsForTests() { g_args.reset(); }

// Only the argument is lower-cased, not sw, so a caller must pass sw in lower case or it never
// matches.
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
    return dialog->exec();
}

void SetModalHandlerForTests(std::function<int(QDialog *)> handler) { g_modal = std::move(handler); }

// Before the loop runs, QCoreApplication::quit would have no loop to end, so only the flag is set
// and RunProgram checks it before exec.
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

// Starts a second process and returns; ending the current one is left to the caller.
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

// The records of an earlier run are cleared so that CreationOrder and SplashReports describe this
// run only.
bool CreateWindows()
{
    g_order.clear();
    g_reports.clear();
    g_barBeforeEnd = -1;
    StartupPending = true;
    try {
        CREATE(TFMain, FMain);
        CREATE(TFSplashScreen, FSplashScreen);
        CREATE(TFWaypointList, FWaypointList);
        CREATE(TFSB_Config, FSB_Config);
        CREATE(TFNickRoll, FNickRoll);
        CREATE(TFDebugOutput, FDebugOutput);
        CREATE(TFSerChannel, FSerChannel);
        CREATE(TFWPGenerator, FWPGenerator);
        CREATE(TFUpdate, FUpdate);
        CREATE(TFGPS, FGPS);
        CREATE(TFFlyTo, FFlyTo);
        CREATE(TFGeoTag, FGeoTag);
        CREATE(TFSV_Config, FSV_Config);
        CREATE(TFSaveToSDcard, FSaveToSDcard);
        CREATE(TFSimulator, FSimulator);
        CREATE(TFAcceptLicense, FAcceptLicense);
        CREATE(TFWBParam, FWBParam);
        CREATE(TFJoystick, FJoystick);
        CREATE(TFStatusInfo, FStatusInfo);
        CREATE(TFJetiBox, FJetiBox);
        CREATE(TFDebug, FDebug);
        CREATE(TFFTPServer, FFTPServer);
        CREATE(TFSendPoints, FSendPoints);
        CREATE(TFDevMap, FDevMap);
        CREATE(TFSVToolConfig, FSVToolConfig);
        CREATE(TFCameraTool, FCameraTool);
        CREATE(TFHottSpeak, FHottSpeak);
        CREATE(TFSettingTemperature, FSettingTemperature);
        CREATE(TFDialUp, FDialUp);
        CREATE(TFTelemetryDisplay, FTelemetryDisplay);
    } catch (const std::exception &e) {
        ShowException(QString::fromLocal8Bit(e.what()));
        // This destroys the windows built before the failing one; CreateForm has already nulled
        // the failing window's global.
        DestroyWindows();
        return false;
    } catch (...) {
        ShowException(QStringLiteral("Unknown error"));
        DestroyWindows();
        return false;
    }
    // The splash window has done its work.
    g_barBeforeEnd = FSplashScreen->ProgressBar->value();
    FSplashScreen->ProgressBar->setValue(100);
    FSplashScreen->ProgressBar->repaint();
    g_reports = FSplashScreen->Reports;
    // The splash entry is erased before the delete, so DestroyWindows never deletes it a second
    // time.
    for (auto it = g_windows.begin(); it != g_windows.end(); ++it)
        if (it->window == FSplashScreen) {
            g_windows.erase(it);
            break;
        }
    delete FSplashScreen;
    FSplashScreen = nullptr;
    return true;
}

void DestroyWindows()
{
    // FMain is created first, so it is deleted last. clear() runs after the delete, so the global
    // still points at its window while the destructor runs.
    while (!g_windows.empty()) {
        Created c = g_windows.back();
        g_windows.pop_back();
        delete c.window;
        c.clear();
    }
}

void FailConstructionForTests(const QString &className) { g_failClass = className; }

QStringList CreationOrder() { return g_order; }
int SplashBarBeforeEnd() { return g_barBeforeEnd; }
QStringList SplashReports() { return g_reports; }

namespace {
QElapsedTimer g_sinceStart;
}

void FirstPaintDone()
{
    // Start-up timing for the benchmark script: the time since the process
    // began (the script passes its clock), and the resident memory.
    const QByteArray t0 = qgetenv("CUBELOGIC_BENCH_T0_NS");
    // Without the variable there is no timing, and the program keeps running normally.
    if (t0.isEmpty())
        return;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const double nowNs = double(now.tv_sec) * 1e9 + double(now.tv_nsec);
    // The variable holds CLOCK_REALTIME in nanoseconds. For example, t0=1000000000 and
    // now=1250000000 give 250.0 ms.
    const double ms = (nowNs - t0.toDouble()) / 1e6;
    std::printf("first-paint-ms %.1f\nrss-kb %ld\n", ms, ResidentKb());
    std::fflush(stdout);
    if (FMain)
        FMain->TimerStartDebug->stop();
    // The exit is queued, so it takes effect after the current paint has returned to the loop.
    QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

int RunProgram()
{
    g_sinceStart.start();
    // Closing windows never ends the program; only RequestQuit or an application quit does.
    QApplication::setQuitOnLastWindowClosed(false);
    // However the loop ends, aboutToQuit marks the platform as terminating.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { platform::SetTerminating(true); });
    try {
        if (!CreateWindows())
            return 0;
        // The flag is set before show(), so a RequestQuit made while the main window appears ends
        // the loop instead of only setting the flag.
        g_loopRunning = true;
        FMain->show();
        if (!g_quitRequested)
            QApplication::exec();
        g_loopRunning = false;
    } catch (const std::exception &e) {
        g_loopRunning = false;
        ShowException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        g_loopRunning = false;
        ShowException(QStringLiteral("Unknown error"));
    }
    // Reached after a normal end or a reported exception; when CreateWindows fails, it has already
    // destroyed its windows and RunProgram has returned.
    DestroyWindows();
    return 0;
}

} // namespace startup
