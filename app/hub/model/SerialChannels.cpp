/*
 * Turns joystick readings into the values of the serial and external rows, and packs slider values
 * into the two records. AxisValue scales a raw position to -125..125. SerialSourceValue and
 * ExternalSourceValue decode a source code into an axis and its kind, a button or a hat angle,
 * taking fields through AxisPosition and AxisMaximum. The item lists give the labels in code
 * order. KeyActionFor maps keys to row actions, and StickCellsFor places the four stick values in
 * two 25 x 25 grids by transmitter mode.
 */
#include "SerialChannels.h"

#include <algorithm>

namespace hub {

std::optional<int> AxisValue(std::uint32_t p, std::uint32_t m)
{
    if (m == 0)
        return std::nullopt;
    // Unsigned arithmetic as the record holds it; 64 bits so p * 250 cannot wrap.
    return int(std::uint64_t(p) * 250u / m) - 125;
}

std::int32_t RelativeAxisStep(int a, std::int32_t current, bool inverted)
{
    const int s = inverted ? -1 : 1;
    // With current = 10: a = 100 gives 10 + 25, a = 20 gives 10 + 3 (truncated), and a = -3 leaves
    // 10. Inverted reverses the direction.
    if (a > 50 || a < -50)
        return current + (s * a) / 4;
    if (a > 5 || a < -5)
        return current + (s * a) / 6;
    return current;
}

namespace {
// Indexed by axis 0..5, in the same order as the fields in AxisPosition and AxisMaximum.
const char *const kAxisNames[6] = {"X (1st axis)", "Y (2nd axis)", "Z (3rd axis)", "R (4th axis)",
                                   "U (5th axis) ", "V (6th axis) "};
const char kAxisLetters[6] = {'X', 'Y', 'Z', 'R', 'U', 'V'};
} // namespace

QStringList SerialSourceItems()
{
    QStringList items{QStringLiteral("no joystick")};
    for (int g = 0; g < 6; ++g) {
        const QString l(QChar::fromLatin1(kAxisLetters[g]));
        // Four labels per axis in the order of the kinds SerialSourceValue decodes, so that axis
        // g's codes are 4g+1..4g+4.
        items << QString::fromLatin1(kAxisNames[g]) << l + "-rel" << l + "-inv" << l + "-rel-inv";
    }
    for (int n = 1; n <= 12; ++n)
        items << QStringLiteral("Button %1").arg(n);
    // Item 37 + n labels the hat angle of n * 45 degrees.
    for (int a = 0; a < 360; a += 45)
        items << QStringLiteral("POV %1").arg(a) + QChar(0xB0);
    return items;
}

QStringList ExternalSourceItems()
{
    QStringList items{QStringLiteral("no joystick")};
    for (int k = 0; k < 2; ++k)
        for (int g = 0; g < 4; ++g) {
            const QString prefix = QStringLiteral("%1: ").arg(k);
            // Eight labels per joystick, covering axes X..R as plain and inverted, which matches
            // ExternalSourceValue's decoding.
            items << prefix + QString::fromLatin1(kAxisNames[g])
                  << prefix + QChar::fromLatin1(kAxisLetters[g]) + "-inv";
        }
    return items;
}

std::uint32_t AxisPosition(const JoyInfo &info, int axis)
{
    const std::uint32_t pos[6] = {info.dwXpos, info.dwYpos, info.dwZpos, info.dwRpos, info.dwUpos, info.dwVpos};
    return axis >= 0 && axis < 6 ? pos[axis] : 0;
}

std::uint32_t AxisMaximum(const JoyCaps &caps, int axis)
{
    const std::uint32_t max[6] = {caps.wXmax, caps.wYmax, caps.wZmax, caps.wRmax, caps.wUmax, caps.wVmax};
    // An axis outside 0..5 gets maximum 0, so AxisValue gives none for it.
    return axis >= 0 && axis < 6 ? max[axis] : 0;
}

std::optional<int> SerialSourceValue(int code, const JoyInfo &info, const JoyCaps &caps, int current)
{
    if (code >= 1 && code < kFirstButtonSource) {
        // Code 6, for example, is axis 1 (Y) of kind 1 (relative).
        const int axis = (code - 1) / 4;
        const int kind = (code - 1) % 4;   // abs, rel, inv, rel-inv
        const auto a = AxisValue(AxisPosition(info, axis), AxisMaximum(caps, axis));
        if (!a)
            return std::nullopt;
        switch (kind) {
        case 0: return *a;
        case 1: return RelativeAxisStep(*a, current, false);
        case 2: return -*a;
        default: return RelativeAxisStep(*a, current, true);
        }
    }
    if (code >= kFirstButtonSource && code < kFirstPovSource)
        return (info.dwButtons >> (code - kFirstButtonSource)) & 1u ? 125 : -125;
    if (code >= kFirstPovSource && code < kSerialSourceCount)
        return info.dwPOV == std::uint32_t(code - kFirstPovSource) * 4500u ? 125 : -125;
    return std::nullopt;
}

int ExternalSourceJoystick(int code)
{
    if (code >= 1 && code <= 8)
        return 0;
    if (code >= 9 && code <= 16)
        return 1;
    return -1;
}

std::optional<int> ExternalSourceValue(int code, const JoyInfo &info, const JoyCaps &caps)
{
    if (ExternalSourceJoystick(code) < 0)
        return std::nullopt;
    // Code 12, for example, gives c = 3: axis 1 (Y), inverted.
    const int c = (code - 1) % 8;
    const auto a = AxisValue(AxisPosition(info, c / 2), AxisMaximum(caps, c / 2));
    if (!a)
        return std::nullopt;
    return c % 2 == 0 ? *a : -*a;
}

bool AssignmentsValid(const std::array<bool, 2> &readable, const std::array<bool, 2> &externalUses)
{
    if (!readable[0] && !readable[1])
        return false;
    for (int k = 0; k < 2; ++k)
        if (externalUses[k] && !readable[k])
            return false;
    return true;
}

KeyAction KeyActionFor(char key)
{
    // The labels name the keys in capitals: with Caps Lock or Shift they act too.
    if (key >= 'A' && key <= 'Z')
        key = char(key - 'A' + 'a');
    // Each string holds one row's three keys. Position i sets switch position 1 - i, so w, s and x
    // put row 0 at +1, 0 and -1.
    static const char *const switches[4] = {"wsx", "edc", "rfv", "tgb"};
    for (int row = 0; row < 4; ++row)
        for (int i = 0; i < 3; ++i)
            if (switches[row][i] == key)
                return {KeyAction::Switch, row, 1 - i};
    switch (key) {
    case 'u': return {KeyAction::Add, 4, 1};
    case 'j': return {KeyAction::Zero, 4, 0};
    case 'm': return {KeyAction::Add, 4, -1};
    case 'i': return {KeyAction::Add, 5, 1};
    case 'k': return {KeyAction::Add, 5, -1};
    default: return {};
    }
}

SerialChannelRecord MakeSerialChannelRecord(const std::array<int, 12> &sliders)
{
    SerialChannelRecord r{};
    for (int i = 0; i < 12; ++i)
        r[i] = std::uint8_t(std::int8_t(std::clamp(sliders[i], -125, 125)));
    return r;
}

ExternControlRecord MakeExternControlRecord(const std::array<int, 4> &s, bool insteadOfRC)
{
    auto b = [](int v) { return std::uint8_t(std::int8_t(std::clamp(v, -125, 125))); };
    // The bytes run NICK, ROLL, YAW, GAS from the GAS, YAW, NICK, ROLL input. Byte 5 is 0xC3 when
    // insteadOfRC is set, else 0x03.
    return {b(s[2]), b(s[3]), b(s[1]), b(s[0]), 0, std::uint8_t(insteadOfRC ? 0xC3 : 0x03), 0, 0, 0};
}

int StickCoordinate(int x)
{
    // Higher values give lower coordinates: x = 128 gives 0, x = 0 gives 12 and x = -125 gives 25,
    // which is clamped to 24.
    return std::clamp((128 - x) / 10, 0, 24);
}

std::optional<StickCells> StickCellsFor(int mode, int gas, int yaw, int roll, int nick)
{
    // The cell index is row * 25 + column. The modes differ only in which stick carries gas or
    // nick, and yaw or roll.
    auto cell = [](int r, int c) { return StickCoordinate(r) * 25 + StickCoordinate(c); };
    switch (mode) {
    case 0: return StickCells{cell(nick, yaw), cell(gas, roll)};
    case 1: return StickCells{cell(gas, yaw), cell(nick, roll)};
    case 2: return StickCells{cell(nick, roll), cell(gas, yaw)};
    case 3: return StickCells{cell(gas, roll), cell(nick, yaw)};
    default: return std::nullopt;
    }
}

} // namespace hub
