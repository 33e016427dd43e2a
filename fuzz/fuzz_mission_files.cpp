// The mission-file reader: WPL files from other programs and from the online
// exchange.
//
// Input: the WPL file.
//
// Checks: at most 201 points are read, and none from a file that fails; a
// failure names its point and key; every point's cells are put right by
// the list's rules in one pass (a second pass changes nothing); what was read
// saves and reads back to the same points (and names no folder); the map a file names is always a
// file in the mission file's own folder; the CSV export has one line per
// point after its header; a template moved onto a target lies within
// +-90 / +-180 degrees, or is refused whole.

#include "FuzzSupport.h"

#include "missions/model/FlightEstimate.h"
#include "missions/model/MissionFiles.h"

#include <QFileInfo>

using namespace missions;

namespace {
fuzz::ScratchFile *g_file = nullptr;
fuzz::ScratchFile *g_saved = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_file = new fuzz::ScratchFile(QStringLiteral("mission.wpl"));
    g_saved = new fuzz::ScratchFile(QStringLiteral("saved.wpl"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString &path = g_file->Write(data, size);
    const WplContent c = ReadWpl(path);
    FUZZ_CHECK(c.points.size() <= std::size_t(kMaxPoints));
    FUZZ_CHECK(c.status == WplContent::BadPoint || c.badPoint == 0);
    if (c.status == WplContent::BadPoint) {
        FUZZ_CHECK(c.points.empty() && c.badPoint >= 1 && !c.badKey.isEmpty());
        FUZZ_CHECK(WplFaultText(c).contains(QLatin1Char('#') + QString::number(c.badPoint)));
        return 0;
    }
    if (c.status == WplContent::Incompatible)
        return 0;

    const QString map = MapFileBeside(path, c.mapFile);
    FUZZ_CHECK(map.isEmpty() || QFileInfo(map).absolutePath() == QFileInfo(path).absolutePath());

    // The list puts every row right as it takes it in; once is enough.
    MissionPoints rows = c.points;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        NormalisePoint(rows[i], int(i) + 1);
        MissionPoint again = rows[i];
        NormalisePoint(again, int(i) + 1);
        FUZZ_CHECK(again.cells == rows[i].cells);
    }

    // What the list holds saves and reads back the same.
    FUZZ_CHECK(WriteWpl(g_saved->Path(), rows, c.mapFile));
    const WplContent back = ReadWpl(g_saved->Path());
    FUZZ_CHECK(back.status == WplContent::Ok);
    FUZZ_CHECK(back.points.size() == rows.size());
    FUZZ_CHECK(!back.mapFile.contains(QLatin1Char('/')) && !back.mapFile.contains(QLatin1Char('\\')));
    FUZZ_CHECK(back.mapFile == BareFileName(c.mapFile));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        MissionPoint p = back.points[i];
        NormalisePoint(p, int(i) + 1);
        FUZZ_CHECK(p.cells == rows[i].cells);
        FUZZ_CHECK(p.type == rows[i].type);
    }

    FUZZ_CHECK(CsvText(c.points).count("\r\n") == qsizetype(c.points.size()) + 1);
    EstimateFlight(c.points, [](double, double, double, double) { return 1.0; });
    // A template moved onto a target stays on the globe, or is refused
    // whole, naming its point.
    MissionPoints moved = c.points;
    const ShiftResult shifted = ShiftMission(moved, 10, 20);
    if (shifted.ok()) {
        for (const MissionPoint &p : moved)
            FUZZ_CHECK(ValidPosition(*DecimalNumber(p.cells[ColLatitude]), *DecimalNumber(p.cells[ColLongitude])));
    } else {
        FUZZ_CHECK(shifted.point >= 1 && ShiftFaultText(shifted).contains(QLatin1Char('#') + QString::number(shifted.point)));
        for (std::size_t i = 0; i < moved.size(); ++i)
            FUZZ_CHECK(moved[i].cells == c.points[i].cells);
    }
    return 0;
}
