#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <array>
#include <optional>

// A blank map: a black picture that covers a rectangle of given metres
// around a centre, for planning where no map picture exists.
namespace nav {

// Beyond this latitude a metre east-west has no useful size in degrees.
inline constexpr double kNewMapLatitudeLimit = 89.9;

// Rounded up to the next 1e-7 degree, as every generated coordinate.
double RoundToE7(double x);

// The corners (top-right, top-left, bottom-right, bottom-left; longitude,
// latitude) of `widthM` x `heightM` metres around (lat, lon); nothing and
// `error` (untranslated) for a latitude beyond the limit or a size that is
// not a positive, finite number.
std::optional<std::array<double, 8>> NewMapCorners(double lat, double lon, double widthM, double heightM,
                                                   QString *error = nullptr);

// The black picture with the top-right corner "%f : %f" in silver at (5, 5).
QImage BlankMapPicture(QSize size, const std::array<double, 8> &corners);

} // namespace nav
