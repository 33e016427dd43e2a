// Map pictures on their own: the JPEG comment against the libjpeg tools
// (cjpeg, djpeg, wrjpgcom, rdjpgcom), the geo text, the overlay's pixels and
// the blank map.
#include "common/mappicture/GeoComment.h"
#include "common/mappicture/JpegComment.h"
#include "common/mappicture/MapPicture.h"
#include "navigation/model/Geodesy.h"
#include "navigation/model/MapOverlay.h"
#include "navigation/model/NewMap.h"

#include "../support/FifoReads.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include <sys/resource.h>
#include <unistd.h>

using namespace nav;

namespace {

// Runs a tool with `input` on its standard input; its standard output.
QByteArray run(const QString &tool, const QStringList &args, const QByteArray &input = QByteArray(), int *exitCode = nullptr)
{
    QProcess p;
    p.start(tool, args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput();
}

bool haveTools()
{
    for (const char *t : {"cjpeg", "djpeg", "wrjpgcom", "rdjpgcom"})
        if (QStandardPaths::findExecutable(QLatin1String(t)).isEmpty())
            return false;
    return true;
}

// A small JPEG from cjpeg (which writes no comment).
QByteArray cjpegPicture()
{
    QByteArray ppm("P6\n16 8\n255\n");
    for (int i = 0; i < 16 * 8; ++i)
        ppm.append(char(i * 2)).append(char(255 - i)).append(char(i % 16 * 16));
    return run(QStringLiteral("cjpeg"), {}, ppm);
}

class JpegPeers : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveTools())
            GTEST_SKIP() << "libjpeg-turbo-progs not installed";
        plain = cjpegPicture();
        ASSERT_TRUE(plain.startsWith("\xFF\xD8\xFF\xE0"));
    }
    QByteArray plain;
};

TEST_F(JpegPeers, ReaderFindsNoneInCjpegOutputAndAForeignCommentBehindOtherSegments)
{
    EXPECT_EQ(ReadJpegComment(plain), QLatin1String(kNoComment));

    // 254 bytes behind the JFIF segment, written without a zero.
    const QByteArray text(254, 'g');
    const QByteArray tagged = run(QStringLiteral("wrjpgcom"), {QStringLiteral("-comment"), QString::fromLatin1(text)}, plain);
    ASSERT_GT(tagged.indexOf("\xFF\xFE"), 4);
    EXPECT_EQ(ReadJpegComment(tagged), QString::fromLatin1(text));

    // A longer one is cut at 255 bytes.
    const QByteArray longer(300, 'h');
    EXPECT_EQ(ReadJpegComment(run(QStringLiteral("wrjpgcom"), {QStringLiteral("-comment"), QString::fromLatin1(longer)}, plain)),
              QString(kCommentReadLimit, QLatin1Char('h')));
}

TEST_F(JpegPeers, WrittenGeoTextLeadsTheStreamAndThePeersReadAndDecodeIt)
{
    const QString geo = GeoText(10.5, 10.4, 20.1, 20.3);
    EXPECT_EQ(geo, "GEO-Information,10.500000:20.300000,10.500000:20.100000,10.400000:20.300000,10.400000:20.100000,0.000000");
    const QByteArray written = WriteJpegComment(plain, geo);
    EXPECT_TRUE(written.startsWith(QByteArray::fromHex("FFD8FFFE006B")));
    // Everything after the new segment is the old stream from its first segment.
    EXPECT_EQ(written.mid(6 + 104 + 1), plain.mid(2));
    EXPECT_EQ(ReadJpegComment(written), geo);

    QTemporaryDir dir;
    const QString path = dir.filePath("map.jpg");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(written);
    f.close();
    // rdjpgcom shows the closing zero byte as "\000".
    EXPECT_EQ(run(QStringLiteral("rdjpgcom"), {path}), geo.toLatin1() + "\\000\n");
    int rc = -1;
    const QByteArray ppm = run(QStringLiteral("djpeg"), {path}, QByteArray(), &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(ppm.startsWith("P6\n16 8\n"));
    EXPECT_TRUE(DecodePicture(written).has_value());
}

TEST_F(JpegPeers, WriterReplacesAFrontCommentAndKeepsOneFurtherOn)
{
    // A comment right after the start marker is replaced, byte for byte.
    const QByteArray once = WriteJpegComment(plain, QStringLiteral("first"));
    const QByteArray twice = WriteJpegComment(once, QStringLiteral("second text"));
    EXPECT_EQ(twice, WriteJpegComment(plain, QStringLiteral("second text")));

    // One behind the JFIF segment stays; the reader finds the new one first.
    const QByteArray foreign = run(QStringLiteral("wrjpgcom"), {QStringLiteral("-comment"), QStringLiteral("old")}, plain);
    const QByteArray both = WriteJpegComment(foreign, QStringLiteral("new"));
    EXPECT_EQ(both.mid(10), foreign.mid(2));
    EXPECT_EQ(ReadJpegComment(both), "new");
    QTemporaryDir dir;
    QFile f(dir.filePath("b.jpg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(both);
    f.close();
    EXPECT_EQ(run(QStringLiteral("rdjpgcom"), {f.fileName()}), "new\\000\nold\n");
}

TEST(JpegComment, OddStreamsEndWithoutHangOrOverflow)
{
    const struct {
        const char *name;
        QByteArray bytes;
        QString comment;
    } cases[] = {
        {"empty", QByteArray(), QStringLiteral("ERROR")},
        {"start marker only", QByteArray::fromHex("FFD8"), QStringLiteral("ERROR")},
        {"length 0 stops the walk", QByteArray::fromHex("FFD8FFE00000FFFE0005616200"), QStringLiteral("ERROR")},
        {"length 1 stops the walk", QByteArray::fromHex("FFD8FFE00001FFFE0005616200"), QStringLiteral("ERROR")},
        {"comment length 0", QByteArray::fromHex("FFD8FFFE0000414243"), QString()},
        {"comment length 1", QByteArray::fromHex("FFD8FFFE0001414243"), QString()},
        {"comment cut short", QByteArray::fromHex("FFD8FFFE00FF414243"), QStringLiteral("ABC")},
        {"marker without length", QByteArray::fromHex("FFD8FFFE"), QString()},
        {"segment past the end", QByteArray::fromHex("FFD8FFE0FFFF00"), QStringLiteral("ERROR")},
        {"text ends at its zero", QByteArray::fromHex("FFD8FFFE0007414200434400"), QStringLiteral("AB")},
        {"Windows-1252", QByteArray::fromHex("FFD8FFFE0005E98000"), QString::fromUtf8("é€")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReadJpegComment(c.bytes), c.comment) << c.name;

    // A 300-byte segment is cut at 255 bytes.
    QByteArray big = QByteArray::fromHex("FFD8FFFE012E");
    big.append(QByteArray(300, 'x'));
    EXPECT_EQ(ReadJpegComment(big).size(), kCommentReadLimit);
    // Writing onto something that is no stream keeps its bytes behind the
    // comment; too few for a start marker get one.
    EXPECT_EQ(WriteJpegComment(QByteArray::fromHex("FFD8FFFE00"), QStringLiteral("a")),
              QByteArray::fromHex("FFD8FFFE00046100FFFE00"));
    EXPECT_EQ(WriteJpegComment(QByteArray(), QStringLiteral("a")), QByteArray::fromHex("FFD8FFFE00046100"));
    EXPECT_EQ(ReadJpegComment(WriteJpegComment(QByteArray("\x01"), QStringLiteral("b"))), "b");
}

TEST(GeoComment, ReadsTenWordsWithTheHeaderAndRefusesWhatGivesNoScale)
{
    using O = GeoComment::Outcome;
    const struct {
        const char *comment;
        O outcome;
        int words;
    } cases[] = {
        {"GEO-Information,10.5:20.3,10.5:20.1,10.4:20.3,10.4:20.1,0", O::Corners, 10},
        {",,GEO-Information,,10.5::20.3,10.5:20.1,10.4:20.3,10.4:20.1,0,", O::Corners, 10},
        {"GEO-Information,10.5:20.3,10.5:20.1,10.4:20.3,10.4:20.1", O::WordCount, 9},
        {"GEO-Information,10.5:20.3,10.5:20.1,10.4:20.3,10.4:20.1,0,7", O::WordCount, 11},
        {"geo-information,10.5:20.3,10.5:20.1,10.4:20.3,10.4:20.1,0", O::WrongHeader, 10},
        {"GEO-Informationx,10.5:20.3,10.5:20.1,10.4:20.3,10.4:20.1,0", O::WrongHeader, 10},
        {"GEO-Information,10.5:20.3,10.5:20.1,10.5:20.3,10.5:20.1,0", O::BadCorners, 10},
        {"GEO-Information,10.5:20.1,10.5:20.1,10.4:20.1,10.4:20.1,0", O::BadCorners, 10},
        {"GEO-Information,1e999:20.3,1e999:20.1,10.4:20.3,10.4:20.1,0", O::BadCorners, 10},
        {"GEO-Information,nan:20.3,abc:20.1,10.4:20.3,10.4:20.1,0", O::Corners, 10},
    };
    for (const auto &c : cases) {
        const GeoComment g = ParseGeoComment(QString::fromLatin1(c.comment));
        EXPECT_EQ(g.outcome, c.outcome) << c.comment;
        EXPECT_EQ(g.words, c.words) << c.comment;
    }
    const GeoComment g = ParseGeoComment(GeoText(10.5, 10.4, 20.1, 20.3));
    ASSERT_EQ(g.outcome, O::Corners);
    const std::array<double, 8> corners{20.3, 10.5, 20.1, 10.5, 20.3, 10.4, 20.1, 10.4};
    EXPECT_EQ(g.corners, corners);
    // Letters read as 0; a number stops at what cannot continue it.
    EXPECT_EQ(LeadingNumber(QStringLiteral(" abc")), 0);
    EXPECT_EQ(LeadingNumber(QStringLiteral(" -12.5e1xyz ")), -125);
    EXPECT_EQ(LeadingNumber(QStringLiteral("3.")), 3);
    EXPECT_EQ(LeadingNumber(QStringLiteral("0x10")), 0);
}

TEST(GeoComment, TheCornerDialogTakesEdgesOnEarthOnly)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    const struct {
        const char *name;
        double top, bottom, left, right;
        bool onEarth, valid;
    } cases[] = {
        {"a map", 50.5, 49.5, 10, 12, true, true},
        {"the whole earth", 90, -90, -180, 180, true, true},
        {"across the date line, left east of right", 10, 0, 179, -179, true, true},
        {"upside down", 49.5, 50.5, 10, 12, true, false},
        {"no width", 50.5, 49.5, 10, 10, true, false},
        {"top 1e300", 1e300, 49.5, 10, 12, false, false},
        {"bottom -1e300", 50.5, -1e300, 10, 12, false, false},
        {"left -1000", 50.5, 49.5, -1000, 12, false, false},
        {"right 1000", 50.5, 49.5, 10, 1000, false, false},
        {"top 90.000001", 90.000001, 49.5, 10, 12, false, false},
        {"right 180.000001", 50.5, 49.5, 10, 180.000001, false, false},
        {"infinity", inf, 49.5, 10, 12, false, false},
        {"NaN", 50.5, 49.5, nan, 12, false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(EdgesOnEarth(c.top, c.bottom, c.left, c.right), c.onEarth) << c.name;
        EXPECT_EQ(ValidMapEdges(c.top, c.bottom, c.left, c.right), c.valid) << c.name;
    }
}

// A map of 1000 x 750 m around (lat, lon) shown 400 x 300 pixels.
OverlayInput mapAround(double lat, double lon)
{
    OverlayInput in;
    in.size = QSize(400, 300);
    in.map.MapCorners = *NewMapCorners(lat, lon, 1000, 750);
    in.map.UpdateMapScale(400, 300);
    in.showGrid = true;
    return in;
}

int pixelsOf(const QImage &img, QRgb colour, QRect area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += img.pixel(x, y) == colour;
    return n;
}

// Light text on black at `at`.
bool labelAt(const QImage &img, QPoint at)
{
    int light = 0;
    for (int y = at.y(); y < at.y() + 12; ++y)
        for (int x = at.x(); x < at.x() + 40; ++x) {
            const QRgb p = img.pixel(x, y);
            light += qAlpha(p) == 255 && qRed(p) > 150 && qRed(p) == qGreen(p) && qGreen(p) == qBlue(p);
        }
    const QRgb corner = img.pixel(at + QPoint(1, 1));
    return qAlpha(corner) == 255 && qRed(corner) == 0 && light > 5;
}

// The most grey pixels in one column near `x` (the grid's dotted line).
int greyColumn(const QImage &img, int x)
{
    int most = 0;
    for (int c = x - 2; c <= x + 2; ++c)
        most = std::max(most, pixelsOf(img, 0xFF808080, QRect(c, 120, 1, 180)));
    return most;
}

TEST(MapOverlay, DrawsGridCirclesAndLabelsFromTheNamedValues)
{
    OverlaySettings s;
    s.GridCenterX = 10;
    s.GridCenterY = 50;
    OverlayInput in = mapAround(50, 10);

    in.showGrid = false;
    const QImage none = DrawMapOverlay(s, in);
    EXPECT_EQ(pixelsOf(none, 0, none.rect()), 400 * 300);   // fully transparent

    in.showGrid = true;
    const QImage img = DrawMapOverlay(s, in);
    const QRgb grey = 0xFF808080, silver = kLabelSilver;
    // The grid centre lies at the picture's centre: a dotted line through it
    // and one every 100 m (40 pixels) beside it.
    EXPECT_GT(greyColumn(img, 200), 40);
    EXPECT_LT(greyColumn(img, 200), 180);
    EXPECT_GT(greyColumn(img, 240), 40);
    EXPECT_LT(pixelsOf(img, grey, QRect(220, 120, 1, 180)), 8);   // only where the rows cross
    // r2 = 250 m: 100 pixels right of the centre, dotted silver.
    EXPECT_GT(pixelsOf(img, silver, QRect(297, 140, 6, 20)), 0);
    EXPECT_TRUE(labelAt(img, {5, 20}));
    EXPECT_TRUE(labelAt(img, {5, 65}));
    EXPECT_FALSE(labelAt(img, {5, 80}));   // no home: no range

    // Ranges around home; home 0, 0 draws none of them.
    in.flyingRange = 300;
    in.descendRange = 200;
    EXPECT_FALSE(labelAt(DrawMapOverlay(s, in), {5, 80}));
    in.homeLon = 10;
    in.homeLat = 50;
    const QImage ranges = DrawMapOverlay(s, in);
    EXPECT_TRUE(labelAt(ranges, {5, 80}));
    EXPECT_TRUE(labelAt(ranges, {5, 95}));
    EXPECT_FALSE(labelAt(ranges, {5, 110}));   // the operating range is off by default
    EXPECT_GT(pixelsOf(ranges, 0xFFFF00FF, QRect(318, 140, 5, 20)), 0);   // fuchsia, 300 m

    // A grid of 0 m, or one finer than a pixel, draws labels and no lines.
    s.GridWidth = 0;
    const QImage flat = DrawMapOverlay(s, in);
    const QRect map(150, 0, 250, 300);   // beside the labels
    EXPECT_EQ(pixelsOf(flat, grey, map), 0);
    EXPECT_TRUE(labelAt(flat, {5, 20}));
    s.GridWidth = 1;
    s.GridHeight = 1;
    EXPECT_EQ(pixelsOf(DrawMapOverlay(s, in), grey, map), 0);
}

TEST(NewMap, CoversTheRectangleAndRefusesWhatHasNoSize)
{
    const auto c = NewMapCorners(60, 10, 500, 300);
    ASSERT_TRUE(c.has_value());
    const double right = (*c)[0], top = (*c)[1], left = (*c)[2], bottom = (*c)[5];
    EXPECT_NEAR(GetDistance(60, left, 60, 10), 250, 0.2);
    EXPECT_NEAR(GetDistance(60, right, 60, 10), 250, 0.2);
    EXPECT_NEAR(GetDistance(top, 10, 60, 10), 150, 0.1);
    EXPECT_NEAR(GetDistance(bottom, 10, 60, 10), 150, 0.1);
    EXPECT_EQ((*c)[3], top);
    EXPECT_EQ((*c)[4], right);
    EXPECT_EQ(RoundToE7(-0.12345678), -0.1234567);

    for (auto [lat, w, h] : {std::tuple{90.0, 500.0, 300.0}, {-89.95, 500.0, 300.0}, {std::nan(""), 500.0, 300.0},
                             {60.0, 0.0, 300.0}, {60.0, 500.0, -1.0}, {60.0, INFINITY, 300.0}}) {
        QString error;
        EXPECT_FALSE(NewMapCorners(lat, 10, w, h, &error).has_value()) << lat << " " << w << " " << h;
        EXPECT_FALSE(error.isEmpty());
    }

    const QImage img = BlankMapPicture(QSize(200, 100), *c);
    EXPECT_EQ(img.pixel(150, 80), 0xFF000000);
    EXPECT_GT(pixelsOf(img, kLabelSilver, QRect(5, 5, 150, 15)), 10);
}

// Decodes `bytes` under a budget of 2 MB: a picture of `size` that takes its
// share, or, with `refusal`, refused with that size and need and nothing taken.
void ExpectBudgetVerdict(const QByteArray &bytes, QSize size, const char *refusal)
{
    constexpr qint64 kBudget = 2 * 1024 * 1024;
    PictureBudget budget(kBudget);
    QString error;
    const auto picture = DecodePicture(bytes, &error, &budget);
    if (!refusal) {
        ASSERT_TRUE(picture.has_value()) << error.toStdString();
        EXPECT_EQ(picture->image.size(), size);
        EXPECT_EQ(budget.Left(), kBudget - picture->image.sizeInBytes());
        return;
    }
    EXPECT_FALSE(picture.has_value());
    EXPECT_EQ(error, QStringLiteral("The picture is too large: %1; the map's pictures may take 2 MB together, 2 MB are left.")
                         .arg(QLatin1String(refusal)));
    EXPECT_EQ(budget.Left(), kBudget);
}

// The budget is the one limit on a picture, whatever its depth: one that
// fits loads, one over it is refused with its size; never "unreadable"
// because a decoder counts more bytes a pixel than the picture takes.
TEST(PictureBudget, IsTheOneLimitWhateverTheDepth)
{
    const auto encode = [](QImage::Format format, QSize size, const char *kind) {
        QImage image(size, format);
        image.fill(Qt::gray);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, kind);
        EXPECT_TRUE(writer.write(image)) << kind << " " << writer.errorString().toStdString();
        return bytes;
    };
    const struct {
        const char *name;
        QImage::Format format;
        const char *kind;
        QSize size;
        const char *refusal;   // none: it loads
    } cases[] = {
        // One byte a pixel: 1.4 MB fits; 2.3 MB does not.
        {"grey JPEG in", QImage::Format_Grayscale8, "jpg", {1200, 1200}, nullptr},
        {"grey JPEG over", QImage::Format_Grayscale8, "jpg", {1600, 1500}, "1600 x 1500 pixels need 3 MB"},
        {"grey PNG in", QImage::Format_Grayscale8, "png", {1200, 1200}, nullptr},
        // Two bytes a pixel: 1.9 MB fits.
        {"grey16 PNG in", QImage::Format_Grayscale16, "png", {1000, 1000}, nullptr},
        // Four bytes a pixel: 1.9 MB fits; 4 MB does not.
        {"colour JPEG in", QImage::Format_RGB32, "jpg", {700, 700}, nullptr},
        {"colour JPEG over", QImage::Format_RGB32, "jpg", {1000, 1000}, "1000 x 1000 pixels need 4 MB"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ExpectBudgetVerdict(encode(c.format, c.size, c.kind), c.size, c.refusal);
    }
}

// The decoders' limit is one for the whole program: a picture judged by its
// own budget leaves every other image load what it had.
TEST(PictureBudget, LeavesOtherImageLoadsTheirLimit)
{
    const int before = QImageReader::allocationLimit();
    const auto encode = [](QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(image.save(&buffer, "png"));
        return bytes;
    };
    PictureBudget small(1024 * 1024);
    ASSERT_TRUE(DecodePicture(encode({10, 10}), nullptr, &small).has_value());
    EXPECT_EQ(QImageReader::allocationLimit(), before);

    QByteArray larger = encode({1200, 1200});
    QBuffer buffer(&larger);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QImage image = reader.read();
    EXPECT_EQ(image.size(), QSize(1200, 1200)) << reader.errorString().toStdString();
}

// A JPEG of `size` made by cjpeg with `options`, as such files are made.
QByteArray cjpeg(QSize size, const QStringList &options)
{
    QByteArray ppm = "P6\n" + QByteArray::number(size.width()) + ' ' + QByteArray::number(size.height()) + "\n255\n";
    ppm.reserve(ppm.size() + size.width() * size.height() * 3);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            ppm.append(char(x)).append(char(y)).append(char(x + y));
    int rc = -1;
    const QByteArray jpeg = run(QStringLiteral("cjpeg"), options, ppm, &rc);
    EXPECT_EQ(rc, 0);
    return jpeg;
}

// A JPEG decoded in several scans (progressive, or one scan per component)
// keeps every component's coefficients while it decodes: that counts with the
// picture, and a stream whose sum is over the budget is refused before it is
// decoded. Made by cjpeg, as such files are made.
TEST_F(JpegPeers, AProgressiveJpegCountsWhatItsDecoderHolds)
{
    QTemporaryDir dir;
    const QString scans = dir.filePath("scans.txt");
    {
        QFile f(scans);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("0;\n1;\n2;\n");
    }
    const QStringList progressive{QStringLiteral("-progressive")};
    const QStringList full{QStringLiteral("-sample"), QStringLiteral("1x1")}; // every component at full size
    const struct {
        const char *name;
        QSize size;
        QStringList options;
        const char *refusal; // none: it loads
    } cases[] = {
        // 1.6 MB of picture; the progressive stream holds 1.2 MB of coefficients beside it.
        {"baseline", {640, 640}, {}, nullptr},
        {"progressive over", {640, 640}, progressive, "640 x 640 pixels need 3 MB"},
        // 0.9 MB and 0.7 MB.
        {"progressive in", {480, 480}, progressive, nullptr},
        // Chroma at full size: 1.4 MB of coefficients.
        {"progressive, full chroma, over", {480, 480}, progressive + full, "480 x 480 pixels need 3 MB"},
        {"one scan per component, over", {480, 480}, full + QStringList{QStringLiteral("-scans"), scans},
         "480 x 480 pixels need 3 MB"},
        {"one scan for all, full chroma", {480, 480}, full, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray jpeg = cjpeg(c.size, c.options);
        ASSERT_TRUE(jpeg.startsWith("\xFF\xD8"));
        ExpectBudgetVerdict(jpeg, c.size, c.refusal);
    }
}

// libjpeg reads past bytes that no marker walk of our own would follow:
// FF 00 where a marker should stand, a segment length below 2, a zero after
// fill bytes. The count is libjpeg's own reading of the headers, so such a
// stream is counted as it decodes; one whose headers libjpeg refuses is no
// picture.
TEST_F(JpegPeers, OddHeadersAreCountedAsLibjpegReadsThem)
{
    const QByteArray progressive = cjpeg({640, 640}, {QStringLiteral("-progressive")});
    const QByteArray baseline = cjpeg({640, 640}, {});
    ASSERT_TRUE(progressive.startsWith("\xFF\xD8\xFF\xE0"));
    // Behind the JFIF segment, before the next marker.
    const qsizetype afterJfif = 4 + (std::uint8_t(progressive[4]) << 8 | std::uint8_t(progressive[5]));
    const auto inserted = [](QByteArray jpeg, qsizetype at, const char *hex) {
        return jpeg.insert(at, QByteArray::fromHex(hex));
    };
    const char *over = "640 x 640 pixels need 3 MB";
    const struct {
        const char *name;
        QByteArray bytes;
        const char *refusal; // none: it loads
    } cases[] = {
        {"FF 00 00 00 after the start marker", inserted(progressive, 2, "FF000000"), over},
        {"a segment of length 0", inserted(progressive, 2, "FFE10000"), over},
        {"a segment of length 1", inserted(progressive, afterJfif, "FFEE0001"), over},
        {"00 after fill bytes", inserted(progressive, afterJfif, "FFFF000000"), over},
        {"FF 00 before a baseline stream's frame", inserted(baseline, afterJfif, "FF00"), nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ExpectBudgetVerdict(c.bytes, {640, 640}, c.refusal);
    }

    // Headers libjpeg refuses: no count, no picture.
    const qsizetype scan = progressive.indexOf("\xFF\xDA");
    QByteArray badSampling = progressive;
    const qsizetype frame = badSampling.indexOf("\xFF\xC2");
    ASSERT_GT(frame, 0);
    badSampling[frame + 11] = char(0x55); // first component sampled 5 x 5
    for (const QByteArray &bytes : {progressive.first(scan), badSampling}) {
        PictureBudget budget(64 * 1024 * 1024);
        QString error;
        EXPECT_FALSE(DecodePicture(bytes, &error, &budget).has_value());
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(budget.Left(), 64 * 1024 * 1024);
    }
}

// A file whose size reads 0 may still hold bytes without end (/proc's
// pagemap): the reading itself stops one byte past the limit. In a child
// whose address space is bounded, so a read without bound ends there.
TEST(LoadPictureFile, AFileOfSizeZeroIsReadOnlyToTheLimit)
{
    const QString endless = QStringLiteral("/proc/self/pagemap");
    QFile probe(endless);
    if (!probe.open(QIODevice::ReadOnly) || probe.size() != 0 || probe.read(1).isEmpty())
        GTEST_SKIP() << "no /proc/self/pagemap that reads size 0";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto loadBounded = [&endless] {
        // What the process holds now and room for the limit, not more.
        rlimit room{};
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly))
            std::_Exit(2);
        room.rlim_cur = room.rlim_max = rlim_t(statm.readAll().split(' ').value(0).toLongLong()) * rlim_t(::getpagesize())
                                        + 3 * rlim_t(kMaxPictureFileBytes);
        if (::setrlimit(RLIMIT_AS, &room) != 0)
            std::_Exit(3);
        QString error;
        const bool loaded = LoadPictureFile(endless, &error).has_value();
        std::fprintf(stderr, "%s\n", qPrintable(error));
        std::_Exit(!loaded && error == QStringLiteral("The picture file is too large: more than 256 MB; a map picture "
                                                      "may have 256 MB at the most.") ? 0 : 1);
    };
    EXPECT_EXIT(loadBounded(), ::testing::ExitedWithCode(0), "too large: more than 256 MB");
}

// A picture file is a regular file: a FIFO chosen in the dialog would hold
// the program until a writer came; a folder or device is no picture either.
TEST(LoadPictureFile, RefusesWhatIsNoRegularFileWithoutWaiting)
{
    QTemporaryDir dir;
    const QStringList paths = NoRegularFiles(dir, "map.jpg");
    ASSERT_FALSE(paths.isEmpty());
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        QString error;
        bool loaded = true;
        EXPECT_TRUE(EndsWithoutAWriter(path, [&] { loaded = LoadPictureFile(path, &error).has_value(); }))
            << "the load waits for a writer";
        EXPECT_FALSE(loaded);
        EXPECT_EQ(error.toStdString(), "Not a regular file");
    }
}

} // namespace
