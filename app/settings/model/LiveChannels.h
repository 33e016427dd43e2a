#pragma once

#include "link/protocol/FrameLink.h"

#include <array>
#include <optional>

// The HelmBoard's live channel values of 'P': two header bytes, then 16
// receiver channels and 12 serial channels, each a little-endian 16-bit
// value, shown in the range -127..127.
namespace settings {

constexpr int kLiveChannelCount = 28;
using LiveChannels = std::array<int, kLiveChannelCount>;

// The values of a 'P' payload, each clamped to -127..127; none when the
// payload is shorter than the record.
std::optional<LiveChannels> DecodeLiveChannels(boardlink::FramePayload payload);

// The live value a channel-list item stands for: items 1..28 the channels,
// 31 full, 32 centre, every other item the low end.
int ChannelSelectionValue(int index, const LiveChannels &values);

} // namespace settings
