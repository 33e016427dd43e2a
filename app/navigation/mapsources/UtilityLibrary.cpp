/*
 * Binds an optional shared library by absolute path, checks its interface version and then looks
 * up its unpack function. The free functions name and clear the folder that packed maps are
 * unpacked into.
 */
#include "UtilityLibrary.h"

#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

namespace nav {

UtilityLibrary::UtilityLibrary() = default;

// The QLibrary object goes, the library stays loaded for the program's life.
UtilityLibrary::~UtilityLibrary() = default;

void UtilityLibrary::Load(const QString &folder)
{
    if (m_loaded)
        return;
    // Set before any check, so a missing or unfit library is not tried again on a later call.
    m_loaded = true;
    const QFileInfo info(QDir(folder).filePath(QLatin1String(rudovo_api::LibraryFile)));
    if (!info.isFile())
        return;
    auto lib = std::make_unique<QLibrary>(info.absoluteFilePath());
    if (!lib->load())
        return;
    const auto version = reinterpret_cast<rudovo_api::VersionFunc>(lib->resolve(rudovo_api::VersionName));
    // ReadSVZ is looked up only after the version matches, so PackedMaps stays false for another
    // version. It can still be null if the symbol is absent.
    if (!version || version() != rudovo_api::InterfaceVersion)
        return;
    m_versionFits = true;
    m_readSvz = reinterpret_cast<rudovo_api::ReadSVZFunc>(lib->resolve(rudovo_api::ReadSVZName));
    m_library = std::move(lib);
}

int UtilityLibrary::ReadSVZ(const QString &file, const QString &folder) const
{
    if (!m_readSvz)
        return 0;
    const QByteArray name = QFile::encodeName(file);
    const QByteArray into = QFile::encodeName(folder);
    return m_readSvz(name.constData(), into.constData());
}

QString PackedMapFolder()
{
    return platform::WritableProgramFolder() + QStringLiteral(".$$$tmp$$/");
}

void RemoveMapTempFolder(const QString &folder)
{
    // The trailing slash is dropped so that QFileInfo describes the entry itself, which lets a
    // link be detected.
    const QFileInfo info(folder.endsWith(u'/') ? folder.chopped(1) : folder);
    if (info.isSymLink()) {
        QFile::remove(info.filePath());
        return;
    }
    if (!info.isDir())
        return;
    QDir dir(info.filePath());
    for (const QFileInfo &f : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(f.filePath());
    // Only files are deleted, so rmdir succeeds only when no subfolder remains.
    dir.rmdir(info.filePath());
}

} // namespace nav
