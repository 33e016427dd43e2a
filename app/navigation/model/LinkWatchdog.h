#pragma once

#include <cstdint>

// The map window's data-link watchdog: counts the 315 ms ticks since the last
// frame that proved the link.
namespace nav {

class LinkWatchdog {
public:
    enum class Show { Keep, Ok, RxOnly, Err };

    static constexpr int kTickMs = 315;
    // The link is reported lost on this tick without a proving frame.
    static constexpr std::uint32_t kLostAfter = 14;
    static constexpr std::uint32_t kHeldLost = 20;
    static constexpr std::uint32_t kGoodBelow = 3;

    std::uint32_t Count = 0;

    // A frame from the WayBoard proved the link.
    void Reset() { Count = 0; }
    // One tick of the visible window; `wbFlags` of the last OSD record.
    Show Tick(std::uint8_t wbFlags)
    {
        ++Count;
        if (Count > kLostAfter) {
            Count = kHeldLost;
            return Show::Err;
        }
        if (Count < kGoodBelow)
            return (wbFlags & 0x10) ? Show::RxOnly : Show::Ok;
        return Show::Keep;
    }
};

} // namespace nav
