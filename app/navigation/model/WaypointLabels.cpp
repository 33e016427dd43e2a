/*
 * Turns a waypoint's count and its speed and climb-rate cells into the panel's label texts; both
 * cell rules fall back on tenths, which divides by 10, and return nothing when a cell is no
 * number.
 */
#include "WaypointLabels.h"

#include <QByteArray>

namespace nav {

namespace {

// A cell's value divided by 10 as a plain number (2.5 for 25, 3 for 30).
std::optional<QString> tenths(const QString &cell)
{
    bool ok = false;
    const double v = cell.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return QString::number(v / 10, 'g', 15);
}

} // namespace

QString WaypointInfoText(int index, int number)
{
    return QString::number(index) + QLatin1Char('/') + QString::number(number);
}

std::optional<QString> WaypointSpeedText(const QString &cell)
{
    if (cell == QLatin1String("0"))
        return QString();
    bool ok = false;
    const int v = cell.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    // 248 shows POTI8 and 255 shows POTI1.
    if (v > 247)
        return QStringLiteral("POTI") + QString::number(256 - v);
    return tenths(cell);
}

std::optional<QString> WaypointClimbText(const QString &cell)
{
    // "-5" and an empty cell order before "0", so they show empty.
    if (!(cell.toLatin1() > QByteArray("0")))
        return QString();
    if (cell == QLatin1String("255"))
        return QStringLiteral("AUTO");
    return tenths(cell);
}

} // namespace nav
