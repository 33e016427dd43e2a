#pragma once

// The entry points of the utility library (librudovo.so). The program loads
// the library at run time by its absolute path beside the program and looks
// the entries up by these exact names; it never links against it.
//
// Interface version 1:
//   Version   1.
//   ReadSVZ   unpacks a packed map (".svz", a zip archive) into a folder:
//             (packed file name, folder), both zero-terminated 8-bit texts
//             in the local encoding (UTF-8 on Linux). Writes the map's two
//             pictures as "svmapgen.jpg" and "svmapgen1.jpg" in the folder
//             (created when missing) and nothing else; 1 on success, 0 when
//             the file is no archive, holds no JPEG picture, a picture is
//             larger than kMaxPictureBytes or damaged, or the folder cannot
//             be written.

namespace rudovo_api {

using VersionFunc = int (*)();
using ReadSVZFunc = int (*)(const char *file, const char *folder);

inline constexpr const char *VersionName = "Version";
inline constexpr const char *ReadSVZName = "ReadSVZ";

// The interface version this library answers.
inline constexpr int InterfaceVersion = 1;

// The library's file beside the program.
inline constexpr const char *LibraryFile = "librudovo.so";

// The pictures a packed map unpacks to.
inline constexpr const char *FirstPicture = "svmapgen.jpg";
inline constexpr const char *SecondPicture = "svmapgen1.jpg";

// The largest picture taken out of a packed map.
inline constexpr long long kMaxPictureBytes = 64LL * 1024 * 1024;

} // namespace rudovo_api
