#pragma once

#include "link/protocol/SpecialModes.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

// The WayBoard's serial pass-through and what the hub writes to switch it,
// without widgets. The link ends at the WayBoard; 'u' to the WayBoard hands
// it on to another board, the escape bytes bring it back.
namespace hub {

// Payload byte of the switch frame 'u' (sent to the WayBoard).
enum class PassThrough : std::uint8_t { HelmBoard = 0, NorthBoard = 1, Gps = 2 };

// Five raw bytes outside the frame protocol that end any pass-through.
using boardlink::PassThroughEscape;

// Waits of the switch sequences, in milliseconds.
constexpr int kEscapeRepeatMs = 250;    // between the two escapes
constexpr int kEscapeSettleMs = 100;    // after the second one
constexpr int kHelmSwitchPauseMs = 150; // escape .. first 'u' {0}
constexpr int kSwitchPauseMs = 100;     // escape .. first 'u' {1|2}, and between the two 'u'
constexpr int kShortInfoMs = 1500;      // the self-closing information
constexpr int kSettingsOpenPauseMs = 50;
constexpr int kDetailsPauseMs = 250;
constexpr int kSdCardRetryMs = 1000;
constexpr int kSdCardRetries = 2;

// u-blox CFG-MSG for NAV-SVINFO (class 0x01, id 0x30) with its checksum, as
// written to the GPS receiver right after the switch to it. The receiver's
// port rate depends on the link's speed.
QByteArray UbxNavSvInfoMessage(int bitsPerSecond);
// Fletcher checksum of UBX over class, id, length and payload.
std::array<std::uint8_t, 2> UbxChecksum(const QByteArray &classToPayloadEnd);

// Board names of the status details, by address 0..5 ("invalid" ... "Spin-Board"); untranslated.
QString StatusBoardName(std::uint8_t address);
// The status window asks at most address 5.
constexpr std::uint8_t kMaxStatusTarget = 5;
inline std::uint8_t LimitStatusTarget(std::uint8_t target) { return target > kMaxStatusTarget ? kMaxStatusTarget : target; }

// Memory-card access needs WayBoard software 0.29 or later.
inline bool WayBoardHasSdCard(std::uint8_t major, std::uint8_t minor) { return major != 0 || minor > 28; }

// The settings menu: which items may open, by the board the link reaches.
struct SettingsMenuState {
    bool helmBoard = false, spinBoard = false, temperature = false;
};
SettingsMenuState SettingsMenuFor(std::uint8_t lastFrameAddress);

} // namespace hub
