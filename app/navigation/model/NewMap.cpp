/*
 * Works out the corners of a blank map from a centre and a size in metres, and paints the black
 * picture that stands for it. NewMapCorners checks its input, turns half the width and height into
 * degrees and rounds each edge up with RoundToE7. BlankMapPicture then labels the picture with the
 * top-right corner those corners give.
 */
#include "NewMap.h"

#include "Geodesy.h"
#include "MapOverlay.h"

#include "platform/Colors.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace nav {

double RoundToE7(double x)
{
    // ceil moves negative values toward zero: -1.23456789 becomes -1.2345678.
    return std::ceil(x * 1e7) / 1e7;
}

std::optional<std::array<double, 8>> NewMapCorners(double lat, double lon, double widthM, double heightM, QString *error)
{
    auto refuse = [error](const char *text) {
        if (error)
            *error = QString::fromLatin1(text);
        return std::nullopt;
    };
    if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > kNewMapLatitudeLimit || std::fabs(lon) > 180)
        return refuse("The map's centre must lie between latitudes -89.9 and 89.9 and longitudes -180 and 180.");
    if (!std::isfinite(widthM) || !std::isfinite(heightM) || widthM <= 0 || heightM <= 0)
        return refuse("The map's width and height must be positive numbers of metres.");
    // An east-west metre spans 1/cos(lat) times the degrees of a north-south one; at latitude 60 k
    // is 0.5, so the half width doubles in degrees, and the latitude limit keeps k above zero.
    const double k = std::cos(DegToRad(lat));
    const double halfW = widthM / 2 / k * kDegreesPerMetre;
    const double halfH = heightM / 2 * kDegreesPerMetre;
    const double top = RoundToE7(lat + halfH), bottom = RoundToE7(lat - halfH);
    const double left = RoundToE7(lon - halfW), right = RoundToE7(lon + halfW);
    // A huge size can overflow to infinity, and rounding can fold both edges of a tiny size into
    // one 1e-7 step; either counts as a bad size.
    if (!std::isfinite(top + bottom + left + right) || left == right || top == bottom)
        return refuse("The map's width and height must be positive numbers of metres.");
    return std::array<double, 8>{right, top, left, top, right, bottom, left, bottom};
}

QImage BlankMapPicture(QSize size, const std::array<double, 8> &corners)
{
    // A zero or negative size still gives a 1 x 1 picture.
    QImage image(std::max(1, size.width()), std::max(1, size.height()), QImage::Format_RGB32);
    image.fill(platform::colors::kBlack);
    QPainter p(&image);
    // corners[1] is the top latitude and corners[0] the right longitude.
    const QString text = QString::asprintf("%f : %f", corners[1], corners[0]);
    const QFontMetrics fm(p.font());
    p.setPen(QColor::fromRgb(kLabelSilver));
    p.drawText(QRect(5, 5, fm.horizontalAdvance(text), fm.height()), Qt::AlignLeft | Qt::AlignTop, text);
    return image;
}

} // namespace nav
