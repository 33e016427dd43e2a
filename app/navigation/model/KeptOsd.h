#pragma once

#include "OsdDisplay.h"

#include <QColor>
#include <QString>
#include <QVector>

#include <array>
#include <optional>

namespace nav {

// What the WayBoard's records and the motor status told the map window while
// its controls did not exist yet, as those controls would show it: the last
// record accepted, the altitude chart since its start, each motor's label.
// The window hands it to its controls when it makes them.
struct KeptOsd {
    std::optional<OsdView> view;
    std::optional<QString> satText;     // "OSD incomp.!", after the last record
    QVector<double> chartX, chartY;
    int chartAxisMin = 0, chartAxisMax = 0;
    struct Motor {
        bool reported = false, shown = false;
        QString caption, hint;
        QColor color;
    };
    std::array<Motor, kMotorCount> motors;

    // An accepted record; a record of another version (its text for the label).
    void Record(const OsdView &v);
    void Incompatible(const QString &text);
    // A motor's status in its colour; "Show SB info" unticked hides every label.
    void MotorStatus(const MotorView &m, const QColor &color);
    void HideMotors();
};

} // namespace nav
