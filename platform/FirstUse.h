#pragma once

#include <functional>

// Windows made on their first use. The program start registers a builder for
// each window it leaves unbuilt (its global stays null until then); code that
// shows or drives such a window asks for it through Built(), which builds it
// the first time. Code that only reads a window's state checks the global and
// answers from the window's stored settings while it is null.
namespace platform {

// Builds the window whose global lives at `global`, when a builder is
// registered for it and it is not built yet.
void BuildOnFirstUse(const void *global);

// The typed form: the window, built now if needed (null only when no builder
// is registered and nothing created it).
template <class T>
T *Built(T *&global)
{
    if (!global)
        BuildOnFirstUse(&global);
    return global;
}

// True while a window is being built on its first use (not at start): its
// constructor leaves out what the start did for it already.
bool BuildingOnFirstUse();

// The program start's side: `build` makes the window behind `global`; null
// removes the builder.
void SetFirstUseBuilder(const void *global, std::function<void()> build);

} // namespace platform
