#pragma once

#include "darav/DaravExports.h"

#include <QString>

#include <memory>

class QLibrary;
class QWidget;

namespace nav {

// The online map library, a file beside the program, loaded by its absolute
// path in the program folder, never by bare name or through the loader's
// search path.
inline constexpr const char *kMapLibraryFile = "libdarav.so";

// The binding's messages (plain boxes, not translated).
inline constexpr const char *kMapLibraryNotFound = "DARav.DLL not found";
inline constexpr const char *kMapLibraryNoVersion = "DARav.DLL Version not found";
inline constexpr const char *kMapLibraryIncompatible = "DARav.DLL incomp.";

// The map window's binding to the online map library. Released, it forgets
// the entries but leaves the library loaded: Qt code that made widgets and
// network objects is not safe to unmap, and the next binding finds it again.
class MapLibraryBinding {
public:
    enum class Outcome { NotFound, NoVersion, Incompatible, Bound };

    MapLibraryBinding();
    ~MapLibraryBinding();

    // Looks the library up beside the program and binds it: a missing file, a
    // missing version entry or a version other than 1 is shown (owner
    // `owner`) and leaves it unbound. The other ten entries may be missing.
    Outcome LoadMapLibrary(QWidget *owner);
    // Forgets the entries; the map library counts as unbound from now on.
    void Release();
    // Bound, and not released since.
    bool MapLibraryBound() const { return m_bound; }
    // Whether it was released after a binding (and may be bound again).
    bool Released() const { return m_released; }
    // A failed registry check unbinds the library until it is bound again.
    void Unbind() { m_bound = false; }
    // Whether a library was bound at any time in this run.
    bool EverBound() const { return m_everBound; }

    // The entries; a missing one does nothing and answers nothing (0, none,
    // an empty text).
    int DoCheckRegistry() const;
    QWidget *MapExecute(QWidget *panel) const;
    void MapResize() const;
    void MapGoTo(double lat, double lon) const;
    void MapPanTo(double lat, double lon) const;
    void MapSetHovraPos(double lat, double lon) const;
    // The saved picture's name, copied at once.
    QString MapSave() const;
    void MapClose() const;

private:
    void forget();

    std::unique_ptr<QLibrary> m_library;
    bool m_bound = false;
    bool m_released = false;
    bool m_everBound = false;
    darav_api::CheckRegistryFunc m_checkRegistry = nullptr;
    darav_api::ExecuteFunc m_execute = nullptr;
    darav_api::ActionFunc m_resize = nullptr, m_close = nullptr, m_cleanUp = nullptr;
    darav_api::PositionFunc m_goTo = nullptr, m_panTo = nullptr, m_setHovraPos = nullptr;
    darav_api::SaveFunc m_save = nullptr;
    darav_api::ExecJSFunc m_execJS = nullptr;
};

// Whether the map window binds the map library when it is made. The program
// switches it on before it creates its windows; off, the window has no online
// map (tests of the window that are not about it).
void SetBindMapLibraryAtCreation(bool on);
bool BindMapLibraryAtCreation();

// The stored position from the captions of the GPS menu items ("Lat: 48.1"):
// each from its fifth character on, trimmed, as a number. A caption that is
// no number ends the reading; what was read before it stays.
void ReadStoredPosition(const QString &latCaption, const QString &lonCaption, double &lat, double &lon);

// Whether a position counts for the online map: the whole-number parts of
// both latitude and longitude are non-zero.
bool MapPositionUsable(double lat, double lon);

} // namespace nav
