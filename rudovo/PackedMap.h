#pragma once

#include <functional>
#include <string>

struct zip;

// Packed maps: a zip archive holding the map's two JPEG pictures. The
// pictures are chosen by name ("svmapgen.jpg", "svmapgen1.jpg" anywhere in
// the archive), else the archive's first two JPEG entries in order; a single
// picture serves for both. The archive's own paths are never used for
// writing: only the two fixed names in the given folder are written.
namespace rudovo {

// Unpacks an open archive into `folder`; 1 on success, 0 on failure (nothing
// written then). `unchanged`, when given, is asked once the pictures are
// read: false (the file changed meanwhile) fails the unpacking.
int UnpackPackedMap(zip *archive, const std::string &folder, const std::function<bool()> &unchanged = {});

// Opens the packed map file and unpacks it (see above); 0 as well when the
// system's libzip cannot be loaded.
int ReadPackedMapFile(const char *file, const char *folder);

} // namespace rudovo
