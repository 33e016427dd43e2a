#pragma once
// A second client of the X server the test runs on: it sees the server's
// windows as any other program does and presses keys through the XTest
// extension, as the pilot's keyboard would.
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

class XTestClient {
public:
    XTestClient()
        : m_c(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    ~XTestClient() { xcb_disconnect(m_c); }
    XTestClient(const XTestClient &) = delete;
    XTestClient &operator=(const XTestClient &) = delete;
    bool Ok() const { return !xcb_connection_has_error(m_c); }

    // The window the server sends the keys to.
    xcb_window_t InputFocus()
    {
        xcb_window_t focus = XCB_NONE;
        if (auto *r = xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)) {
            focus = r->focus;
            std::free(r);
        }
        return focus;
    }

    xcb_keycode_t Keycode(xcb_keysym_t sym) const
    {
        const xcb_setup_t *setup = xcb_get_setup(m_c);
        const int first = setup->min_keycode, count = setup->max_keycode - first + 1;
        auto *r = xcb_get_keyboard_mapping_reply(m_c, xcb_get_keyboard_mapping(m_c, xcb_keycode_t(first), std::uint8_t(count)), nullptr);
        xcb_keycode_t found = 0;
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(r);
        for (int i = 0; i < count && !found; ++i)
            if (syms[i * r->keysyms_per_keycode] == sym)
                found = xcb_keycode_t(first + i);
        std::free(r);
        return found;
    }
    // Presses the keys in order, then lets them go in reverse.
    void Press(const std::vector<xcb_keysym_t> &keys)
    {
        for (xcb_keysym_t k : keys)
            xcb_test_fake_input(m_c, XCB_KEY_PRESS, Keycode(k), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        for (auto it = keys.rbegin(); it != keys.rend(); ++it)
            xcb_test_fake_input(m_c, XCB_KEY_RELEASE, Keycode(*it), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_c);
    }

    // Moves the pointer to (x, y) on the screen, then presses and lets go
    // its first button there.
    void Click(int x, int y)
    {
        xcb_test_fake_input(m_c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, std::int16_t(x), std::int16_t(y), 0);
        xcb_test_fake_input(m_c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_c);
    }

    // True while the client window `w` is mapped and its parents are.
    bool Viewable(xcb_window_t w)
    {
        bool viewable = false;
        if (auto *a = xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, w), nullptr)) {
            viewable = a->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(a);
        }
        return viewable;
    }

    // True when the client window `w` holds `state` (as "_NET_WM_STATE_ABOVE")
    // among the states the window manager keeps for it.
    bool HasState(xcb_window_t w, const char *state)
    {
        const auto atom = [this](const char *name) {
            xcb_atom_t a = XCB_ATOM_NONE;
            if (auto *r = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, std::uint16_t(std::strlen(name)), name), nullptr)) {
                a = r->atom;
                std::free(r);
            }
            return a;
        };
        const xcb_atom_t wanted = atom(state);
        bool found = false;
        if (auto *r = xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, w, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64), nullptr)) {
            const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(r));
            for (int i = 0; i < xcb_get_property_value_length(r) / 4 && !found; ++i)
                found = atoms[i] == wanted;
            std::free(r);
        }
        return found;
    }

protected:
    xcb_connection_t *m_c;
    xcb_window_t m_root;
};

// Whether the X window `w` is one of this program's windows as Qt holds
// them now (a widget's own id may name the X window it had before).
inline bool IsWindowOfThisProgram(xcb_window_t w)
{
    const QWindowList windows = QGuiApplication::allWindows();
    return std::any_of(windows.begin(), windows.end(), [w](const QWindow *q) { return q->handle() && q->winId() == w; });
}
