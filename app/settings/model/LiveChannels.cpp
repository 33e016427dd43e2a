/*
 * Decodes the board's live channel payload into 28 clamped values, and maps a channel-list item to
 * the live value it selects.
 */
#include "LiveChannels.h"

#include <algorithm>
#include <cstdint>

namespace settings {

std::optional<LiveChannels> DecodeLiveChannels(boardlink::FramePayload p)
{
    if (p.size < 2 + 2 * kLiveChannelCount)
        return std::nullopt;
    LiveChannels v{};
    for (int k = 0; k < kLiveChannelCount; ++k) {
        // The little-endian word is read as signed 16-bit, so a raw 0xFF80 reads -128 and the
        // clamp lifts it to -127.
        const auto raw = std::int16_t(std::uint16_t(p[2 + 2 * k] | (p[3 + 2 * k] << 8)));
        v[std::size_t(k)] = std::clamp(int(raw), -127, 127);
    }
    return v;
}

int ChannelSelectionValue(int index, const LiveChannels &values)
{
    if (index >= 1 && index <= kLiveChannelCount)
        return values[std::size_t(index - 1)];
    if (index == 31)
        return 127;
    if (index == 32)
        return 0;
    return -127;
}

} // namespace settings
