// Frames of the real library under an X server with Mesa (xvfb-run): the
// model's parts are checked by region, through the colours they are drawn in.
#include <gtest/gtest.h>
#include "../support/WaitUntil.h"

#include <algorithm>
#include <functional>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QSlider>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>

#include "SkyvaneLibrary.h"

namespace {

bool OpenGLAvailable()
{
  QOpenGLContext context;
  return context.create();
}

bool IsRed(QRgb c) { return qRed(c) > 60 && qRed(c) > 2 * qGreen(c) && qRed(c) > 2 * qBlue(c); }
bool IsBlue(QRgb c) { return qBlue(c) > 40 && qBlue(c) > 2 * qRed(c) && qBlue(c) > 2 * qGreen(c); }
bool IsGrey(QRgb c)
{
  const int hi = std::max({qRed(c), qGreen(c), qBlue(c)});
  const int lo = std::min({qRed(c), qGreen(c), qBlue(c)});
  return hi > 40 && hi - lo < 24;
}
bool IsBackground(QRgb c) { return qRed(c) < 8 && qGreen(c) < 8 && qBlue(c) < 8; }

class SkyvaneRender : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    Home = new QTemporaryDir;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(Home->path()));
  }
  static void TearDownTestSuite()
  {
    delete Home;
    Home = nullptr;
  }

  void SetUp() override
  {
    if (!OpenGLAvailable())
      GTEST_SKIP() << "no OpenGL on this display: run under xvfb-run with QT_QPA_PLATFORM=xcb";
    ASSERT_TRUE(Lib.Load()) << qPrintable(Lib.Library.errorString());
    Window = Lib.Init();
    ASSERT_NE(Window, nullptr);
    Slider = Window->findChild<QSlider *>(QStringLiteral("GierOffset"));
    ASSERT_NE(Slider, nullptr);
    Slider->setValue(0);
    Window->show();
    // The OpenGL view comes with the first show.
    View = Window->findChild<QOpenGLWidget *>();
    ASSERT_NE(View, nullptr);
    ASSERT_TRUE(waitUntil([this] { return Window->windowHandle() && Window->windowHandle()->isExposed() && View->isValid(); }))
        << "the 3D window did not come up";
    // The first frame may still be on its way; from here on frames are ours.
    ASSERT_TRUE(waitUntil([this] { return Lib.Draw() != 0; }));
  }

  // The frame for the given angles, as the program would have it drawn.
  QImage Frame(int yaw, int nick, int roll, const char *dumpName = nullptr)
  {
    Lib.SetValues(yaw, nick, roll);
    EXPECT_NE(Lib.Draw(), 0);
    QImage image = View->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    const QByteArray dump = qgetenv("SKYVANE_FRAME_DUMP");  // a folder to look at frames
    if (!dump.isEmpty() && dumpName) {
      const QDir folder(QString::fromLocal8Bit(dump));
      image.save(folder.filePath(QString::fromLatin1(dumpName) + ".png"));
      Window->grab().save(folder.filePath(QString::fromLatin1(dumpName) + "-window.png"));
    }
    return image;
  }

  // Whether any pixel in the square of half size `r` around (x, y) matches.
  static bool AnyNear(const QImage &image, int x, int y, int r, bool (*match)(QRgb))
  {
    for (int yy = y - r; yy <= y + r; ++yy)
      for (int xx = x - r; xx <= x + r; ++xx)
        if (image.valid(xx, yy) && match(image.pixel(xx, yy)))
          return true;
    return false;
  }

  // Pixels per model unit at the model's centre depth (45 degree view, 5.25 away).
  double Scale(const QImage &image) const { return image.height() / 2.0 / 0.41421356 / 5.25; }

  static QTemporaryDir *Home;
  SkyvaneLibrary Lib;
  QWidget *Window = nullptr;
  QOpenGLWidget *View = nullptr;
  QSlider *Slider = nullptr;
};

QTemporaryDir *SkyvaneRender::Home = nullptr;

TEST_F(SkyvaneRender, LevelModelShowsHubAndHorizontalCrossArm)
{
  const QImage f = Frame(0, 0, 0, "level");
  const int cx = f.width() / 2, cy = f.height() / 2;
  const double s = Scale(f);

  // Seen from behind: the blue rear arm points at the eye from the middle of
  // the grey hub; the red front arm hides behind it.
  EXPECT_TRUE(IsBlue(f.pixel(cx, cy)));
  EXPECT_TRUE(AnyNear(f, cx, cy + int(0.22 * s), 2, IsGrey));
  EXPECT_FALSE(AnyNear(f, cx, cy, int(0.5 * s), IsRed));

  // The picture is opaque: the window shows it as drawn, translucent rotor
  // disks included, and its own background never shows through.
  const QImage window = Window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRect model(cx - int(2.0 * s), cy - int(1.2 * s), int(4.0 * s), int(2.4 * s));
  EXPECT_TRUE(IsBackground(window.pixel(5, 5)));
  EXPECT_EQ(window.copy(model), f.copy(model));

  // The cross arm runs level through the centre, to both sides, and nothing
  // lies just below it.
  for (double x : {-1.2, -0.7, 0.7, 1.2}) {
    SCOPED_TRACE(x);
    EXPECT_TRUE(IsGrey(f.pixel(cx + int(x * s), cy)));
    EXPECT_TRUE(IsBackground(f.pixel(cx + int(x * s), cy + int(0.25 * s))));
  }
}

TEST_F(SkyvaneRender, NickLiftsOrLowersTheFrontArm)
{
  // Nick turns about the lateral axis: the red front arm shows above the hub
  // for a positive nick and below it for a negative one.
  const int up = int(0.45 * Scale(Frame(0, 0, 0)));
  const QImage raised = Frame(0, 30, 0, "nick30");
  const QImage lowered = Frame(0, -30, 0, "nick-30");
  const int cx = raised.width() / 2, cy = raised.height() / 2;
  EXPECT_TRUE(AnyNear(raised, cx, cy - up, 2, IsRed));
  EXPECT_FALSE(AnyNear(raised, cx, cy + up, 4, IsRed));
  EXPECT_TRUE(AnyNear(lowered, cx, cy + up, 2, IsRed));
  EXPECT_FALSE(AnyNear(lowered, cx, cy - up, 4, IsRed));
}

TEST_F(SkyvaneRender, RollTiltsTheCrossArm)
{
  const QImage f = Frame(0, 0, 30, "roll30");
  const int cx = f.width() / 2, cy = f.height() / 2;
  const double s = Scale(f);
  // Right end up, left end down; the level line right of the hub is empty now.
  const double c = 0.866, n = 0.5;
  EXPECT_TRUE(AnyNear(f, cx + int(c * s), cy - int(n * s), 1, IsGrey));
  EXPECT_TRUE(AnyNear(f, cx - int(c * s), cy + int(n * s), 1, IsGrey));
  EXPECT_TRUE(IsBackground(f.pixel(cx + int(c * s), cy)));
}

TEST_F(SkyvaneRender, RollTurnsTheNickedModel)
{
  // Nick is applied in the model, roll after it: with both, the raised front
  // arm leans to the left instead of standing straight up.
  const QImage f = Frame(0, 30, 30, "nick30roll30");
  const int cx = f.width() / 2, cy = f.height() / 2;
  const double s = Scale(f);
  // A point 0.8 along the front arm: (-0.3, 0.52, -1.04) in eye-aligned model units.
  const double depth = 5.25 + 1.04;
  const int x = cx - int(0.30 * s * 5.25 / depth), y = cy - int(0.52 * s * 5.25 / depth);
  EXPECT_TRUE(AnyNear(f, x, y, 2, IsRed));
  EXPECT_FALSE(AnyNear(f, cx, y, 2, IsRed));
}

TEST_F(SkyvaneRender, YawTurnsTheNoseLeftAndTheSliderOffsetsIt)
{
  const QImage yaw90 = Frame(90, 0, 0, "yaw90");
  const int cx = yaw90.width() / 2, cy = yaw90.height() / 2;
  const double s = Scale(yaw90);
  // Turned by 90 degrees the red front arm points left, the blue rear arm right.
  EXPECT_TRUE(IsRed(yaw90.pixel(cx - int(0.9 * s), cy)));
  EXPECT_TRUE(IsBlue(yaw90.pixel(cx + int(0.9 * s), cy)));

  // Within the model's area: the slider's offset is subtracted from the yaw
  // when the angles arrive; moving the slider alone changes nothing.
  const QRect model(cx - int(2.0 * s), cy - int(1.2 * s), int(4.0 * s), int(2.4 * s));
  const QImage yaw60 = Frame(60, 0, 0, "yaw60").copy(model);
  Slider->setValue(30);
  EXPECT_EQ(View->grabFramebuffer().convertToFormat(QImage::Format_RGB32).copy(model), yaw60);
  const QImage offset = Frame(90, 0, 0, "yaw90slider30").copy(model);
  EXPECT_EQ(offset, yaw60);
  EXPECT_NE(offset, yaw90.copy(model));
}

TEST_F(SkyvaneRender, ClosedWindowDrawsNothingAndKeepsItsViewWhenShownAgain)
{
  const QImage before = Frame(20, 10, -15);
  Window->close();
  EXPECT_FALSE(Window->isVisible());
  EXPECT_EQ(Lib.Draw(), 0);

  Window->show();
  ASSERT_TRUE(waitUntil([this] { return Window->windowHandle()->isExposed(); }));
  EXPECT_TRUE(View->isValid());
  EXPECT_EQ(Frame(20, 10, -15), before);
}

TEST_F(SkyvaneRender, DestroyedWindowIsMadeAgainByInit)
{
  // Not something the program does; the library must survive it all the same.
  delete Window;
  EXPECT_EQ(Lib.Draw(), 0);
  Lib.SetValues(1, 2, 3);
  QWidget *again = Lib.Init();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Lib.Init(), again);
  again->show();
  auto *view = again->findChild<QOpenGLWidget *>();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(waitUntil([&] { return Lib.Draw() != 0; }));
  Lib.SetValues(0, 30, 0);
  const QImage f = view->grabFramebuffer();
  EXPECT_TRUE(AnyNear(f, f.width() / 2, f.height() / 2 - int(0.45 * Scale(f)), 2, IsRed));
}

} // namespace
