#pragma once

#include <new>
#include <utility>

namespace startup {

// Creates a window the way the class library does: the global refers to the
// window before its constructor runs (a constructor may reach its own global);
// a constructor that throws leaves the global cleared.
template <class T, class... Args>
T *ConstructWindow(T *&global, Args &&...args)
{
    void *memory = ::operator new(sizeof(T));
    global = static_cast<T *>(memory);
    try {
        new (memory) T(std::forward<Args>(args)...);
    } catch (...) {
        global = nullptr;
        ::operator delete(memory);
        throw;
    }
    return global;
}

} // namespace startup
