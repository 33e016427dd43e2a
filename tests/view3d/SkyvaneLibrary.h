#pragma once

// Loads the built libSkyvane.so the way the program does (QLibrary, absolute
// path) and resolves its entry points.
#include <QLibrary>
#include <QString>

#include "SkyvaneExports.h"

struct SkyvaneLibrary {
  QLibrary Library{QStringLiteral(SKYVANE_LIBRARY)};
  skyvane::InitFunc Init = nullptr;
  skyvane::SetValuesFunc SetValues = nullptr;
  skyvane::DrawFunc Draw = nullptr;
  skyvane::VersionFunc Version = nullptr;

  // True when the library loaded and all four entries were found.
  bool Load()
  {
    if (!Library.load())
      return false;
    Init = reinterpret_cast<skyvane::InitFunc>(Library.resolve(skyvane::InitName));
    SetValues = reinterpret_cast<skyvane::SetValuesFunc>(Library.resolve(skyvane::SetValuesName));
    Draw = reinterpret_cast<skyvane::DrawFunc>(Library.resolve(skyvane::DrawName));
    Version = reinterpret_cast<skyvane::VersionFunc>(Library.resolve(skyvane::VersionName));
    return Init && SetValues && Draw && Version;
  }
};
