// The mission list's rules without its window: the cell rules, the mission
// the grid shows, the flight estimate and the mission files (WPL read back by
// Python's configparser, CSV byte for byte).
#include "missions/model/FlightEstimate.h"
#include "missions/model/Mission.h"
#include "missions/model/MissionFiles.h"
#include "navigation/model/Geodesy.h"

#include "platform/IniFile.h"
#include "PointTypes.h"
#include "../support/PaddedText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cmath>

#include <QBrush>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <QFileInfo>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using namespace missions;

// One row of the cell-rule table: the point type and column, the text as typed, the climb-rate
// cell the row is judged with, the text the point keeps and the text the grid shows for it.
struct CellCase {
    std::uint8_t type;
    int column;
    const char *text, *climb;
    const char *stored, *shown;
};

// Each row goes through NormaliseCell as row 3. The kept text is what the point stores; the shown
// text is what the grid displays, and several shown texts start with a blank (" POTI3", " --").
TEST(CellRules, PutTypedValuesRightAndShowThem)
{
    // Worked numbers from the rows: "poti3" is kept as 253 and "POTI8" as 248, so POTIn is stored
    // as 256 minus n. "300" is capped at 255, which shows as POTI1 by the same rule. "p12" becomes
    // -12, "fdir" becomes 361, an altitude of 4000 is capped at 3200 and a camera nick of "-130"
    // is raised to -120.
    const CellCase cases[] = {
        // speed: potentiometers, limits, anything else off
        {WP, ColSpeed, "poti3", "10", "253", " POTI3"},
        {WP, ColSpeed, "POTI8", "10", "248", " POTI8"},
        {WP, ColSpeed, "abc", "10", "0", " --"},
        {WP, ColSpeed, "300", "10", "255", " POTI1"},
        {WP, ColSpeed, "-5", "10", "0", " --"},
        {WP, ColSpeed, "30", "10", "30", "30"},
        // heading: look at a point, direction of flight, off
        {WP, ColHeading, "p12", "10", "-12", " P12"},
        {WP, ColHeading, "fdir", "10", "361", "FDIR"},
        {WP, ColHeading, "P0", "10", "0", " --"},
        {WP, ColHeading, "x", "10", "0", " --"},
        {WP, ColHeading, "400", "10", "400", " --"},
        {WP, ColHeading, "-250", "10", "-250", "-250"},
        {WP, ColHeading, "90", "10", "90", "90"},
        // altitude: capped above, meaningless without a climb rate
        {WP, ColAltitude, "4000", "10", "3200", "3200"},
        {WP, ColAltitude, "12.5", "10", "12.5", "12.5"},
        {WP, ColAltitude, "abc", "10", "0", "0"},
        {WP, ColAltitude, "4000", "0", "4000", "--"},
        // climb rate: automatic, off
        {WP, ColClimbRate, "255", "", "255", "AUTO"},
        {WP, ColClimbRate, "fast", "", "255", "AUTO"},
        {WP, ColClimbRate, "-3", "", "0", "0"},
        // event
        {WP, ColEvent, "300", "10", "255", "255"},
        {WP, ColEvent, "-1", "10", "0", "0"},
        {WP, ColEvent, "e", "10", "0", "0"},
        // camera nick
        {WP, ColCamNick, "auto", "10", "121", " AUTO"},
        {WP, ColCamNick, "-130", "10", "-120", "-120"},
        {WP, ColCamNick, "zz", "10", "0", "0"},
        // prefix: one letter
        {WP, ColPrefix, "7", "10", "P", "P"},
        {WP, ColPrefix, "xy", "10", "X", "X"},
        {WP, ColPrefix, "", "10", "P", "P"},
        // the number column follows the row (row 3 here)
        {WP, ColNr, "99", "10", "3", "3"},
        // other point types use only some columns
        {POI, ColAltitude, "12.5", "0", "12.5", "12.5"},
        {POI, ColSpeed, "abc", "10", "0", " --"},
        {POI, ColSpeed, "30", "10", "30", " --"},
        {POI, ColLatitude, "52.1", "10", "52.1", "52.1"},
        {FS, ColAltitude, "x", "10", "0", " --"},
        {ZONE, ColPrefix, "P", "10", "0", " --"},
        {LAND, ColClimbRate, "x", "", "255", "AUTO"},
        {LAND, ColSpeed, "poti3", "10", "poti3", "poti3"},
    };
    // Each row is judged on its own, with no point or mission around it.
    for (const CellCase &c : cases) {
        // The climb text is passed separately because the altitude's shown text depends on it.
        // "4000" with a climb of "0" keeps 4000 but shows "--", while the same value with a climb
        // of "10" is capped to 3200.
        const CellText t = NormaliseCell(c.type, c.column, QString::fromUtf8(c.text), QString::fromUtf8(c.climb), 3);
        // The message names the type, the column and the typed text, so a failing row can be found
        // in the table.
        EXPECT_EQ(t.stored, QString::fromUtf8(c.stored)) << "type " << int(c.type) << " column " << c.column << " \"" << c.text << '"';
        EXPECT_EQ(t.shown, QString::fromUtf8(c.shown)) << "type " << int(c.type) << " column " << c.column << " \"" << c.text << '"';
    }
}

// NormalisePoint changes the point in place and returns its shown texts. The climb-rate cell is
// put right before the altitude is judged against it.
TEST(CellRules, AltitudeFollowsTheClimbRatePutRight)
{
    MissionPoint p;
    // The climb rate is typed first and "-4" is raised to "0", so the altitude below is judged as
    // hidden.
    p.cells[ColClimbRate] = "-4";   // becomes "0": the altitude means nothing
    // 9999 is above the 3200 cap that an altitude with a climb rate gets.
    p.cells[ColAltitude] = "9999";
    // The whole point is put right as row 1.
    const auto shown = NormalisePoint(p, 1);
    EXPECT_EQ(p.cells[ColClimbRate], "0");
    // With a climb rate of 0 the altitude is kept uncapped as it was typed. Compare "4000" with
    // climb "10" in the table above, which is stored as 3200.
    EXPECT_EQ(p.cells[ColAltitude], "9999");
    // The hidden altitude shows "--" without the leading blank that other hidden cells get.
    EXPECT_EQ(shown[ColAltitude], "--");
}

TEST(CellRules, PositionsRoundUpToSevenDecimals)
{
    // A negative value rounds toward zero, not away from it.
    EXPECT_EQ(GeneralText(RoundUpToE7(-0.12345678)), "-0.1234567");
    EXPECT_EQ(GeneralText(RoundUpToE7(52.12345671)), "52.1234568");
    // A value with fewer than 7 decimals keeps its own digits, with no trailing zeros.
    EXPECT_EQ(GeneralText(RoundUpToE7(10.5)), "10.5");
    // Plain decimals, never an exponent, near 0 and far from it alike.
    EXPECT_EQ(GeneralText(-0.0000001), "-0.0000001");
    // A value beyond the seventh decimal rounds to nothing and loses its sign as well.
    EXPECT_EQ(GeneralText(-0.00000001), "0");
    // A large value is written out in full digits, with no exponent.
    EXPECT_EQ(GeneralText(1e17), "100000000000000000");
    // ShortestText also writes small values as plain decimals.
    EXPECT_EQ(ShortestText(0.00001), "0.00001");
    EXPECT_EQ(ShortestText(1e17), "100000000000000000");
}

// A value read from a file keeps 15 significant digits, written as a plain
// decimal however near 0 or far from it.
TEST(CellRules, ValuesReadKeepFifteenSignificantDigits)
{
    // Values are written with 15 significant digits. 52.123456789012345 is cut to
    // 52.1234567890123, and 0.1 + 0.2 (not exactly 0.3 in binary) prints as 0.3.
    // 1.2345678901234567e20 keeps 15 digits and pads the rest with zeros. 999999999999999.9 rounds
    // up into one more digit, and -0.0 loses its sign.
    const std::pair<double, const char *> cases[] = {
        {-151.21529678, "-151.21529678"},  {52.123456789012345, "52.1234567890123"},
        {0.1 + 0.2, "0.3"},                {1e-9, "0.000000001"},
        {-1.5e-20, "-0.000000000000000000015"}, {1.2345678901234567e20, "123456789012346000000"},
        {15.5, "15.5"},                    {-0.0, "0"},
        {10, "10"},                        {999999999999999.9, "1000000000000000"},
    };
    // The value is also streamed on failure, since its own text is what is under test.
    for (const auto &[value, text] : cases)
        EXPECT_EQ(SignificantText(value), text) << value;
}

// ---------------------------------------------------------------- the mission

MissionPoint typed(std::uint8_t type)
{
    // A point of the given type with all thirteen cells filled. The last three cells are the
    // prefix "P", the latitude and the longitude, and the radius is "20", so editing the radius to
    // "20" changes nothing.
    MissionPoint p;
    p.type = type;
    p.cells = {"9", "5", "20", "30", "0", "10", "15", "0", "30", "-120", "P", "52.5", "13.4"};
    return p;
}

QString edited(Mission &m, int row, int column, int role)
{
    // Takes a row from 1, like Mission's own accessors, and turns it into the 0-based model index
    // the grid uses.
    return m.data(m.index(row - 1, column), role).toString();
}

// One edit made through the model as the grid makes it: what is typed, the text the editor then
// sees, the text the grid shows, and whether an edit is reported.
struct EditCase {
    std::uint8_t type;
    int column;
    const char *typed;
    const char *kept, *shown;
    bool edited;   // the pilot's edit is reported
};

// What the grid hands the mission is put right by the rules; the grid shows
// the shown text, its editor the kept one.
TEST(MissionModel, EditsThroughTheGridFollowTheCellRules)
{
    // The number column ignores what is typed and keeps the row's 1, yet the attempt still counts
    // as an edit. Retyping the radius's own "20" is the only row that reports nothing.
    const EditCase cases[] = {
        {WP, ColSpeed, "poti3", "253", " POTI3", true},
        {WP, ColHeading, "fdir", "361", "FDIR", true},
        {WP, ColHeading, "p12", "-12", " P12", true},
        {WP, ColNr, "7", "1", "1", true},
        {WP, ColAltitude, "4000", "3200", "3200", true},
        {WP, ColPrefix, "xy", "X", "X", true},
        {POI, ColSpeed, "abc", "0", " --", true},
        {ZONE, ColLatitude, "48.1", "48.1", "48.1", true},
        {WP, ColRadius, "20", "20", "20", false},   // unchanged: no edit to report
    };
    // A fresh one-point mission for each case, so no report or change state carries over.
    for (const EditCase &c : cases) {
        Mission m;
        ASSERT_TRUE(m.Append(typed(c.type)));
        int reported = 0;
        // CellEdited reports rows from 1. The lambda counts the reports, so a second signal for
        // one edit would show as a count of 2.
        QObject::connect(&m, &Mission::CellEdited, [&](int row, int column) {
            EXPECT_EQ(row, 1);
            EXPECT_EQ(column, c.column);
            ++reported;
        });
        // Clears the change state, so WouldLoseChanges below reflects only this one edit.
        m.MarkSaved();
        // setData accepts every case, even the unchanged radius. Only the report and the change
        // state tell the cases apart.
        EXPECT_TRUE(m.setData(m.index(0, c.column), QString::fromUtf8(c.typed)));
        const std::string what = std::to_string(c.type) + "/" + std::to_string(c.column) + " " + c.typed;
        // The edit role gives the kept text and the display role gives the shown one. ShownRole
        // carries the same shown text as the display role.
        EXPECT_EQ(m.Text(1, c.column), c.kept) << what;
        EXPECT_EQ(edited(m, 1, c.column, Qt::EditRole), c.kept) << what;
        EXPECT_EQ(edited(m, 1, c.column, Qt::DisplayRole), QString::fromUtf8(c.shown)) << what;
        EXPECT_EQ(edited(m, 1, c.column, Mission::ShownRole), QString::fromUtf8(c.shown)) << what;
        EXPECT_EQ(reported, c.edited ? 1 : 0) << what;
        // Only a cell that really changed leaves changes to lose.
        EXPECT_EQ(m.WouldLoseChanges(), c.edited) << what;
    }
}

TEST(MissionModel, HandsOutTheValuesAsNumbers)
{
    Mission m;
    m.Append(typed(WP));
    // This text is replaced by SetPosition below, so a bad cell does not survive a new position.
    m.SetText(1, ColLatitude, "abc");
    // SetPosition rounds up to 7 decimals, the same way as RoundUpToE7 in the cell rules.
    m.SetPosition(1, 52.12345671, -0.12345678);
    // Decimal returns the kept latitude as a number: 52.12345671 rounded up to 52.1234568.
    EXPECT_EQ(m.Decimal(1, ColLatitude), 52.1234568);
    EXPECT_EQ(m.Text(1, ColLongitude), "-0.1234567");
    // Whole reads the camera nick cell "-120" of typed() as an integer.
    EXPECT_EQ(m.Whole(1, ColCamNick), -120);
    // The time cell is free text: SetText does not put it right.
    m.SetText(1, ColTime, "five");   // the time keeps what was typed: no number
    EXPECT_EQ(m.Whole(1, ColTime), std::nullopt);
    EXPECT_EQ(m.Text(1, ColTime), "five");
    // Rows count from 1. A row past the end gives no number, and row 0 gives an empty text.
    EXPECT_EQ(m.Whole(2, ColTime), std::nullopt);   // no such point
    EXPECT_EQ(m.Text(0, ColTime), QString());
}

TEST(MissionModel, RowsKeepTheirNumbersTypesAndColours)
{
    Mission m;
    // Appended in the order Waypoint, landing, zone, POI, FS.
    for (std::uint8_t t : {WP, LAND, ZONE, POI, FS})
        ASSERT_TRUE(m.Append(typed(t)));
    // After the swap the order is landing, Waypoint, zone, POI, FS. Removing row 3 then drops the
    // zone, and the rows are renumbered 1 to 4.
    m.Swap(1, 2);
    m.Remove(3);
    QStringList numbers;
    std::vector<int> types;
    // Rows are read from 1 to Count, inclusive.
    for (int r = 1; r <= m.Count(); ++r) {
        numbers << m.Text(r, ColNr);
        types.push_back(m.Type(r));
    }
    EXPECT_EQ(numbers, (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(types, (std::vector<int>{LAND, WP, POI, FS}));
    // The radius cell's background carries the colour of the point's type. A Waypoint has no brush
    // at all.
    auto background = [&](int row) { return qvariant_cast<QBrush>(m.index(row - 1, ColRadius).data(Qt::BackgroundRole)); };
    EXPECT_EQ(background(1).color(), QColor(132, 66, 0));
    EXPECT_EQ(background(2).style(), Qt::NoBrush);
    EXPECT_EQ(background(3).color(), QColor(39, 80, 80));
    EXPECT_EQ(background(4).color(), QColor(155, 0, 0));
    // Changing the type changes both the colour and which cells count. A zone uses no speed, so
    // its speed cell shows " --".
    m.SetType(2, ZONE);
    EXPECT_EQ(background(2).color(), QColor(0, 108, 54));
    EXPECT_EQ(m.Shown(2, ColSpeed), " --");
    // A position no place on earth has shows red.
    m.SetText(1, ColLatitude, "95");
    EXPECT_EQ(qvariant_cast<QBrush>(m.index(0, ColLatitude).data(Qt::ForegroundRole)).color(), QColor(Qt::red));
    EXPECT_FALSE(m.index(1, ColLatitude).data(Qt::ForegroundRole).isValid());
    // Full at 201 points.
    while (m.Count() < kMaxPoints)
        ASSERT_TRUE(m.Append(typed(WP)));
    // Once kMaxPoints points are held, Append refuses and the row count stays where it was.
    EXPECT_FALSE(m.Append(typed(WP)));
    EXPECT_EQ(m.rowCount(), kMaxPoints);
    // Clear empties the model.
    m.Clear();
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_FALSE(m.WouldLoseChanges());   // nothing left to lose
}

TEST(MissionModel, KeysACellTakes)
{
    // Which keys a column lets through, for each column and key.
    const struct {
        int column;
        const char *key;
        bool taken;
    } cases[] = {
        {ColAltitude, ".", true}, {ColLatitude, ".", true}, {ColLongitude, ".", true}, {ColSpeed, ".", false},
        {ColTime, ".", false},    {ColAltitude, ",", false}, {ColPrefix, "p", true},   {ColHeading, "-", true},
    };
    // TakesKey is static: it judges by the column alone, with no point or mission.
    for (const auto &c : cases)
        EXPECT_EQ(Mission::TakesKey(c.column, QString::fromLatin1(c.key)), c.taken) << c.column << " " << c.key;
}

// ---------------------------------------------------------------- estimate

MissionPoint point(std::uint8_t type, double lat, const char *altitude, const char *climb, const char *hold, const char *speed)
{
    // Fills only the cells the estimate reads. The latitude goes through GeneralText, so it is
    // written as a plain decimal; the longitude is always 0.
    MissionPoint p;
    p.type = type;
    p.cells[ColLatitude] = GeneralText(lat);
    p.cells[ColLongitude] = "0";
    p.cells[ColAltitude] = altitude;
    p.cells[ColClimbRate] = climb;
    p.cells[ColTime] = hold;
    p.cells[ColSpeed] = speed;
    return p;
}

// 1000 m per degree of latitude: legs of round lengths.
double flatDistance(double lat1, double, double lat2, double) { return std::abs(lat2 - lat1) * 1000.0 + 1e-9; }

// Worked numbers: speed is a tenth of a metre per second per unit, so 100 m at speed 50 takes 20
// s. A climb rate of 10 is 1 m/s, so the first climb of 20 m takes 20 s. A hold of 5 adds 5 + 7 =
// 12 s, and 20 + 12 gives 0:32. With climb 0 or 255 only the 12 s of hold remain.
TEST(FlightEstimate, SumsLegsHoldsAndClimbs)
{
    struct Case {
        const char *name;
        MissionPoints mission;
        const char *length, *time;
    };
    // For a leg with a climb, the longer of the two counts. The 50 m at speed 50 take 10 s, while
    // the 30 m climb at 1 m/s takes 30 s, so the leg counts 30 s. In "bad second leg" the 200 m
    // are summed before the speed "fast" stops the time, which stays at 20 s.
    const Case cases[] = {
        {"empty", {}, "0 m", "0:00 min"},
        {"climb 10, hold 5", {point(WP, 0, "20", "10", "5", "30")}, "0 m", "0:32 min"},
        {"climb 0", {point(WP, 0, "20", "0", "5", "30")}, "0 m", "0:12 min"},
        {"climb automatic", {point(WP, 0, "20", "255", "5", "30")}, "0 m", "0:12 min"},
        {"100 m at speed 50", {point(WP, 0, "20", "0", "0", "30"), point(WP, 0.1, "20", "0", "0", "50")}, "100 m", "0:20 min"},
        {"speed 0", {point(WP, 0, "20", "0", "0", "30"), point(WP, 0.1, "20", "0", "0", "0")}, "100 m",
         "ERR: speed or climbrate = 0"},
        {"climb longer than the leg", {point(WP, 0, "20", "0", "0", "30"), point(WP, 0.05, "50", "10", "0", "50")}, "50 m",
         "0:30 min"},
        {"a hold adds 7 s", {point(WP, 0, "20", "0", "0", "30"), point(WP, 0.1, "20", "0", "3", "50")}, "100 m", "0:30 min"},
        // Landing points are flown but not counted: one Waypoint has no leg.
        {"landing not counted", {point(WP, 0, "20", "0", "0", "30"), point(LAND, 0.1, "20", "0", "0", "50")}, "0 m", "0:00 min"},
        {"POI between", {point(WP, 0, "20", "0", "0", "30"), point(POI, 5, "20", "0", "0", "0"), point(WP, 0.1, "20", "0", "0", "50")},
         "100 m", "0:20 min"},
        // A cell that is no number ends the sums where they stand.
        {"bad hold", {point(WP, 0, "20", "0", "x", "30"), point(WP, 0.1, "20", "0", "0", "50")}, "0 m", "0:00 min"},
        {"bad second leg",
         {point(WP, 0, "20", "0", "0", "30"), point(WP, 0.1, "20", "0", "0", "50"), point(WP, 0.2, "20", "0", "0", "fast")},
         "200 m", "0:20 min"},
    };
    // Each case is one whole mission, with its length and time texts.
    for (const Case &c : cases) {
        // The distance rule is passed in, so flatDistance gives round leg lengths here: 0.1 degree
        // is 100 m.
        const FlightEstimate e = EstimateFlight(c.mission, flatDistance);
        EXPECT_EQ(e.LengthText(), c.length) << c.name;
        EXPECT_EQ(e.TimeText(), c.time) << c.name;
    }
}

// Positions outside ±90/±180 are left out of the sums, and the length gets a " *" mark. Legs then
// join the points on either side of the skipped one.
TEST(FlightEstimate, PositionsNoPlaceHasAreLeftOutWithAMark)
{
    // The great-circle rule (arc in degrees x 60 x 1853.159616), restated:
    // a NaN or an infinity from it would show here.
    auto greatCircle = [](double lat1, double lon1, double lat2, double lon2) {
        // Degrees to radians.
        const double r = M_PI / 180;
        // The spherical law of cosines for the cosine of the central angle between the two points.
        const double c = std::sin(lat1 * r) * std::sin(lat2 * r)
                         + std::cos(lat1 * r) * std::cos(lat2 * r) * std::cos((lon1 - lon2) * r);
        // The clamp keeps acos inside its domain when rounding pushes the cosine just past ±1. The
        // angle in degrees times 60 gives arc minutes, and each minute counts 1853.159616 m.
        return std::acos(std::clamp(c, -1.0, 1.0)) / r * 60 * 1853.159616;
    };
    // A Waypoint at speed 50 whose position cells hold exactly the given texts, so out-of-range
    // numbers reach the estimate unchanged.
    auto at = [](const char *lat, const char *lon, const char *altitude = "20", const char *climb = "0") {
        MissionPoint p = point(WP, 0, altitude, climb, "0", "50");
        p.cells[ColLatitude] = lat;
        p.cells[ColLongitude] = lon;
        return p;
    };
    struct Case {
        const char *name;
        MissionPoints mission;
        const char *length, *time;
        std::vector<int> skipped;
    };
    // Worked number: skipping point 2 leaves a leg of 0.001 degree of longitude at the equator.
    // That is 0.06 arc minutes × 1853.16 = 111.19 m, shown as "111 m", and at 5 m/s it takes 22 s.
    // Huge altitudes with a climb give the error text instead of a time.
    const Case cases[] = {
        {"longitudes of +-1.7e308", {at("0", "1.7e308"), at("0", "-1.7e308")}, "0 m *", "0:00 min", {1, 2}},
        {"one good, one far off", {at("0", "0"), at("0", "-1.7e308")}, "0 m *", "0:00 min", {2}},
        {"latitude 90.5", {at("0", "0"), at("90.5", "0"), at("0", "0.001")}, "111 m *", "0:22 min", {2}},
        {"longitude -180.01", {at("0", "-180.01"), at("0", "0"), at("0", "0.001")}, "111 m *", "0:22 min", {1}},
        {"the pole and the date line count", {at("90", "180"), at("89.999", "-180")}, "111 m", "0:22 min", {}},
        {"an altitude of 1e300 has no estimate", {at("0", "0"), at("0", "0.001", "1e300", "10")}, "111 m",
         "ERR: speed or climbrate = 0", {}},
        {"a first altitude of -1e300", {at("0", "0", "-1e300", "10")}, "0 m", "ERR: speed or climbrate = 0", {}},
    };
    // Each case checks the length, the time, the list of skipped points from 1, and whether a skip
    // text exists.
    for (const Case &c : cases) {
        const FlightEstimate e = EstimateFlight(c.mission, greatCircle);
        EXPECT_EQ(e.LengthText(), c.length) << c.name;
        EXPECT_EQ(e.TimeText(), c.time) << c.name;
        EXPECT_EQ(e.skipped, c.skipped) << c.name;
        // SkippedText is empty exactly when no point was skipped.
        EXPECT_EQ(e.SkippedText().isEmpty(), c.skipped.empty()) << c.name;
    }
    // The skip text names each skipped point with a "P" and its number; longitude 200 is past
    // ±180.
    EXPECT_EQ(EstimateFlight({at("0", "0"), at("0", "200")}, greatCircle).SkippedText(),
              QString::fromUtf8("* Not counted, position outside \u00B190\u00B0 / \u00B1180\u00B0: P2"));
}

// A long plan has its time, wherever its points lie: the poles, the date
// line, and the plan of 8,895 km to a point beside the south pole, all at
// speed 30 (3 m/s) and climb rate 30, through the map's own distance rule.
// Only a leg at speed 0 has none.
TEST(FlightEstimate, ALongPlanHasItsTimeAtAnyLatitude)
{
    // A Waypoint with altitude 20 and climb rate 30 (3 m/s), so every plan starts with 6 s of
    // climb before its legs.
    auto at = [](double lat, double lon, const char *speed = "30") {
        MissionPoint p = point(WP, lat, "20", "30", "0", speed);
        p.cells[ColLongitude] = GeneralText(lon);
        return p;
    };
    struct Case {
        const char *name;
        MissionPoints mission;
        const char *length, *time;   // a climb of 20 m at 3 m/s first: 6 s
    };
    // Worked number for the "just past 99999 s" case: 300211 m at 3 m/s is 100070.3 s, plus the 6
    // s climb gives 100076 s, shown as 1667:56. For the first case, 8895166 m / 3 + 6 is about
    // 2965061 s, shown as 49417:41. Minutes keep counting past any fixed width.
    const Case cases[] = {
        {"10 south to the south pole", {at(-10, 0), at(-89.9999999, 0)}, "8895166 m", "49417:41 min"},
        {"equator to the south pole", {at(0, 0), at(-89.9999999, 0)}, "10007061 m", "55594:53 min"},
        {"pole to pole", {at(90, 0), at(-90, 0)}, "20014123 m", "111189:40 min"},
        {"over the north pole", {at(80, 0), at(80, 180)}, "2223791 m", "12354:29 min"},
        {"across the date line", {at(0, 179.9), at(0, -179.9)}, "22237 m", "123:38 min"},
        {"round the south pole on the date line", {at(-89.9999999, -180), at(-89.9999999, 180)}, "0 m", "0:06 min"},
        {"just past 99999 s", {at(0, 0), at(0, 2.7)}, "300211 m", "1667:56 min"},
        {"speed 0 after a long leg", {at(0, 0), at(-89.9999999, 0), at(-89.9999999, 1, "0")}, "10007061 m",
         "ERR: speed or climbrate = 0"},
    };
    for (const Case &c : cases) {
        // This uses the map's own distance rule, nav::GetDistance, instead of a restated formula.
        const FlightEstimate e = EstimateFlight(c.mission, nav::GetDistance);
        EXPECT_EQ(e.LengthText(), c.length) << c.name;
        EXPECT_EQ(e.TimeText(), c.time) << c.name;
    }
}

// ---------------------------------------------------------------- files

MissionPoint filePoint(int n, std::uint8_t type, const char *lat, const char *lon, const char *prefix)
{
    // A point for the file tests with all cells set: the number n, the given position and prefix,
    // and CAM-Nick "121".
    MissionPoint p;
    p.type = type;
    p.cells = {QString::number(n), "5", "20", "30", "0", "10", "15.5", "-2", "30", "121", prefix, lat, lon};
    return p;
}

MissionPoints twoPoints()
{
    // One Waypoint and one POI. The POI is written as Type 2, as the Python read below shows.
    return {filePoint(1, WP, "52.5123457", "13.4012345", "P"), filePoint(2, POI, "52.5133", "13.4022", "A")};
}

// Each test gets its own temporary folder, removed with the fixture.
class MissionFile : public ::testing::Test {
protected:
    // A file name inside the temporary folder.
    QString path(const QString &name) const { return dir.filePath(name); }
    // Gives the raw file bytes, or an empty array when the file will not open.
    static QByteArray bytes(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // An ASSERT inside this void helper ends only the helper, not the calling test.
    static void put(const QString &file, const QByteArray &text)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Runs a Python script with the arguments; its standard output.
    static QByteArray python(const QString &script, const QStringList &args)
    {
        // PYTHON_PROGRAM is a build-time macro.
        QProcess p;
        // Passing "-c" with the script followed by the arguments makes the first argument
        // sys.argv[1].
        p.start(QStringLiteral(PYTHON_PROGRAM), QStringList{"-c", script} + args);
        // The wait is up to 60 s. A non-zero exit code fails the test with Python's error output.
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return p.readAllStandardOutput();
    }
    QTemporaryDir dir;
};

TEST_F(MissionFile, WplMatchesTheGoldenFile)
{
    // The written file must match the stored golden file byte for byte, line ends included.
    ASSERT_TRUE(WriteWpl(path("m.wpl"), twoPoints(), QStringLiteral("maps/berlin.jpg")));
    EXPECT_EQ(bytes(path("m.wpl")), bytes(QStringLiteral(MISSION_DATA_DIR "/golden.wpl")));
}

// A prefix with blanks at its edges (as a file from elsewhere may quote it)
// is written in quotes and reads back as it was.
TEST_F(MissionFile, APrefixWithEdgeBlanksComesBackWhole)
{
    MissionPoints m = twoPoints();
    // A leading blank and a prefix wrapped in quotation marks are the two edge cases for the
    // prefix.
    m[0].cells[ColPrefix] = QStringLiteral(" 1");
    m[1].cells[ColPrefix] = QStringLiteral("\"A\"");
    ASSERT_TRUE(WriteWpl(path("m.wpl"), m, QString()));
    // Reading back what was just written: the quoting must undo itself exactly.
    const WplContent back = ReadWpl(path("m.wpl"));
    ASSERT_EQ(back.points.size(), 2u);
    EXPECT_EQ(back.points[0].cells[ColPrefix], " 1");
    EXPECT_EQ(back.points[1].cells[ColPrefix], "\"A\"");
}

TEST_F(MissionFile, PythonReadsEverySectionAndKey)
{
    ASSERT_TRUE(WriteWpl(path("m.wpl"), twoPoints(), QStringLiteral("berlin.jpg")));
    // interpolation=None keeps '%' literal and optionxform = str keeps the keys' case. The file is
    // read as cp1252 and printed as JSON for comparison.
    const QByteArray json = python(QStringLiteral(
        "import configparser, json, sys\n"
        "c = configparser.ConfigParser(interpolation=None)\n"
        "c.optionxform = str\n"
        "c.read(sys.argv[1], encoding='cp1252')\n"
        "print(json.dumps({s: dict(c[s]) for s in c.sections()}))\n"), {path("m.wpl")});
    const QJsonObject all = QJsonDocument::fromJson(json).object();
    // Exactly one General section and one section per point, in that order.
    ASSERT_EQ(all.keys(), (QStringList{"General", "Point1", "Point2"}));
    EXPECT_EQ(all["General"].toObject()["FileVersion"].toString(), "4");
    EXPECT_EQ(all["General"].toObject()["NumberOfWaypoints"].toString(), "2");
    EXPECT_EQ(all["General"].toObject()["Mapfile"].toString(), "berlin.jpg");
    const QJsonObject p2 = all["Point2"].toObject();
    // Each point section carries all 13 keys.
    EXPECT_EQ(p2.keys().size(), 13);
    EXPECT_EQ(p2["Latitude"].toString(), "52.5133");
    EXPECT_EQ(p2["CAM-Nick"].toString(), "121");
    EXPECT_EQ(p2["Type"].toString(), "2");
    EXPECT_EQ(p2["Prefix"].toString(), "A");
    EXPECT_EQ(p2["WP_Event_Channel_Value"].toString(), "30");
}

TEST_F(MissionFile, AFileWrittenByPythonLoads)
{
    // configparser writes "key = value" with blanks around the '=' and LF line ends, unlike the
    // files written here.
    python(QStringLiteral(
        "import configparser, sys\n"
        "c = configparser.ConfigParser(interpolation=None)\n"
        "c.optionxform = str\n"
        "c['General'] = {'FileVersion': '4', 'NumberOfWaypoints': '1', 'Mapfile': ''}\n"
        "c['Point1'] = {'Latitude': '48.1', 'Longitude': '11.5', 'Radius': '15', 'Altitude': '22.5',\n"
        "  'ClimbRate': '20', 'DelayTime': '3', 'WP_Event_Channel_Value': '7', 'Heading': '361', 'Speed': '40',\n"
        "  'CAM-Nick': '-30', 'Type': '4', 'Prefix': 'K', 'AutoTrigger': '12'}\n"
        "with open(sys.argv[1], 'w', newline='\\n') as f: c.write(f)\n"), {path("py.wpl")});
    // Confirms the spaced form really was written, so the read below covers it.
    ASSERT_TRUE(bytes(path("py.wpl")).contains("Latitude = 48.1\n"));
    const WplContent c = ReadWpl(path("py.wpl"));
    ASSERT_EQ(c.status, WplContent::Ok);
    ASSERT_EQ(c.points.size(), 1u);
    const auto &cells = c.points[0].cells;
    // Type 4 reads back as a landing point.
    EXPECT_EQ(c.points[0].type, LAND);
    // Every key lands in its column, and the number cell takes the point's number, 1, from its
    // section.
    EXPECT_EQ((QStringList{cells[ColLatitude], cells[ColLongitude], cells[ColRadius], cells[ColAltitude], cells[ColClimbRate],
                           cells[ColTime], cells[ColEvent], cells[ColHeading], cells[ColSpeed], cells[ColCamNick],
                           cells[ColPrefix], cells[ColAutoTrigger], cells[ColNr]}),
              (QStringList{"48.1", "11.5", "15", "22.5", "20", "3", "7", "361", "40", "-30", "K", "12", "1"}));
}

// A file of `count` point sections announcing `announced` points; point
// `bad` (from 1) gets `badLine` in place of its longitude.
QByteArray wplFile(int announced, int count, int bad = 0, const QByteArray &badLine = QByteArray())
{
    // The file uses CRLF line ends. Point n has latitude n, so no point sits at 0, which the check
    // of every case below relies on.
    QByteArray text = "[General]\r\nFileVersion=4\r\nNumberOfWaypoints=" + QByteArray::number(announced) + "\r\n";
    for (int n = 1; n <= count; ++n) {
        text += "[Point" + QByteArray::number(n) + "]\r\nLatitude=" + QByteArray::number(n) + "\r\n";
        // The bad line replaces the longitude line of point `bad`. To keep a longitude and add a
        // key, the bad line must start with "Longitude=2" itself.
        text += n == bad ? badLine : "Longitude=2";
        text += "\r\nAltitude=20\r\n";
    }
    return text;
}

TEST_F(MissionFile, AFileIsCheckedWholeBeforeAnyPointIsTaken)
{
    using F = WplContent::Fault;
    struct Case {
        const char *name;
        QByteArray file;
        WplContent::Status status;
        F fault;
        int points, badPoint;
        const char *badKey;
        int leftOut;
        const char *message;
    };
    // A fault in any point refuses the whole file, with no points kept. 250 good points keep 201
    // and count the 49 past kMaxPoints as left out. A long bad value is cut short with "..." in
    // the message.
    const Case cases[] = {
        {"valid", wplFile(3, 3), WplContent::Ok, F::None, 3, 0, "", 0, "3 waypoints read from file."},
        {"bad number", wplFile(5, 5, 4, "Longitude=2\r\nSpeed=fast"), WplContent::BadPoint, F::NotANumber, 0, 4, "Speed", 0,
         "Error while processing waypoint #4!\nSpeed=fast is not a number."},
        {"decimal comma in the altitude", wplFile(2, 2, 2, "Longitude=2\r\nAltitude=12,5"), WplContent::BadPoint,
         F::NotANumber, 0, 2, "Altitude", 0, "Error while processing waypoint #2!\nAltitude=12,5 is not a number."},
        {"250 points", wplFile(250, 250), WplContent::Ok, F::None, 201, 0, "", 49,
         "201 waypoints read from file.\n49 waypoints left out: a mission holds at most 201."},
        {"announced beyond the sections", wplFile(7, 5), WplContent::BadPoint, F::NoPoint, 0, 6, "Point6", 0,
         "Error while processing waypoint #6!\n[Point6] is missing."},
        {"a point without its longitude", wplFile(3, 3, 2, "Radius=12"), WplContent::BadPoint, F::NoPosition, 0, 2,
         "Longitude", 0, "Error while processing waypoint #2!\nLongitude is missing."},
        // A point type is one the list knows; never a byte wrapped (257 as a
        // Waypoint), nor one that reaches the board as none (0 as 255).
        {"point type 257", wplFile(2, 2, 2, "Longitude=2\r\nType=257"), WplContent::BadPoint, F::NoPointType, 0, 2, "Type",
         0, "Error while processing waypoint #2!\nType=257 is no point type: it must be a whole number from 1 to 5."},
        {"point type 0", wplFile(1, 1, 1, "Longitude=2\r\nType=0"), WplContent::BadPoint, F::NoPointType, 0, 1, "Type", 0,
         "Error while processing waypoint #1!\nType=0 is no point type: it must be a whole number from 1 to 5."},
        {"point type 5", wplFile(1, 1, 1, "Longitude=2\r\nType=5"), WplContent::Ok, F::None, 1, 0, "", 0,
         "1 waypoints read from file."},
        {"a long bad value", wplFile(1, 1, 1, "Longitude=2\r\nSpeed=" + QByteArray(60, 'x')), WplContent::BadPoint,
         F::NotANumber, 0, 1, "Speed", 0,
         "Error while processing waypoint #1!\nSpeed=xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx... is not a number."},
        // Read no further: the rest of such a file is never held.
        {"a line longer than any of the format", "[General]\r\nMapfile=" + QByteArray(70000, 'x') + "\r\n" + wplFile(3, 3),
         WplContent::Unreadable, F::None, 0, 0, "", 0, "Line 2 of the WPL-File is longer than 65536 characters - abort !"},
        // Refused by its size, before a byte is read.
        {"the largest file taken", PaddedText(wplFile(3, 3), kMaxWplFileBytes), WplContent::Ok, F::None, 3, 0, "", 0,
         "3 waypoints read from file."},
        {"one byte over the largest", PaddedText(wplFile(3, 3), kMaxWplFileBytes + 1), WplContent::TooLarge, F::None, 0, 0,
         "", 0, "The WPL-File %path is larger than 1024 KB - abort !"},
    };
    // The same file name is rewritten for every case.
    for (const Case &c : cases) {
        // Names the case in every failure below.
        SCOPED_TRACE(c.name);
        put(path("m.wpl"), c.file);
        const WplContent r = ReadWpl(path("m.wpl"));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.fault, c.fault);
        EXPECT_EQ(int(r.points.size()), c.points);
        EXPECT_EQ(r.badPoint, c.badPoint);
        EXPECT_EQ(r.badKey, QString::fromLatin1(c.badKey));
        EXPECT_EQ(r.leftOut, c.leftOut);
        // A good read is described by WplReadText and a refused one by WplFaultText. "%path" in
        // the expected text stands for the file's path.
        EXPECT_EQ(r.status == WplContent::Ok ? WplReadText(r) : WplFaultText(r),
                  QString::fromLatin1(c.message).replace("%path", path("m.wpl")));
        // Every latitude in wplFile is 1 or more, so a "0" here would be a value made up by the
        // reader.
        for (const MissionPoint &p : r.points)
            EXPECT_NE(p.cells[ColLatitude], "0");   // no point at 0/0 made up
    }
}

TEST_F(MissionFile, MissingValuesTakeTheirDefaults)
{
    // Keys missing: their defaults; a decimal comma in a position.
    put(path("short.wpl"), "[General]\nFileVersion=3\nNumberOfWaypoints=2\nMapfile=x.jpg\n[Point1]\nLatitude=52,5\n"
                           "Longitude=13\nCAM-Nick=-1\n[Point2]\nLatitude=1\nLongitude=2\n");
    // The keys left out must take their defaults.
    const WplContent c = ReadWpl(path("short.wpl"));
    ASSERT_EQ(c.status, WplContent::Ok);
    ASSERT_EQ(c.points.size(), 2u);
    EXPECT_EQ(c.mapFile, "x.jpg");
    // A decimal comma in a position is read as a point.
    EXPECT_EQ(c.points[0].cells[ColLatitude], "52.5");
    // In a version 3 file a CAM-Nick of -1 becomes 121.
    EXPECT_EQ(c.points[0].cells[ColCamNick], "121");   // version 3's "at the POI"
    const auto &d = c.points[1].cells;
    // The defaults are an altitude of 10, a radius of 10, a time of 5, a climb rate of 1 and the
    // prefix "P", and the type is Waypoint.
    EXPECT_EQ((QStringList{d[ColAltitude], d[ColRadius], d[ColTime], d[ColClimbRate], d[ColPrefix]}),
              (QStringList{"10", "10", "5", "1", "P"}));
    EXPECT_EQ(c.points[1].type, WP);

    // Version 4 keeps -1; a negative count reads nothing.
    put(path("v4.wpl"), "[General]\nFileVersion=4\nNumberOfWaypoints=1\n[Point1]\nLatitude=1\nLongitude=2\nCAM-Nick=-1\n");
    // Version 4 keeps -1 as it is.
    EXPECT_EQ(ReadWpl(path("v4.wpl")).points[0].cells[ColCamNick], "-1");
    // A negative point count reads no points but is still Ok.
    put(path("neg.wpl"), "[General]\nFileVersion=4\nNumberOfWaypoints=-5\n");
    EXPECT_TRUE(ReadWpl(path("neg.wpl")).points.empty());
    EXPECT_EQ(ReadWpl(path("neg.wpl")).status, WplContent::Ok);
}

TEST_F(MissionFile, RefusesOtherVersions)
{
    // Only FileVersion 3 and 4 are read, as the tests above show.
    put(path("v5.wpl"), "[General]\nFileVersion=5\nNumberOfWaypoints=1\n");
    EXPECT_EQ(ReadWpl(path("v5.wpl")).status, WplContent::Incompatible);
    // A file with no General section, or no file at all, is refused the same way.
    put(path("none.wpl"), "[Point1]\nLatitude=1\n");
    EXPECT_EQ(ReadWpl(path("none.wpl")).status, WplContent::Incompatible);
    EXPECT_EQ(ReadWpl(path("missing.wpl")).status, WplContent::Incompatible);
}

TEST_F(MissionFile, SavingOverAFileLeavesNothingOfIt)
{
    // The old file holds a comment and a point section that the new mission does not have.
    put(path("m.wpl"), "; old\n[Point7]\nLatitude=9\n[General]\nFileVersion=4\nNumberOfWaypoints=7\n");
    ASSERT_TRUE(WriteWpl(path("m.wpl"), {filePoint(1, WP, "1", "2", "P")}, QString()));
    // Reads the result through the INI reader, so a stray section would show in the section list.
    const platform::TIniFile ini(path("m.wpl"));
    EXPECT_EQ(ini.ReadSections(), (QStringList{"General", "Point1"}));
    // Nothing of the old text is left, the comment included.
    EXPECT_FALSE(bytes(path("m.wpl")).contains("old"));
}

// Makes a file that no rename may replace (root too), or, where the file
// system cannot, a folder that takes no new files. False when neither works.
bool protect(const QString &file, bool on)
{
    // The file's name in the file system's encoding.
    const QByteArray path = QFile::encodeName(file);
    // The flag ioctls need an open descriptor; read-only is enough for them.
    const int fd = ::open(path.constData(), O_RDONLY);
    int flags = 0;
    // FS_IOC_GETFLAGS fails where the file system has no such flags.
    bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // FS_IMMUTABLE_FL blocks renames onto the file and writes to it, and setting it needs
        // privilege.
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    // The descriptor is closed whether or not the ioctls worked.
    if (fd >= 0)
        ::close(fd);
    if (done)
        return true;
    // Without the flag, the folder is made read-only for its owner instead, so no new file can be
    // made beside the target.
    const QString folder = QFileInfo(file).absolutePath();
    // Turning protection off gives the owner write access again.
    QFile::setPermissions(folder, on ? QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                     : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Root ignores permission bits, so the folder fallback cannot make a save fail for it.
    return geteuid() != 0;
}

TEST_F(MissionFile, AFailedSaveKeepsTheOldFile)
{
    // Both files start with these same old bytes, so both can be compared against them.
    const QByteArray old = "[General]\r\nFileVersion=4\r\nNumberOfWaypoints=0\r\n";
    put(path("m.wpl"), old);
    put(path("m.csv"), old);
    // Skips where neither the flag nor the folder permissions can make a save fail.
    if (!protect(path("m.wpl"), true) || !protect(path("m.csv"), true))
        GTEST_SKIP() << "no way to make a save fail here";
    // Both writers are tried while the files are protected.
    const bool wplOk = WriteWpl(path("m.wpl"), twoPoints(), QString());
    const bool csvOk = WriteCsv(path("m.csv"), twoPoints());
    // Protection is lifted before the checks, so the temporary folder can still be removed.
    protect(path("m.wpl"), false);
    protect(path("m.csv"), false);
    EXPECT_FALSE(wplOk);
    EXPECT_FALSE(csvOk);
    EXPECT_EQ(bytes(path("m.wpl")), old);
    EXPECT_EQ(bytes(path("m.csv")), old);
    // Exactly the two old files remain: no temporary file is left beside them.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << "no temporary file left behind";
}

TEST_F(MissionFile, TheMapIsOnlyTheFileBesideTheMission)
{
    // The mission sits in a subfolder; the map must end up beside it.
    const QString wpl = path("sub/m.wpl");
    const QString beside = QDir(path("sub")).filePath("x.jpg");
    // Any folder part is dropped, whether written with '/' or '\', relative or absolute, and only
    // the file name is kept beside the mission.
    for (const char *stored : {"x.jpg", "../x.jpg", "/etc/x.jpg", "..\\..\\x.jpg", "C:\\maps\\x.jpg"})
        EXPECT_EQ(MapFileBeside(wpl, QString::fromUtf8(stored)), beside) << stored;
    // A stored name with no file part of its own gives no map at all.
    for (const char *stored : {"", "..", "../", "maps/."})
        EXPECT_EQ(MapFileBeside(wpl, QString::fromUtf8(stored)), QString()) << stored;
    EXPECT_EQ(BareFileName("maps/berlin.jpg"), "berlin.jpg");
    // A name that starts with ':' is a file like any other, never one of the
    // program's built-in resources.
    for (const char *stored : {":maps.jpg", "x/:maps.jpg", ":/maps.jpg"}) {
        const QString map = MapFileBeside(wpl, QString::fromUtf8(stored));
        EXPECT_FALSE(map.startsWith(':')) << stored;
        EXPECT_EQ(QFileInfo(map).absolutePath(), QFileInfo(wpl).absolutePath()) << stored;
    }
    // Exactly the name, ':' included, joined to the mission's folder.
    EXPECT_EQ(MapFileBeside(wpl, ":maps.jpg"), QFileInfo(wpl).absolutePath() + "/:maps.jpg");
}

// Every state a cell of the list can hold reads back from a file as the list
// held it: numbers, text the list keeps (shown red, or hidden behind a climb
// rate of 0), and positions of 7 decimals near 0 and near the date line,
// written as plain decimals.
TEST_F(MissionFile, EveryCellReadsBackAsTheListHeldIt)
{
    // One cell to write and read back. `climb` is set first, since the altitude's meaning depends
    // on it.
    struct Case {
        const char *name;
        std::uint8_t type;
        int column;
        const char *cell;
        const char *climb;
        const char *back;    // nullptr: the cell as it was
        const char *written; // the line the file holds
    };
    // Texts the list keeps but colours red, an empty cell and 7-decimal positions near 0, ±180 and
    // the pole all read back as they were. Only a typed exponent comes back changed, written as a
    // plain decimal.
    const std::vector<Case> cases = {
        {"a number", WP, ColAltitude, "15.5", "10", nullptr, "Altitude=15.5"},
        {"text in a hidden altitude", WP, ColAltitude, "abc", "0", nullptr, "Altitude=abc"},
        {"a red radius", WP, ColRadius, "wide", "10", nullptr, "Radius=wide"},
        {"a red latitude", WP, ColLatitude, "north", "10", nullptr, "Latitude=north"},
        {"a red cell of a landing", LAND, ColTime, "soon", "10", nullptr, "DelayTime=soon"},
        {"a red position of a POI", POI, ColLongitude, "east", "10", nullptr, "Longitude=east"},
        {"an empty cell", WP, ColTime, "", "10", nullptr, "DelayTime=\r\n"},
        {"7 decimals below 0", WP, ColLongitude, "-0.0000001", "10", nullptr, "Longitude=-0.0000001"},
        {"7 decimals above 0", WP, ColLatitude, "0.0000001", "10", nullptr, "Latitude=0.0000001"},
        {"near +180", WP, ColLongitude, "179.9999999", "10", nullptr, "Longitude=179.9999999"},
        {"near -180", WP, ColLongitude, "-179.9999999", "10", nullptr, "Longitude=-179.9999999"},
        {"near the pole", WP, ColLatitude, "-89.9999999", "10", nullptr, "Latitude=-89.9999999"},
        {"an exponent typed", WP, ColLatitude, "1e-7", "10", "0.0000001", "Latitude=0.0000001"},
        {"an altitude with an exponent", WP, ColAltitude, "2.5E1", "10", "25", "Altitude=25"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A full point; the case changes one cell of it.
        MissionPoint p = filePoint(1, c.type, "52.5123457", "13.4012345", "P");
        // The climb rate is set before the cell, so "abc" sits in a hidden altitude when the climb
        // is "0".
        p.cells[ColClimbRate] = QString::fromUtf8(c.climb);
        p.cells[c.column] = QString::fromUtf8(c.cell);
        MissionPoint expected = p;
        if (c.back)
            expected.cells[c.column] = QString::fromUtf8(c.back);
        // A second point checks that nothing of the first spills over into it.
        const MissionPoints mission = {p, filePoint(2, WP, "-33.9", "151.2", "Q")};
        ASSERT_TRUE(WriteWpl(path("m.wpl"), mission, QString()));
        const QByteArray text = bytes(path("m.wpl"));
        // The CRLF in front makes the match start at the beginning of a line, so the key is
        // matched whole. An empty cell's line ends straight after the '='.
        EXPECT_TRUE(text.contains(QByteArray("\r\n") + c.written)) << text.toStdString();
        // No value in the file may use an exponent.
        EXPECT_FALSE(text.contains("e-")) << "no exponent";
        const WplContent back = ReadWpl(path("m.wpl"));
        EXPECT_EQ(back.status, WplContent::Ok) << WplFaultText(back).toStdString();
        // Stops this case before indexing points that are not there.
        if (back.points.size() != 2u) {
            ADD_FAILURE() << back.points.size() << " points read";
            continue;
        }
        EXPECT_EQ(back.points[0].cells, expected.cells);
        EXPECT_EQ(back.points[0].type, expected.type);
        EXPECT_EQ(back.points[1].cells, mission[1].cells);
    }
}

// A mission written by another tool with more than 7 decimals loads with
// them and saves them back as they were: a load and save changes no point.
TEST_F(MissionFile, ALoadAndSaveKeepsTheDigitsOfTheFile)
{
    // The positions carry 8 decimals and the altitude 9, and point 2 uses a decimal comma.
    put(path("in.wpl"), "[General]\nFileVersion=4\nNumberOfWaypoints=2\nMapfile=\n"
                        "[Point1]\nLatitude=-33.85678912\nLongitude=-151.21529678\nAltitude=12.345678901\nType=1\n"
                        "[Point2]\nLatitude=52,51234567\nLongitude=13.40123456\nAltitude=10\nType=1\n");
    const WplContent in = ReadWpl(path("in.wpl"));
    ASSERT_EQ(in.status, WplContent::Ok);
    ASSERT_EQ(in.points.size(), 2u);
    // The read keeps every decimal instead of rounding to 7.
    EXPECT_EQ(in.points[0].cells[ColLongitude], "-151.21529678");
    ASSERT_TRUE(WriteWpl(path("out.wpl"), in.points, QString()));
    const QByteArray text = bytes(path("out.wpl"));
    // Each value is written back as it was read; the comma becomes a point.
    for (const char *line : {"Latitude=-33.85678912", "Longitude=-151.21529678", "Altitude=12.345678901",
                             "Latitude=52.51234567", "Longitude=13.40123456"})
        EXPECT_TRUE(text.contains(QByteArray("\r\n") + line + "\r\n")) << line;
    // The CSV export keeps the same digits, each field in quotes.
    EXPECT_TRUE(CsvText(in.points).contains("\"-151.21529678\""));
}

// A mission file that is there but will not open is refused with its name
// and the system's reason, not read as an empty file.
TEST_F(MissionFile, AFileThatWillNotOpenSaysWhy)
{
    const QString file = path("loop.wpl"), other = path("other.wpl");
    // Two links pointing at each other exist but never resolve to a file.
    ASSERT_TRUE(QFile::link(other, file) && QFile::link(file, other));
    const WplContent back = ReadWpl(file);
    EXPECT_EQ(back.status, WplContent::Unreadable);
    // The system's reason for the loop is quoted in the refusal, along with the file's name.
    EXPECT_EQ(WplFaultText(back), "The WPL-File " + file + " cannot be read: Too many levels of symbolic links - abort !");
}

// A value the list itself would not keep is still no number.
TEST_F(MissionFile, AValueTheListWouldNotKeepIsRefused)
{
    // A climb rate of 5 makes the altitude count, so text in it is refused. With a climb of 0 the
    // same text read back fine above.
    put(path("m.wpl"), "[General]\nFileVersion=4\nNumberOfWaypoints=1\n[Point1]\nLatitude=1\nLongitude=2\n"
                       "ClimbRate=5\nAltitude=abc\n");
    const WplContent back = ReadWpl(path("m.wpl"));
    EXPECT_EQ(back.status, WplContent::BadPoint);
    EXPECT_EQ(WplFaultText(back), "Error while processing waypoint #1!\nAltitude=abc is not a number.");
}

// The map picture's name reads back as it was, whatever it holds: a line
// feed in it never starts lines of its own that the reader would take for
// points.
TEST_F(MissionFile, TheMapNameReadsBackAsItWas)
{
    // The map names hold line feeds with a whole fake point section, CR and NUL, '%' sequences,
    // blanks at the edges, quotation marks and letters beyond Latin-1.
    const QStringList names = {"area\n[Point1]\nLatitude=-33.9\nLongitude=151.2\n.jpg",
                               QString("a\rb") + QChar(0) + "c.jpg", "50%25 %0A.jpg", " quoted .jpg", "\"x.jpg\"",
                               "plain.jpg", QString::fromUtf8("Łódź.jpg"), QString::fromUtf8("%C5%81 Zürich 🗺.jpg"),
                               QString::fromUtf8("€uro Kraków.jpg")};
    for (const QString &map : names) {
        SCOPED_TRACE(map.toStdString());
        // Each name is written into the same file in turn.
        ASSERT_TRUE(WriteWpl(path("m.wpl"), twoPoints(), map));
        const WplContent back = ReadWpl(path("m.wpl"));
        EXPECT_EQ(back.status, WplContent::Ok);
        // The name must come back unchanged, even with line breaks or NUL inside it.
        EXPECT_EQ(back.mapFile, map);
        if (back.points.size() != 2u) {
            ADD_FAILURE() << back.points.size() << " points read";
            continue;
        }
        // Point 1 keeps its own position, so the fake section inside the name never became a
        // point.
        EXPECT_EQ(back.points[0].cells[ColLatitude], "52.5123457");
        EXPECT_EQ(back.points[0].cells[ColLongitude], "13.4012345");
    }
}

// The map's name is only a hint for loading the picture again: one with a
// character Windows-1252 has no code for is written as that character's
// UTF-8 bytes, each as %XX, on a line of plain text that Python's
// configparser reads; "%XX" a file from elsewhere holds stands as it is
// unless it spells such a character.
TEST_F(MissionFile, AMapNameOfAnyCharactersIsWrittenAsPlainText)
{
    // Ł has no Windows-1252 code, while ó has one.
    ASSERT_TRUE(WriteWpl(path("m.wpl"), twoPoints(), QString::fromUtf8("maps/Łódź.jpg")));
    // Ł is written as its UTF-8 bytes in %XX form, while ó stays a single byte of the file.
    EXPECT_TRUE(bytes(path("m.wpl")).contains("\r\nMapfile=%C5%81\xF3" "d%C5%BA.jpg\r\n"));
    // This read sets no optionxform, since only the value of Mapfile is needed.
    const QByteArray read = python(QStringLiteral("import configparser, sys\n"
                                                  "c = configparser.ConfigParser(interpolation=None)\n"
                                                  "c.read(sys.argv[1], encoding='cp1252')\n"
                                                  "print(c['General']['Mapfile'])\n"),
                                   {path("m.wpl")});
    // Python reads the %XX sequences as plain text and ó as its own letter.
    EXPECT_EQ(QString::fromUtf8(read).trimmed(), QString::fromUtf8("%C5%81ód%C5%BA.jpg"));
    const struct {
        QByteArray value;
        QString name;
    } fromElsewhere[] = {
        {"100%AB.jpg", "100%AB.jpg"},               // no UTF-8 lead byte
        {"%C3%B3.jpg", "%C3%B3.jpg"},               // "ó": the file holds it as it stands
        {"%C5%.jpg", "%C5%.jpg"},                   // cut short
        {"%c5%81.jpg", QString::fromUtf8("Ł.jpg")}, // either case
    };
    for (const auto &c : fromElsewhere) {
        SCOPED_TRACE(c.value.toStdString());
        // A file from elsewhere, with no points and only the map line under test.
        put(path("e.wpl"), "[General]\r\nFileVersion=4\r\nNumberOfWaypoints=0\r\nMapfile=" + c.value + "\r\n");
        EXPECT_EQ(ReadWpl(path("e.wpl")).mapFile, c.name);
    }
}

// A cell with a character the code page has no code for is refused with
// that character and its point named, and nothing is written; never a '?'
// in its place behind a success.
TEST_F(MissionFile, ACellTheFileCannotHoldIsRefusedNamingTheCharacter)
{
    MissionPoints red = twoPoints();
    // This latitude holds letters that Windows-1252 has no code for.
    red[1].cells[ColLatitude] = QString::fromUtf8("север");
    struct Case {
        const char *name;
        std::function<bool(QString &why)> write;
        QString reason;
    };
    // All three writers refuse with the first such character, its code point and the point from 1.
    // The WPL writers also name the key and its whole value; the CSV message does not.
    const std::vector<Case> cases = {
        {"a mission", [&](QString &why) { return WriteWpl(path("m.wpl"), red, QString(), &why); },
         QString::fromUtf8("The character \"с\" (U+0441) in point 2, Latitude=север has no code in Windows-1252, the "
                           "file's character set.")},
        {"a kept plan",
         [&](QString &why) {
             // The kept plan is written to a file of its own, which must not appear after the
             // refusal.
             QString kept = path("kept.wpl");
             return WriteKeptPlan(kept, red, QString::fromUtf8("Łódź.jpg"), &why);
         },
         QString::fromUtf8("The character \"с\" (U+0441) in point 2, Latitude=север has no code in Windows-1252, the "
                           "file's character set.")},
        {"the CSV export", [&](QString &why) { return WriteCsv(path("m.wpl"), red, &why); },
         QString::fromUtf8("The character \"с\" (U+0441) in point 2 has no code in Windows-1252, the file's "
                           "character set.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A file of known bytes, to check that a refused write leaves it untouched.
        put(path("m.wpl"), "old");
        QString why;
        // Each writer returns false and fills `why`.
        EXPECT_FALSE(c.write(why));
        EXPECT_EQ(why, c.reason);
        EXPECT_EQ(bytes(path("m.wpl")), "old");
        // Nothing new appears, not even the kept plan's own file.
        EXPECT_FALSE(QFileInfo::exists(path("kept.wpl")));
    }
    // FirstCellOutsideCp1252 finds the first cell the code page cannot hold.
    const std::optional<CellPlace> cell = FirstCellOutsideCp1252(red);
    ASSERT_TRUE(cell);
    // The place counts points from 0, while the messages above count from 1.
    EXPECT_EQ(cell->point, 1);
    EXPECT_EQ(cell->column, ColLatitude);
}

// A template moves every point by the same offset; the first lands on the
// target as a point added there would (rounded up to 1e-7 degree), and every
// position keeps the 7 decimals a file holds, also after a map click's target
// with all its digits.
TEST_F(MissionFile, ATemplateMovesEveryPointByTheSameOffsetTo7Decimals)
{
    struct Case {
        const char *name;
        std::vector<std::pair<const char *, const char *>> file;   // latitude, longitude
        double targetLat, targetLon;
        std::vector<std::pair<const char *, const char *>> moved;
    };
    // Worked number for the map click: the target is rounded up to 31.1398154 / 29.9771861. That
    // gives an offset of -16.9836413 / +18.2117540 from point 1. Point 3 at -0.0000001 / 0.0000001
    // then lands at -16.9836414 / 18.2117541. In the last case, -77.0427934999 rounds up to
    // -77.0427934.
    const Case cases[] = {
        {"the first point 0.01 degrees east of the target", {{"52.5", "13.41"}, {"52.6", "13.5"}}, 52.5, 13.4,
         {{"52.5", "13.4"}, {"52.6", "13.49"}}},
        {"a target from a map click",
         {{"48.1234567", "11.7654321"}, {"48.2234567", "11.8654321"}, {"-0.0000001", "0.0000001"}},
         31.1398153409091, 29.9771860227273,
         {{"31.1398154", "29.9771861"}, {"31.2398154", "30.0771861"}, {"-16.9836414", "18.2117541"}}},
        {"south of the equator, west of Greenwich", {{"-33.8567844", "-70.6482701"}, {"-33.8567845", "-70.6482699"}},
         -12.0463731001, -77.0427934999, {{"-12.0463731", "-77.0427934"}, {"-12.0463732", "-77.0427932"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MissionPoints m;
        for (const auto &[lat, lon] : c.file)
            m.push_back(filePoint(int(m.size()) + 1, WP, lat, lon, "P"));
        // ShiftMission changes the points in place and reports success with ok().
        ASSERT_TRUE(ShiftMission(m, c.targetLat, c.targetLon).ok());
        for (std::size_t i = 0; i < m.size(); ++i) {
            // Every moved position is compared as text with exactly 7 decimals or fewer.
            EXPECT_EQ(m[i].cells[ColLatitude], c.moved[i].first) << i;
            EXPECT_EQ(m[i].cells[ColLongitude], c.moved[i].second) << i;
        }
    }
}

// A template stays on the globe: a longitude moved past the date line comes
// round on the other side, either way; a point moved past a pole is refused,
// naming it, and the mission stays as the file held it.
TEST_F(MissionFile, ATemplateWrapsRoundTheDateLineAndStopsAtThePoles)
{
    struct Case {
        const char *name;
        std::vector<std::pair<const char *, const char *>> file;   // latitude, longitude
        double targetLat, targetLon;
        std::vector<std::pair<const char *, const char *>> moved;   // empty: refused
        int refusedPoint;
    };
    // Worked number: an offset of +159.999 takes 20.02 to 180.019, which wraps to -179.981. 0.5 +
    // 179.5 is exactly 180 and stays 180. Past the north pole, 10.01 + 79.999 = 90.009, so point 2
    // is refused, the first one past the pole.
    const Case cases[] = {
        {"eastwards over the date line", {{"10", "20"}, {"10", "20.02"}, {"10", "20.03"}}, 10, 179.999,
         {{"10", "179.999"}, {"10", "-179.981"}, {"10", "-179.971"}}, 0},
        {"westwards over the date line", {{"10", "20"}, {"10", "19.98"}}, 10, -179.99,
         {{"10", "-179.99"}, {"10", "179.99"}}, 0},
        {"onto the date line itself", {{"0", "0"}, {"0", "0.5"}, {"0", "-0.5"}}, 0, 179.5,
         {{"0", "179.5"}, {"0", "180"}, {"0", "179"}}, 0},
        {"up to the north pole", {{"10", "20"}, {"10.5", "20"}}, 89.5, 0, {{"89.5", "0"}, {"90", "0"}}, 0},
        {"past the north pole", {{"10", "20"}, {"10.01", "20"}, {"10.02", "20"}}, 89.999, 0, {}, 2},
        {"past the south pole", {{"10", "20"}, {"9.5", "20"}, {"9.99", "20"}}, -89.9, 0, {}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MissionPoints m;
        for (const auto &[lat, lon] : c.file)
            m.push_back(filePoint(int(m.size()) + 1, WP, lat, lon, "P"));
        // A copy, to show that a refused shift leaves every point as it was.
        const MissionPoints before = m;
        const ShiftResult r = ShiftMission(m, c.targetLat, c.targetLon);
        if (c.moved.empty()) {
            // A refusal names the first point past a pole, counted from 1, and the fault text
            // carries it as "#n".
            EXPECT_EQ(r.status, ShiftResult::PastPole);
            EXPECT_EQ(r.point, c.refusedPoint);
            EXPECT_TRUE(ShiftFaultText(r).contains(QStringLiteral("#%1").arg(c.refusedPoint))) << ShiftFaultText(r).toStdString();
            // No point was moved before the refusal, not even the ones that would have fitted.
            for (std::size_t i = 0; i < m.size(); ++i)
                EXPECT_EQ(m[i].cells, before[i].cells) << i;
            continue;
        }
        // A shift that stays between the poles must succeed.
        ASSERT_TRUE(r.ok());
        for (std::size_t i = 0; i < m.size(); ++i) {
            EXPECT_EQ(m[i].cells[ColLatitude], c.moved[i].first) << i;
            EXPECT_EQ(m[i].cells[ColLongitude], c.moved[i].second) << i;
        }
    }
}

TEST(CsvExport, HeaderQuotesAndLineEnds)
{
    // Every field is in quotes and the line ends with CRLF. There is no number column, and the
    // columns follow the WPL key names.
    const QByteArray header =
        "\"Latitude\",\"Longitude\",\"Radius\",\"Altitude\",\"ClimbRate\",\"DelayTime\",\"WP_Event_Channel_Value\","
        "\"Heading\",\"Speed\",\"CAM-Nick\",\"Type\",\"Prefix\",\"AutoTrigger\"\r\n";
    // An empty mission gives just the header.
    EXPECT_EQ(CsvText({}), header);
    MissionPoint p = filePoint(1, POI, "52.5", "13.4", "Q");
    // A quotation mark inside a cell is written doubled.
    p.cells[ColAltitude] = "1\"2";
    // The POI's type is written as the number 2.
    EXPECT_EQ(CsvText({p}), header + "\"52.5\",\"13.4\",\"20\",\"1\"\"2\",\"10\",\"5\",\"30\",\"-2\",\"30\",\"121\",\"2\",\"Q\",\"0\"\r\n");
}

} // namespace
