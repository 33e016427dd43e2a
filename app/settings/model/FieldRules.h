#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The rules that keep the parameter editor's fields inside what a parameter
// set can hold, without widgets. Each field's row in the page table carries
// its rule: how its up-down steps, what leaving it limits and what follows.
// One function applies a rule to what the field holds.
namespace settings {

// The up-down beside a number field.
struct UpDownRange {
    int min = 0;
    int max = 247;
    int step = 1;
};

// The first limit of a field; exactly one applies.
enum class FirstLimit : std::uint8_t {
    Typed247,       // a typed number above 247 becomes 247; a picked item is not read
    TenMetres,      // 0..2550, cut down to a multiple of 10
    LandingPulse,   // 0 or 760..1023, cut down to a multiple of 4
    Byte,           // 0..255
};

// What a field's rule does besides its limits.
enum class FieldSpecial : std::uint8_t {
    None,
    NeutralPoint,   // 1..79 become 80, 0 and below 0
    EmergencyGas,   // the vario failsafe's limit applies to it
    VoltageLabels,  // the three voltage labels are worked out again
    HoverLabel,     // the hover label is worked out again
    ServoRefresh,   // raised for the mapped servo outputs; servos 3 to 5 follow it
};

// Which rule runs when the user leaves the field.
enum class FieldLeave : std::uint8_t {
    ValueRule,      // the value fields' rule (ApplyFieldRule)
    ChannelRule,    // the channel rule (ApplyChannelRule)
    None,
};

struct FieldRule {
    UpDownRange upDown{};
    FirstLimit first = FirstLimit::Typed247;
    // A further range of the number, after the first limit.
    std::optional<int> lowest{};
    std::optional<int> highest{};
    bool typedOnly = false;   // the further range leaves a picked item alone
    FieldSpecial special = FieldSpecial::None;
    FieldLeave leave = FieldLeave::ValueRule;
};

// What a field holds: its text and its picked item (-1: the text was typed).
struct FieldEntry {
    QString text;
    int picked = -1;
};

// The picked items of CBServo3 and CBServo4, which the refresh rate follows.
struct ServoPicks {
    int servo3 = -1;
    int servo4 = -1;
};

struct FieldAfterLeave {
    QString text;                     // what the field shows afterwards
    bool emergencyGasLimit = false;   // the vario failsafe's limit is to be applied
    bool voltageLabels = false;
    bool hoverLabel = false;
    std::optional<int> servoRefresh;  // the refresh rate servos 3 to 5 follow
};

// The value fields' rule: an empty field becomes 0; a text that cannot be
// read as a number where a limit needs it becomes 247.
FieldAfterLeave ApplyFieldRule(const FieldRule &rule, const FieldEntry &entry, ServoPicks servos = {});

// The channel fields' rule: empty becomes 0, a typed number above 12 or a
// text that is none becomes 12.
QString ApplyChannelRule(const FieldEntry &entry);

// A text as a whole decimal number, a leading "-" allowed.
bool WholeNumber(const QString &text, int *value);

// Servos 3 and 4 can carry the switched outputs Out1 and Out2 (their items 8
// and 9); an output needs the servo's slot, so the refresh rate is raised to 4
// for servo 4 and to 3 for servo 3.
constexpr int kServoOut1Item = 8;
constexpr int kServoOut2Item = 9;
constexpr bool MapsAnOutput(int picked) { return picked == kServoOut1Item || picked == kServoOut2Item; }
int RefreshRateForOutputs(int rate, bool servo3Mapped, bool servo4Mapped);
inline int RefreshRateForOutputs(int rate, ServoPicks servos)
{
    return RefreshRateForOutputs(rate, MapsAnOutput(servos.servo3), MapsAnOutput(servos.servo4));
}
// Servo 3, 4 or 5 is usable at a refresh rate of at least its number.
constexpr bool ServoUsable(int servo, int rate) { return rate >= servo; }

// The emergency gas is a percentage with the vario failsafe, a byte without.
constexpr int EmergencyGasLimit(bool varioFailsafe) { return varioFailsafe ? 99 : 255; }

} // namespace settings
