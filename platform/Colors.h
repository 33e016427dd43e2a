#pragma once

#include <QColor>

#include <cmath>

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

// The colour lightened, its hue kept, until text in it reads on black: a
// WCAG contrast of 7 or more (dark status colours stand for something, but
// in small digits on black they cannot be read).
inline QColor ReadableOnBlack(QColor c)
{
    auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    auto contrast = [&](const QColor &x) {
        return (0.2126 * lin(x.redF()) + 0.7152 * lin(x.greenF()) + 0.0722 * lin(x.blueF()) + 0.05) / 0.05;
    };
    QColor mixed = c;
    for (int step = 1; step <= 20 && contrast(mixed) < 7; ++step) {
        const double t = step / 20.0;
        mixed.setRgbF(float(c.redF() + (1 - c.redF()) * t), float(c.greenF() + (1 - c.greenF()) * t),
                      float(c.blueF() + (1 - c.blueF()) * t));
    }
    return mixed;
}

} // namespace platform::colors
