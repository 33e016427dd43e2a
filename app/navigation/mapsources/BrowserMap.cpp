/*
 * Builds the online map's address from the position captions and the map area's size. It caps the
 * width and scales the height to match.
 */
#include "BrowserMap.h"

#include <QLocale>

namespace nav {

QString CaptionValue(const QString &caption)
{
    // Skips a four-character label: "Lat: 48.1" gives "48.1".
    return caption.mid(4).trimmed();
}

BrowserMapSize BrowserMapArea(int width, int height)
{
    BrowserMapSize s{width, height};
    // The ratio is a 32-bit float; the division runs wider (1600 x 900 gives
    // 719, not the 720 of a float division).
    const float ratio = float(width) / float(height);
    if (width > kMaxBrowserMapWidth) {
        s.width = kMaxBrowserMapWidth;
        const double h = double(kMaxBrowserMapWidth) / double(ratio);
        // Guards the int conversion: a height of 0 makes ratio infinite and h 0, so the map height
        // becomes 0.
        s.height = (h >= 0 && h < 1e9) ? int(h) : 0;
    }
    return s;
}

QString OnlineMapAddress(const QString &base, const QString &latCaption, const QString &lonCaption, int width,
                         int height)
{
    QString lat = CaptionValue(latCaption);
    QString lon = CaptionValue(lonCaption);
    bool latOk = false, lonOk = false;
    // The C locale requires a dot as decimal point. The parse only checks the text, which is sent
    // unchanged.
    QLocale::c().toDouble(lat, &latOk);
    QLocale::c().toDouble(lon, &lonOk);
    if (!latOk || !lonOk) {
        lat = QLatin1String(kFallbackLatText);
        lon = QLatin1String(kFallbackLonText);
    }
    const BrowserMapSize s = BrowserMapArea(width, height);
    return base + QStringLiteral("?lat=") + lat + QStringLiteral("&lon=") + lon + QStringLiteral("&screen_width=")
        + QString::number(s.width) + QStringLiteral("&screen_height=") + QString::number(s.height)
        + QStringLiteral("&fullsize=true&src=1");
}

} // namespace nav
