#pragma once

// The entry points of the online map library (libdarav.so). The program
// loads the library at run time by its absolute path beside the program and
// looks the entries up by these exact names; it never links against it.
// Latitudes and longitudes pass as 32-bit floats in degrees, latitude first.
// Every entry must be called on the thread of the caller's QApplication.
//
// Interface version 1:
//   MapVersion       1.
//   DoCheckRegistry  1 (nothing needs registering on this platform).
//   MapExecute       creates the map widget (or hands back the one that is
//                    open) as a child of the given widget and returns it.
//   MapResize        the map fits its parent again.
//   MapGoTo          centres the map there.
//   MapPanTo         moves the map there.
//   MapSetHovraPos   draws the aircraft symbol there.
//   MapSave          writes the visible map as a JPEG picture with the
//                    "GEO-Information" comment of its corners into the folder
//                    "Maps" beside the program; returns the picture's full
//                    name as a zero-terminated UTF-16 text, or an empty text
//                    when nothing was saved (nothing is saved while no tile
//                    is drawn). The library owns the text until its next
//                    call; the caller copies it at once.
//   MapClose         closes (destroys) the map widget.
//   MapCleanUpDLL    nothing.
//   MapExecJS        nothing.
//
// Entries other than MapVersion, DoCheckRegistry and MapExecute do nothing
// while no map widget is open.
//
// The map widget answers the Qt property "tilesShown" (bool): whether any
// tile in view is drawn, that is, whether MapSave has a map to save.

class QWidget;

namespace darav_api {

using VersionFunc = int (*)();
using CheckRegistryFunc = int (*)();
using ExecuteFunc = QWidget *(*)(QWidget *panel);
using ActionFunc = void (*)();   // MapResize, MapClose, MapCleanUpDLL
using PositionFunc = void (*)(float lat, float lon);   // MapGoTo, MapPanTo, MapSetHovraPos
using SaveFunc = const char16_t *(*)();
using ExecJSFunc = void (*)(const char *script);

inline constexpr const char *VersionName = "MapVersion";
inline constexpr const char *CheckRegistryName = "DoCheckRegistry";
inline constexpr const char *ExecuteName = "MapExecute";
inline constexpr const char *ResizeName = "MapResize";
inline constexpr const char *GoToName = "MapGoTo";
inline constexpr const char *PanToName = "MapPanTo";
inline constexpr const char *SetHovraPosName = "MapSetHovraPos";
inline constexpr const char *SaveName = "MapSave";
inline constexpr const char *CloseName = "MapClose";
inline constexpr const char *CleanUpName = "MapCleanUpDLL";
inline constexpr const char *ExecJSName = "MapExecJS";
inline constexpr const char *TilesShownProperty = "tilesShown";

// The interface version this library answers.
inline constexpr int InterfaceVersion = 1;

} // namespace darav_api
