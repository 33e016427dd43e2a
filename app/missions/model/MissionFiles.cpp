#include "MissionFiles.h"

#include "MissionsNeeds.h"

#include "platform/Cp1252.h"
#include "platform/FileSave.h"
#include "platform/IniFile.h"
#include "platform/TextFormat.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>
#include <cmath>

namespace missions {
namespace {

const QString kGeneral = QStringLiteral("General");

QString pointSection(int n) { return QStringLiteral("Point") + QString::number(n); }

// The point keys in file order, with their columns (-1: the point type).
struct Key {
    const char *name;
    int column;
};
constexpr Key kKeys[] = {
    {"Latitude", ColLatitude},   {"Longitude", ColLongitude}, {"Radius", ColRadius},
    {"Altitude", ColAltitude},   {"ClimbRate", ColClimbRate}, {"DelayTime", ColTime},
    {"WP_Event_Channel_Value", ColEvent}, {"Heading", ColHeading}, {"Speed", ColSpeed},
    {"CAM-Nick", ColCamNick},    {"Type", -1},                {"Prefix", ColPrefix},
    {"AutoTrigger", ColAutoTrigger},
};

const char *cellKey(int column)
{
    for (const Key &k : kKeys)
        if (k.column == column)
            return k.name;
    return "";
}

bool decimalColumn(int column) { return column == ColLatitude || column == ColLongitude || column == ColAltitude; }

// A cell as the file holds it. A decimal is written as a plain decimal of up
// to 15 significant digits, as it reads back; any other text as the cell
// holds it.
QString pointValue(const MissionPoint &p, const Key &k)
{
    if (k.column < 0)
        return QString::number(p.type);
    const QString &cell = p.cells[k.column];
    if (decimalColumn(k.column))
        if (const std::optional<double> v = DecimalNumber(cell))
            return SignificantText(*v);
    return platform::QuotedIniValue(cell);
}

// The map picture's name as "Mapfile" holds it. The name is only a hint for
// loading the picture again, and never keeps a mission from being saved. A
// file name may hold a line end, which would end the value and start lines of
// its own: a CR, LF or NUL is written as %0D, %0A or %00, and a '%' as %25.
// A character Windows-1252 has no code for ("Ł") is written as its UTF-8
// bytes, each as %XX ("%C5%81"). So the name reads back as it was, and the
// line stays plain text for every reader of the file. Any other name is
// written as it stands, as other programs write it.
const std::pair<QChar, QLatin1String> kMapNameEscapes[] = {
    {QLatin1Char('%'), QLatin1String("%25")},
    {QLatin1Char('\r'), QLatin1String("%0D")},
    {QLatin1Char('\n'), QLatin1String("%0A")},
    {QChar(0), QLatin1String("%00")},
};

QString mapFileValue(const QString &name)
{
    QString value;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        const auto *e = std::find_if(std::begin(kMapNameEscapes), std::end(kMapNameEscapes),
                                     [c](const auto &escape) { return escape.first == c; });
        if (e != std::end(kMapNameEscapes)) {
            value += e->second;
            continue;
        }
        const bool pair = c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate();
        const QStringView ch = QStringView(name).sliced(i, pair ? 2 : 1);
        i += pair ? 1 : 0;
        if (platform::FirstOutsideCp1252(ch) < 0) {
            value += ch;
            continue;
        }
        for (const char byte : ch.toUtf8())
            value += QStringLiteral("%%1").arg(uint(static_cast<unsigned char>(byte)), 2, 16, QLatin1Char('0')).toUpper();
    }
    return platform::QuotedIniValue(value);
}

// The byte of "%XX" at `at` in `value`, if there is one.
std::optional<unsigned char> escapedByte(QStringView value, qsizetype at)
{
    if (at + 3 > value.size() || value[at] != QLatin1Char('%'))
        return std::nullopt;
    bool ok = false;
    const uint byte = value.sliced(at + 1, 2).toUInt(&ok, 16);
    if (!ok || value[at + 1] == QLatin1Char('+') || value[at + 1] == QLatin1Char('-'))
        return std::nullopt;
    return static_cast<unsigned char>(byte);
}

// A character written as its UTF-8 bytes at `at`: the character and the
// length of its escapes. Only a character Windows-1252 cannot hold is
// written so; any other "%.." stands as it is.
std::optional<std::pair<QString, qsizetype>> escapedCharacter(QStringView value, qsizetype at)
{
    const std::optional<unsigned char> lead = escapedByte(value, at);
    if (!lead || *lead < 0xC2 || *lead > 0xF4)
        return std::nullopt;
    const int length = *lead >= 0xF0 ? 4 : *lead >= 0xE0 ? 3 : 2;
    QByteArray bytes(1, char(*lead));
    for (int k = 1; k < length; ++k) {
        const std::optional<unsigned char> next = escapedByte(value, at + 3 * k);
        if (!next || (*next & 0xC0) != 0x80)
            return std::nullopt;
        bytes += char(*next);
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString ch = utf8(bytes);
    if (utf8.hasError() || ch.isEmpty() || platform::FirstOutsideCp1252(ch) < 0)
        return std::nullopt;
    return std::pair{ch, qsizetype(3 * length)};
}

QString mapFileName(const QString &value)
{
    QString name;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QStringView rest = QStringView(value).sliced(i);
        const auto *e = std::find_if(std::begin(kMapNameEscapes), std::end(kMapNameEscapes), [rest](const auto &escape) {
            return rest.startsWith(escape.second, Qt::CaseInsensitive);
        });
        if (e != std::end(kMapNameEscapes)) {
            name += e->first;
            i += e->second.size() - 1;
        } else if (const auto ch = escapedCharacter(value, i)) {
            name += ch->first;
            i += ch->second - 1;
        } else {
            name += value[i];
        }
    }
    return name;
}

// Reads one point; on a fault, says which key failed and why.
bool readPoint(const platform::TIniFile &ini, int n, int version, MissionPoint &p, WplContent &c)
{
    const QString s = pointSection(n);
    auto fail = [&](WplContent::Fault fault, const QString &key, const QString &value = QString()) {
        c.fault = fault;
        c.badKey = key;
        c.badValue = value;
        return false;
    };
    if (!ini.SectionExists(s))
        return fail(WplContent::Fault::NoPoint, s);
    auto text = [&](const char *key, const char *def) { return ini.ReadString(s, QLatin1String(key), QLatin1String(def)); };
    // A value that must be a number: `take` keeps it. One that is none is
    // taken as the list holds it where the list keeps such a text in that
    // cell (shown red, refused by a send), so a mission saved with it loads
    // again; any other is a fault. Column -1: the point type, always a number.
    auto numeric = [&](const char *key, const char *def, int column, auto parse, auto take) {
        const QString t = text(key, def);
        if (const auto v = parse(t)) {
            take(*v);
            return true;
        }
        if (column >= 0 && NormaliseCell(p.type, column, t, p.cells[ColClimbRate], n).stored == t) {
            p.cells[column] = t;
            return true;
        }
        return fail(WplContent::Fault::NotANumber, QLatin1String(key), t);
    };
    auto decimal = [&](const char *key, const char *def, int column) {
        return numeric(key, def, column, DecimalNumber, [&](double v) { p.cells[column] = SignificantText(v); });
    };
    auto whole = [&](const char *key, const char *def, int column) {
        return numeric(key, def, column, WholeNumber, [&](int v) {
            if (column >= 0)
                p.cells[column] = QString::number(v);
            else
                p.type = std::uint8_t(v); // in its range: checked below
        });
    };
    // A point is where it is: without a position it would lie at 0 N 0 E.
    // A position also takes a decimal comma.
    auto position = [&](const char *key, int column) {
        if (!ini.ValueExists(s, QLatin1String(key)))
            return fail(WplContent::Fault::NoPosition, QLatin1String(key));
        const auto parse = [](QString t) { return DecimalNumber(t.replace(QLatin1Char(','), QLatin1Char('.'))); };
        return numeric(key, "0", column, parse, [&](double v) { p.cells[column] = SignificantText(v); });
    };
    // The type and the climb rate first: what a cell may hold follows them.
    // A type is one the list knows, as it reaches the board: 257 is no
    // Waypoint, and 0 no type at all.
    if (!whole("Type", "1", -1))
        return false;
    if (const std::optional<int> type = WholeNumber(text("Type", "1"));
        !type || *type < int(PointType::Waypoint) || *type > int(PointType::FlyZone))
        return fail(WplContent::Fault::NoPointType, QStringLiteral("Type"), text("Type", "1"));
    if (!whole("ClimbRate", "1", ColClimbRate) || !position("Latitude", ColLatitude)
        || !position("Longitude", ColLongitude) || !whole("Radius", "10", ColRadius)
        || !decimal("Altitude", "10", ColAltitude) || !whole("DelayTime", "5", ColTime)
        || !whole("WP_Event_Channel_Value", "0", ColEvent) || !whole("Heading", "0", ColHeading)
        || !whole("Speed", "0", ColSpeed) || !whole("CAM-Nick", "0", ColCamNick))
        return false;
    if (version == 3 && p.cells[ColCamNick] == QLatin1String("-1"))
        p.cells[ColCamNick] = QStringLiteral("121");
    p.cells[ColPrefix] = text("Prefix", "P");
    if (!whole("AutoTrigger", "0", ColAutoTrigger))
        return false;
    p.cells[ColNr] = QString::number(n);
    return true;
}

// A value from the file as a message shows it: a line at most.
QString shortValue(const QString &value)
{
    constexpr int kShown = 40;
    return value.size() > kShown ? value.left(kShown) + QStringLiteral("...") : value;
}

} // namespace

WplContent ReadWpl(const QString &path)
{
    WplContent c;
    c.path = path;
    // Only what a mission can hold is read: the file no further than its
    // point 201, never held whole.
    QStringList sections{kGeneral};
    for (int n = 1; n <= kMaxPoints; ++n)
        sections << pointSection(n);
    const platform::TIniFile ini(path, sections, kMaxWplFileBytes);
    if (ini.TooLarge()) {
        c.status = WplContent::TooLarge;
        return c;
    }
    if (ini.Refused()) {
        c.status = WplContent::Unreadable;
        c.badLine = ini.RefusedLine();
        c.readError = ini.ReadError();
        return c;
    }
    const int version = ini.ReadInteger(kGeneral, QStringLiteral("FileVersion"), 0);
    if (version != 3 && version != 4) {
        c.status = WplContent::Incompatible;
        return c;
    }
    const int announced = ini.ReadInteger(kGeneral, QStringLiteral("NumberOfWaypoints"), 0);
    const int count = std::clamp(announced, 0, kMaxPoints);
    c.leftOut = announced - count > 0 ? announced - count : 0;
    c.mapFile = mapFileName(ini.ReadString(kGeneral, QStringLiteral("Mapfile"), QString()));
    for (int n = 1; n <= count; ++n) {
        MissionPoint p;
        if (!readPoint(ini, n, version, p, c)) {
            c.status = WplContent::BadPoint;
            c.badPoint = n;
            c.points.clear();
            return c;
        }
        c.points.push_back(p);
    }
    return c;
}

QString WplFaultText(const WplContent &c)
{
    if (c.status == WplContent::TooLarge)
        return platform::FormatText(Tr(QStringLiteral("The WPL-File %s is larger than %d KB - abort !")),
                                    {c.path, (long long)(kMaxWplFileBytes / 1024)});
    if (c.status == WplContent::Unreadable && !c.readError.isEmpty())
        return platform::FormatText(Tr(QStringLiteral("The WPL-File %s cannot be read: %s - abort !")), {c.path, c.readError});
    if (c.status == WplContent::Unreadable)
        return platform::FormatText(Tr(QStringLiteral("Line %d of the WPL-File is longer than %d characters - abort !")),
                                    {(long long)c.badLine, (long long)platform::kMaxIniLineLength});
    QString why;
    switch (c.fault) {
    case WplContent::Fault::NotANumber:
        why = platform::FormatText(Tr(QStringLiteral("%s=%s is not a number.")), {c.badKey, shortValue(c.badValue)});
        break;
    case WplContent::Fault::NoPointType:
        why = platform::FormatText(Tr(QStringLiteral("%s=%s is no point type: it must be a whole number from %d to %d.")),
                                   {c.badKey, shortValue(c.badValue), (long long)PointType::Waypoint,
                                    (long long)PointType::FlyZone});
        break;
    case WplContent::Fault::NoPosition:
        why = platform::FormatText(Tr(QStringLiteral("%s is missing.")), {c.badKey});
        break;
    case WplContent::Fault::NoPoint:
        why = platform::FormatText(Tr(QStringLiteral("[%s] is missing.")), {c.badKey});
        break;
    case WplContent::Fault::None:
        break;
    }
    const QString head = platform::FormatText(Tr(QStringLiteral("Error while processing waypoint #%d!")), {(long long)c.badPoint});
    return why.isEmpty() ? head : head + QLatin1Char('\n') + why;
}

QString WplReadText(const WplContent &c)
{
    QString text = platform::FormatText(Tr(QStringLiteral("%d waypoints read from file.")), {(long long)c.points.size()});
    if (c.leftOut > 0)
        text += QLatin1Char('\n') + platform::FormatText(Tr(QStringLiteral("%d waypoints left out: a mission holds at most %d.")),
                                                         {(long long)c.leftOut, (long long)kMaxPoints});
    return text;
}

QByteArray WplText(const MissionPoints &mission, const QString &mapFile, QString *refused)
{
    // A new text: nothing of an old file of that name stays.
    platform::TIniFile ini(QString(), platform::TIniFile::InMemory);
    ini.WriteInteger(kGeneral, QStringLiteral("FileVersion"), kWplVersion);
    ini.WriteInteger(kGeneral, QStringLiteral("NumberOfWaypoints"), int(mission.size()));
    ini.WriteString(kGeneral, QStringLiteral("Mapfile"), mapFileValue(BareFileName(mapFile)));
    for (int i = 0; i < int(mission.size()); ++i)
        for (const Key &k : kKeys)
            ini.WriteString(pointSection(i + 1), QLatin1String(k.name), pointValue(mission[i], k));
    if (refused) {
        // Named by its point, where the list shows it.
        const std::optional<CellPlace> cell = FirstCellOutsideCp1252(mission);
        *refused = cell ? platform::Cp1252FileProblem(mission[std::size_t(cell->point)].cells[cell->column],
                                                      Tr(QStringLiteral("point %1")).arg(cell->point + 1) + QStringLiteral(", ")
                                                          + QLatin1String(cellKey(cell->column)) + QLatin1Char('=')
                                                          + mission[std::size_t(cell->point)].cells[cell->column])
                        : ini.WriteRefusal();
    }
    return ini.Text();
}

std::optional<CellPlace> FirstCellOutsideCp1252(const MissionPoints &mission)
{
    for (int i = 0; i < int(mission.size()); ++i)
        for (const Key &k : kKeys)
            if (k.column >= 0 && platform::FirstOutsideCp1252(mission[std::size_t(i)].cells[k.column]) >= 0)
                return CellPlace{i, k.column};
    return std::nullopt;
}

namespace {

// The whole text, or why it cannot be written as it stands.
bool wholeText(QByteArray text, const QString &refused, QByteArray &out, QString *error)
{
    if (!refused.isEmpty()) {
        if (error)
            *error = refused;
        return false;
    }
    out = std::move(text);
    return true;
}

} // namespace

bool WriteWpl(const QString &path, const MissionPoints &mission, const QString &mapFile, QString *error)
{
    QString refused;
    QByteArray text;
    return wholeText(WplText(mission, mapFile, &refused), refused, text, error)
           && platform::SaveFileWhole(path, text, error);
}

bool WriteKeptPlan(QString &path, const MissionPoints &mission, const QString &mapFile, QString *error)
{
    QString refused;
    QByteArray text;
    return wholeText(WplText(mission, mapFile, &refused), refused, text, error)
           && platform::SaveNewFile(path, text, error);
}

QByteArray CsvText(const MissionPoints &mission, QString *refused)
{
    auto line = [refused](const QStringList &values, const QString &what) {
        QStringList quoted;
        for (QString v : values)
            quoted << QLatin1Char('"') + v.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
        const QString text = quoted.join(QLatin1Char(','));
        if (refused && refused->isEmpty())
            *refused = platform::Cp1252FileProblem(text, what);
        return platform::ToCp1252(text) + "\r\n";
    };
    if (refused)
        refused->clear();
    QStringList header;
    for (const Key &k : kKeys)
        header << QLatin1String(k.name);
    QByteArray text = line(header, QString());
    for (int i = 0; i < int(mission.size()); ++i) {
        QStringList values;
        for (const Key &k : kKeys)
            values << pointValue(mission[i], k);
        text += line(values, Tr(QStringLiteral("point %1")).arg(i + 1));
    }
    return text;
}

bool WriteCsv(const QString &path, const MissionPoints &mission, QString *error)
{
    QString refused;
    QByteArray text;
    return wholeText(CsvText(mission, &refused), refused, text, error) && platform::SaveFileWhole(path, text, error);
}

QString KeptPlanPath(const QString &folder, const QDateTime &when)
{
    return QDir(folder).filePath(QStringLiteral("Plan_") + when.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + QStringLiteral(".wpl"));
}

QString BareFileName(const QString &name)
{
    // Files also come from other systems and from the online exchange:
    // either separator ends a folder.
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    // A name keeps its blanks: " x.jpg" is another file than "x.jpg".
    const QString bare = name.mid(cut + 1);
    if (bare.trimmed().isEmpty() || bare == QLatin1String(".") || bare == QLatin1String(".."))
        return QString();
    return bare;
}

QString MapFileBeside(const QString &wplPath, const QString &mapFile)
{
    const QString bare = BareFileName(mapFile);
    if (bare.isEmpty())
        return QString();
    // Joined by hand: QDir would take a name that starts with ':' ("Mapfile=:maps.jpg")
    // for a path of its own, one into the program's built-in resources.
    return QDir::cleanPath(QFileInfo(wplPath).absolutePath() + QLatin1Char('/') + bare);
}

ShiftResult ShiftMission(MissionPoints &mission, double targetLat, double targetLon)
{
    if (mission.empty())
        return {};
    const std::optional<double> lat0 = DecimalNumber(mission[0].cells[ColLatitude]);
    const std::optional<double> lon0 = DecimalNumber(mission[0].cells[ColLongitude]);
    if (!lat0 || !lon0)
        return {ShiftResult::NotANumber, 1, {}};
    // The first point lands where a point added at the target would (its
    // position rounded up to the 1e-7 degree the WayBoard stores); the others
    // keep the seven decimals the file holds: each sum is put back on that
    // grid, to the nearest step, so a float's tail neither shows nor moves it.
    const double dLat = RoundUpToE7(targetLat) - *lat0, dLon = RoundUpToE7(targetLon) - *lon0;
    constexpr long long kE7 = 10000000, kHalfTurn = 180 * kE7, kPole = 90 * kE7;
    auto text = [](long long e7) { return GeneralText(double(e7) / 1e7); };
    MissionPoints moved = mission;
    for (std::size_t i = 0; i < moved.size(); ++i) {
        MissionPoint &p = moved[i];
        const std::optional<double> lat = DecimalNumber(p.cells[ColLatitude]);
        const std::optional<double> lon = DecimalNumber(p.cells[ColLongitude]);
        if (!lat || !lon)
            return {ShiftResult::NotANumber, int(i) + 1, {}};
        const double latSum = *lat + dLat, lonSum = *lon + dLon;
        if (!std::isfinite(latSum) || !std::isfinite(lonSum))
            return {ShiftResult::NotANumber, int(i) + 1, {}};
        // Past a pole the point would lie on the far meridian, upside down:
        // no shift puts the template there.
        if (std::abs(latSum) > 90.5)
            return {ShiftResult::PastPole, int(i) + 1, GeneralText(std::round(latSum * 1e7) / 1e7)};
        const long long latE7 = std::llround(latSum * 1e7);
        if (latE7 > kPole || latE7 < -kPole)
            return {ShiftResult::PastPole, int(i) + 1, text(latE7)};
        // Round the globe: the same place, on this side of the date line
        // (180 stays 180, an exact remainder before the rounding).
        long long lonE7 = std::llround(std::remainder(lonSum, 360.0) * 1e7);
        if (lonE7 == -kHalfTurn && lonSum > 0)
            lonE7 = kHalfTurn;
        p.cells[ColLatitude] = text(latE7);
        p.cells[ColLongitude] = text(lonE7);
    }
    mission = std::move(moved);
    return {};
}

QString ShiftFaultText(const ShiftResult &r)
{
    if (r.status == ShiftResult::PastPole)
        return platform::FormatText(
            Tr(QStringLiteral("Waypoint #%d would lie beyond the pole (latitude %s): the template was not loaded.")),
            {(long long)r.point, r.latitude});
    return platform::FormatText(Tr(QStringLiteral("Error while processing waypoint #%d!")), {(long long)r.point});
}

} // namespace missions
