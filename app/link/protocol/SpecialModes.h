#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

// The link's special modes: the bytes and waits of the receiver update modes,
// the JetiBox hand-over and the GSM modem dialogue.
namespace boardlink {

// Five raw bytes outside the frame protocol that end any pass-through of
// the WayBoard: the hub's switches and the GPS monitor write them.
QByteArray PassThroughEscape();

// Written raw before a 'u' frame: the WayBoard then takes that frame as a
// switch of its serial pass-through. The escape and a CR.
QByteArray UartRedirectMagic();

// 'u' to the WayBoard with this byte: its port passes through to the HelmBoard.
constexpr std::uint8_t kPassThroughToHelmBoard = 0;

// 'j' to the HelmBoard: the receiver mode it switches into.
enum ReceiverMode : std::uint8_t { JetiUpdateMode = 0, JetiBoxEmulation = 1, HottUpdateMode = 100 };

// Waits of the hand-overs (ms): the board needs them to switch before the
// next bytes.
constexpr int kUpdateModeWaitMs = 500;          // after 'j', before the port is given up
constexpr int kAfterRedirectMagicMs = 250;
constexpr int kAfterPassThroughFrameMs = 150;   // after each of the two 'u' frames
constexpr int kAfterJetiBoxModeMs = 250;

// JetiBox screens: raw packets from the start byte to the stop byte.
constexpr char kJetiScreenStartByte = char(0xFE);
constexpr char kJetiScreenStopByte = char(0xFF);

// The modem dialogue: Hayes strings written raw, no answer waited for.
// The init string and a CR; nothing for an empty string.
QByteArray ModemInitLine(const QString &init);
// The dial command directly followed by the number and a CR.
QByteArray ModemDialLine(const QString &dialCommand, const QString &number);

struct ModemStep {
    QByteArray bytes;
    int waitAfterMs = 0;
};
// The escape to command mode (guard time on both sides), then hang up.
constexpr int kModemGuardMs = 250;
const std::array<ModemStep, 3> &ModemHangUpSteps();

} // namespace boardlink
