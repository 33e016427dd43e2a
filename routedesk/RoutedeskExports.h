#pragma once

// The entry points of the online waypoint exchange library (libRoutedesk.so).
// The program loads the library at run time by its absolute path beside the
// program and looks the entries up by these exact names; it never links
// against it.
//
// Interface version 1:
//   RoutedeskVersion   1.
//   Routedesk_Execute  shows the exchange window modally, its caption the
//                      given 8-bit text (the local 8-bit encoding, UTF-8 on
//                      Linux); returns the full path of the mission file
//                      saved during the call as a zero-terminated UTF-16
//                      text, or an empty text. The library owns the text
//                      until its next call; the caller copies it at once and
//                      never frees it. Must be called on the thread of the
//                      caller's QApplication.
//
// On x86-64 there is one calling convention, so the cdecl/stdcall split of
// the two entries has no counterpart here.

namespace routedesk_api {

using VersionFunc = int (*)();
using ExecuteFunc = const char16_t *(*)(const char *text);

inline constexpr const char *VersionName = "RoutedeskVersion";
inline constexpr const char *ExecuteName = "Routedesk_Execute";

// The interface version this library answers.
inline constexpr int InterfaceVersion = 1;

} // namespace routedesk_api
