// The library's entry points (see DaravExports.h): one map widget at a time,
// handed to the program as a child of the panel it gives.
#include "DaravExports.h"

#include "TileMapView.h"

#include "platform/ProgramFolder.h"

#include <QFileInfo>
#include <QPointer>

#include <dlfcn.h>

#include <algorithm>
#include <string>

#define DARAV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// A fresh map shows the whole world; a go-to comes closer, to where streets
// and fields can be told apart.
constexpr int kWorldZoom = 2;
constexpr int kGoToZoom = 15;

QPointer<darav::TileMapView> g_map;
std::u16string g_savedName;

// The library lies beside the program: its own folder is the program's.
QString libraryFolder()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&libraryFolder), &info) || !info.dli_fname)
        return platform::ProgramFolder();
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}
} // namespace

DARAV_EXPORT int MapVersion() { return darav_api::InterfaceVersion; }

DARAV_EXPORT int DoCheckRegistry() { return 1; }

DARAV_EXPORT QWidget *MapExecute(QWidget *panel)
{
    if (!g_map) {
        g_map = new darav::TileMapView(darav::StoredTileSourceSettings(), panel);
        if (panel)
            g_map->setGeometry(panel->rect());
        g_map->Show(0, 0, kWorldZoom);
    } else if (g_map->parentWidget() != panel) {
        g_map->setParent(panel);
    }
    if (panel)
        g_map->setGeometry(panel->rect());
    g_map->show();
    return g_map;
}

DARAV_EXPORT void MapResize()
{
    if (g_map && g_map->parentWidget())
        g_map->setGeometry(g_map->parentWidget()->rect());
}

DARAV_EXPORT void MapGoTo(float lat, float lon)
{
    if (g_map)
        g_map->Show(lat, lon, std::max(g_map->Zoom(), kGoToZoom));
}

DARAV_EXPORT void MapPanTo(float lat, float lon)
{
    if (g_map)
        g_map->PanTo(lat, lon);
}

DARAV_EXPORT void MapSetHovraPos(float lat, float lon)
{
    if (g_map)
        g_map->SetAircraft(lat, lon);
}

DARAV_EXPORT const char16_t *MapSave()
{
    g_savedName.clear();
    if (g_map) {
        const platform::ScopedProgramFolder beside(libraryFolder());
        const QString name = g_map->SaveMap(platform::BesideProgramForWrite(QStringLiteral("Maps")));
        g_savedName.assign(reinterpret_cast<const char16_t *>(name.utf16()), std::size_t(name.size()));
    }
    return g_savedName.c_str();
}

DARAV_EXPORT void MapClose()
{
    // Called from the program's buttons, never from inside the map.
    delete g_map.data();
}

DARAV_EXPORT void MapCleanUpDLL() {}

DARAV_EXPORT void MapExecJS(const char *) {}
