#pragma once

#include <array>
#include <cstdint>

// The two records the HelmBoard's parameter editor exchanges with the board.
namespace settings {

constexpr int ParamSetBytes = 179;
constexpr int MixerTableBytes = 77;
constexpr std::uint8_t ParamSetRevision = 115;
constexpr std::uint8_t MixerRevision = 1;

// One parameter set as it travels in 's' and 'Q'.
using ParamSet = std::array<std::uint8_t, ParamSetBytes>;
// The motor mixer as it travels in 'm' and 'N'.
using MixerTable = std::array<std::uint8_t, MixerTableBytes>;

// Byte offsets of a ParamSet.
namespace setbyte {
constexpr int SetNumber = 0;
constexpr int Revision = 1;
constexpr int ChannelMap = 2;        // 12 bytes: Nick, Roll, Gas, Gier, Poti 1..8
constexpr int GlobalConfig = 14;
constexpr int FirstValue = 15;       // 123 values in the order of the value table
constexpr int ValueCount = 123;
constexpr int Receiver = 40;
constexpr int CompassOffset = 121;
constexpr int BoardOnlyBytes = 138;  // 25 bytes the editor only carries
constexpr int BoardOnlyCount = 25;
constexpr int LoopConfig = 163;
constexpr int ServoInvert = 164;
constexpr int GlobalConfig2 = 165;
constexpr int GlobalConfig3 = 166;
constexpr int Name = 167;            // 11 characters and a terminating zero
constexpr int NameChars = 11;
} // namespace setbyte

// Byte offsets of a MixerTable.
namespace mixbyte {
constexpr int Revision = 0;
constexpr int Name = 1;              // 11 characters, byte 12 always zero
constexpr int NameChars = 11;
constexpr int Motors = 13;           // 16 motors x Gas, Nick, Roll, Yaw (signed)
constexpr int MotorCount = 16;
constexpr int Columns = 4;
constexpr int MotorByte(int motor, int column) { return Motors + 4 * (motor - 1) + column; }
} // namespace mixbyte

// CRC-16/CCITT-FALSE over all 179 bytes: the editor's mark for unwritten changes.
std::uint16_t ParamSetCrc(const ParamSet &set);

} // namespace settings
