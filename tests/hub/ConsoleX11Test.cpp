// The console's global hot key and Scroll Lock on a real X server (run under
// xvfb-run). The test is another X client of its own: it presses keys through
// the XTest extension, holds keys the program wants, and sets the keyboard's
// "Scroll Lock" indicator.
#include "../support/WaitUntil.h"
#include "../support/XTestClient.h"
#include "hub/windows/UDebugOutput.h"
#include "platform/widgets/ComTerminal.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPoint>
#include <QPushButton>

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>
// The header names a field "explicit", a keyword in C++.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr xcb_keysym_t kControlL = 0xffe3, kAltL = 0xffe9, kShiftL = 0xffe1, kF12 = 0xffc9;

class OtherClient : public XTestClient {
public:
    // Holds a key with exactly these modifiers on the root window.
    bool Grab(std::uint16_t mods, xcb_keysym_t key)
    {
        auto *e = xcb_request_check(m_c, xcb_grab_key_checked(m_c, 1, m_root, mods, Keycode(key), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        const bool held = !e;
        std::free(e);
        return held;
    }
    // The top-level window the server shows at `at` (none: 0): a click
    // there reaches that window.
    xcb_window_t TopWindowAt(QPoint at)
    {
        auto *r = xcb_translate_coordinates_reply(
            m_c, xcb_translate_coordinates(m_c, m_root, m_root, std::int16_t(at.x()), std::int16_t(at.y())), nullptr);
        const xcb_window_t w = r ? r->child : XCB_NONE;
        std::free(r);
        return w;
    }
    void Click(QPoint at)
    {
        xcb_test_fake_input(m_c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, std::int16_t(at.x()), std::int16_t(at.y()), 0);
        xcb_test_fake_input(m_c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_c);
    }
    // Maps F12 to F12 alone, without the console switch the usual keymaps put
    // on Ctrl+Alt+F12 (Restore puts the old row back).
    void PlainF12()
    {
        const xcb_keycode_t key = Keycode(kF12);
        auto *r = xcb_get_keyboard_mapping_reply(m_c, xcb_get_keyboard_mapping(m_c, key, 1), nullptr);
        m_savedKey = key;
        m_savedRow.assign(xcb_get_keyboard_mapping_keysyms(r), xcb_get_keyboard_mapping_keysyms(r) + r->keysyms_per_keycode);
        std::free(r);
        std::vector<xcb_keysym_t> row(m_savedRow.size(), XCB_NO_SYMBOL);
        row[0] = kF12;
        std::free(xcb_request_check(m_c, xcb_change_keyboard_mapping_checked(m_c, 1, key, std::uint8_t(row.size()), row.data())));
    }
    void Restore()
    {
        if (!m_savedKey)
            return;
        std::free(xcb_request_check(m_c, xcb_change_keyboard_mapping_checked(m_c, 1, m_savedKey, std::uint8_t(m_savedRow.size()),
                                                                             m_savedRow.data())));
        m_savedKey = 0;
    }
    // Sets the keyboard's "Scroll Lock" indicator; false when the server has none to set.
    bool SetScrollLock(bool on)
    {
        auto *use = xcb_xkb_use_extension_reply(m_c, xcb_xkb_use_extension(m_c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr);
        std::free(use);
        const xcb_atom_t atom = scrollLockAtom();
        auto *e = xcb_request_check(m_c, xcb_xkb_set_named_indicator_checked(m_c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_LED_CLASS_DFLT_XI_CLASS,
                                                                            XCB_XKB_ID_DFLT_XI_ID, atom, 1, on, 0, 0, 0, 0, 0, 0, 0, 0, 0));
        const bool accepted = !e;
        std::free(e);
        auto *r = xcb_xkb_get_named_indicator_reply(
            m_c, xcb_xkb_get_named_indicator(m_c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_LED_CLASS_DFLT_XI_CLASS, XCB_XKB_ID_DFLT_XI_ID, atom), nullptr);
        const bool done = accepted && r && r->found && bool(r->on) == on;
        std::free(r);
        return done;
    }

private:
    xcb_atom_t scrollLockAtom()
    {
        static const char kName[] = "Scroll Lock";
        auto *r = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, std::uint16_t(std::strlen(kName)), kName), nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_NONE;
        std::free(r);
        return a;
    }

    xcb_keycode_t m_savedKey = 0;
    std::vector<xcb_keysym_t> m_savedRow;
};

class ConsoleX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (run under xvfb-run)";
        other = std::make_unique<OtherClient>();
        ASSERT_TRUE(other->Ok());
    }
    void TearDown() override
    {
        console.reset();
        if (other) {
            other->SetScrollLock(false);
            other->Restore();
        }
        other.reset();
    }
    TFDebugOutput &makeConsole()
    {
        console = std::make_unique<TFDebugOutput>();
        return *console;
    }
    std::unique_ptr<OtherClient> other;
    std::unique_ptr<TFDebugOutput> console;
};

TEST_F(ConsoleX11, CtrlAltF12ClearsTheConsoleFromAnywhere)
{
    other->PlainF12();
    TFDebugOutput &c = makeConsole();
    EXPECT_TRUE(c.HotKeyRegistered);
    EXPECT_EQ(c.BClear->text(), "Clear (Alt+Ctrl+F12)");
    c.show();
    c.Console->WriteStr("some text");
    ASSERT_EQ(c.Console->ScreenText(), "some text");
    // F12 alone is not the hot key: nothing is cleared up to a click that
    // the server delivers after the key.
    const QPoint pause = c.BPause->mapToGlobal(c.BPause->rect().center());
    ASSERT_TRUE(waitUntil([&] { return other->TopWindowAt(pause) == c.winId(); }));
    int clears = 0;
    QObject::connect(c.BClear, &QPushButton::clicked, [&] { ++clears; });
    other->Press({kF12});
    other->Click(pause);
    ASSERT_TRUE(waitUntil([&] { return c.BPause->isChecked(); }));
    ASSERT_TRUE(waitForQueuedCalls());
    EXPECT_EQ(clears, 0);
    EXPECT_EQ(c.Console->ScreenText(), "some text");
    other->Press({kControlL, kAltL, kF12});
    EXPECT_TRUE(waitUntil([&] { return c.Console->ScreenText().isEmpty(); }));
}

TEST_F(ConsoleX11, KeyHeldByAnotherClientFallsBackToShiftCtrlF12)
{
    other->PlainF12();
    ASSERT_TRUE(other->Grab(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, kF12));
    TFDebugOutput &c = makeConsole();
    EXPECT_TRUE(c.HotKeyRegistered);
    EXPECT_EQ(c.BClear->text(), "Clear (Shift+Ctrl+F12)");
    c.show();
    c.Console->WriteStr("some text");
    other->Press({kShiftL, kControlL, kF12});
    EXPECT_TRUE(waitUntil([&] { return c.Console->ScreenText().isEmpty(); }));
}

TEST_F(ConsoleX11, KeyKeptForConsoleSwitchingFallsBackToShiftCtrlF12)
{
    // The server's usual keymap: Ctrl+Alt+F12 switches to text console 12.
    TFDebugOutput &c = makeConsole();
    EXPECT_EQ(c.BClear->text(), "Clear (Shift+Ctrl+F12)");
    c.show();
    c.Console->WriteStr("some text");
    other->Press({kShiftL, kControlL, kF12});
    EXPECT_TRUE(waitUntil([&] { return c.Console->ScreenText().isEmpty(); }));
}

TEST_F(ConsoleX11, BothKeysHeldLeaveTheConsoleWithoutHotKey)
{
    other->PlainF12();
    ASSERT_TRUE(other->Grab(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, kF12));
    ASSERT_TRUE(other->Grab(XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL, kF12));
    TFDebugOutput &c = makeConsole();
    EXPECT_FALSE(c.HotKeyRegistered);
    EXPECT_EQ(c.BClear->text(), "Clear");
}

TEST_F(ConsoleX11, ScrollLockPausesTheConsole)
{
    if (!other->SetScrollLock(true))
        GTEST_SKIP() << "the X server has no Scroll Lock indicator to set";
    TFDebugOutput &c = makeConsole();
    c.show();
    EXPECT_TRUE(c.BPause->isChecked());   // read at the first show
    ASSERT_TRUE(other->SetScrollLock(false));
    ASSERT_TRUE(waitUntil([&] { return !c.BPause->isChecked(); }));
    ASSERT_TRUE(other->SetScrollLock(true));
    ASSERT_TRUE(waitUntil([&] { return c.BPause->isChecked(); }));
    // The keyboard wins over the button at every change.
    c.BPause->setChecked(false);
    ASSERT_TRUE(other->SetScrollLock(false));
    ASSERT_TRUE(other->SetScrollLock(true));
    EXPECT_TRUE(waitUntil([&] { return c.BPause->isChecked(); }));
}

TEST_F(ConsoleX11, TakesClicksWhileTheHubRunsModally)
{
    // Shown before the hub or after it started.
    for (const bool consoleFirst : {true, false}) {
        SCOPED_TRACE(consoleFirst);
        QDialog hubStandIn;
        hubStandIn.setWindowModality(Qt::ApplicationModal);
        hubStandIn.setGeometry(600, 400, 200, 100);
        TFDebugOutput &c = makeConsole();
        if (consoleFirst)
            c.show();
        hubStandIn.show();
        ASSERT_TRUE(waitUntil([&] { return QGuiApplication::modalWindow() != nullptr; }));
        c.show();
        // The server shows the console where the click goes.
        const QPoint pause = c.BPause->mapToGlobal(c.BPause->rect().center());
        ASSERT_TRUE(waitUntil([&] { return other->TopWindowAt(pause) == c.winId(); }));
        ASSERT_FALSE(c.BPause->isChecked());
        other->Click(pause);
        EXPECT_TRUE(waitUntil([&] { return c.BPause->isChecked(); }));
        console.reset();
    }
}

} // namespace
