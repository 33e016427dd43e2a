#pragma once

// A window's close box as the window system reports it. On an X server the
// test sends WM_DELETE_WINDOW as a window manager does (the message arrives
// through the event loop); elsewhere a spontaneous close event reaches the
// window at once. A close() in code is no close box: it closes even windows
// that take no input.
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#ifdef CUBELOGIC_TEST_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

inline xcb_atom_t closeBoxAtom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return atom;
}
#endif

inline void pressCloseBox(QWindow *window)
{
#ifdef CUBELOGIC_TEST_XCB
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (xcb_connection_t *c = x11 && QGuiApplication::platformName() == QLatin1String("xcb") ? x11->connection() : nullptr) {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = xcb_window_t(window->winId());
        e.type = closeBoxAtom(c, "WM_PROTOCOLS");
        e.data.data32[0] = closeBoxAtom(c, "WM_DELETE_WINDOW");
        e.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, 0, e.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&e));
        xcb_flush(c);
        return;
    }
#endif
    QCloseEvent e;
    QSpontaneKeyEvent::setSpontaneous(&e);
    QCoreApplication::sendEvent(window, &e);
}
