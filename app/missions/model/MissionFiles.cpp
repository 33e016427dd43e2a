#include "MissionFiles.h"

#include "platform/Cp1252.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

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

QString pointValue(const MissionPoint &p, const Key &k)
{
    return k.column < 0 ? QString::number(p.type) : platform::QuotedIniValue(p.cells[k.column]);
}

// Reads one point; false when a value is not a number.
bool readPoint(const platform::TIniFile &ini, int n, int version, MissionPoint &p)
{
    const QString s = pointSection(n);
    auto text = [&](const char *key, const char *def) { return ini.ReadString(s, QLatin1String(key), QLatin1String(def)); };
    auto position = [&](const char *key, int column) {
        QString t = text(key, "0");
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        const std::optional<double> v = DecimalNumber(t);
        if (v)
            p.cells[column] = GeneralText(*v);
        return v.has_value();
    };
    auto whole = [&](const char *key, const char *def, int column) {
        const std::optional<int> v = WholeNumber(text(key, def));
        if (v)
            p.cells[column] = QString::number(*v);
        return v.has_value();
    };
    if (!position("Latitude", ColLatitude) || !position("Longitude", ColLongitude) || !whole("Radius", "10", ColRadius))
        return false;
    const std::optional<double> altitude = DecimalNumber(text("Altitude", "10"));
    if (!altitude)
        return false;
    p.cells[ColAltitude] = GeneralText(*altitude);
    if (!whole("ClimbRate", "1", ColClimbRate) || !whole("DelayTime", "5", ColTime)
        || !whole("WP_Event_Channel_Value", "0", ColEvent) || !whole("Heading", "0", ColHeading)
        || !whole("Speed", "0", ColSpeed) || !whole("CAM-Nick", "0", ColCamNick))
        return false;
    if (version == 3 && p.cells[ColCamNick] == QLatin1String("-1"))
        p.cells[ColCamNick] = QStringLiteral("121");
    const std::optional<int> type = WholeNumber(text("Type", "1"));
    if (!type)
        return false;
    p.type = std::uint8_t(*type);
    p.cells[ColPrefix] = text("Prefix", "P");
    if (!whole("AutoTrigger", "0", ColAutoTrigger))
        return false;
    p.cells[ColNr] = QString::number(n);
    return true;
}

} // namespace

WplContent ReadWpl(const QString &path)
{
    WplContent c;
    const platform::TIniFile ini(path);
    const int version = ini.ReadInteger(kGeneral, QStringLiteral("FileVersion"), 0);
    if (version != 3 && version != 4) {
        c.status = WplContent::Incompatible;
        return c;
    }
    const int count = std::clamp(ini.ReadInteger(kGeneral, QStringLiteral("NumberOfWaypoints"), 0), 0, kMaxPoints);
    c.mapFile = ini.ReadString(kGeneral, QStringLiteral("Mapfile"), QString());
    for (int n = 1; n <= count; ++n) {
        MissionPoint p;
        if (!readPoint(ini, n, version, p)) {
            c.status = WplContent::BadPoint;
            c.badPoint = n;
            break;
        }
        c.points.push_back(p);
    }
    return c;
}

bool WriteWpl(const QString &path, const Mission &mission, const QString &mapFile)
{
    // A new file: nothing of an old file of that name stays.
    platform::TIniFile ini(path, platform::TIniFile::Fresh);
    ini.BeginUpdate();
    ini.WriteInteger(kGeneral, QStringLiteral("FileVersion"), kWplVersion);
    ini.WriteInteger(kGeneral, QStringLiteral("NumberOfWaypoints"), int(mission.size()));
    ini.WriteString(kGeneral, QStringLiteral("Mapfile"), BareFileName(mapFile));
    for (int i = 0; i < int(mission.size()); ++i)
        for (const Key &k : kKeys)
            ini.WriteString(pointSection(i + 1), QLatin1String(k.name), pointValue(mission[i], k));
    return ini.EndUpdate();
}

QByteArray CsvText(const Mission &mission)
{
    auto line = [](const QStringList &values) {
        QStringList quoted;
        for (QString v : values)
            quoted << QLatin1Char('"') + v.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
        return platform::ToCp1252(quoted.join(QLatin1Char(','))) + "\r\n";
    };
    QStringList header;
    for (const Key &k : kKeys)
        header << QLatin1String(k.name);
    QByteArray text = line(header);
    for (const MissionPoint &p : mission) {
        QStringList values;
        for (const Key &k : kKeys)
            values << pointValue(p, k);
        text += line(values);
    }
    return text;
}

bool WriteCsv(const QString &path, const Mission &mission)
{
    const QByteArray text = CsvText(mission);
    QSaveFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size() && f.commit();
}

QString BareFileName(const QString &name)
{
    // Files also come from other systems and from the online exchange:
    // either separator ends a folder.
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    const QString bare = name.mid(cut + 1).trimmed();
    if (bare == QLatin1String(".") || bare == QLatin1String(".."))
        return QString();
    return bare;
}

QString MapFileBeside(const QString &wplPath, const QString &mapFile)
{
    const QString bare = BareFileName(mapFile);
    if (bare.isEmpty())
        return QString();
    return QFileInfo(wplPath).absoluteDir().filePath(bare);
}

bool ShiftMission(Mission &mission, double targetLat, double targetLon)
{
    if (mission.empty())
        return true;
    const std::optional<double> lat0 = DecimalNumber(mission[0].cells[ColLatitude]);
    const std::optional<double> lon0 = DecimalNumber(mission[0].cells[ColLongitude]);
    if (!lat0 || !lon0)
        return false;
    const double dLat = targetLat - *lat0, dLon = targetLon - *lon0;
    for (MissionPoint &p : mission) {
        const std::optional<double> lat = DecimalNumber(p.cells[ColLatitude]);
        const std::optional<double> lon = DecimalNumber(p.cells[ColLongitude]);
        if (!lat || !lon)
            return false;
        p.cells[ColLatitude] = GeneralText(*lat + dLat);
        p.cells[ColLongitude] = GeneralText(*lon + dLon);
    }
    return true;
}

} // namespace missions
