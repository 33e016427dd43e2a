#pragma once

#include "ParamEditorModel.h"

#include <QString>

#include <array>

// The rules behind the output LED rows, the mixer column check and the two
// orientation dials, without widgets.
namespace settings {

// An LED row: LED n stands for bit n, weight 2^n.
constexpr int kLedsPerRow = 8;
constexpr int LedWeight(int n) { return 1 << n; }
// Whether LED n of a row is lit for the field's number (its low 8 bits count).
constexpr bool LedLit(int pattern, int n) { return (pattern >> n) & 1; }
// The field's number after the LED of `weight` became lit or dark.
int PatternAfterLedClick(int pattern, int weight, bool lit);

// A warning row's field after its "active" box changed: ticked on "0" gives
// every other LED, unticked gives 0, anything else stays.
constexpr int kWarnPatternWhenActivated = 85;
QString WarnFieldAfterActive(const QString &text, bool active);

// Sums of the columns Nick, Roll and Yaw over the motors whose Gas is 0 or
// more; a motor with negative Gas is no motor of the mixer.
std::array<int, 3> MixerColumnSums(const std::array<int, ParamEditorModel::kMixerEditCount> &edits);

// A mixer value outside -125..125 brought to the nearer bound.
int ClampMixerValue(int value);

// The orientation dials turn in steps of 15 degrees; the set holds the step.
constexpr int kDialStep = 15;
int DialTurnedDown(int heading);     // 15 degrees further, 360 wraps to 0
int DialTurnedUp(int heading);       // 15 degrees back, below 0 wraps to 345
int DialStepNumber(int heading);     // 0..23

} // namespace settings
