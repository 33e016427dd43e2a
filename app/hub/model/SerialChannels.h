#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

// Serial channels and external control: the joystick records the window keeps,
// the sources a row can follow, the keys, the two payloads sent to the
// HelmBoard and the stick-window cells. No widgets here.
namespace hub {

// What the last read of a joystick gave (the multimedia joystick record).
struct JoyInfo {
    std::uint32_t dwSize = 52;
    std::uint32_t dwFlags = 0xFF;
    std::uint32_t dwXpos = 0, dwYpos = 0, dwZpos = 0, dwRpos = 0, dwUpos = 0, dwVpos = 0;
    std::uint32_t dwButtons = 0;
    std::uint32_t dwButtonNumber = 0;
    std::uint32_t dwPOV = 65535;
};

// The capabilities of a joystick; only the axis maxima are read.
struct JoyCaps {
    std::uint32_t wXmax = 0, wYmax = 0, wZmax = 0, wRmax = 0, wUmax = 0, wVmax = 0;
    std::uint32_t wNumButtons = 0, wNumAxes = 0;
};

inline constexpr std::uint32_t kJoyReturnAll = 0xFF;
inline constexpr std::uint32_t kJoyUseDeadzone = 0x800;
inline constexpr std::uint32_t kPovCentered = 65535;

// Result codes of a joystick call.
using JoyResult = std::uint32_t;
inline constexpr JoyResult kJoyOk = 0;
inline constexpr JoyResult kJoyNoDriver = 6;
inline constexpr JoyResult kJoyInvalidParam = 11;
inline constexpr JoyResult kJoyBadId = 165;
inline constexpr JoyResult kJoyUnplugged = 167;

// Reads joysticks 0 and 1.
class JoystickReader {
public:
    virtual ~JoystickReader() = default;
    virtual JoyResult GetDevCaps(int joystick, JoyCaps &caps) = 0;
    virtual JoyResult GetPos(int joystick, JoyInfo &info) = 0;
    // Runs `added` (on any thread) whenever the system reports a joystick
    // plugged in, so a reader that found none need not be asked again until
    // then. Readers without hot-plug events never call it.
    virtual void OnDeviceAdded(std::function<void()> added) { (void)added; }
};

// Axis value -125..125 of position p with maximum m; none when m is 0 (the
// capabilities were not read and the axis cannot be scaled).
std::optional<int> AxisValue(std::uint32_t p, std::uint32_t m);
// The relative source: a dead zone of +-5, then a sixth, beyond 50 a quarter.
std::int32_t RelativeAxisStep(int a, std::int32_t current, bool inverted);

// Serial source codes: 0 none, 1..24 axes (4 per axis: abs, rel, inv, rel-inv),
// 25..36 buttons 1..12, 37..44 hat angles 0..315.
inline constexpr int kSerialSourceCount = 45;
inline constexpr int kFirstButtonSource = 25;
inline constexpr int kFirstPovSource = 37;
// External source codes: 0 none, 1..8 joystick 0, 9..16 joystick 1.
inline constexpr int kExternalSourceCount = 17;

QStringList SerialSourceItems();
QStringList ExternalSourceItems();

// Position of axis 0..5 (X, Y, Z, R, U, V) and its maximum.
std::uint32_t AxisPosition(const JoyInfo &info, int axis);
std::uint32_t AxisMaximum(const JoyCaps &caps, int axis);

// The value a serial row takes from its source, or none (no source, or an
// axis that cannot be scaled): the row is left as it is.
std::optional<int> SerialSourceValue(int code, const JoyInfo &info, const JoyCaps &caps, int current);
// Joystick 0 or 1 of an external code 1..16 (-1 for none).
int ExternalSourceJoystick(int code);
std::optional<int> ExternalSourceValue(int code, const JoyInfo &info, const JoyCaps &caps);

// Frame 'b' is sent only while every joystick an external row uses was read.
bool AssignmentsValid(const std::array<bool, 2> &readable, const std::array<bool, 2> &externalUses);

// The window's three transfer switches as the stored settings give them once
// the hub has asked for them (restored); TransferSwitches holds them for the
// poll, with the values they send.
struct StoredSwitches {
    bool restored = false;
    bool serialActive = false;
    bool externalActive = false;
    bool externalInsteadOfRC = false;
};

// The keys of the serial rows, in either case.
struct KeyAction {
    enum Kind { None, Switch, Add, Zero } kind = None;
    int row = -1;     // 0..11
    int amount = 0;   // switch position -1/0/+1, or the step
};
KeyAction KeyActionFor(char key);

// Payloads of 'y' and 'b'.
using SerialChannelRecord = std::array<std::uint8_t, 12>;
using ExternControlRecord = std::array<std::uint8_t, 9>;
SerialChannelRecord MakeSerialChannelRecord(const std::array<int, 12> &sliders);
// Sliders in the order GAS, YAW, NICK, ROLL.
ExternControlRecord MakeExternControlRecord(const std::array<int, 4> &sliders, bool insteadOfRC);

// Stick window: the cell coordinate of a stick value, and the lit cells of
// both 25 x 25 grids by transmitter mode 0..3.
int StickCoordinate(int x);
struct StickCells { int left, right; };
std::optional<StickCells> StickCellsFor(int mode, int gas, int yaw, int roll, int nick);

} // namespace hub
