/*
 * Binds the map library from the program folder and keeps its entry points as function pointers,
 * each wrapper calling its entry only when it was resolved. A load first forgets any earlier
 * binding, so every failed load leaves the object unbound. A process-wide flag and two position
 * helpers sit beside it.
 */
#include "MapLibraryBinding.h"

#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"

#include <QFileInfo>
#include <QLibrary>

#include <cmath>

namespace nav {
namespace {
// Process-wide switch behind BindMapLibraryAtCreation; false until the program turns it on.
bool g_bindAtCreation = false;

template <typename F>
F entry(QLibrary &lib, const char *name)
{
    // resolve answers null for a missing symbol, so the pointer stays null and the wrappers below
    // skip the call.
    return reinterpret_cast<F>(lib.resolve(name));
}

void show(QWidget *owner, const char *text)
{
    platform::ShowMessage(owner, QString::fromLatin1(text), QString(), platform::MsgIcon::None);
}

// The first four characters are skipped, so "Lat: 48.1" gives 48.1. A shorter caption leaves an
// empty text, which does not convert. Text that is not a number, or a non-finite result, answers
// false and leaves value as it was.
bool readCaption(const QString &caption, double &value)
{
    bool ok = false;
    const double v = caption.mid(4).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}
} // namespace

MapLibraryBinding::MapLibraryBinding() = default;

// The QLibrary object goes, the library stays loaded (unloaded only on request).
MapLibraryBinding::~MapLibraryBinding() = default;

MapLibraryBinding::Outcome MapLibraryBinding::LoadMapLibrary(QWidget *owner)
{
    // Dropping the old binding first means each early return below leaves no entries, and the
    // object no longer counts as released.
    forget();
    m_released = false;
    const QFileInfo info(platform::ProgramFolder() + QLatin1String(kMapLibraryFile));
    if (!info.isFile()) {
        show(owner, kMapLibraryNotFound);
        return Outcome::NotFound;
    }
    auto lib = std::make_unique<QLibrary>(info.absoluteFilePath());
    // The version entry is looked up only after a successful load; a failed load and a missing
    // entry give the same outcome.
    const auto version = lib->load() ? entry<darav_api::VersionFunc>(*lib, darav_api::VersionName) : nullptr;
    if (!version) {
        show(owner, kMapLibraryNoVersion);
        return Outcome::NoVersion;
    }
    if (version() != darav_api::InterfaceVersion) {
        show(owner, kMapLibraryIncompatible);
        return Outcome::Incompatible;
    }
    m_checkRegistry = entry<darav_api::CheckRegistryFunc>(*lib, darav_api::CheckRegistryName);
    m_execute = entry<darav_api::ExecuteFunc>(*lib, darav_api::ExecuteName);
    m_resize = entry<darav_api::ActionFunc>(*lib, darav_api::ResizeName);
    m_goTo = entry<darav_api::PositionFunc>(*lib, darav_api::GoToName);
    m_panTo = entry<darav_api::PositionFunc>(*lib, darav_api::PanToName);
    m_setHovraPos = entry<darav_api::PositionFunc>(*lib, darav_api::SetHovraPosName);
    m_save = entry<darav_api::SaveFunc>(*lib, darav_api::SaveName);
    m_close = entry<darav_api::ActionFunc>(*lib, darav_api::CloseName);
    m_cleanUp = entry<darav_api::ActionFunc>(*lib, darav_api::CleanUpName);
    m_execJS = entry<darav_api::ExecJSFunc>(*lib, darav_api::ExecJSName);
    m_library = std::move(lib);
    m_bound = m_everBound = true;
    return Outcome::Bound;
}

void MapLibraryBinding::forget()
{
    m_bound = false;
    m_checkRegistry = nullptr;
    m_execute = nullptr;
    m_resize = m_close = m_cleanUp = nullptr;
    m_goTo = m_panTo = m_setHovraPos = nullptr;
    m_save = nullptr;
    m_execJS = nullptr;
    m_library.reset();
}

void MapLibraryBinding::Release()
{
    // Without a library (no load yet, or a failed one) nothing changes, so Released() stays false.
    if (!m_library)
        return;
    forget();
    m_released = true;
}

int MapLibraryBinding::DoCheckRegistry() const { return m_checkRegistry ? m_checkRegistry() : 0; }
QWidget *MapLibraryBinding::MapExecute(QWidget *panel) const { return m_execute ? m_execute(panel) : nullptr; }

void MapLibraryBinding::MapResize() const
{
    if (m_resize)
        m_resize();
}

void MapLibraryBinding::MapGoTo(double lat, double lon) const
{
    // The coordinates are narrowed to float for the entry, so digits beyond about seven
    // significant ones are lost.
    if (m_goTo)
        m_goTo(float(lat), float(lon));
}

void MapLibraryBinding::MapPanTo(double lat, double lon) const
{
    if (m_panTo)
        m_panTo(float(lat), float(lon));
}

void MapLibraryBinding::MapSetHovraPos(double lat, double lon) const
{
    if (m_setHovraPos)
        m_setHovraPos(float(lat), float(lon));
}

QString MapLibraryBinding::MapSave() const
{
    // A null answer from the entry gives an empty string.
    const char16_t *name = m_save ? m_save() : nullptr;
    return name ? QString::fromUtf16(name) : QString();
}

void MapLibraryBinding::MapClose() const
{
    if (m_close)
        m_close();
}

void SetBindMapLibraryAtCreation(bool on) { g_bindAtCreation = on; }
bool BindMapLibraryAtCreation() { return g_bindAtCreation; }

void ReadStoredPosition(const QString &latCaption, const QString &lonCaption, double &lat, double &lon)
{
    if (readCaption(latCaption, lat))
        readCaption(lonCaption, lon);
}

// trunc drops the fraction, so (48.1, 0.5) is unusable while (48.1, 11.6) is usable.
bool MapPositionUsable(double lat, double lon) { return std::trunc(lat) != 0 && std::trunc(lon) != 0; }

} // namespace nav
