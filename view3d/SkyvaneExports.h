#pragma once

// The entry points of the 3D attitude view library (libSkyvane.so). The program
// loads the library at run time and looks the entries up by these exact names;
// it never links against the library. This header only describes the interface:
// the signatures a caller casts the looked-up addresses to.
//
// Interface version 1 (what this library offers):
//   _DLL_Init      first call creates the 3D window "Simulation" (hidden) and
//                  returns it; every later call returns the same window. The
//                  caller shows, closes, raises and queries it as a QWidget.
//   _DLL_SetValues yaw, nick, roll in whole degrees; only the signed low 16 bits
//                  of each count. Keeps the angles for the next drawing (yaw less
//                  the window's yaw-offset slider). No effect before _DLL_Init.
//   _DLL_Draw      draws one frame with the kept angles; non-zero when a frame
//                  was shown, 0 before _DLL_Init or while nothing can be drawn.
//   _DLL_Version   1.
//
// Interface version 2 (known to the program, not offered by this library) adds
// _DLL_Show, _DLL_Close, _DLL_Destroy, _DLL_BringToFront and _DLL_Visible; its
// _DLL_SetValues takes the same three integers.

class QWidget;

namespace skyvane {

using InitFunc = QWidget *(*)();
using SetValuesFunc = void (*)(int yaw, int nick, int roll);
using DrawFunc = int (*)();
using VersionFunc = int (*)();

// Interface version 2 only.
using ActionFunc = void (*)();              // _DLL_Show, _DLL_Close, _DLL_Destroy, _DLL_BringToFront
using VisibleFunc = unsigned char (*)();    // _DLL_Visible: non-zero = visible

inline constexpr const char *InitName = "_DLL_Init";
inline constexpr const char *SetValuesName = "_DLL_SetValues";
inline constexpr const char *DrawName = "_DLL_Draw";
inline constexpr const char *VersionName = "_DLL_Version";
inline constexpr const char *ShowName = "_DLL_Show";
inline constexpr const char *CloseName = "_DLL_Close";
inline constexpr const char *DestroyName = "_DLL_Destroy";
inline constexpr const char *BringToFrontName = "_DLL_BringToFront";
inline constexpr const char *VisibleName = "_DLL_Visible";

// The interface version this library answers.
inline constexpr int InterfaceVersion = 1;

} // namespace skyvane
