#pragma once

#include "hub/model/AttitudeDisplay.h"
#include "hub/model/JoystickReadings.h"
#include "hub/model/StatusChoice.h"
#include "hub/model/TransferSwitches.h"
#include "link/online/OnlineVersions.h"
#include "missions/model/MapCompanions.h"
#include "missions/model/MissionListState.h"
#include "missions/model/SendRange.h"
#include "navigation/model/MapState.h"
#include "settings/model/MotorSelectorSwitch.h"
#include "settings/model/ParamEditorModel.h"

#include <QElapsedTimer>
#include <QStringList>

namespace startup {

// What the windows made on their first use show, and what the other windows
// and the areas' rows read of them. The start owns it from its first window
// to its last and hands it to each window as it is built (ConnectWindows),
// so every answer is the same whether a window exists or not.
struct WindowModels {
    hub::StatusChoice statusChoice;                // the status window's board
    hub::AttitudeDisplay attitude;                 // the balance and stick window
    hub::TransferSwitches transferSwitches;        // the serial-channel window's switches and values
    hub::JoystickReadings joystickReadings;        // the serial-channel window's joystick reads, for the monitor
    settings::MotorSelectorSwitch motorSelector;   // the motor controllers' window
    settings::ParamEditorModel paramEditor{settings::ParamEditorModel::NoLink{}};   // the parameter editor's set
    missions::SendRange sendRange;                 // the send window's range
    missions::MissionListState missionList;        // the mission list's colour, map file and card items
    nav::MapState map;                             // the map's target point, heading, captions and items
    missions::MapCompanions mapCompanions;         // the map's target click and close, for the generator, fly-to and simulator
    online::OnlineVersions onlineVersions;         // the online versions window's lists and settings
    QStringList wbParameterNames;                  // read at the WayBoard parameters' place in the order
    QElapsedTimer termsWait;                       // the terms window's Accept waits from here
};

// The models of this run (made when first asked for).
WindowModels &Models();
// Ends them, after the windows that follow them.
void EndModels();

} // namespace startup
