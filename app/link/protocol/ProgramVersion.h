#pragma once

#include <QString>

// The program's version: the main window's caption, the splash window, the
// terms-of-use check at the first start of a version and the online version
// check all take it from here.
inline const QString kProgramVersion = QStringLiteral("V2.22a");
