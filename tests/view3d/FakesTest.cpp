// The stand-in libraries of the binding tests are what they claim to be.
#include <gtest/gtest.h>

#include <QLibrary>
#include <QWidget>

#include "SkyvaneExports.h"

namespace {

using CallsFunc = int (*)(const char *);
using LastValuesFunc = void (*)(int *, int *, int *);
using WindowFunc = QWidget *(*)();

// Resolves `name` in the loaded library and casts it to the function type F; the result is null
// when the library does not export that name.
template <typename F>
F Entry(QLibrary &lib, const char *name)
{
  return reinterpret_cast<F>(lib.resolve(name));
}

} // namespace

TEST(SkyvaneFakes, EachAnswersItsVersionWithItsEntries)
{
  // One row per fake: its path, the version it must answer, whether it exports the draw entry and
  // whether it exports the five entries of the second interface, which only the second row
  // expects.
  const struct {
    const char *Path;
    int Version;
    bool HasDraw;
    bool HasV2Entries;
  } fakes[] = {
      {FAKE_V1, 1, true, false},
      {FAKE_V2, 2, true, true},
      {FAKE_V3, 3, true, false},
      {FAKE_MISSING, 1, false, false},
  };
  // Each path is its own library with its own call record, so the counts checked below start from
  // zero for every row.
  for (const auto &f : fakes) {
    SCOPED_TRACE(f.Path);
    QLibrary lib(QString::fromUtf8(f.Path));
    ASSERT_TRUE(lib.load()) << qPrintable(lib.errorString());
    auto version = Entry<skyvane::VersionFunc>(lib, skyvane::VersionName);
    auto init = Entry<skyvane::InitFunc>(lib, skyvane::InitName);
    auto setValues = Entry<skyvane::SetValuesFunc>(lib, skyvane::SetValuesName);
    ASSERT_TRUE(version && init && setValues);
    EXPECT_EQ(version(), f.Version);
    EXPECT_EQ(lib.resolve(skyvane::DrawName) != nullptr, f.HasDraw);
    for (const char *name : {skyvane::ShowName, skyvane::CloseName, skyvane::DestroyName, skyvane::BringToFrontName,
                             skyvane::VisibleName})
      EXPECT_EQ(lib.resolve(name) != nullptr, f.HasV2Entries) << name;

    // The fake makes its window only on the first call and only under a QApplication; the second
    // call must hand back the same window, which brings the init count to 2.
    QWidget *window = init();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(init(), window);
    setValues(-12, 34, -56);
    int yaw = 0, nick = 0, roll = 0;
    // Negative and positive values together show that each angle arrives unchanged and in its own
    // place.
    Entry<LastValuesFunc>(lib, "SkyvaneFake_LastValues")(&yaw, &nick, &roll);
    EXPECT_EQ(yaw, -12);
    EXPECT_EQ(nick, 34);
    EXPECT_EQ(roll, -56);
    // An unknown name counts -1, so a misspelt entry fails here instead of passing as zero.
    auto calls = Entry<CallsFunc>(lib, "SkyvaneFake_Calls");
    EXPECT_EQ(calls("_DLL_Init"), 2);
    EXPECT_EQ(calls("_DLL_SetValues"), 1);
  }
}

TEST(SkyvaneFakes, VersionTwoDrivesItsWindowThroughEntries)
{
  QLibrary lib(QStringLiteral(FAKE_V2));
  ASSERT_TRUE(lib.load());
  auto init = Entry<skyvane::InitFunc>(lib, skyvane::InitName);
  auto show = Entry<skyvane::ActionFunc>(lib, skyvane::ShowName);
  auto close = Entry<skyvane::ActionFunc>(lib, skyvane::CloseName);
  auto destroy = Entry<skyvane::ActionFunc>(lib, skyvane::DestroyName);
  auto visible = Entry<skyvane::VisibleFunc>(lib, skyvane::VisibleName);
  auto window = Entry<WindowFunc>(lib, "SkyvaneFake_Window");
  ASSERT_NE(init(), nullptr);

  show();
  EXPECT_NE(visible(), 0);
  close();
  EXPECT_EQ(visible(), 0);
  // Destroying deletes the window through its guarded pointer, so the probe then answers null and
  // visible answers 0.
  destroy();
  EXPECT_EQ(window(), nullptr);
  EXPECT_EQ(visible(), 0);
  // The first test only resolves the visible entry and never calls it, so exactly the three calls
  // above are counted whether or not it ran first.
  EXPECT_EQ(Entry<CallsFunc>(lib, "SkyvaneFake_Calls")("_DLL_Visible"), 3);
}
