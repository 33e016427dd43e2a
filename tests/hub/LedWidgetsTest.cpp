// The LED widgets: the dot-matrix line draws its text, the raster keeps its cells.
#include "platform/widgets/LedMatrix.h"

#include <QImage>

#include <gtest/gtest.h>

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
    const auto h = platform::MatrixGlyph('H');
    EXPECT_TRUE(std::any_of(h.begin(), h.end(), [](unsigned char r) { return r != 0; }));
    for (unsigned char r : platform::MatrixGlyph(' '))
        EXPECT_EQ(r, 0);
    // Characters are drawn once and reused; new colours draw them anew.
    EXPECT_EQ(line.grab().toImage(), text);
    line.SetColors(QColor(255, 0, 0), QColor(40, 0, 0), QColor(0, 0, 0));
    const QImage red = line.grab().toImage();
    bool anyRed = false;
    for (int y = 0; y < red.height() && !anyRed; ++y)
        for (int x = 0; x < red.width() && !anyRed; ++x)
            anyRed = red.pixelColor(x, y) == QColor(255, 0, 0);
    EXPECT_TRUE(anyRed);
}

TEST(LedWidgets, RasterLightsOneCellAndIgnoresOutside)
{
    platform::TLedRaster raster;
    raster.LightOnly(15, 16);
    EXPECT_TRUE(raster.Cell(15 * 32 + 16));
    raster.LightOnly(31, 31);
    EXPECT_FALSE(raster.Cell(15 * 32 + 16));
    EXPECT_TRUE(raster.Cell(31 * 32 + 31));
    raster.SetCell(32 * 32, true);   // one beyond the last cell
    raster.LightOnly(32, 0);
    EXPECT_FALSE(raster.Cell(31 * 32 + 31));
    for (int i = 0; i < 32 * 32; ++i)
        ASSERT_FALSE(raster.Cell(i));
}
