/*
 * Chooses the folder for files beside the program: the executable's folder, or one set while a
 * ScopedProgramFolder lives, with the user's data folder used when the program folder cannot be
 * written. Reads prefer a copy in the data folder. Each folder comes back with a trailing '/', so
 * a name can be appended directly.
 */
#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace platform {
namespace {
QString g_movedFolder;   // set by a ScopedProgramFolder

QString withSlash(QString s)
{
    if (!s.endsWith('/'))
        s += '/';
    return s;
}

QString dataFolder()
{
    QString d = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (d.isEmpty())
        d = QDir::homePath() + "/.local/share/Cubelogic_Downloader";
    return withSlash(d);
}

bool folderWritable(const QString &folder)
{
    // access() checks the real user's rights; it also fails when the folder is missing, which
    // sends writes to the data folder.
    return ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
}
} // namespace

QString ProgramFolder()
{
    if (!g_movedFolder.isEmpty())
        return withSlash(g_movedFolder);
    QString dir = QCoreApplication::applicationDirPath();
    if (dir.isEmpty())
        dir = QDir::currentPath();
    return withSlash(dir);
}

QString WritableProgramFolder()
{
    const QString prog = ProgramFolder();
    if (folderWritable(prog))
        return prog;
    const QString data = dataFolder();
    QDir().mkpath(data);
    return data;
}

QString BesideProgramForRead(const QString &name)
{
    const QString inData = dataFolder() + name;
    if (QFileInfo::exists(inData))
        return inData;
    return ProgramFolder() + name;
}

QString BesideProgramForWrite(const QString &name)
{
    return WritableProgramFolder() + name;
}

// Each object keeps the value that was in force before it, so nested objects restore in reverse
// order.
ScopedProgramFolder::ScopedProgramFolder(const QString &folder)
    : m_outer(g_movedFolder)
{
    g_movedFolder = folder;
}

ScopedProgramFolder::~ScopedProgramFolder() { g_movedFolder = m_outer; }

} // namespace platform
