// The library as the program sees it: loaded by path, four entries, one
// window. Runs headless; nothing here needs OpenGL.
#include <gtest/gtest.h>

#include <QFile>
#include <QSlider>
#include <QTemporaryDir>
#include <QWidget>

#include "SkyvaneLibrary.h"

namespace {

// Loads the library, makes its window and finds the yaw-offset slider before each test.
class SkyvaneExports : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_TRUE(ConfigHome.isValid());
    // Each test gets an empty config folder of its own.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(ConfigHome.path()));
    ASSERT_TRUE(Lib.Load()) << qPrintable(Lib.Library.errorString());
    Window = Lib.Init();
    ASSERT_NE(Window, nullptr);
    Slider = Window->findChild<QSlider *>(QStringLiteral("GierOffset"));
    ASSERT_NE(Slider, nullptr);
    // Repeated Init calls return the same window, so the slider offset is reset so one test cannot
    // pass its offset to the next.
    Slider->setValue(0);
  }

  float Angle(const char *name) const { return Window->property(name).toFloat(); }

  QTemporaryDir ConfigHome;
  SkyvaneLibrary Lib;
  QWidget *Window = nullptr;
  QSlider *Slider = nullptr;
};

TEST_F(SkyvaneExports, OneHiddenWindowForEveryInit)
{
  EXPECT_EQ(Lib.Version(), 1);
  EXPECT_EQ(Lib.Init(), Window);
  EXPECT_EQ(Lib.Init(), Window);
  EXPECT_EQ(Window->windowTitle(), QStringLiteral("Simulation"));
  EXPECT_TRUE(Window->isWindow());
  EXPECT_FALSE(Window->isVisible());
  EXPECT_EQ(Slider->minimum(), -180);
  EXPECT_EQ(Slider->maximum(), 180);
  EXPECT_EQ(Slider->toolTip(), QStringLiteral("Gier-Offset"));
  // Never shown: nothing can be drawn yet.
  EXPECT_EQ(Lib.Draw(), 0);
}

TEST_F(SkyvaneExports, OnlyTheSignedLow16BitsOfEachAngleCount)
{
  const struct {
    int Slot;
    float Angle;
  } cases[] = {{70000, 4464.0f}, {40000, -25536.0f}, {-1, -1.0f}, {65536 + 90, 90.0f}, {-32768, -32768.0f}, {45, 45.0f}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Slot);
    Lib.SetValues(c.Slot, 0, 0);
    EXPECT_EQ(Angle("Gier"), c.Angle);
    Lib.SetValues(0, c.Slot, 0);
    EXPECT_EQ(Angle("Nick"), c.Angle);
    Lib.SetValues(0, 0, c.Slot);
    EXPECT_EQ(Angle("Roll"), c.Angle);
  }
}

TEST_F(SkyvaneExports, SliderOffsetIsTakenWhenAnglesArrive)
{
  Slider->setValue(30);
  Lib.SetValues(90, 5, -7);
  // Only Gier takes the offset: 90 - 30 = 60. Nick and Roll pass straight through.
  EXPECT_EQ(Angle("Gier"), 60.0f);
  EXPECT_EQ(Angle("Nick"), 5.0f);
  EXPECT_EQ(Angle("Roll"), -7.0f);

  // Moving the slider alone changes nothing until the next angles.
  Slider->setValue(-180);
  EXPECT_EQ(Angle("Gier"), 60.0f);
  Lib.SetValues(90, 5, -7);
  // The offset is read only when angles arrive: 90 - (-180) = 270.
  EXPECT_EQ(Angle("Gier"), 270.0f);
}

} // namespace
