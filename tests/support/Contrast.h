#pragma once

// The WCAG contrast ratio of two colours (1 to 21; 4.5 reads as normal text).
#include <QColor>

#include <algorithm>
#include <cmath>

inline double Contrast(QColor a, QColor b)
{
    auto lum = [](QColor c) {
        auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const double la = lum(a), lb = lum(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
