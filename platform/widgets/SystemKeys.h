#pragma once

#include <QObject>

#include <memory>

// Keys seen beyond the program's own windows: a system-wide hot key and the
// keyboard's Scroll Lock state. On X11 both go through the X server (a key
// grab on the root window, the keyboard extension's "Scroll Lock"
// indicator); on other platforms (offscreen, Wayland) no hot key can be
// registered and Scroll Lock reads as off.
namespace platform {

enum HotKeyModifier { HotKeyShift = 1, HotKeyCtrl = 2, HotKeyAlt = 4 };

class GlobalHotKey : public QObject {
    Q_OBJECT
public:
    explicit GlobalHotKey(QObject *parent = nullptr);
    ~GlobalHotKey() override;

    // Registers `modifiers` (HotKeyModifier bits) + `key` (F1..F12, A..Z,
    // 0..9), replacing an earlier registration. False when another client
    // holds the key, the X server keeps it to switch to a text console
    // (Ctrl+Alt+F1..F12 in the usual keymaps), or the platform has no global keys.
    bool Register(int modifiers, int qtKey);
    void Unregister();
    bool Registered() const;

signals:
    // The key was pressed (delivered from the event loop, not from inside
    // the platform's event handling).
    void Activated();

private:
    struct X11;
    std::unique_ptr<X11> m_x11;
};

class KeyLockStatus : public QObject {
    Q_OBJECT
public:
    explicit KeyLockStatus(QObject *parent = nullptr);
    ~KeyLockStatus() override;

    bool ScrollLock() const;

signals:
    // A lock key's state changed.
    void Changed();

private:
    struct X11;
    std::unique_ptr<X11> m_x11;
};

} // namespace platform
