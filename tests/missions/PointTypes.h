#pragma once

#include <cstdint>

// The point types as the boards and the files number them.
inline constexpr std::uint8_t WP = 1, POI = 2, FS = 3, LAND = 4, ZONE = 5;
