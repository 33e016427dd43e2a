#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// The text frame of the board link:
//   "#", address character ('a' + board address), command letter,
//   payload (3 bytes -> 4 characters of 6 bits + '='), two check characters,
//   three carriage returns.
// The receiver sees packets: the text between "#" and the first carriage
// return, without either.
namespace boardlink {

constexpr int kMaxPacketLength = 1500;    // longer packets are dropped
constexpr int kReceiveSlotSize = 2048;

// Characters of a frame for an n-byte payload, carriage returns included.
constexpr int FrameLength(std::size_t n) { return int(8 + 4 * ((n + 2) / 3)); }

// Writes the frame into `out` (at least FrameLength(n) bytes); returns its length.
int BuildFrame(char letter, std::uint8_t address, const std::uint8_t *payload, std::size_t n, char *out);
QByteArray BuildFrame(char letter, std::uint8_t address, const QByteArray &payload);

// The check characters over `count` characters (from the '#' on).
void AppendCheckCharacters(const char *frame, int count, char *out2);

bool CheckFrameChecksum(const char *packet, int length);
inline bool CheckFrameChecksum(const QByteArray &p) { return CheckFrameChecksum(p.constData(), int(p.size())); }

// Decodes the four characters at `pos` (0-based) into three bytes at slot[offset].
void DecodeFrameGroup(const char *packet, int pos, std::uint8_t *slot, int offset);
// Decodes the payload groups that fit into the `slotSize` bytes at `slot`;
// returns the number of bytes written (3 per group).
int DecodeFramePayload(const char *packet, int length, std::uint8_t *slot, int slotSize);

} // namespace boardlink
