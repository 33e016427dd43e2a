/*
 * Writes a map rectangle as the comment's geo text, reads it back into corners, and checks edges.
 * The text gives each corner latitude first, while the parsed array holds longitude first;
 * ParseGeoComment takes its edges from the top-left and bottom-right corners.
 */
#include "GeoComment.h"

#include <QRegularExpression>

#include <cmath>

namespace nav {

QString GeoText(double top, double bottom, double left, double right)
{
    return QString::fromLatin1(kGeoHeader) + QLatin1Char(',')
           + QString::asprintf("%f:%f,%f:%f,%f:%f,%f:%f,%f", top, right, top, left, bottom, right, bottom, left, 0.0);
}

QStringList GeoWords(const QString &comment)
{
    static const QRegularExpression delimiters(QStringLiteral("[,:]"));
    return comment.split(delimiters, Qt::SkipEmptyParts);
}

double LeadingNumber(const QString &word)
{
    // Anchored at the start, so "abc12" has no match and gives 0; an exponent is taken only with
    // digits after it, so "12e" reads as 12.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    const QRegularExpressionMatch m = number.match(word.trimmed());
    if (!m.hasMatch())
        return 0;
    // A number too large for a double reads as infinity, which no corner takes.
    bool ok = false;
    const double v = m.captured(0).toLatin1().toDouble(&ok);
    return ok ? v : HUGE_VAL;
}

GeoComment ParseGeoComment(const QString &comment)
{
    GeoComment g;
    const QStringList words = GeoWords(comment);
    g.words = int(words.size());
    if (g.words != kGeoWords) {
        g.outcome = GeoComment::Outcome::WordCount;
        return g;
    }
    if (words[0] != QLatin1String(kGeoHeader)) {
        g.outcome = GeoComment::Outcome::WrongHeader;
        return g;
    }
    // Words 2 to 9: latitude, longitude pairs; the corners hold longitude first.
    for (int pair = 0; pair < 4; ++pair) {
        // Example: "GEO-Information,50:8,50:7,49:8,49:7,0" gives corners 8,50,7,50,8,49,7,49, so
        // left is 7, top 50, right 8 and bottom 49.
        g.corners[std::size_t(2 * pair + 1)] = LeadingNumber(words[1 + 2 * pair]);
        g.corners[std::size_t(2 * pair)] = LeadingNumber(words[2 + 2 * pair]);
    }
    bool finite = true;
    for (double v : g.corners)
        finite = finite && std::isfinite(v);
    const double left = g.corners[2], right = g.corners[4], top = g.corners[3], bottom = g.corners[5];
    // Only difference is checked here, not order or range; EdgesOnEarth and ValidMapEdges add
    // those.
    g.outcome = finite && left != right && top != bottom ? GeoComment::Outcome::Corners : GeoComment::Outcome::BadCorners;
    return g;
}

bool EdgesOnEarth(double top, double bottom, double left, double right)
{
    // Written as comparisons that a NaN fails.
    const auto within = [](double v, double limit) { return v >= -limit && v <= limit; };
    return within(top, 90) && within(bottom, 90) && within(left, 180) && within(right, 180);
}

bool ValidMapEdges(double top, double bottom, double left, double right)
{
    // The top must lie strictly above the bottom, while left and right need only differ, in either
    // order.
    return EdgesOnEarth(top, bottom, left, right) && top > bottom && left != right;
}

} // namespace nav
