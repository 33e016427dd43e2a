/*
 * Keeps the list's cell texts within its rules: WholeNumber and DecimalNumber read a cell, the
 * text functions write a double as a plain decimal, and NormaliseCell picks a rule by point type,
 * then by column, each rule giving the text the cell keeps and the text the list shows.
 * NormalisePoint runs the rules over a row in column order, and FlyableRows picks the points that
 * are flown.
 */
#include "MissionPoints.h"

#include <QLocale>

#include <cmath>

namespace missions {

// Base 10 after trimming blanks, so "12.5", an empty text or a value beyond int gives no number.
std::optional<int> WholeNumber(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// An infinite or NaN result is refused, so a cell that parses to one counts as no number.
std::optional<double> DecimalNumber(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);   // locale-free: '.' only
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

namespace {

// A fixed-point text without trailing zeros, and without the sign of a zero.
QString withoutTrailingZeros(QString text)
{
    // Only a text with a point loses zeros: "12.500" gives "12.5", "3.000" gives "3", and "100"
    // stays as it is.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // A negative value that rounds to zero comes out as "-0" and is written "0".
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

} // namespace

QString ShortestText(double value)
{
    return withoutTrailingZeros(QString::number(value, 'f', QLocale::FloatingPointShortest));
}

QString GeneralText(double value)
{
    // Seven decimals, then trimmed: 151.2 gives "151.2000000" and then "151.2".
    return withoutTrailingZeros(QString::number(value, 'f', 7));
}

QString SignificantText(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    // The digits as the exponent form rounds them, put back in place.
    QString text = QString::number(value, 'e', 14);   // -1.51215296780000e+02
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative)
        text.remove(0, 1);
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    const int exponent = text.sliced(e + 1).toInt();
    // For -151.21529678 the exponent is 2 and the digits are "151215296780000", which the loop
    // trims to "15121529678".
    QString digits = text.first(e).remove(QLatin1Char('.'));
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    if (digits == QLatin1String("0"))
        return QStringLiteral("0");
    QString fixed;
    // A negative exponent puts zeros after "0." (1e-9 gives 0.000000001); digits that end at or
    // before the units get zeros added (1.2e3 gives 1200); otherwise the point goes after exponent
    // + 1 digits, giving 151.21529678.
    if (exponent < 0)
        fixed = QStringLiteral("0.") + QString(-exponent - 1, QLatin1Char('0')) + digits;
    else if (exponent + 1 >= digits.size())
        fixed = digits + QString(exponent + 1 - digits.size(), QLatin1Char('0'));
    else
        fixed = digits.first(exponent + 1) + QLatin1Char('.') + digits.sliced(exponent + 1);
    return negative ? QLatin1Char('-') + fixed : fixed;
}

double RoundUpToE7(double value)
{
    // ceil rounds toward plus infinity, so a negative value moves toward zero: -0.00000015 gives
    // -0.0000001.
    return std::ceil(value * 10000000.0) / 10000000.0;
}

namespace {

const QString kDashes = QStringLiteral(" --");

// Climb rate: not a number means automatic, a negative rate off.
CellText climbRate(const QString &text)
{
    // A typed whole number of zero or more is kept as typed, and only 255 shows AUTO.
    const std::optional<int> v = WholeNumber(text);
    if (!v)
        return {QStringLiteral("255"), QStringLiteral("AUTO")};
    if (*v < 0)
        return {QStringLiteral("0"), QStringLiteral("0")};
    return {text, *v == 255 ? QStringLiteral("AUTO") : QString::number(*v)};
}

CellText event(const QString &text)
{
    // No number or a negative gives 0, and above 255 gives 255, so "300" is stored as "255".
    const std::optional<int> v = WholeNumber(text);
    QString stored = text;
    if (!v || *v < 0)
        stored = QStringLiteral("0");
    else if (*v > 255)
        stored = QStringLiteral("255");
    return {stored, stored};
}

CellText altitude(const QString &text, const QString &climb)
{
    // Without a climb rate the board keeps its altitude: the cell means nothing.
    if (climb == QLatin1String("0"))
        return {text, QStringLiteral("--")};
    // The climb text tested above is the stored text of the climb rule, which writes "0" for a
    // negative rate. A non-number altitude becomes 0, only the top is clamped, and "12.50" is kept
    // but shows "12.5".
    const std::optional<double> v = DecimalNumber(text);
    if (!v)
        return {QStringLiteral("0"), QStringLiteral("0")};
    if (*v > kMaxFlownAltitude) {
        const QString top = QString::number(kMaxFlownAltitude);
        return {top, top};
    }
    return {text, ShortestText(*v)};
}

CellText heading(const QString &text)
{
    std::optional<int> v = WholeNumber(text);
    QString stored = text;
    // A non-number is read as a word: "FDIR" is 361, "P5" is -5, and anything else, "P0" included,
    // is 0.
    if (!v) {
        const QString up = text.trimmed().toUpper();
        int n = 0;
        if (up == QLatin1String("FDIR")) {
            n = 361;
        } else if (up.size() >= 2 && up.front() == QLatin1Char('P')) {
            const std::optional<int> point = WholeNumber(up.mid(1));
            if (point && *point >= 1)
                n = -*point;
        }
        v = n;
        stored = QString::number(n);
    }
    QString shown;
    // -200 .. -1 show as a point reference, 0 and above 361 as dashes, and the rest, values below
    // -200 included, as the number.
    if (*v >= -200 && *v <= -1)
        shown = QStringLiteral(" P") + QString::number(-*v);
    else if (*v == 0 || *v > 361)
        shown = kDashes;
    else if (*v == 361)
        shown = QStringLiteral("FDIR");
    else
        shown = QString::number(*v);
    return {stored, shown};
}

CellText speed(const QString &text)
{
    std::optional<int> v = WholeNumber(text);
    QString stored = text;
    // Clamped to 0..255; a non-number reading POTI1..POTI8 becomes 256 minus its digit ("POTI3" is
    // 253), and anything else becomes 0.
    if (v && *v > 255) {
        v = 255;
        stored = QStringLiteral("255");
    } else if (v && *v < 0) {
        v = 0;
        stored = QStringLiteral("0");
    } else if (!v) {
        const QString up = text.trimmed().toUpper();
        int n = 0;
        // POTI8 .. POTI1 are 248 .. 255.
        if (up.size() == 5 && up.startsWith(QLatin1String("POTI")) && up[4] >= QLatin1Char('1') && up[4] <= QLatin1Char('8'))
            n = 256 - (up[4].unicode() - '0');
        v = n;
        stored = QString::number(n);
    }
    QString shown;
    // 248 shows POTI8 and 255 shows POTI1; 0 shows dashes.
    if (*v >= 248 && *v <= 255)
        shown = QStringLiteral(" POTI") + QString::number(256 - *v);
    else if (*v == 0)
        shown = kDashes;
    else
        shown = QString::number(*v);
    return {stored, shown};
}

CellText camNick(const QString &text)
{
    std::optional<int> v = WholeNumber(text);
    QString stored = text;
    // A non-number is 121 when it reads AUTO and 0 otherwise; a value below -120 is raised to
    // -120.
    if (!v) {
        v = text.trimmed().toUpper() == QLatin1String("AUTO") ? 121 : 0;
        stored = QString::number(*v);
    }
    if (*v < -120) {
        v = -120;
        stored = QStringLiteral("-120");
    }
    return {stored, *v == 121 ? QStringLiteral(" AUTO") : QString::number(*v)};
}

CellText prefix(const QString &text)
{
    // Only the first character is kept, upper-cased: "wp" gives "W", and an empty text or one not
    // starting with A..Z gives "P".
    const QString up = text.toUpper();
    QChar letter = up.isEmpty() ? QLatin1Char('P') : up.front();
    if (letter < QLatin1Char('A') || letter > QLatin1Char('Z'))
        letter = QLatin1Char('P');
    return {QString(letter), QString(letter)};
}

// POI, Failsafe and FlyZone rows use only some columns; the others show
// dashes and keep a whole number.
CellText unused(const QString &text)
{
    return {WholeNumber(text) ? text : QStringLiteral("0"), kDashes};
}

} // namespace

CellText NormaliseCell(std::uint8_t type, int column, const QString &text, const QString &climb, int row)
{
    // The number column follows the row; a typed number is put back.
    if (column == ColNr)
        return {QString::number(row), QString::number(row)};
    const bool position = column == ColLatitude || column == ColLongitude;
    // A type value outside the enum takes the Waypoint rules below. Landing keeps every cell as
    // typed except the climb rate; POI keeps position and altitude, Failsafe and FlyZone only the
    // position.
    switch (PointType(type)) {
    case PointType::Landing:
        return column == ColClimbRate ? climbRate(text) : CellText{text, text};
    case PointType::POI:
        return position || column == ColAltitude ? CellText{text, text} : unused(text);
    case PointType::Failsafe:
    case PointType::FlyZone:
        return position ? CellText{text, text} : unused(text);
    default:
        break;
    }
    switch (column) {
    case ColEvent: return event(text);
    case ColClimbRate: return climbRate(text);
    case ColAltitude: return altitude(text, climb);
    case ColHeading: return heading(text);
    case ColSpeed: return speed(text);
    case ColCamNick: return camNick(text);
    case ColPrefix: return prefix(text);
    default: return {text, text};
    }
}

std::array<QString, kColumnCount> NormalisePoint(MissionPoint &point, int row)
{
    std::array<QString, kColumnCount> shown;
    // Column order matters: the altitude rule reads the climb rate put right.
    for (int c = 0; c < kColumnCount; ++c) {
        // The climb argument is read from the cells on each call; ColClimbRate comes before
        // ColAltitude, so it is already rewritten when the altitude rule reads it.
        const CellText t = NormaliseCell(point.type, c, point.cells[c], point.cells[ColClimbRate], row);
        point.cells[c] = t.stored;
        shown[c] = t.shown;
    }
    return shown;
}

std::vector<int> FlyableRows(const MissionPoints &mission)
{
    std::vector<int> rows;
    for (int i = 0; i < int(mission.size()); ++i)
        if (mission[i].type == std::uint8_t(PointType::Waypoint) || mission[i].type == std::uint8_t(PointType::Landing))
            rows.push_back(i);
    return rows;
}

} // namespace missions
