/*
 * Implements the system-wide hot key and the Scroll Lock reader over Qt's own XCB connection when
 * built with X11 support, and as inert stubs otherwise. Each public class owns a private X11
 * struct that holds the connection state and, once set up, is installed as an application-wide
 * native event filter. GlobalHotKey turns a Qt key into a keysym and then a keycode, grabs it on
 * the root window once for each lock combination, and its filter swallows matching key events,
 * emitting Activated through a queued call. KeyLockStatus enables the keyboard extension, selects
 * indicator-state events that its filter reports as Changed, and queries the named Scroll Lock
 * indicator whenever it is asked.
 */
#include "SystemKeys.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>

#ifdef CUBELOGIC_XCB
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
// The header names a field "explicit", a keyword in C++.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <cstring>
#include <vector>
#endif

namespace platform {

#ifdef CUBELOGIC_XCB
namespace {

// Qt's own connection: grabs and selected events arrive in its event stream,
// where a native event filter sees them.
xcb_connection_t *qtConnection()
{
    // Any other platform, such as offscreen or Wayland, and a missing application both give null,
    // which makes every caller below give up.
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Takes the root of the first screen the server lists.
xcb_window_t rootWindow(xcb_connection_t *c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

// Arithmetic over contiguous ranges: F3 gives 0xffbe + 2 = 0xffc0, Key_C gives 'a' + 2 = 'c' (the
// lowercase keysym), and Qt digit keys already equal their ASCII keysyms. Any other key gives 0,
// which Register treats as failure.
xcb_keysym_t keysymFor(int qtKey)
{
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35)
        return xcb_keysym_t(0xffbe + (qtKey - Qt::Key_F1));
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return xcb_keysym_t('a' + (qtKey - Qt::Key_A));
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return xcb_keysym_t(qtKey);
    return 0;
}

struct KeyOnKeyboard {
    xcb_keycode_t keycode = 0;
    bool switchesConsole = false;   // Ctrl+Alt on it switches the virtual terminal
};

// One request fetches the whole keymap, laid out as `per` keysyms for each keycode from
// min_keycode on. Only the first two columns (plain and shifted) are compared, and the first
// matching keycode wins. No reply or no match leaves keycode 0.
KeyOnKeyboard keyFor(xcb_connection_t *c, xcb_keysym_t sym)
{
    // The server acts on XF86Switch_VT_1..12 itself: no client sees the key.
    constexpr xcb_keysym_t kSwitchVtFirst = 0x1008fe01, kSwitchVtLast = 0x1008fe0c;
    const xcb_setup_t *setup = xcb_get_setup(c);
    const int first = setup->min_keycode;
    const int count = setup->max_keycode - first + 1;
    xcb_get_keyboard_mapping_reply_t *r =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, xcb_keycode_t(first), std::uint8_t(count)), nullptr);
    KeyOnKeyboard key;
    if (!r)
        return key;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(r);
    const int per = r->keysyms_per_keycode;
    const int available = xcb_get_keyboard_mapping_keysyms_length(r);
    for (int i = 0; i < count && !key.keycode; ++i) {
        const xcb_keysym_t *row = syms + i * per;
        // With per = 4 and i = 2, the row starts at syms + 8 and needs 12 ≤ available; shorter
        // replies skip the row instead of reading past it.
        if ((i + 1) * per > available || (row[0] != sym && (per < 2 || row[1] != sym)))
            continue;
        key.keycode = xcb_keycode_t(first + i);
        for (int j = 0; j < per; ++j)
            key.switchesConsole |= row[j] >= kSwitchVtFirst && row[j] <= kSwitchVtLast;
    }
    // XCB replies are malloc'd and belong to the caller.
    std::free(r);
    return key;
}

// Only Shift, Control and Alt (Mod1) take part in matching; the filter masks every other state bit
// away.
constexpr std::uint16_t kModMask = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
// Caps Lock and Num Lock must not change the hot key: grab it with each.
constexpr std::uint16_t kLockCombos[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

// Qt's XCB platform tags its native events with this type name.
bool isEventOf(const QByteArray &type) { return type == "xcb_generic_event_t"; }

} // namespace

struct GlobalHotKey::X11 : QAbstractNativeEventFilter {
    GlobalHotKey *owner = nullptr;
    xcb_connection_t *c = nullptr;
    xcb_window_t root = 0;
    xcb_keycode_t keycode = 0;
    std::uint16_t mods = 0;
    bool registered = false;

    // A matching press or release is consumed so Qt's widgets never see it, but only a press
    // emits. The QPointer drops the queued emit if the owner is deleted before the event loop runs
    // it.
    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (!registered || !isEventOf(type))
            return false;
        auto *ev = static_cast<xcb_generic_event_t *>(message);
        // The high bit marks events sent by another client; masking it treats them like real ones.
        const std::uint8_t kind = ev->response_type & 0x7f;
        if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE)
            return false;
        auto *k = reinterpret_cast<xcb_key_press_event_t *>(ev);
        // Ctrl+F5 with Num Lock on arrives with Control|Mod2; masked, it is Control and matches
        // mods.
        if (k->detail != keycode || k->event != root || (k->state & kModMask) != mods)
            return false;
        if (kind == XCB_KEY_PRESS)
            QMetaObject::invokeMethod(
                owner, [o = QPointer<GlobalHotKey>(owner)] {
                    if (o)
                        emit o->Activated();
                },
                Qt::QueuedConnection);
        return true;
    }

    // Releases all four lock combinations without checking, then flushes so the server sees the
    // release at once.
    void ungrab()
    {
        if (!registered)
            return;
        for (const std::uint16_t lock : kLockCombos)
            xcb_ungrab_key(c, keycode, root, std::uint16_t(mods | lock));
        xcb_flush(c);
        registered = false;
    }
};

// The filter stays installed for the object's whole life; `registered` keeps it passive between
// registrations.
GlobalHotKey::GlobalHotKey(QObject *parent)
    : QObject(parent)
    , m_x11(std::make_unique<X11>())
{
    m_x11->owner = this;
    QCoreApplication::instance()->installNativeEventFilter(m_x11.get());
}

// At shutdown the application may already be gone, hence the check before removing the filter.
GlobalHotKey::~GlobalHotKey()
{
    Unregister();
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(m_x11.get());
}

// Unregister first, so a failed attempt leaves nothing grabbed from before.
bool GlobalHotKey::Register(int modifiers, int qtKey)
{
    Unregister();
    xcb_connection_t *c = qtConnection();
    const xcb_keysym_t sym = keysymFor(qtKey);
    if (!c || !sym)
        return false;
    const KeyOnKeyboard key = keyFor(c, sym);
    if (!key.keycode)
        return false;
    // Held by the X server for switching to a text console (Ctrl+Alt+F1..F12
    // in the usual keymaps): the grab would succeed, but the key never arrives.
    if ((modifiers & HotKeyCtrl) && (modifiers & HotKeyAlt) && key.switchesConsole)
        return false;
    const xcb_keycode_t keycode = key.keycode;
    std::uint16_t mods = 0;
    if (modifiers & HotKeyShift)
        mods |= XCB_MOD_MASK_SHIFT;
    if (modifiers & HotKeyCtrl)
        mods |= XCB_MOD_MASK_CONTROL;
    if (modifiers & HotKeyAlt)
        mods |= XCB_MOD_MASK_1;
    X11 &x = *m_x11;
    x.c = c;
    x.root = rootWindow(c);
    x.keycode = keycode;
    x.mods = mods;
    // A key another client holds fails with an access error: checked requests.
    std::vector<xcb_void_cookie_t> cookies;
    // All four grabs go out before any check, so the round trips overlap; owner_events is 1.
    for (const std::uint16_t lock : kLockCombos)
        cookies.push_back(xcb_grab_key_checked(c, 1, x.root, std::uint16_t(mods | lock), keycode, XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC));
    bool ok = true;
    for (const xcb_void_cookie_t &cookie : cookies)
        if (xcb_generic_error_t *e = xcb_request_check(c, cookie)) {
            ok = false;
            std::free(e);
        }
    // Set before the ungrab, because ungrab returns early otherwise and would leave the
    // combinations that did succeed grabbed.
    x.registered = true;
    if (!ok)
        x.ungrab();
    return ok;
}

void GlobalHotKey::Unregister() { m_x11->ungrab(); }

bool GlobalHotKey::Registered() const { return m_x11->registered; }

// `c` stays null until the constructor finishes every step, which disables both the filter and
// ScrollLock.
struct KeyLockStatus::X11 : QAbstractNativeEventFilter {
    KeyLockStatus *owner = nullptr;
    xcb_connection_t *c = nullptr;
    std::uint8_t xkbEvent = 0;
    xcb_atom_t scrollLock = 0;

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (!c || !isEventOf(type))
            return false;
        auto *ev = static_cast<xcb_generic_event_t *>(message);
        // Events of the keyboard extension name their kind in the second byte.
        if ((ev->response_type & 0x7f) == xkbEvent && ev->pad0 == XCB_XKB_INDICATOR_STATE_NOTIFY)
            QMetaObject::invokeMethod(
                owner, [o = QPointer<KeyLockStatus>(owner)] {
                    if (o)
                        emit o->Changed();
                },
                Qt::QueuedConnection);
        // Never consumes the event. Any indicator change emits, not only Scroll Lock.
        return false;
    }
};

// Every early return leaves `c` null and installs no filter, so ScrollLock then reads false and
// Changed never fires.
KeyLockStatus::KeyLockStatus(QObject *parent)
    : QObject(parent)
    , m_x11(std::make_unique<X11>())
{
    m_x11->owner = this;
    xcb_connection_t *c = qtConnection();
    if (!c)
        return;
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xcb_xkb_id);
    if (!ext || !ext->present)
        return;
    xcb_xkb_use_extension_reply_t *use =
        xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr);
    // Nothing further is sent unless the server reports the requested extension version as
    // supported.
    const bool supported = use && use->supported;
    std::free(use);
    if (!supported)
        return;
    // only_if_exists is 0, so the atom is created when absent.
    static const char kName[] = "Scroll Lock";
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(kName)), kName), nullptr);
    if (!atom)
        return;
    m_x11->scrollLock = atom->atom;
    std::free(atom);
    // Every keyboard-extension event arrives with this one code; the kind is told apart in the
    // filter.
    m_x11->xkbEvent = ext->first_event;
    // Only this kind is added to what the connection already selected.
    xcb_xkb_select_events(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_INDICATOR_STATE_NOTIFY, 0,
                          XCB_XKB_EVENT_TYPE_INDICATOR_STATE_NOTIFY, 0, 0, nullptr);
    xcb_flush(c);
    // Set last, so the filter and ScrollLock act only after every step succeeded.
    m_x11->c = c;
    QCoreApplication::instance()->installNativeEventFilter(m_x11.get());
}

KeyLockStatus::~KeyLockStatus()
{
    // The filter was installed only when `c` was set, so removal follows the same condition.
    if (m_x11->c && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(m_x11.get());
}

// Asks the server on each call; a failed request or an indicator it does not find reads as off.
bool KeyLockStatus::ScrollLock() const
{
    xcb_connection_t *c = m_x11->c;
    if (!c)
        return false;
    xcb_xkb_get_named_indicator_reply_t *r = xcb_xkb_get_named_indicator_reply(
        c,
        xcb_xkb_get_named_indicator(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_LED_CLASS_DFLT_XI_CLASS, XCB_XKB_ID_DFLT_XI_ID,
                                    m_x11->scrollLock),
        nullptr);
    const bool on = r && r->found && r->on;
    std::free(r);
    return on;
}

#else // no X11 support built in

// Without X11, registration always fails, Scroll Lock always reads off, and neither signal is ever
// emitted.
struct GlobalHotKey::X11 {};
GlobalHotKey::GlobalHotKey(QObject *parent) : QObject(parent) {}
GlobalHotKey::~GlobalHotKey() = default;
bool GlobalHotKey::Register(int, int) { return false; }
void GlobalHotKey::Unregister() {}
bool GlobalHotKey::Registered() const { return false; }

struct KeyLockStatus::X11 {};
KeyLockStatus::KeyLockStatus(QObject *parent) : QObject(parent) {}
KeyLockStatus::~KeyLockStatus() = default;
bool KeyLockStatus::ScrollLock() const { return false; }

#endif

} // namespace platform

#include "moc_SystemKeys.cpp"
