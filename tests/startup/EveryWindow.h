/*
 * Holds the openers that tests use to walk every window, each of which opens its window the way
 * the pilot reaches it. EveryWindow returns a fresh list of pairs, each a name for test messages
 * and an opener that shows the window and returns it. Most openers come from builtAndShown, which
 * builds the window on its first call. The map opener also sets the map's place, and the mission
 * list opener opens that map first. valueOf reads the value shown on a control, so a test can
 * compare it before and after a wheel turn.
 */
#pragma once

// Every window of the program, each opened as the pilot opens it, for the
// tests that walk them all. The windows exist: startup::CreateWindows ran.
#include "startup/Startup.h"

#include "hub/windows/UDebug.h"
#include "hub/windows/UDebugOutput.h"
#include "hub/windows/UHottSpeak.h"
#include "hub/windows/UJetiBox.h"
#include "hub/windows/UJoystick.h"
#include "hub/windows/UNickRoll.h"
#include "hub/windows/USerChannel.h"
#include "hub/windows/UStatusInfo.h"
#include "hub/windows/UTelemetryDisplay.h"
#include "link/windows/UAcceptLicense.h"
#include "link/windows/UDialUp.h"
#include "link/windows/UMain.h"
#include "link/windows/USVToolConfig.h"
#include "link/windows/UUpdate.h"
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
#include "navigation/windows/UNav.h"
#include "platform/widgets/FormStorage.h"
#include "settings/windows/USB_Config.h"
#include "settings/windows/USV_Config.h"
#include "settings/windows/USettingTemperature.h"
#include "settings/windows/UWBParam.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTabBar>

#include <functional>
#include <vector>

// The value a pilot reads off a control the wheel turns.
inline QString valueOf(const QWidget *w)
{
    // A spin box is read by its shown text, so a change in the number or its shown form counts.
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(w))
        return spin->text();
    // Index and text are joined, so a change in either one changes the value; index 2 with text
    // "Metric" reads "2Metric".
    if (const auto *combo = qobject_cast<const QComboBox *>(w))
        return QString::number(combo->currentIndex()) + combo->currentText();
    if (const auto *slider = qobject_cast<const QAbstractSlider *>(w))
        return QString::number(slider->value());
    // A tab bar's value is its current tab's index.
    if (const auto *tabs = qobject_cast<const QTabBar *>(w))
        return QString::number(tabs->currentIndex());
    // Any other widget reads as an empty string, so two reads of it always compare equal.
    return {};
}

// One entry of the walk: the name that labels test messages, and an opener that may be called
// again on a window that is already built.
struct OpenedWindow {
    const char *window;
    std::function<QWidget *()> open;   // shows it (again) and returns it
};

// A window built on its first use, shown.
template <class Window>
std::function<QWidget *()> builtAndShown(Window *&window)
{
    // The lambda captures the pointer variable by reference, not its value. It reads the pointer
    // that startup::Built fills in when it runs, so the variable passed in must outlive the
    // returned function.
    return [&window] {
        startup::Built(window)->show();
        return window;
    };
}

// The order of entries is the order in which a walking test opens the windows.
inline std::vector<OpenedWindow> EveryWindow()
{
    // The map as the pilot leaves it: not at the screen's corner, as large as fits.
    const auto shownMap = [] {
        // availableGeometry is the primary screen's area without the desktop's panels.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        FNav->show();
        // The left edge moves in by a tenth of the width, and the map keeps the full height. On a
        // 1920 x 1080 area at 0,0 it lies at 192,0 and is 1728 x 1080.
        FNav->setGeometry(screen.adjusted(screen.width() / 10, 0, 0, 0));
        return FNav;
    };
    return {
        {"hub", [] { FDebug->show(); return FDebug; }},
        {"map", shownMap},
        {"mission list", [=] { shownMap(); startup::Built(FWaypointList)->show(); return FWaypointList; }},
        {"main window", [] { FMain->show(); return FMain; }},
        {"GPS monitor", builtAndShown(FGPS)},
        {"GeoTag", builtAndShown(FGeoTag)},
        {"fly-to", builtAndShown(FFlyTo)},
        {"save to card", builtAndShown(FSaveToSDcard)},
        {"simulator", builtAndShown(FSimulator)},
        {"send range", builtAndShown(FSendPoints)},
        {"waypoint generator", builtAndShown(FWPGenerator)},
        {"update", builtAndShown(FUpdate)},
        {"parameter editor with a set",
         [] {
             // Builds and shows the window first; ShowSettingPages is called only after it is
             // shown.
             builtAndShown(FSV_Config)();
             FSV_Config->ShowSettingPages();
             return FSV_Config;
         }},
        {"motor controllers", builtAndShown(FSB_Config)},
        {"WayBoard parameters", builtAndShown(FWBParam)},
        {"temperature", builtAndShown(FSettingTemperature)},
        {"deviation map", builtAndShown(FDevMap)},
        {"camera tool", builtAndShown(FCameraTool)},
        {"memory card",
         [] {
             // Any free port: the test must not take the real one.
             platform::OpenSettingsStore()->setValue("Setup_FTP/FtpServer1.Port", 0);
             // The port 0 is written before builtAndShown runs, so a window built by this call
             // finds it in the store.
             return builtAndShown(FFTPServer)();
         }},
        {"status", builtAndShown(FStatusInfo)},
        {"balance and sticks", builtAndShown(FNickRoll)},
        {"joystick", builtAndShown(FJoystick)},
        {"serial channels", builtAndShown(FSerChannel)},
        {"telemetry menus", builtAndShown(FTelemetryDisplay)},
        {"announcements", builtAndShown(FHottSpeak)},
        {"debug console", builtAndShown(FDebugOutput)},
        {"JetiBox", builtAndShown(FJetiBox)},
        {"dial-up", builtAndShown(FDialUp)},
        {"terms of use", builtAndShown(FAcceptLicense)},
        {"tool settings", builtAndShown(FSVToolConfig)},
    };
}
