#pragma once

#include <QString>
#include <QStringList>

#include <array>

// The geo text a map picture carries in its JPEG comment:
// "GEO-Information," then the corners top-right, top-left, bottom-right and
// bottom-left as "latitude:longitude," and a last "0.000000".
namespace nav {

inline constexpr const char *kGeoHeader = "GEO-Information";
inline constexpr int kGeoWords = 10;

// The text for a rectangle (six decimals, '.' whatever the locale).
QString GeoText(double top, double bottom, double left, double right);

// Maximal runs of characters other than ',' and ':'.
QStringList GeoWords(const QString &comment);

// A word as a number: blanks around it trimmed, the longest leading number
// ("-12.5e3" in "-12.5e3abc"), 0 when it starts with none.
double LeadingNumber(const QString &word);

struct GeoComment {
    enum class Outcome { Corners, WordCount, WrongHeader, BadCorners };
    Outcome outcome = Outcome::BadCorners;
    int words = 0;
    // Top-right, top-left, bottom-right, bottom-left; each longitude, latitude.
    std::array<double, 8> corners{};
};

// Reads a comment. Corners come only from a complete text whose numbers are
// finite and whose left and right, top and bottom edges differ.
GeoComment ParseGeoComment(const QString &comment);

// Edges the corner dialog takes: latitudes within +-90 and longitudes within
// +-180 degrees.
bool EdgesOnEarth(double top, double bottom, double left, double right);
// Edges a map can be saved with: on earth, the top above the bottom and the
// left apart from the right.
bool ValidMapEdges(double top, double bottom, double left, double right);

} // namespace nav
