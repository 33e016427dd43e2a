#pragma once

#include <QString>

// The online map in the browser: its address from the stored position and
// the map area's size.
namespace nav {

// The position sent when the stored one is no number.
inline constexpr const char *kFallbackLatText = "29.9771";
inline constexpr const char *kFallbackLonText = "31.132915";
// The widest map the service is asked for.
inline constexpr int kMaxBrowserMapWidth = 1280;

// The value of a "Lat: ..." / "Lon: ..." caption: from its fifth character on, trimmed.
QString CaptionValue(const QString &caption);

// The map area's size as the service gets it: at most 1280 wide, the height
// then following the area's aspect (held as a 32-bit float, truncated).
struct BrowserMapSize {
    int width = 0, height = 0;
};
BrowserMapSize BrowserMapArea(int width, int height);

// base + "?lat=..&lon=..&screen_width=..&screen_height=..&fullsize=true&src=1";
// both position texts fall back together when either is no number.
QString OnlineMapAddress(const QString &base, const QString &latCaption, const QString &lonCaption, int width,
                         int height);

} // namespace nav
