/*
 * Widget-free rules for LED bit patterns, warning fields, mixer column sums, mixer value clamping
 * and the 15-degree orientation dials, each working only from its arguments.
 */
#include "OutputMixerRules.h"

#include <algorithm>

namespace settings {

int PatternAfterLedClick(int pattern, int weight, bool lit)
{
    return (lit ? pattern | weight : pattern & ~weight) & 0xFF;
}

QString WarnFieldAfterActive(const QString &text, bool active)
{
    if (!active)
        return QStringLiteral("0");
    return text == QLatin1String("0") ? QString::number(kWarnPatternWhenActivated) : text;
}

std::array<int, 3> MixerColumnSums(const std::array<int, ParamEditorModel::kMixerEditCount> &edits)
{
    std::array<int, 3> sums{};
    for (int motor = 0; motor < mixbyte::MotorCount; ++motor) {
        const int *row = &edits[std::size_t(mixbyte::Columns * motor)];
        // row[0] is the motor's Gas; a negative Gas leaves that motor out of all three sums.
        if (row[0] < 0)
            continue;
        for (int c = 0; c < 3; ++c)
            sums[std::size_t(c)] += row[c + 1];
    }
    return sums;
}

int ClampMixerValue(int value)
{
    return std::clamp(value, ParamEditorModel::kMixerEditMin, ParamEditorModel::kMixerEditMax);
}

int DialTurnedDown(int heading)
{
    const int h = heading + kDialStep;
    return h >= 360 ? 0 : h;
}

int DialTurnedUp(int heading)
{
    const int h = heading - kDialStep;
    return h < 0 ? 360 - kDialStep : h;
}

int DialStepNumber(int heading)
{
    // The double modulo brings negative headings into 0..359 first, so -15 gives 345 and step 23,
    // while 360 gives step 0.
    return ((heading % 360 + 360) % 360) / kDialStep;
}

} // namespace settings
