#pragma once

#include <QString>

// Files that live "beside the program": language files, marker files, the
// label cache, downloads... One place decides where they are.
namespace platform {

// The folder of the running executable (or the folder set for tests).
QString ProgramFolder();

// Path of a file beside the program, for reading: the user's data folder when
// the file exists there, else the program folder.
QString BesideProgramForRead(const QString &name);

// Path of a file beside the program, for writing: the program folder when it
// is writable, otherwise the user's data folder (created when missing).
QString BesideProgramForWrite(const QString &name);

// The folder that writes go to (see BesideProgramForWrite), with a trailing '/'.
QString WritableProgramFolder();

// Test seam: pretend the program lives in `folder` (empty restores the real one).
// `dataFolder` replaces the user's data folder when not empty.
void SetProgramFolderForTests(const QString &folder, const QString &dataFolder = QString());

} // namespace platform
