#pragma once

#include <array>
#include <cstdint>

namespace hub {

// What the hub uses of the 3D attitude view. The library binding fills it in;
// without one (no pointer) the 3D view counts as absent.
class View3D {
public:
    virtual ~View3D() = default;
    // The window object returned by the library's init entry.
    virtual bool FormExists() const = 0;
    virtual bool FormVisible() const = 0;
    virtual void FormBringToFront() = 0;
    virtual void FormClose() = 0;
    virtual bool LibraryLoaded() const = 0;
    virtual void Draw() = 0;
    // Interface version of the bound library (1 or 2; 0 when none).
    virtual int InterfaceVersion() const = 0;
    // Entries of an interface-2 library.
    virtual bool HasVisibleEntry() const = 0;
    virtual bool DllVisible() = 0;
    virtual void DllBringToFront() = 0;
    // Whole degrees; the binding passes them in the form its library expects.
    virtual void SetAttitude(int yaw, int nick, int roll) = 0;
    // The optional debugging variant of the library: twelve raw values.
    virtual void SetDebugValues(const std::array<std::int16_t, 12> &values) { (void)values; }
};

} // namespace hub
