// The LED widgets: the dot-matrix line draws its text, the raster keeps its cells.
#include "platform/widgets/LedMatrix.h"

#include <QImage>
#include <QPainter>

#include <cmath>

#include <gtest/gtest.h>

// A twenty-space line is the baseline with no dots lit. Replacing it with text of the same length
// can only change the image if some glyph lights a dot.
TEST(LedWidgets, MatrixLineDrawsLitDotsForText)
{
    platform::TVrMatrix line;
    line.resize(line.sizeHint());
    line.SetText("                    ");
    const QImage blank = line.grab().toImage();
    line.SetText("--=  Hovra-Tool  =--");
    EXPECT_EQ(line.Text(), "--=  Hovra-Tool  =--");
    const QImage text = line.grab().toImage();
    EXPECT_NE(blank, text);
    // Each glyph is a row of bytes, one per dot row, with the lit columns as bits. 'H' must have
    // at least one set bit, and a space must have none.
    const auto h = platform::MatrixGlyph('H');
    EXPECT_TRUE(std::any_of(h.begin(), h.end(), [](unsigned char r) { return r != 0; }));
    for (unsigned char r : platform::MatrixGlyph(' '))
        EXPECT_EQ(r, 0);
    // Characters are drawn once and reused; new colours draw them anew.
    EXPECT_EQ(line.grab().toImage(), text);
    // An exact (255, 0, 0) pixel can only come from the new lit colour. That shows the reused
    // characters were drawn again after SetColors.
    line.SetColors(QColor(255, 0, 0), QColor(40, 0, 0), QColor(0, 0, 0));
    const QImage red = line.grab().toImage();
    bool anyRed = false;
    for (int y = 0; y < red.height() && !anyRed; ++y)
        for (int x = 0; x < red.width() && !anyRed; ++x)
            anyRed = red.pixelColor(x, y) == QColor(255, 0, 0);
    EXPECT_TRUE(anyRed);
}

// The line as every dot drawn on its own (5 x 7 round dots, antialiased from
// 3 pixels a dot, in character cells of 6 x 8 dots centred in the line).
QImage MatrixLineDrawnDotByDot(const platform::TVrMatrix &line, const QColor &lit, const QColor &dark,
                               const QColor &background)
{
    QImage image(line.size(), QImage::Format_RGB32);
    image.fill(background);
    QPainter p(&image);
    const int columns = line.Columns();
    // The dot size is the largest that fits 6 dots per character across and 8 rows down, leaving 6
    // pixels of margin. Example: 250 x 22 with 20 columns gives min(244 / 120, 16 / 8) = 2.
    const double dot = std::min((line.width() - 6) / double(columns * 6), (line.height() - 6) / 8.0);
    // The leftover space is split evenly on both sides. For 250 pixels wide with a dot of 2, x0 =
    // (250 - 240) / 2 = 5.
    const double x0 = (line.width() - dot * columns * 6) / 2, y0 = (line.height() - dot * 8) / 2;
    for (int col = 0; col < columns; ++col) {
        // The size is rounded up so that a fractional dot size such as 2.5 still gives a cell
        // covering all its dots.
        QPixmap cell(QSize(int(std::ceil(6 * dot)), int(std::ceil(8 * dot))));
        cell.fill(background);
        QPainter c(&cell);
        c.setRenderHint(QPainter::Antialiasing, dot >= 3);
        c.setPen(Qt::NoPen);
        // Columns past the end of the text are drawn as spaces, so dark dots fill the rest of the
        // line.
        const auto rows = platform::MatrixGlyph(col < line.Text().size() ? line.Text()[col] : QChar(' '));
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 5; ++x) {
                // Bit 4 is the leftmost of the five columns, so column x tests bit 4 - x.
                c.setBrush(rows[size_t(y)] & (1u << (4 - x)) ? lit : dark);
                // A radius of 0.42 dot leaves a gap between neighbouring dots.
                c.drawEllipse(QPointF((x + 0.5) * dot, (y + 0.5) * dot), dot * 0.42, dot * 0.42);
            }
        c.end();
        p.drawPixmap(QPointF(x0 + col * 6 * dot, y0), cell);
    }
    return image;
}

TEST(LedWidgets, MatrixLineLooksAsWithEveryDotDrawnOnItsOwn)
{
    struct Case {
        const char *text;
        QSize size;   // empty: the line's own size
        QColor lit, dark, background;
    };
    const Case cases[] = {
        {"--=  Hovra-Tool  =--", {}, {0, 255, 64}, {0, 48, 16}, {0, 0, 0}},
        {"[HW connection lost]", {}, {255, 0, 0}, {40, 0, 0}, {0, 0, 0}},
        {"Batt 12.4V  GPS: 3D ", {20 * 6 * 4 + 6, 8 * 4 + 6}, {0, 255, 64}, {0, 48, 16}, {10, 10, 10}},
        {"abc", {20 * 6 * 2 + 10, 8 * 2 + 6}, {0, 255, 64}, {0, 48, 16}, {0, 0, 0}},
        {"dots 2.5 pixels apart", {306, 26}, {0, 255, 64}, {0, 48, 16}, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        platform::TVrMatrix line;
        if (c.size.isEmpty()) {
            line.resize(line.sizeHint());
        } else {
            line.setFixedSize(c.size);
        }
        line.SetColors(c.lit, c.dark, c.background);
        line.SetText(c.text);
        // The grab is converted to RGB32 so that the comparison with the reference image is made
        // in the same format.
        const QImage got = line.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(got, MatrixLineDrawnDotByDot(line, c.lit, c.dark, c.background));
    }
}

TEST(LedWidgets, RasterLightsOneCellAndIgnoresOutside)
{
    platform::TLedRaster raster;
    // Cells are indexed as first * 32 + second in a 32 x 32 grid. LightOnly turns off whatever was
    // lit before.
    raster.LightOnly(15, 16);
    EXPECT_TRUE(raster.Cell(15 * 32 + 16));
    raster.LightOnly(31, 31);
    EXPECT_FALSE(raster.Cell(15 * 32 + 16));
    EXPECT_TRUE(raster.Cell(31 * 32 + 31));
    raster.SetCell(32 * 32, true);   // one beyond the last cell
    // Both writes are out of range. The test expects the grid to end fully dark: LightOnly still
    // clears the lit cell, and neither call lights anything.
    raster.LightOnly(32, 0);
    EXPECT_FALSE(raster.Cell(31 * 32 + 31));
    for (int i = 0; i < 32 * 32; ++i)
        ASSERT_FALSE(raster.Cell(i));
}
