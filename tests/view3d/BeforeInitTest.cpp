// Runs in a process of its own: once _DLL_Init has made the window it cannot
// be undone.
#include <gtest/gtest.h>

#include <QWidget>

#include "SkyvaneLibrary.h"

TEST(SkyvaneBeforeInit, EntriesDoNothingUntilTheWindowExists)
{
  SkyvaneLibrary lib;
  ASSERT_TRUE(lib.Load()) << qPrintable(lib.Library.errorString());

  EXPECT_EQ(lib.Version(), 1);
  lib.SetValues(10, 20, 30);
  EXPECT_EQ(lib.Draw(), 0);

  QWidget *window = lib.Init();
  ASSERT_NE(window, nullptr);
  // The angles sent before the window existed were dropped.
  EXPECT_EQ(window->property("Gier").toFloat(), 0.0f);
  EXPECT_EQ(window->property("Nick").toFloat(), 0.0f);
  EXPECT_EQ(window->property("Roll").toFloat(), 0.0f);
  EXPECT_EQ(lib.Version(), 1);
}
