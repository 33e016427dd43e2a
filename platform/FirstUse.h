#pragma once

#include <functional>

// Windows made on their first use. The program start registers a builder for
// each window it leaves to its first use (its global stays null until then); code that
// shows or drives such a window asks for it through Built(), which builds it
// the first time. What others read of such a window lives in a model the
// start owns, which the window follows once built.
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

// The program start's side: `build` makes the window behind `global`; null
// removes the builder.
void SetFirstUseBuilder(const void *global, std::function<void()> build);

} // namespace platform
