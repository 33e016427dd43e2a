#pragma once

#include "rudovo/RudovoExports.h"

#include <QString>

#include <memory>

class QLibrary;

namespace nav {

// The map window's binding to the utility library (librudovo.so), a file
// beside the program loaded by its absolute path. A missing file or another
// version than 1 is not reported: the program then works without packed maps
// and without GPX logging.
class UtilityLibrary {
public:
    UtilityLibrary();
    ~UtilityLibrary();

    // Binds the library from `folder`, once.
    void Load(const QString &folder);
    // The library answered version 1 (GPX logging depends on it).
    bool VersionFits() const { return m_versionFits; }
    // The library offers ReadSVZ.
    bool PackedMaps() const { return m_readSvz != nullptr; }
    // Unpacks the packed map `file` into `folder`; 0: failed (or not bound).
    int ReadSVZ(const QString &file, const QString &folder) const;

private:
    std::unique_ptr<QLibrary> m_library;
    rudovo_api::ReadSVZFunc m_readSvz = nullptr;
    bool m_versionFits = false;
    bool m_loaded = false;
};

// The folder packed maps are unpacked into: ".$$$tmp$$/" in the folder that
// the program writes beside itself.
QString PackedMapFolder();
// Deletes every file in the folder and removes it (a link in its place is
// removed, never followed).
void RemoveMapTempFolder(const QString &folder);

} // namespace nav
