// The 3D window's placement file and its behaviour without OpenGL (the headless
// platform has none).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QMessageBox>
#include <QOpenGLContext>
#include <QSlider>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "FormPlacement.h"
#include "SceneGL.h"
#include "draw.h"
#include "../support/WaitUntil.h"

using placement::ReadPlacement;
using placement::TPlacement;
using placement::WritePlacement;

namespace {

std::string Path(const QTemporaryDir &dir, const char *name)
{
  return QFile::encodeName(dir.filePath(QString::fromLatin1(name))).toStdString();
}

void WriteText(const std::string &path, const std::string &text)
{
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

} // namespace

TEST(PlacementFile, ReadsOnlyACompletePlacement)
{
  QTemporaryDir dir;
  const std::string path = Path(dir, "Skyvane.ini");
  const struct {
    const char *Text;
    bool Found;
  } cases[] = {
      {"[3DView]\nLeft=10\nTop=20\nWidth=300\nHeight=200\nMaximized=0\n", true},
      {"[other]\nLeft=1\n\n[3dview]\r\n left = 10 \r\nTOP=20\r\nWidth=300\r\nHeight=200\r\nMaximized=0\r\n", true},
      {"[3DView]\nLeft=10\nTop=20\nWidth=300\nHeight=200\n", false},           // a key missing
      {"[3DView]\nLeft=10\nTop=x\nWidth=300\nHeight=200\nMaximized=0\n", false}, // not a number
      {"[3DView]\nLeft=10\nTop=20\nWidth=0\nHeight=200\nMaximized=0\n", false},  // no size
      {"[Other]\nLeft=10\nTop=20\nWidth=300\nHeight=200\nMaximized=0\n", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Text);
    WriteText(path, c.Text);
    const auto place = ReadPlacement(path, "3DView");
    ASSERT_EQ(place.has_value(), c.Found);
    if (c.Found) {
      EXPECT_EQ(*place, (TPlacement{10, 20, 300, 200, false}));
    }
  }
  EXPECT_FALSE(ReadPlacement(Path(dir, "missing.ini"), "3DView"));
}

TEST(PlacementFile, WritingKeepsTheRestOfTheFile)
{
  QTemporaryDir dir;
  const std::string path = Path(dir, "sub/Skyvane.ini");
  ASSERT_TRUE(WritePlacement(path, "3DView", {1, 2, 3, 4, true}));
  EXPECT_EQ(ReadPlacement(path, "3DView"), (TPlacement{1, 2, 3, 4, true}));

  WriteText(path, "; kept\n[First]\nA=1\n[3dview]\nTop=99\nExtra=yes\n[Last]\nB=2\n");
  ASSERT_TRUE(WritePlacement(path, "3DView", {-5, 6, 700, 800, false}));
  EXPECT_EQ(ReadText(path), "; kept\n[First]\nA=1\n[3dview]\nTop=6\nExtra=yes\nLeft=-5\nWidth=700\nHeight=800\n"
                            "Maximized=0\n[Last]\nB=2\n");
  EXPECT_EQ(ReadPlacement(path, "3DView"), (TPlacement{-5, 6, 700, 800, false}));
}

// The placement is saved as every file of the program: through a link to
// the file at its end, with nothing left beside it; a link loop and a
// squatted temporary name change nothing.
TEST(PlacementFile, IsSavedThroughLinksAndNeverBesideThem)
{
  QTemporaryDir dir;
  const std::string real = Path(dir, "real.ini"), link = Path(dir, "Skyvane.ini");
  WriteText(real, "[3DView]\nLeft=1\n");
  ASSERT_TRUE(QFile::link(QString::fromStdString(real), QString::fromStdString(link)));
  // A link where the old writer put its temporary file: it wrote through it.
  const std::string decoy = Path(dir, "decoy");
  WriteText(decoy, "decoy");
  ASSERT_TRUE(QFile::link(QString::fromStdString(decoy), QString::fromStdString(link + ".tmp")));
  ASSERT_TRUE(WritePlacement(link, "3DView", {1, 2, 3, 4, false}));
  EXPECT_TRUE(QFileInfo(QString::fromStdString(link)).isSymLink());
  EXPECT_EQ(ReadPlacement(real, "3DView"), (TPlacement{1, 2, 3, 4, false}));
  EXPECT_EQ(ReadText(decoy), "decoy");

  const std::string a = Path(dir, "a.ini"), b = Path(dir, "b.ini");
  ASSERT_TRUE(QFile::link(QString::fromStdString(b), QString::fromStdString(a)));
  ASSERT_TRUE(QFile::link(QString::fromStdString(a), QString::fromStdString(b)));
  EXPECT_FALSE(WritePlacement(a, "3DView", {1, 2, 3, 4, false}));
  EXPECT_TRUE(QFileInfo(QString::fromStdString(a)).isSymLink());
  EXPECT_TRUE(QFileInfo(QString::fromStdString(b)).isSymLink());
}

TEST(Projection, ZeroHeightDoesNotDivideByZero)
{
  EXPECT_DOUBLE_EQ(scene::ProjectionAspect(640, 480), 640.0 / 480.0);
  EXPECT_DOUBLE_EQ(scene::ProjectionAspect(640, 0), 640.0);
  EXPECT_DOUBLE_EQ(scene::ProjectionAspect(0, 0), 0.0);
}

class OpenGLForm : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_TRUE(Home.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(Home.path()));
    Ini = QFile::encodeName(TOpenGL_Form::PlacementFile()).toStdString();
    ASSERT_EQ(Ini, Path(Home, "Skyvane.ini"));
  }

  QTemporaryDir Home;
  std::string Ini;
};

TEST_F(OpenGLForm, TakesItsPlacementFromTheIniFile)
{
  {
    TOpenGL_Form first;
    EXPECT_EQ(first.pos(), QPoint(460, 202));
  }
  ASSERT_TRUE(WritePlacement(Ini, "3DView", {120, 80, 500, 300, false}));
  TOpenGL_Form form;
  EXPECT_EQ(form.pos(), QPoint(120, 80));
  EXPECT_EQ(form.size(), QSize(500, 300));
  // The strip with the slider keeps to the bottom and the slider to its margins.
  EXPECT_EQ(form.Panel2->geometry(), QRect(0, 284, 500, 16));
  EXPECT_EQ(form.GierOffset->geometry(), QRect(32, 1, 500 - 32 - 34, 13));

  // A collapsed window lays out without failing.
  form.resize(500, 0);
}

TEST_F(OpenGLForm, WithoutOpenGLItSaysSoOnceClosesAndDrawsNothing)
{
  {
    QOpenGLContext probe;
    if (probe.create())
      GTEST_SKIP() << "this platform has OpenGL; the failure path needs one without";
  }
  QStringList reports;
  TOpenGL_Form::ErrorReporter = [&](const QString &text, const QString &caption) {
    reports << caption + QStringLiteral(": ") + text;
  };

  TOpenGL_Form form;
  form.move(33, 44);
  form.show();
  QCoreApplication::processEvents();
  ASSERT_EQ(reports.size(), 1);
  EXPECT_TRUE(reports[0] == QStringLiteral("Error: ChoosePixelFormat failed") ||
              reports[0] == QStringLiteral("Error: SetPixelFormat failed"))
      << reports[0].toStdString();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.DrawFrame(), 0);
  // Closing kept the placement.
  const auto place = ReadPlacement(Ini, "3DView");
  ASSERT_TRUE(place);
  EXPECT_EQ(place->Left, 33);
  EXPECT_EQ(place->Top, 44);

  // Shown again: no second report, still nothing drawn.
  form.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(reports.size(), 1);
  EXPECT_EQ(form.DrawFrame(), 0);
  TOpenGL_Form::ErrorReporter = nullptr;
}

// Nobody reports for the library: it says so in a box of its own, which runs
// no event loop of its own. The host cannot count such a loop, and a poll
// whose tick took up the click that showed the window would stand still
// behind it.
TEST_F(OpenGLForm, WithoutOpenGLItsOwnBoxHoldsNoLoop)
{
  {
    QOpenGLContext probe;
    if (probe.create())
      GTEST_SKIP() << "this platform has OpenGL; the failure path needs one without";
  }
  TOpenGL_Form::ErrorReporter = nullptr;
  int levelWhileShown = -1;
  QString shown;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
        levelWhileShown = QThread::currentThread()->loopLevel();
        shown = box->windowTitle() + QStringLiteral(": ") + box->text();
        box->button(QMessageBox::Ok)->click();
      }
  });
  look.start(5);
  const int level = QThread::currentThread()->loopLevel();
  TOpenGL_Form form;
  form.show();
  ASSERT_TRUE(waitUntil([&] { return levelWhileShown >= 0 && !form.isVisible(); }));
  EXPECT_EQ(levelWhileShown, level) << "the box ran an event loop of its own";
  EXPECT_TRUE(shown == QStringLiteral("Error: ChoosePixelFormat failed") ||
              shown == QStringLiteral("Error: SetPixelFormat failed"))
      << shown.toStdString();
}
