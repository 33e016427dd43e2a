#pragma once

#include <QString>

// Parts of the program that pull in large libraries (SDL for joysticks, Qt
// Multimedia for sounds) live in small modules beside the executable and are
// loaded the first time they are needed, so the start does not pay for them.
namespace hub {

inline constexpr char kJoystickModuleFile[] = "libCubelogicJoystick.so";
inline constexpr char kSoundModuleFile[] = "libCubelogicSound.so";
// Each module exports one function that makes its object with new.
inline constexpr char kJoystickModuleEntry[] = "CubelogicCreateJoystickReader";
inline constexpr char kSoundModuleEntry[] = "CubelogicCreateSoundPlayer";

// The entry `entry` of the module `file` in the executable's folder, loaded
// by its absolute path; null with a readable reason in `error` when the file
// is missing, cannot be loaded or lacks the entry. The module stays loaded.
void *ModuleEntry(const char *file, const char *entry, QString *error);

// Makes the module's object through its entry; null with `error` set.
template <class T>
T *CreateFromModule(const char *file, const char *entry, QString *error)
{
    using Create = T *(*)();
    auto create = reinterpret_cast<Create>(ModuleEntry(file, entry, error));
    return create ? create() : nullptr;
}

} // namespace hub
