/*
 * Lists the windows the start builds lazily. Each entry holds a name and two accessors: one reads
 * the global pointer as it stands, and the other goes through startup::Built, which returns the
 * window and builds it if need be. Tests compare the first accessor before and after calling the
 * second. FirstUseWindows builds a fresh list on each call and adds the serial-channel window only
 * when TFSerChannel::NeededAtStart() reports false.
 */
#pragma once

// The windows the start makes on their first use, for the tests that look
// at them before and after that use.
#include "startup/Startup.h"

#include "hub/windows/UJetiBox.h"
#include "hub/windows/UJoystick.h"
#include "hub/windows/UNickRoll.h"
#include "hub/windows/USerChannel.h"
#include "hub/windows/UStatusInfo.h"
#include "hub/windows/UTelemetryDisplay.h"
#include "link/windows/UAcceptLicense.h"
#include "link/windows/UUpdate.h"
#include "missions/windows/UCameraTool.h"
#include "missions/windows/UFTPServer.h"
#include "missions/windows/UFlyTo.h"
#include "missions/windows/USaveToSDcard.h"
#include "missions/windows/USendPoints.h"
#include "missions/windows/USimulator.h"
#include "missions/windows/UWPGenerator.h"
#include "missions/windows/UWaypointList.h"
#include "navigation/windows/UGPS.h"
#include "navigation/windows/UGeoTag.h"
#include "settings/windows/USB_Config.h"
#include "settings/windows/USV_Config.h"
#include "settings/windows/USettingTemperature.h"
#include "settings/windows/UWBParam.h"

#include <QWidget>

#include <functional>
#include <vector>

struct FirstUseWindow {
    // The global's spelling, taken from the macro's stringized argument, e.g. "FGPS".
    const char *name;
    std::function<QWidget *()> existing;   // the global, not building it
    std::function<QWidget *()> built;      // the window, built now if need be
};

// Both lambdas capture nothing and name the global directly, so each call reads the pointer at
// that moment rather than when the list was built.
#define FIRST_USE_WINDOW(global) \
    FirstUseWindow{#global, [] { return static_cast<QWidget *>(global); }, [] { return static_cast<QWidget *>(startup::Built(global)); }}

// The serial channels only while no joystick is there at start.
inline std::vector<FirstUseWindow> FirstUseWindows()
{
    std::vector<FirstUseWindow> windows = {
        FIRST_USE_WINDOW(FWaypointList), FIRST_USE_WINDOW(FSB_Config),      FIRST_USE_WINDOW(FNickRoll),
        FIRST_USE_WINDOW(FWPGenerator),  FIRST_USE_WINDOW(FUpdate),         FIRST_USE_WINDOW(FGPS),
        FIRST_USE_WINDOW(FFlyTo),        FIRST_USE_WINDOW(FGeoTag),         FIRST_USE_WINDOW(FSV_Config),
        FIRST_USE_WINDOW(FSaveToSDcard), FIRST_USE_WINDOW(FSimulator),      FIRST_USE_WINDOW(FAcceptLicense),
        FIRST_USE_WINDOW(FWBParam),      FIRST_USE_WINDOW(FJoystick),       FIRST_USE_WINDOW(FStatusInfo),
        FIRST_USE_WINDOW(FJetiBox),      FIRST_USE_WINDOW(FFTPServer),      FIRST_USE_WINDOW(FSendPoints),
        FIRST_USE_WINDOW(FCameraTool),   FIRST_USE_WINDOW(FSettingTemperature), FIRST_USE_WINDOW(FTelemetryDisplay),
    };
    // Asked on each call, so the list follows the state at the time it is requested.
    if (!TFSerChannel::NeededAtStart())
        windows.push_back(FIRST_USE_WINDOW(FSerChannel));
    return windows;
}

#undef FIRST_USE_WINDOW
