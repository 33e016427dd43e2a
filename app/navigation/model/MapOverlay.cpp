/*
 * Builds a transparent layer, the size of the map picture, that holds dotted radius circles and a
 * dotted grid around the grid centre, solid range circles around home, and black-backed labels.
 * OverlaySettings moves its named values through a reader and a writer that the caller supplies,
 * and Read keeps a field's current value when the read yields no usable number. DrawMapOverlay
 * turns positions into pixels through MapScale. It draws in a fixed order: radius circles, then
 * ranges, then the grid, then the grid and radius labels. Colours are stored as ints with red in
 * the low byte.
 */
#include "MapOverlay.h"

#include "Geodesy.h"

#include "platform/Colors.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace nav {

QColor ColorFromValue(int value)
{
    // Example: 255 gives pure red, and 0xFF0000 gives pure blue.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

int ValueOfColor(const QColor &color)
{
    // Inverse of ColorFromValue. Alpha is dropped, so the result fits in 24 bits and converts back
    // to the same colour.
    return color.red() | color.green() << 8 | color.blue() << 16;
}

void OverlaySettings::Read(const Reader &read)
{
    // A value that does not convert, or that is infinite or NaN, leaves the field as it was. The
    // current value is also the fallback, so a missing name changes nothing.
    auto real = [&](const char *name, double &v) {
        bool ok = false;
        const double r = read(QLatin1String(name), v).toDouble(&ok);
        if (ok && std::isfinite(r))
            v = r;
    };
    // No conversion check here: whatever the variant converts to as a bool replaces the field.
    auto flag = [&](const char *name, bool &v) { v = read(QLatin1String(name), v).toBool(); };
    auto colour = [&](const char *name, int &v) {
        bool ok = false;
        // A stored value that is not an integer keeps the current colour.
        const int r = read(QLatin1String(name), v).toInt(&ok);
        if (ok)
            v = r;
    };
    real("GridCenterX", GridCenterX);
    real("GridCenterY", GridCenterY);
    flag("DrawGrid", DrawGrid);
    flag("DrawRadius", DrawRadius);
    real("Radius1", Radius1);
    real("Radius2", Radius2);
    real("GridWidth", GridWidth);
    real("GridHeight", GridHeight);
    colour("ColorGrid", ColorGrid);
    colour("ColorRadius", ColorRadius);
    flag("DrawFlyingRange", DrawFlyingRange);
    flag("DrawDescendRange", DrawDescendRange);
    colour("ColorFlyingRange", ColorFlyingRange);
    colour("ColorDescendRange", ColorDescendRange);
    colour("ColorOperatingRange", ColorOperatingRange);
    flag("DrawOperatingRange", DrawOperatingRange);
}

void OverlaySettings::Write(const Writer &write) const
{
    // Each field is written under the same name Read looks for, so reading back what was written
    // restores every field.
    write(QStringLiteral("GridCenterX"), GridCenterX);
    write(QStringLiteral("GridCenterY"), GridCenterY);
    write(QStringLiteral("DrawGrid"), DrawGrid);
    write(QStringLiteral("DrawRadius"), DrawRadius);
    write(QStringLiteral("Radius1"), Radius1);
    write(QStringLiteral("Radius2"), Radius2);
    write(QStringLiteral("GridWidth"), GridWidth);
    write(QStringLiteral("GridHeight"), GridHeight);
    write(QStringLiteral("ColorGrid"), ColorGrid);
    write(QStringLiteral("ColorRadius"), ColorRadius);
    write(QStringLiteral("DrawFlyingRange"), DrawFlyingRange);
    write(QStringLiteral("DrawDescendRange"), DrawDescendRange);
    write(QStringLiteral("ColorFlyingRange"), ColorFlyingRange);
    write(QStringLiteral("ColorDescendRange"), ColorDescendRange);
    write(QStringLiteral("ColorOperatingRange"), ColorOperatingRange);
    write(QStringLiteral("DrawOperatingRange"), DrawOperatingRange);
}

void DrawOverlayLabel(QPainter &canvas, int x, int y, const QString &text, const QColor &color)
{
    const QFontMetrics fm(canvas.font());
    // The box is exactly the text's advance by one line height. The text is drawn into it after
    // the black fill, so the fill never covers it.
    const QRect box(x, y, fm.horizontalAdvance(text), fm.height());
    canvas.fillRect(box, platform::colors::kBlack);
    canvas.setPen(color);
    canvas.drawText(box, Qt::AlignLeft | Qt::AlignTop, text);
}

namespace {

// Whole metres as the labels show them (values beyond an int are held there).
int wholeMetres(double v)
{
    // Values are held within ±2e9 before the cast so that it stays inside int. NaN and infinities
    // give 0, and truncation goes toward zero: 123.9 gives 123 and -5.7 gives -5.
    return std::isfinite(v) ? int(std::trunc(std::fmax(-2e9, std::fmin(2e9, v)))) : 0;
}

// A circle on the ground drawn with the picture's scale in each direction.
void drawCircle(QPainter &p, const MapScale &map, double lon, double lat, double metres)
{
    // East-west degrees are divided by the cosine of the latitude, so at 60° dLon is twice dLat.
    // Near the poles the result grows without bound: non-finite values skip the circle, and
    // WholePixels holds huge finite ones.
    const double dLon = metres / std::cos(DegToRad(lat)) * kDegreesPerMetre;
    const double dLat = metres * kDegreesPerMetre;
    if (!std::isfinite(dLon) || !std::isfinite(dLat))
        return;
    const QPoint a = map.WholePixels(lon - dLon, lat - dLat);
    const QPoint b = map.WholePixels(lon + dLon, lat + dLat);
    // Pixel y grows downward while latitude grows upward, so a has the larger y. normalized turns
    // the negative height positive.
    p.drawEllipse(QRect(a, b).normalized());
}

void drawGrid(QPainter &p, const OverlaySettings &s, const MapScale &map, QSize size)
{
    // Grid sizes are cut to whole metres first, the same figures the X and Y labels show.
    const int gw = wholeMetres(s.GridWidth), gh = wholeMetres(s.GridHeight);
    // One grid cell in picture pixels: metres become degrees through kDegreesPerMetre, then pixels
    // through the scale. East-west is again divided by the cosine of the centre latitude.
    const double stepX = gw / std::cos(DegToRad(s.GridCenterY)) * kDegreesPerMetre * map.PixPerDegX;
    const double stepY = gh * kDegreesPerMetre * map.PixPerDegY;
    const QPoint c = map.WholePixels(s.GridCenterX, s.GridCenterY);
    // Lines move on by whole pixels: a step below one would never advance.
    const bool steps = std::isfinite(stepX) && std::isfinite(stepY) && stepX >= 1 && stepY >= 1;
    // Nothing is drawn unless the centre pixel lies strictly between 0 and 5000 on both axes.
    if (!steps || c.x() <= 0 || c.x() >= 5000 || c.y() <= 0 || c.y() >= 5000)
        return;
    const int w = size.width(), h = size.height();
    for (int x = c.x(); x < w; x = int(x + stepX))
        p.drawLine(x, 0, x, h);
    // The left side starts one step left of the centre, which is already drawn, and stops before
    // column 0.
    for (int x = int(c.x() - stepX); x > 0; x = int(x - stepX))
        p.drawLine(x, 0, x, h);
    for (int y = c.y(); y < h; y = int(y + stepY))
        p.drawLine(0, y, w, y);
    for (int y = int(c.y() - stepY); y > 0; y = int(y - stepY))
        p.drawLine(0, y, w, y);
}

QString metresLabel(const char *format, int metres) { return QString::asprintf(format, metres); }

} // namespace

QImage DrawMapOverlay(const OverlaySettings &s, const OverlayInput &in)
{
    // At least 1×1, so a control of zero size still yields a usable image. The transparent fill
    // makes undrawn areas show the map beneath.
    QImage b(std::max(1, in.size.width()), std::max(1, in.size.height()), QImage::Format_ARGB32_Premultiplied);
    b.fill(Qt::transparent);
    // Without showGrid the layer stays empty, whatever the settings ask to draw.
    if (!in.showGrid)
        return b;
    QPainter p(&b);
    const QColor silver = QColor::fromRgb(kLabelSilver);
    p.setBrush(Qt::NoBrush);
    // Radius2 is drawn before Radius1, both with this dotted pen.
    p.setPen(QPen(ColorFromValue(s.ColorRadius), 1, Qt::DotLine));
    if (s.DrawRadius) {
        drawCircle(p, in.map, s.GridCenterX, s.GridCenterY, s.Radius2);
        drawCircle(p, in.map, s.GridCenterX, s.GridCenterY, s.Radius1);
    }
    // A home at exactly 0, 0 counts as unset, and no range is drawn.
    if (in.homeLon != 0 || in.homeLat != 0) {
        struct Range {
            bool draw;
            int color, width;
            std::uint16_t metres;
            int labelY;
            const char *format;
        };
        // Each range has its own pen width and label row. Operating's label sits at 110, below
        // descend's at 95, although it is drawn second.
        const Range ranges[] = {
            {s.DrawFlyingRange, s.ColorFlyingRange, 2, in.flyingRange, 80, " FlyingRange = %d m "},
            {s.DrawOperatingRange, s.ColorOperatingRange, 2, in.operatingRange, 110, " OperatingRange = %d m "},
            {s.DrawDescendRange, s.ColorDescendRange, 3, in.descendRange, 95, " DescendRange = %d m "},
        };
        for (const Range &r : ranges) {
            // A range of 0 metres draws neither a circle nor a label.
            if (!r.draw || r.metres == 0)
                continue;
            p.setPen(QPen(ColorFromValue(r.color), r.width, Qt::SolidLine));
            p.setBrush(Qt::NoBrush);
            drawCircle(p, in.map, in.homeLon, in.homeLat, r.metres);
            // Labels sit at x = 5 in rows 15 pixels apart: grid at 20 and 35, radii at 50 and 65,
            // ranges at 80, 95 and 110.
            DrawOverlayLabel(p, 5, r.labelY, metresLabel(r.format, r.metres), silver);
        }
    }
    p.setBrush(Qt::NoBrush);
    if (s.DrawGrid) {
        p.setPen(QPen(ColorFromValue(s.ColorGrid), 1, Qt::DotLine));
        drawGrid(p, s, in.map, b.size());
        // The labels come after the grid lines so that they cover them.
        DrawOverlayLabel(p, 5, 20, metresLabel(" X = %d m ", wholeMetres(s.GridWidth)), silver);
        DrawOverlayLabel(p, 5, 35, metresLabel(" Y = %d m ", wholeMetres(s.GridHeight)), silver);
    }
    if (s.DrawRadius) {
        DrawOverlayLabel(p, 5, 50, metresLabel(" r1 = %d m ", wholeMetres(s.Radius1)), silver);
        DrawOverlayLabel(p, 5, 65, metresLabel(" r2 = %d m ", wholeMetres(s.Radius2)), silver);
    }
    return b;
}

} // namespace nav
