#include "Startup.h"
#include "ConstructWindow.h"
#include "WindowModels.h"

#include "platform/widgets/FormStorage.h"

#include "link/windows/UAcceptLicense.h"
#include "link/windows/UDialUp.h"
#include "link/windows/UMain.h"
#include "link/windows/USVToolConfig.h"
#include "link/windows/USplashScreen.h"
#include "link/windows/UUpdate.h"

#include "hub/joystick/JoystickModule.h"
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
#include "missions/model/MissionsNeeds.h"
#include "missions/windows/USaveToSDcard.h"
#include "missions/windows/USendPoints.h"
#include "missions/windows/USimulator.h"
#include "missions/windows/UWPGenerator.h"
#include "missions/windows/UWaypointList.h"
#include "navigation/windows/UDevMap.h"
#include "navigation/windows/UGPS.h"
#include "navigation/windows/UGeoTag.h"
#include "navigation/windows/UNav.h"
#include "settings/windows/USB_Config.h"
#include "settings/windows/USV_Config.h"
#include "settings/windows/USettingTemperature.h"
#include "settings/windows/UWBParam.h"
#include "settings/model/WBParamRecords.h"
#include "link/protocol/FrameSubscriptions.h"

#include "link/flash/Bootloader.h"
#include "link/protocol/FrameLink.h"

#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "platform/FirstUse.h"
#include "platform/InitSteps.h"
#include "platform/widgets/OnScreen.h"
#include "platform/widgets/ProgramControl.h"
#include "platform/widgets/WindowRules.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace startup {
namespace {

struct Created {
    QWidget *window;                   // null while a window made on first use is not built
    std::function<void()> clear;       // sets the window's global to nullptr
    const void *global;                // the address of the window's global
    std::function<QWidget *()> build;  // builds a window made on first use; empty for the others
    // The board answers of a window made on first use, until it is built.
    std::unique_ptr<boardlink::FrameSubscriptions> routes;
    // What else watches for a window made on first use until it is built (may be null).
    std::unique_ptr<QObject> watch;
};
std::vector<Created> g_windows;
// The run from CreateWindows to DestroyWindows.
std::optional<program::ScopedEnvironment> g_run;
// The link and the bootloader dialogue of that run.
struct LinkParts {
    boardlink::FrameLink link;
    boardlink::Bootloader flash{link};
};
std::unique_ptr<LinkParts> g_link;
std::function<void(const QString &)> g_beforeWindow;
std::unique_ptr<WindowModels> g_models;

// Every window the start makes goes through here: the test's hook first.
template <class T, class... Args>
void ConstructForm(T *&global, Args &&...args)
{
    if (g_beforeWindow)
        g_beforeWindow(QString::fromLatin1(T::staticMetaObject.className()));
    ConstructWindow(global, std::forward<Args>(args)..., nullptr);
}

template <class T, class... Args>
void CreateForm(T *&global, Args &&...args)
{
    ConstructForm(global, std::forward<Args>(args)...);
    g_windows.push_back({global, [&global] { global = nullptr; }, &global, {}, nullptr, {}});
}

// The board answers a window made on first use takes: until it is built, the
// start holds these routes; an answer builds the window and reaches it (or
// only proves the link, where nothing could have asked for it yet), and the
// window takes its own routes as it is built.
using Routes = void (*)(boardlink::FrameSubscriptions &routes);

// What watches for the first use of a window beside its routes.
using Watch = std::unique_ptr<QObject> (*)();

// A window that nothing shows at start takes its place in the order, its
// splash step and its routes now, and is built when it is first needed
// (platform::Built): its widget tree is most of the start-up's work.
// `atStart` (may be empty) is what the start does at its place beside that;
// `watch` (may be null) makes what watches for its first use until it is built.
template <class T>
void CreateOnFirstUse(T *&global, const char *splashStep, Routes routes = nullptr,
                      std::function<void()> atStart = {}, Watch watch = nullptr)
{
    if (g_beforeWindow)
        g_beforeWindow(QString::fromLatin1(T::staticMetaObject.className()));
    if (splashStep)
        platform::ShowInitStep(4, QString::fromLatin1(splashStep));
    if (atStart)
        atStart();
    Created c{nullptr, [&global] { global = nullptr; }, &global, [&global]() -> QWidget * {
                  ConstructForm(global);
                  return global;
              }, nullptr, watch ? watch() : nullptr};
    if (routes) {
        c.routes = std::make_unique<boardlink::FrameSubscriptions>(FMain ? &FMain->Link : nullptr);
        routes(*c.routes);
    }
    g_windows.push_back(std::move(c));
    platform::SetFirstUseBuilder(&global, [address = static_cast<const void *>(&global)] {
        for (Created &c : g_windows)
            if (c.global == address && !c.window && c.build) {
                c.window = c.build();
                c.routes.reset();
                // The watch may be what is building the window.
                if (c.watch)
                    c.watch.release()->deleteLater();
                ConnectWindows();
                return;
            }
    });
}

// What the windows made on first use hear of the boards before they are built.
// The WayBoard's point answers prove the link, as an idle list's exchange does;
// none is asked for before the list exists.
void missionListRoutes(boardlink::FrameSubscriptions &r)
{
    r.Subscribe({'W', boardlink::Sender::WayBoard}, [](boardlink::FramePayload) { missions::Needs().ProveLink(); });
    r.Subscribe({'X'}, [](boardlink::FramePayload) { missions::Needs().ProveLink(); });
}

void motorSettingsRoutes(boardlink::FrameSubscriptions &r)
{
    r.Subscribe({'U'}, [](boardlink::FramePayload p) {
        if (Built(FSB_Config))
            FSB_Config->HandleReadReply(p);
    });
    r.Subscribe({'W', boardlink::Sender::OtherBoard}, [](boardlink::FramePayload p) {
        if (Built(FSB_Config))
            FSB_Config->HandleWriteReply(p);
    });
}

void wayBoardParameterRoutes(boardlink::FrameSubscriptions &r)
{
    r.Subscribe({'J', boardlink::Sender::Any, boardlink::kOtherFirstByte}, [](boardlink::FramePayload p) {
        if (Built(FWBParam))
            FWBParam->OnParameterReply(p);
    });
}

void temperatureRoutes(boardlink::FrameSubscriptions &r)
{
    r.Subscribe({'J', boardlink::Sender::Any, 0xFF}, [](boardlink::FramePayload p) {
        if (Built(FSettingTemperature))
            FSettingTemperature->HandleTempReply(p);
    });
}

void telemetryMenuRoutes(boardlink::FrameSubscriptions &r)
{
    using boardlink::FramePayload;
    using boardlink::Sender;
    r.Subscribe({'N', Sender::WayBoard, 0}, [](FramePayload p) {
        if (Built(FTelemetryDisplay))
            FTelemetryDisplay->HandleMenuInfo(p);
    });
    r.Subscribe({'N', Sender::WayBoard, 1}, [](FramePayload p) {
        if (Built(FTelemetryDisplay))
            FTelemetryDisplay->HandleMenuDisplay(p);
    });
    r.Subscribe({'N', Sender::WayBoard, 2}, [](FramePayload p) {
        if (Built(FTelemetryDisplay))
            FTelemetryDisplay->HandleMenuCount(p);
    });
}

// A joystick plugged in builds the serial-channel window, which reads it.
std::unique_ptr<QObject> joystickWatch()
{
    auto watch = std::make_unique<hub::InputDeviceWatcher>();
    QObject::connect(watch.get(), &hub::InputDeviceWatcher::Changed, [] {
        if (hub::JoystickDevicePresent())
            Built(FSerChannel);
    });
    return watch;
}

// The map's target point starts where the generator's "Draw Grid" was last pressed.
void targetPointAtGridCentre()
{
    const TFWPGenerator::GridCentre centre = TFWPGenerator::StoredGridCentre();
    missions::Needs().SetTargetPoint(centre.lat, centre.lon);
}

#define CREATE(cls, global) CreateForm<cls>(global)

} // namespace

bool CreateWindows(const ProgramStart &start)
{
    g_run.reset();
    g_run.emplace(start.environment);
    g_beforeWindow = start.beforeWindow;
    EndModels();
    StartupPending = true;
    g_link = std::make_unique<LinkParts>();
    ConnectLink(g_link->link, g_link->flash);
    WireAreas();
    // The main window fills its port list from this at its first show.
    program::StartListingSerialPorts();
    // Stored positions and designed sizes come from other screens.
    platform::KeepWindowsOnScreen();
    // The map's tools stay above it while the pilot works on the map, and
    // give way to the hub or any other window of the program he turns to.
    platform::KeepOnTopWhileInUse([](const QWidget *w) {
        const std::initializer_list<const QWidget *> map{FNav,        FWaypointList, FFlyTo,     FWPGenerator,
                                                         FCameraTool, FSimulator,    FSendPoints, FSaveToSDcard};
        return std::find(map.begin(), map.end(), w) != map.end();
    });
    try {
        CreateForm<TFMain>(FMain, g_link->link, g_link->flash);
        CREATE(TFSplashScreen, FSplashScreen);
        CreateOnFirstUse(FWaypointList, "Waypointlists", missionListRoutes,
                         [] { Models().missionList.SetLabelColor(TFWaypointList::StoredLabelColor()); });
        CreateOnFirstUse(FSB_Config, "SB Config", motorSettingsRoutes);
        CreateOnFirstUse(FNickRoll, "Nick/Roll");
        CREATE(TFDebugOutput, FDebugOutput);
        // A joystick there at start is read from the start on.
        if (TFSerChannel::NeededAtStart())
            CREATE(TFSerChannel, FSerChannel);
        else
            CreateOnFirstUse(FSerChannel, "SerialChannels", nullptr, {}, joystickWatch);
        CreateOnFirstUse(FWPGenerator, "WP Generator", nullptr, targetPointAtGridCentre);
        CreateOnFirstUse(FUpdate, "Update", nullptr, [] { TFUpdate::ReadSavedLists(Models().onlineVersions); });
        CreateOnFirstUse(FGPS, "GPS");
        CreateOnFirstUse(FFlyTo, "FlyTo");
        CreateOnFirstUse(FGeoTag, "GeoTag");
        CreateOnFirstUse(FSV_Config, "Settings");
        CreateOnFirstUse(FSaveToSDcard, "SaveToSD");
        CreateOnFirstUse(FSimulator, "Simulator");
        Models().termsWait.start();
        CreateOnFirstUse(FAcceptLicense, nullptr);
        Models().wbParameterNames = settings::LoadWBParameterNames();
        CreateOnFirstUse(FWBParam, "WB Params", wayBoardParameterRoutes);
        CreateOnFirstUse(FJoystick, "Joystick");
        CreateOnFirstUse(FStatusInfo, nullptr);
        CreateOnFirstUse(FJetiBox, "Jeti");
        CREATE(TFDebug, FDebug);
        CreateOnFirstUse(FFTPServer, "FTP");
        CreateOnFirstUse(FSendPoints, nullptr);
        CREATE(TFDevMap, FDevMap);
        CREATE(TFSVToolConfig, FSVToolConfig);
        CreateOnFirstUse(FCameraTool, "CameraTool");
        CREATE(TFHottSpeak, FHottSpeak);
        CreateOnFirstUse(FSettingTemperature, nullptr, temperatureRoutes);
        CREATE(TFDialUp, FDialUp);
        CreateOnFirstUse(FTelemetryDisplay, nullptr, telemetryMenuRoutes);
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
    FSplashScreen->ShowDone();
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
        Created c = std::move(g_windows.back());
        g_windows.pop_back();
        platform::SetFirstUseBuilder(c.global, nullptr);
        c.routes.reset();
        c.watch.reset();
        delete c.window;
        c.clear();
    }
    EndModels();
    g_link.reset();
    g_beforeWindow = nullptr;
    g_run.reset();
}

boardlink::FrameLink *ProgramLink() { return g_link ? &g_link->link : nullptr; }

WindowModels &Models()
{
    if (!g_models)
        g_models = std::make_unique<WindowModels>();
    return *g_models;
}

void EndModels() { g_models.reset(); }

int RunProgram(const ProgramStart &start)
{
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { platform::SetTerminating(true); });
    // Before any window reads its settings: a file that cannot be read, or
    // saved, is said now, not only when the run's settings are lost at Exit.
    platform::TellSettingsFaultAtStart();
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
    // The windows wrote their settings as they went: what did not reach the
    // file is said once, and the old file stays whole.
    platform::SaveSettingsAtEnd();
    return 0;
}

} // namespace startup
