#pragma once

#include <QString>

// Files that live "beside the program": language files, marker files, the
// label cache, downloads... One place decides where they are.
namespace platform {

// The folder of the running executable (or the one a ScopedProgramFolder names).
QString ProgramFolder();

// Path of a file beside the program, for reading: the user's data folder
// (QStandardPaths' AppDataLocation) when the file exists there, else the
// program folder.
QString BesideProgramForRead(const QString &name);

// Path of a file beside the program, for writing: the program folder when it
// is writable, otherwise the user's data folder (created when missing).
QString BesideProgramForWrite(const QString &name);

// The folder that writes go to (see BesideProgramForWrite), with a trailing '/'.
QString WritableProgramFolder();

// Where the executable lives is one fact for the whole process, so a program
// that runs from another folder (a test's, a library's host) says so for as
// long as this object lives; the folder before comes back after it.
class ScopedProgramFolder {
public:
    explicit ScopedProgramFolder(const QString &folder);
    ~ScopedProgramFolder();
    ScopedProgramFolder(const ScopedProgramFolder &) = delete;
    ScopedProgramFolder &operator=(const ScopedProgramFolder &) = delete;

private:
    QString m_outer;
};

} // namespace platform
