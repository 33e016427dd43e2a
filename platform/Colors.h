#pragma once

#include <QColor>

// The named colours the windows draw in, one table for every area: the
// terminal's text, the OSD panel, the GPS monitor, the deviation map and the
// markers on the maps.
namespace platform::colors {

inline constexpr QColor kBlack(0, 0, 0);
inline constexpr QColor kWhite(255, 255, 255);
inline constexpr QColor kGray(128, 128, 128);
inline constexpr QColor kSilver(192, 192, 192);
inline constexpr QColor kRed(255, 0, 0);
inline constexpr QColor kLightRed(255, 80, 80);
inline constexpr QColor kMaroon(128, 0, 0);
inline constexpr QColor kYellow(255, 255, 0);
inline constexpr QColor kLime(0, 255, 0);
inline constexpr QColor kDarkGreen(0, 210, 0);
inline constexpr QColor kMidGreen(0, 220, 0);
inline constexpr QColor kDarkRed(200, 0, 0);
inline constexpr QColor kOrange(255, 128, 0);
inline constexpr QColor kAqua(0, 255, 255);

} // namespace platform::colors
