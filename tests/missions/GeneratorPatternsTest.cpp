// The generator's patterns and the camera footprint without windows: point
// counts, presets and headings as tables; positions checked by a Python
// script against great-circle geometry; the limits near the poles and
// across the date line; the camera models of "camera.ini".
#include "missions/model/CameraFootprint.h"
#include "missions/model/GeneratorPatterns.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>

namespace {

using namespace missions;

// The compass bearing from (lat0, lon0) to (lat, lon) over a short distance.
int bearingTo(double lat0, double lon0, double lat, double lon)
{
    // The east offset is scaled by cos(lat0) so that a degree of longitude counts as less ground
    // away from the equator: at lat0 = 60 it counts as half a degree. This flat approximation only
    // holds over the short distances the patterns use.
    const double east = (lon - lon0) * std::cos(lat0 * M_PI / 180);
    const double north = lat - lat0;
    // atan2(east, north) measures clockwise from north, within ±180 degrees; adding 360 and taking
    // fmod maps it into [0, 360). lround can still give 360, for example from 359.6.
    return int(std::lround(std::fmod(std::atan2(east, north) * 180 / M_PI + 360, 360)));
}

// Bearings are measured from point 0, the centre in the circle cases, to each later point, so the
// vector holds one entry fewer than the pattern. An empty or one-point pattern gives an empty
// vector.
std::vector<int> bearings(const Pattern &p)
{
    std::vector<int> out;
    // Applying % 360 to each bearing folds a rounded 360 back to 0, so due north matches the 0 in
    // the case tables.
    for (std::size_t i = 1; i < p.points.size(); ++i)
        out.push_back(bearingTo(p.points[0].lat, p.points[0].lon, p.points[i].lat, p.points[i].lon) % 360);
    return out;
}

TEST(Helpers, PolarPartsAndRounding)
{
    // These four checks pin the angle as a compass bearing: 90 puts the whole radius on X (east)
    // and 180 puts it on negative Y (south). This fits X = r·sin(angle) and Y = r·cos(angle).
    EXPECT_NEAR(PolarToX(10, 90), 10, 1e-8);
    EXPECT_NEAR(PolarToY(10, 90), 0, 1e-8);
    EXPECT_NEAR(PolarToX(10, 180), 0, 1e-8);
    EXPECT_NEAR(PolarToY(10, 180), -10, 1e-8);
    // Both values move upwards to the next 1e-7 step: 1.00000001 becomes 1.0000001 and -1.00000009
    // becomes -1.0. These checks therefore hold RoundToE7 to rounding towards +infinity, not to
    // the nearest step.
    EXPECT_DOUBLE_EQ(RoundToE7(1.00000001), 1.0000001);
    EXPECT_DOUBLE_EQ(RoundToE7(-1.00000009), -1.0);
}

TEST(Area, RunsAsASerpentineWithCurveDelaysAndTriggers)
{
    AreaParams p;
    // A rotation of 90 makes X run east, so the 4 × 3 grid starting at 0,0 gives 12 points whose
    // expected positions are plain multiples of kMetreInDegrees.
    p.xPoints = 4, p.yPoints = 3, p.meterX = 30, p.meterY = 15, p.rotation = 90;
    // The halt time of 2 reaches only the inner points of a row, because each row's ends halt 1.
    // The trigger of 7 reaches every point but the very first.
    p.haltTime = 2, p.autoTrigger = 7;
    const Pattern a = GenerateArea(0, 0, p);
    ASSERT_TRUE(a.ok());
    ASSERT_EQ(a.points.size(), 12u);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) {
            // Points are stored in flight order, row by row, so row * 4 + col indexes them; col is
            // the place within the row's flight, not the eastward position.
            const GeneratedPoint &pt = a.points[row * 4 + col];
            SCOPED_TRACE(testing::Message() << "row " << row << " col " << col);
            // Rows lie 15 m apart northwards; even rows run east, odd ones west.
            EXPECT_NEAR(pt.lat, row * 15 * kMetreInDegrees, 3e-7);
            // Odd rows are flown back westwards. For example, row 1, col 0 lies at along = 3,
            // which is 90 m east.
            const int along = row % 2 == 0 ? col : 3 - col;
            EXPECT_NEAR(pt.lon, along * 30 * kMetreInDegrees, 4e-7);
            // A row's first and last points (the turns) halt 1 and its inner points halt 2.
            EXPECT_EQ(*pt.haltTime, col == 0 || col == 3 ? 1 : 2);
            // Only the first point of the whole pattern has trigger 0.
            EXPECT_EQ(*pt.autoTrigger, row == 0 && col == 0 ? 0 : 7);
            // Area points are type 1; the circle's point of interest is type 2.
            EXPECT_EQ(pt.type, 1);
            // Without headingToFront, no heading cell is set.
            EXPECT_FALSE(pt.headingCell);
        }
}

TEST(Area, SingleColumnsAndHeadingsToTheFront)
{
    AreaParams one;
    // With one column, every point is both the first and the last of its row, so each halts 1.
    one.xPoints = 1, one.yPoints = 5;
    for (const GeneratedPoint &pt : GenerateArea(10, 10, one).points)
        EXPECT_EQ(*pt.haltTime, 1);

    AreaParams h;
    // The rotation of -300 is brought to 60 before use, as the expected headings below show.
    h.xPoints = 3, h.yPoints = 4, h.rotation = -300, h.headingToFront = true;
    const Pattern a = GenerateArea(10, 10, h);
    ASSERT_EQ(a.points.size(), 12u);
    // The first point has no leg flown into it, so its heading cell is 0.
    EXPECT_EQ(*a.points[0].headingCell, 0);
    // All other headings stay in 1..360, never 0, so due north is written as 360.
    for (std::size_t i = 1; i < a.points.size(); ++i) {
        EXPECT_GE(*a.points[i].headingCell, 1) << i;
        EXPECT_LE(*a.points[i].headingCell, 360) << i;
    }
    // Rotation -300 is 60: even rows fly 60, odd rows 240, each row's first
    // point is reached along Y (330).
    EXPECT_EQ(*a.points[1].headingCell, 60);
    // With 3 points per row, index 3 is the first point of row 1, reached by the step along Y.
    EXPECT_EQ(*a.points[3].headingCell, 330);
    // Index 4 flies back along row 1: 60 + 180 = 240.
    EXPECT_EQ(*a.points[4].headingCell, 240);

    AreaParams north;
    north.xPoints = 2, north.yPoints = 1, north.headingToFront = true;
    // With the default rotation, the leg from the first point to the second runs due north, which
    // is written as 360, not 0.
    EXPECT_EQ(*GenerateArea(10, 10, north).points[1].headingCell, 360);
}

TEST(Circle, PointsRunRoundThePointOfInterest)
{
    struct Case {
        int n, arc;
        bool ccw;
        std::vector<int> bearings;
    };
    // The circle points are spread in steps of arc / n from the start bearing: 360 / 4 gives steps
    // of 90, and 90 / 3 gives steps of 30, so the last point never repeats the first. Setting ccw
    // walks the same steps the other way round.
    const Case cases[] = {
        {4, 360, false, {0, 90, 180, 270}},
        {4, 360, true, {0, 270, 180, 90}},
        {3, 90, false, {0, 30, 60}},
    };
    for (const Case &c : cases) {
        CircleParams p;
        p.points = c.n, p.arc = c.arc, p.ccw = c.ccw, p.radius = 25;
        // The pattern holds the point of interest first, as type 2, followed by the n circle
        // points, hence n + 1 points.
        const Pattern circle = GenerateCircle(47, 8, p);
        ASSERT_EQ(circle.points.size(), std::size_t(c.n + 1));
        EXPECT_EQ(circle.points[0].type, 2);
        EXPECT_EQ(bearings(circle), c.bearings) << c.n << " " << c.arc << " " << c.ccw;
    }
    CircleParams closed;
    // Closing appends a copy of the first circle point: 1 + 6 + 1 = 8 points.
    closed.points = 6, closed.close = true;
    const Pattern c = GenerateCircle(47, 8, closed);
    ASSERT_EQ(c.points.size(), 8u);
    EXPECT_EQ(c.points.back().lat, c.points[1].lat);
    EXPECT_EQ(c.points.back().lon, c.points[1].lon);
}

TEST(Panorama, HeadingsSpreadOverAFullTurn)
{
    struct Case {
        int offset;
        bool ccw;
        std::vector<int> headings;
    };
    // The headings start at the offset and step 90 degrees for 4 points. Setting ccw negates the
    // offset and the steps: for offset 10, -10 gives 350 and then 260. North is written as 360,
    // and an offset of -359 becomes 1.
    const Case cases[] = {
        {10, false, {10, 100, 190, 280}},
        {10, true, {350, 260, 170, 80}},
        {0, false, {360, 90, 180, 270}},
        {-359, false, {1, 91, 181, 271}},
        {359, true, {1, 271, 181, 91}},
    };
    for (const Case &c : cases) {
        PanoramaParams p;
        p.points = 4, p.offset = c.offset, p.ccw = c.ccw;
        // Every panorama point stays at the start position; only the heading changes.
        const Pattern pano = GeneratePanorama(50, 7, p);
        std::vector<int> got;
        for (const GeneratedPoint &pt : pano.points) {
            got.push_back(*pt.heading);
            EXPECT_EQ(pt.lat, 50);
            EXPECT_EQ(pt.lon, 7);
        }
        EXPECT_EQ(got, c.headings) << c.offset << " " << c.ccw;
    }
}

TEST(AutoTrigger, RowsFlownBetweenTheirEnds)
{
    // A row of 4 points 30 m apart spans 3 × 30 = 90 m. It becomes 2 points, one at each end, with
    // a trigger every 30 m.
    const std::optional<AutoTriggerRows> r = ConvertToAutoTrigger(30, 4, 30);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->autoTrigger, 30);
    EXPECT_EQ(r->meterX, 90);
    EXPECT_EQ(r->xPoints, 2);
    // Rows of 2 points or 1 point already consist only of their ends, so there is nothing to
    // convert and no value is returned.
    EXPECT_FALSE(ConvertToAutoTrigger(30, 2, 30));
    EXPECT_FALSE(ConvertToAutoTrigger(30, 1, 30));
}

TEST(Limits, PolesAreRefusedAndTheDateLineIsCrossed)
{
    AreaParams small;
    // Starts this close to either pole are refused outright, even for the default, small pattern.
    EXPECT_FALSE(GenerateArea(89.99, 0, small).ok());
    EXPECT_FALSE(GenerateArea(-89.95, 0, small).ok());
    EXPECT_FALSE(GenerateCircle(89.95, 0, CircleParams{}).ok());
    EXPECT_FALSE(GeneratePanorama(-89.95, 0, PanoramaParams{}).ok());

    // Here the start is valid, but the second row would lie past the pole. A failed pattern
    // carries no points and an error text that names the latitude limit.
    AreaParams north;   // 20,000 km north: past the pole
    north.xPoints = 1, north.yPoints = 2, north.rotation = 90, north.meterY = 2e7;
    const Pattern n = GenerateArea(0, 0, north);
    EXPECT_FALSE(n.ok());
    EXPECT_TRUE(n.points.empty());
    EXPECT_TRUE(n.error.contains("89.9"));

    CircleParams wide;   // the circle's north point would pass the limit
    wide.radius = 500;
    // A radius of 500 m is roughly 0.0045 degrees, which would put the circle's north point beyond
    // the limit that the start alone respects.
    EXPECT_FALSE(GenerateCircle(89.897, 0, wide).ok());

    AreaParams east;   // 30,000 km east
    // Three legs of 10,000 km east cross the date line. Every longitude must come back within
    // ±180, and every latitude within ±90.
    east.xPoints = 4, east.yPoints = 2, east.rotation = 90, east.meterX = 1e7;
    const Pattern e = GenerateArea(10, 170, east);
    ASSERT_TRUE(e.ok());
    for (const GeneratedPoint &pt : e.points) {
        EXPECT_LE(std::fabs(pt.lon), 180);
        EXPECT_LE(std::fabs(pt.lat), 90);
    }
}

// Positions against Python's great-circle walk: within a centimetre and
// the rounding of each step walked (1e-7 degree, 1.1 cm at most).
TEST(Positions, MatchGreatCircleGeometry)
{
    struct AreaCase {
        const char *name;
        double lat, lon;
        AreaParams p;
    };
    AreaParams equator;
    equator.xPoints = 4, equator.yPoints = 3, equator.meterX = 30, equator.meterY = 15, equator.rotation = 90;
    AreaParams turned;
    turned.xPoints = 5, turned.yPoints = 4, turned.meterX = 40, turned.meterY = 25, turned.rotation = 30;
    AreaParams reversed;
    // A negative meterX lays the rows out in the opposite direction, and the rotation of -300 is
    // checked together with it.
    reversed.xPoints = 3, reversed.yPoints = 3, reversed.meterX = -20, reversed.meterY = 12, reversed.rotation = -300;
    const AreaCase areas[] = {{"area equator", 0, 0, equator},
                              {"area turned", 52.52, 13.40, turned},
                              {"area reversed", -33.86, 151.21, reversed}};
    struct CircleCase {
        const char *name;
        double lat, lon;
        CircleParams p;
    };
    CircleParams four;
    four.points = 4;
    CircleParams arc;
    arc.points = 3, arc.arc = 90, arc.radius = 120;
    CircleParams ccw;
    // This case combines counter-clockwise order, a rotation, a radius that is not a round number,
    // and the closing point.
    ccw.points = 10, ccw.ccw = true, ccw.rotation = 45, ccw.radius = 333.3, ccw.close = true;
    const CircleCase circles[] = {{"circle four", 47.37, 8.54, four},
                                  {"circle arc", 60.17, 24.94, arc},
                                  {"circle ccw", -45.0, -70.0, ccw}};
    QJsonArray cases;
    // Each point is turned into a [lat, lon] pair, which the script compares with its own walk.
    auto pointsOf = [](const Pattern &pattern) {
        QJsonArray pts;
        for (const GeneratedPoint &pt : pattern.points)
            pts.append(QJsonArray{pt.lat, pt.lon});
        return pts;
    };
    // Each case records its inputs next to the generated points, so the script can rebuild the
    // pattern independently.
    for (const AreaCase &c : areas)
        cases.append(QJsonObject{{"kind", "area"}, {"name", c.name}, {"start", QJsonArray{c.lat, c.lon}},
                                 {"nx", c.p.xPoints}, {"ny", c.p.yPoints}, {"dx", c.p.meterX}, {"dy", c.p.meterY},
                                 {"rotation", c.p.rotation}, {"points", pointsOf(GenerateArea(c.lat, c.lon, c.p))}});
    for (const CircleCase &c : circles)
        cases.append(QJsonObject{{"kind", "circle"}, {"name", c.name}, {"start", QJsonArray{c.lat, c.lon}},
                                 {"n", c.p.points}, {"rotation", c.p.rotation}, {"arc", c.p.arc},
                                 {"radius", c.p.radius}, {"ccw", c.p.ccw}, {"close", c.p.close},
                                 {"points", pointsOf(GenerateCircle(c.lat, c.lon, c.p))}});
    QTemporaryDir dir;
    QFile f(dir.filePath("patterns.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(cases).toJson());
    f.close();
    QProcess py;
    // The script receives the JSON path and 0.016, which it uses as the tolerance for every point.
    py.start(QStringLiteral(PYTHON_PROGRAM), {QStringLiteral(PATTERN_SCRIPT), f.fileName(), QStringLiteral("0.016")});
    // If the script does not finish within 60 seconds, the test fails and does not hang.
    ASSERT_TRUE(py.waitForFinished(60000));
    // A non-zero exit code means a point was outside the tolerance. The script's output and errors
    // are printed with the failure.
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardOutput().toStdString() << py.readAllStandardError().toStdString();
}

// ---------------------------------------------------------------- camera

std::array<double, kCameraInputCount> inputs(double w, double h, double f, double alt, double ox, double oy)
{
    // The order is chip width, chip height, focal length, altitude, overlap X and overlap Y, the
    // same order in which FirstInputOutOfRange checks them.
    return {w, h, f, alt, ox, oy};
}

TEST(CameraFootprint, SpacingsFromChipLensAltitudeAndOverlap)
{
    // The ground size is chip size / focal length × altitude: 22.3 / 18 × 100 ≈ 123.9 m and 14.9 /
    // 18 × 100 ≈ 82.8 m.
    const Footprint d = ComputeFootprint(inputs(22.3, 14.9, 18, 100, 40, 40));
    EXPECT_NEAR(d.groundWidth, 123.9, 0.05);
    EXPECT_NEAR(d.groundHeight, 82.8, 0.05);
    // spacingX comes from the ground height: 82.8 × 0.6 ≈ 49.7, which rounds to 50. spacingY comes
    // from the ground width: 123.9 × 0.6 ≈ 74.3, which rounds to 74.
    EXPECT_EQ(d.spacingX, 50);
    EXPECT_EQ(d.spacingY, 74);
    const Footprint none = ComputeFootprint(inputs(22.3, 14.9, 18, 100, 0, 0));
    // With no overlap, the spacings are the rounded ground sizes, 83 and 124.
    EXPECT_EQ(none.spacingX, 83);
    EXPECT_EQ(none.spacingY, 124);
    const Footprint most = ComputeFootprint(inputs(22.3, 14.9, 18, 100, 99, 99));
    // With 99% overlap: 0.83 rounds to 1, and 1.24 rounds to 1.
    EXPECT_EQ(most.spacingX, 1);
    EXPECT_EQ(most.spacingY, 1);
    // The preview offset is the size × (1 - overlap): 60 × 0.6 = 36 and 40 × 0.6 = 24. The value
    // 0.06 still shows as 1 here.
    EXPECT_EQ(OverlapPreviewOffset(40, 60), 36);
    EXPECT_EQ(OverlapPreviewOffset(40, 40), 24);
    EXPECT_EQ(OverlapPreviewOffset(99.9, 60), 1);
}

TEST(CameraFootprint, TheFirstInputOutOfRangeIsNamed)
{
    EXPECT_FALSE(FirstInputOutOfRange(inputs(22.3, 14.9, 18, 100, 40, 40)));
    // The inputs are checked in order and only the first bad one is reported.
    EXPECT_EQ(FirstInputOutOfRange(inputs(0.5, 14.9, 18, 100, 40, 40)), ChipWidth);
    // Both the height (101) and the focal length (1) are out of range here; ChipHeight is named
    // because it is checked first.
    EXPECT_EQ(FirstInputOutOfRange(inputs(22.3, 101, 1, 100, 40, 40)), ChipHeight);
    EXPECT_EQ(FirstInputOutOfRange(inputs(22.3, 14.9, 1, 100, 40, 40)), FocalLength);
    EXPECT_EQ(FirstInputOutOfRange(inputs(22.3, 14.9, 18, 1001, 40, 40)), Altitude);
    EXPECT_EQ(FirstInputOutOfRange(inputs(22.3, 14.9, 18, 100, 100, 40)), OverlapX);
    // NaN counts as out of range.
    EXPECT_EQ(FirstInputOutOfRange(inputs(22.3, 14.9, 18, 100, 40, NAN)), OverlapY);
}

class CameraFile : public ::testing::Test {
protected:
    // Each call overwrites camera.ini in the fixture's temporary folder. QFile's destructor closes
    // and flushes it when the function returns.
    QString write(const QByteArray &text)
    {
        QFile f(dir.filePath("camera.ini"));
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return f.fileName();
    }
    // Model i gets width 10 + i + 0.5 and height 5 + i + 0.25, written with CRLF line ends.
    static QByteArray models(int n)
    {
        QByteArray out;
        for (int i = 0; i < n; ++i)
            out += "[Model " + QByteArray::number(i) + "]\r\nChipWidth=" + QByteArray::number(10 + i) +
                   ".5\r\nChipHeight=" + QByteArray::number(5 + i) + ".25\r\n";
        return out;
    }
    QTemporaryDir dir;
};

TEST_F(CameraFile, ModelsInFileOrderAfterManually)
{
    // 48 models plus the leading "manually" entry make 49 names.
    const auto list = ReadCameraList(write(models(48)), "manually");
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->tooMany);
    ASSERT_EQ(list->names.size(), 49);
    EXPECT_EQ(list->names[0], "manually");
    EXPECT_EQ(list->names[1], "Model 0");
    EXPECT_EQ(list->names[48], "Model 47");
    // Entry 0, "manually", carries the standard chip of 22.3 × 14.9.
    EXPECT_DOUBLE_EQ(list->chips[0].width, 22.3);
    EXPECT_DOUBLE_EQ(list->chips[0].height, 14.9);
    // Model 47: 10 + 47 + 0.5 = 57.5 and 5 + 47 + 0.25 = 52.25.
    EXPECT_DOUBLE_EQ(list->chips[48].width, 57.5);
    EXPECT_DOUBLE_EQ(list->chips[48].height, 52.25);

    // One model more sets tooMany and leaves the names empty, so 48 is the largest count these
    // checks accept.
    const auto tooMany = ReadCameraList(write(models(49)), "manually");
    ASSERT_TRUE(tooMany);
    EXPECT_TRUE(tooMany->tooMany);
    EXPECT_TRUE(tooMany->names.isEmpty());
}

TEST_F(CameraFile, MissingOrBadValuesTakeTheStandardChip)
{
    // Section A has a width that cannot be parsed, B uses a comma decimal and no width, and C has
    // an infinite width. Each of them falls back to the standard chip for both sizes.
    const auto list = ReadCameraList(write("[A]\nChipWidth=abc\n[B]\nChipHeight=7,5\nOther=1\n[C]\nChipWidth=inf\n"),
                                      "manually");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->chips.size(), 4u);
    for (int i = 1; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(list->chips[i].width, 22.3) << i;
        EXPECT_DOUBLE_EQ(list->chips[i].height, 14.9) << i;
    }
    // A missing file is the one case shown that returns no list at all. The other failures return
    // a list that carries the reason.
    EXPECT_FALSE(ReadCameraList(dir.filePath("none.ini"), "manually"));
    QFile big(dir.filePath("big.ini"));
    big.open(QIODevice::WriteOnly);
    // The file is one byte over kMaxCameraFileBytes.
    big.write(QByteArray(kMaxCameraFileBytes + 1, ';'));
    big.close();
    // Too large to be a camera list: no list, and the reason.
    const auto tooLarge = ReadCameraList(big.fileName(), "manually");
    ASSERT_TRUE(tooLarge);
    EXPECT_TRUE(tooLarge->tooLarge);
    EXPECT_TRUE(tooLarge->names.isEmpty());
    EXPECT_TRUE(tooLarge->chips.empty());
    // A list not read to its end is no list either, and says why.
    const auto unread = ReadCameraList(write("[A]\nChipWidth=1\n" + QByteArray(70000, 'x') + "\n[B]\n"), "manually");
    ASSERT_TRUE(unread);
    EXPECT_EQ(unread->readError, "Line 3 is longer than 65536 characters");
    EXPECT_TRUE(unread->names.isEmpty());
    EXPECT_TRUE(unread->chips.empty());
    // There but no file to read: a folder is refused unread, a link that
    // leads nowhere but to itself says why; neither is taken as missing.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.ini"));
    const auto folder = ReadCameraList(dir.filePath("folder.ini"), "manually");
    ASSERT_TRUE(folder);
    // A folder is reported through the same tooLarge flag as an oversized file.
    EXPECT_TRUE(folder->tooLarge);
    EXPECT_TRUE(folder->names.isEmpty());
    // The link points to itself, so opening it fails with the system's error text.
    ASSERT_TRUE(QFile::link(dir.filePath("loop.ini"), dir.filePath("loop.ini")));
    const auto loop = ReadCameraList(dir.filePath("loop.ini"), "manually");
    ASSERT_TRUE(loop);
    EXPECT_EQ(loop->readError, "Too many levels of symbolic links");
    EXPECT_TRUE(loop->names.isEmpty());
}

// The shipped list, as any INI reader sees it: a dozen models whose chips
// the tool's edits take.
TEST(ShippedCameraFile, ReadsWithPythonsConfigparser)
{
    // The script keeps the keys' case (optionxform = str) and reads as cp1252. It requires at
    // least 12 sections, each with a width and a height in 1..100 and the width not smaller than
    // the height, and prints the section count.
    const char *script = R"(
import configparser, sys
c = configparser.ConfigParser()
c.optionxform = str
c.read(sys.argv[1], encoding='cp1252')
assert len(c.sections()) >= 12, c.sections()
for s in c.sections():
    w, h = float(c[s]['ChipWidth']), float(c[s]['ChipHeight'])
    assert 1 <= w <= 100 and 1 <= h <= 100 and w >= h, s
print(len(c.sections()))
)";
    QProcess py;
    py.start(QStringLiteral(PYTHON_PROGRAM), {QStringLiteral("-c"), QString::fromLatin1(script), QStringLiteral(SHIPPED_CAMERA_INI)});
    ASSERT_TRUE(py.waitForFinished(60000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    const auto list = ReadCameraList(QStringLiteral(SHIPPED_CAMERA_INI), "manually");
    ASSERT_TRUE(list);
    // 13 names are 12 models plus "manually", which matches the 12 that the script printed.
    EXPECT_EQ(list->names.size(), 13);
    EXPECT_EQ(QString::fromLatin1(py.readAllStandardOutput()).trimmed(), "12");
}

} // namespace
