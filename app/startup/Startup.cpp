#include "Startup.h"

#include "link/windows/UAcceptLicense.h"
#include "link/windows/UDialUp.h"
#include "link/windows/UMain.h"
#include "link/windows/USVToolConfig.h"
#include "link/windows/USplashScreen.h"
#include "link/windows/UUpdate.h"

#include "hub/windows/UDebug.h"
#include "hub/windows/UDebugOutput.h"
#include "hub/windows/UHottSpeak.h"
#include "hub/windows/UJetiBox.h"
#include "hub/windows/UJoystick.h"
#include "hub/windows/UNickRoll.h"
#include "hub/windows/USerChannel.h"
#include "hub/windows/UStatusInfo.h"
#include "hub/windows/UTelemetryDisplay.h"
#include "missions/windows/UCameraTool.h"
#include "missions/windows/UFTPServer.h"
#include "missions/windows/UFlyTo.h"
#include "missions/windows/USaveToSDcard.h"
#include "missions/windows/USendPoints.h"
#include "missions/windows/USimulator.h"
#include "missions/windows/UWPGenerator.h"
#include "missions/windows/UWaypointList.h"
#include "navigation/windows/UDevMap.h"
#include "navigation/windows/UGPS.h"
#include "navigation/windows/UGeoTag.h"
#include "settings/windows/USB_Config.h"
#include "settings/windows/USV_Config.h"
#include "settings/windows/USettingTemperature.h"
#include "settings/windows/UWBParam.h"

#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "platform/FirstUse.h"
#include "platform/InitSteps.h"
#include "platform/widgets/OnScreen.h"
#include "platform/widgets/ProgramControl.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <new>
#include <optional>
#include <vector>

namespace startup {
namespace {


struct Created {
    QWidget *window;      // null while a window made on first use is not built
    void (*clear)();      // sets the window's global to nullptr
    const void *global;   // the address of the window's global
    QWidget *(*build)();  // builds a window made on first use; null for the others
    void (*endUnbuilt)(); // ends what the start did for a window never built (may be null)
};
std::vector<Created> g_windows;
QStringList g_order;
QStringList g_reports;
int g_barBeforeEnd = -1;
// The run from CreateWindows to DestroyWindows.
std::optional<program::ScopedEnvironment> g_run;
std::function<void(const QString &)> g_beforeWindow;
bool g_buildEveryWindow = false;

// Creates a window the way the class library does: the global refers to the
// window before its constructor runs; a constructor that throws leaves the
// global cleared.
template <class T>
void ConstructForm(T *&global)
{
    void *memory = ::operator new(sizeof(T));
    global = static_cast<T *>(memory);
    try {
        if (g_beforeWindow)
            g_beforeWindow(QString::fromLatin1(T::staticMetaObject.className()));
        new (memory) T(nullptr);
    } catch (...) {
        global = nullptr;
        ::operator delete(memory);
        throw;
    }
}

template <class T>
void CreateForm(T *&global, void (*clear)())
{
    ConstructForm(global);
    g_order << QString::fromLatin1(T::staticMetaObject.className());
    g_windows.push_back({global, clear, &global, nullptr, nullptr});
}

// A window that nothing shows at start takes its place in the order, its
// splash step and what it does at start beside its widgets (`atStart`, may be
// null) now, and is built when it is first needed (platform::Built): its
// widget tree is most of the start-up's work. `atEnd` (may be null) undoes
// `atStart` when the window was never built.
template <class T>
void CreateOnFirstUse(T *&global, void (*clear)(), QWidget *(*build)(), const char *splashStep, void (*atStart)(),
                      void (*atEnd)() = nullptr)
{
    if (g_buildEveryWindow) {
        CreateForm(global, clear);
        return;
    }
    if (g_beforeWindow)
        g_beforeWindow(QString::fromLatin1(T::staticMetaObject.className()));
    if (splashStep)
        platform::ShowInitStep(4, QString::fromLatin1(splashStep));
    if (atStart)
        atStart();
    g_order << QString::fromLatin1(T::staticMetaObject.className());
    g_windows.push_back({nullptr, clear, &global, build, atEnd});
    platform::SetFirstUseBuilder(&global, [address = static_cast<const void *>(&global)] {
        for (Created &c : g_windows)
            if (c.global == address && !c.window && c.build) {
                c.window = c.build();
                KeptWhileUnbuilt(address);
                return;
            }
    });
}

#define CREATE(cls, global) CreateForm<cls>(global, [] { global = nullptr; })
#define CREATE_ON_FIRST_USE(cls, global, splashStep, atStart) \
    CreateOnFirstUse<cls>(global, [] { global = nullptr; }, []() -> QWidget * { ConstructForm<cls>(global); return global; }, splashStep, atStart)
#define CREATE_ON_FIRST_USE_UNTIL(cls, global, splashStep, atStart, atEnd) \
    CreateOnFirstUse<cls>(global, [] { global = nullptr; }, []() -> QWidget * { ConstructForm<cls>(global); return global; }, splashStep, atStart, atEnd)


} // namespace




bool CreateWindows(const ProgramStart &start)
{
    g_run.reset();
    g_run.emplace(start.environment);
    g_beforeWindow = start.beforeWindow;
    g_buildEveryWindow = start.buildEveryWindowAtStart;
    g_order.clear();
    g_reports.clear();
    g_barBeforeEnd = -1;
    StartupPending = true;
    WireAreas();
    // The main window fills its port list from this at its first show.
    program::StartListingSerialPorts();
    // Stored positions and designed sizes come from other screens.
    platform::KeepWindowsOnScreen();
    try {
        CREATE(TFMain, FMain);
        CREATE(TFSplashScreen, FSplashScreen);
        CREATE_ON_FIRST_USE_UNTIL(TFWaypointList, FWaypointList, "Waypointlists", &TFWaypointList::StartUnbuilt,
                                  &TFWaypointList::EndUnbuilt);
        CREATE_ON_FIRST_USE_UNTIL(TFSB_Config, FSB_Config, "SB Config", &TFSB_Config::StartUnbuilt,
                                  &TFSB_Config::EndUnbuilt);
        CREATE_ON_FIRST_USE_UNTIL(TFNickRoll, FNickRoll, "Nick/Roll", &TFNickRoll::EndUnbuilt, &TFNickRoll::EndUnbuilt);
        CREATE(TFDebugOutput, FDebugOutput);
        // A joystick there at start is read from the start on.
        if (TFSerChannel::NeededAtStart())
            CREATE(TFSerChannel, FSerChannel);
        else
            CREATE_ON_FIRST_USE_UNTIL(TFSerChannel, FSerChannel, "SerialChannels", &TFSerChannel::StartUnbuilt,
                                      &TFSerChannel::EndUnbuilt);
        CREATE_ON_FIRST_USE(TFWPGenerator, FWPGenerator, "WP Generator", &TFWPGenerator::StartUnbuilt);
        CREATE_ON_FIRST_USE_UNTIL(TFUpdate, FUpdate, "Update", &TFUpdate::StartUnbuilt, &TFUpdate::EndUnbuilt);
        CREATE_ON_FIRST_USE(TFGPS, FGPS, "GPS", nullptr);
        CREATE_ON_FIRST_USE(TFFlyTo, FFlyTo, "FlyTo", nullptr);
        CREATE_ON_FIRST_USE(TFGeoTag, FGeoTag, "GeoTag", nullptr);
        CREATE_ON_FIRST_USE(TFSV_Config, FSV_Config, "Settings", nullptr);
        CREATE_ON_FIRST_USE(TFSaveToSDcard, FSaveToSDcard, "SaveToSD", nullptr);
        CREATE_ON_FIRST_USE(TFSimulator, FSimulator, "Simulator", nullptr);
        CREATE_ON_FIRST_USE(TFAcceptLicense, FAcceptLicense, nullptr, &TFAcceptLicense::StartUnbuilt);
        CREATE_ON_FIRST_USE_UNTIL(TFWBParam, FWBParam, "WB Params", &TFWBParam::StartUnbuilt, &TFWBParam::EndUnbuilt);
        CREATE_ON_FIRST_USE(TFJoystick, FJoystick, "Joystick", nullptr);
        CREATE_ON_FIRST_USE_UNTIL(TFStatusInfo, FStatusInfo, nullptr, &TFStatusInfo::EndUnbuilt,
                                  &TFStatusInfo::EndUnbuilt);
        CREATE_ON_FIRST_USE(TFJetiBox, FJetiBox, "Jeti", nullptr);
        CREATE(TFDebug, FDebug);
        CREATE_ON_FIRST_USE(TFFTPServer, FFTPServer, "FTP", nullptr);
        CREATE_ON_FIRST_USE_UNTIL(TFSendPoints, FSendPoints, nullptr, &TFSendPoints::EndUnbuilt, &TFSendPoints::EndUnbuilt);
        CREATE(TFDevMap, FDevMap);
        CREATE(TFSVToolConfig, FSVToolConfig);
        CREATE_ON_FIRST_USE(TFCameraTool, FCameraTool, "CameraTool", nullptr);
        CREATE(TFHottSpeak, FHottSpeak);
        CREATE_ON_FIRST_USE_UNTIL(TFSettingTemperature, FSettingTemperature, nullptr,
                                  &TFSettingTemperature::StartUnbuilt, &TFSettingTemperature::EndUnbuilt);
        CREATE(TFDialUp, FDialUp);
        CREATE_ON_FIRST_USE_UNTIL(TFTelemetryDisplay, FTelemetryDisplay, nullptr, &TFTelemetryDisplay::StartUnbuilt,
                                  &TFTelemetryDisplay::EndUnbuilt);
        ConnectWindows();
    } catch (const std::exception &e) {
        program::ShowException(QString::fromLocal8Bit(e.what()));
        DestroyWindows();
        return false;
    } catch (...) {
        program::ShowException(QStringLiteral("Unknown error"));
        DestroyWindows();
        return false;
    }
    // The windows the start shows get their X windows now. Making one waits
    // for the X server, which, once the splash and then the main window are
    // hidden, is busy repainting the desktop under them.
    FMain->winId();
    if (FDebug)
        FDebug->winId();
    // The splash window has done its work.
    g_barBeforeEnd = FSplashScreen->ProgressBar->value();
    FSplashScreen->ProgressBar->setValue(100);
    FSplashScreen->ProgressBar->repaint();
    g_reports = FSplashScreen->Reports;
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
    while (!g_windows.empty()) {
        Created c = g_windows.back();
        g_windows.pop_back();
        platform::SetFirstUseBuilder(c.global, nullptr);
        if (!c.window && c.endUnbuilt)
            c.endUnbuilt();
        delete c.window;
        c.clear();
    }
    g_beforeWindow = nullptr;
    g_run.reset();
}

bool BuildingEveryWindowAtStart() { return g_buildEveryWindow; }

QStringList CreationOrder() { return g_order; }
int SplashBarBeforeEnd() { return g_barBeforeEnd; }
QStringList SplashReports() { return g_reports; }


int RunProgram(const ProgramStart &start)
{
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { platform::SetTerminating(true); });
    try {
        if (!CreateWindows(start))
            return 0;
        program::SetMessageLoopRunning(true);
        FMain->show();
        if (!program::QuitRequested())
            QApplication::exec();
        program::SetMessageLoopRunning(false);
    } catch (const std::exception &e) {
        program::SetMessageLoopRunning(false);
        program::ShowException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        program::SetMessageLoopRunning(false);
        program::ShowException(QStringLiteral("Unknown error"));
    }
    DestroyWindows();
    return 0;
}

} // namespace startup
