// Every window worked with the pilot's keyboard and mouse on an X server:
// under a real window manager (openbox on Xvfb), Tab and Shift+Tab walk
// through every control and come back to where they started; and a control
// the pilot clicked in an earlier opening does not turn on the first wheel
// notch after the window is opened again and turned to.
#include "EveryWindow.h"
#include "StartupFixture.h"

#include "../support/OpenboxSession.h"
#include "../support/WaitUntil.h"
#include "../support/WheelTurns.h"
#include "../support/XTestClient.h"

#include "platform/widgets/WindowFrame.h"
#include "platform/widgets/WindowRules.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QScrollArea>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace {

constexpr xcb_keysym_t kTabKey = 0xff09, kShiftKey = 0xffe1, kEscapeKey = 0xff1b;

QString controlName(const QWidget *w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

bool isFramed(const QWidget *w)
{
    return w->isVisible() && w->windowHandle() && w->windowHandle()->frameMargins().top() > 0;
}

// The controls Tab stops at, as Qt's focus chain takes them: shown, enabled,
// taking the focus by Tab, standing for themselves (no focus proxy).
QList<QWidget *> tabStops(QWidget *window)
{
    QList<QWidget *> stops;
    for (QWidget *w : window->findChildren<QWidget *>())
        if (w->isVisibleTo(window) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()
            && !w->isWindow())
            stops << w;
    return stops;
}

class KeyboardAndWheel : public StartupFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartupFixture::SetUp());
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server with a window manager";
        ASSERT_TRUE(wm.Start(QStringLiteral(OPENBOX_PROGRAM)));
        ASSERT_TRUE(x.emplace().Ok());
        ASSERT_TRUE(startup::CreateWindows(start));
        // The main window's first show hands over to the hub once; past
        // that, it opens as any other window.
        FMain->show();
        ASSERT_TRUE(waitUntil([&] { return modalShown.contains(QStringLiteral("FDebug")) && FMain->isVisible(); }));
        hideAll();
    }

    // Opened, framed and the active window.
    bool open(const OpenedWindow &c, QWidget *&w)
    {
        w = c.open();
        if (w && (w->windowFlags() & Qt::WindowDoesNotAcceptFocus))
            return waitForQueuedCalls() && w->isVisible();
        if (!w || !waitUntil([&] { return isFramed(w); }, OpenboxSession::kWindowManagerMs))
            return false;
        w->raise();
        w->activateWindow();
        return waitUntil([&] { return w->isActiveWindow(); }) && waitForQueuedCalls();
    }

    static void hideAll()
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            top->hide();
        waitForQueuedCalls();
    }

    // Whether the server sends this program the keys (Qt hands them on to
    // its active window): Qt may hold a window active a moment before the
    // window manager hands the program the keyboard.
    bool hasKeyboard() { return waitUntil([&] { return IsWindowOfThisProgram(x->InputFocus()); }); }

    // Presses the keys and waits for the focus to leave `from`; false when
    // it stays.
    bool pressAndMove(const std::vector<xcb_keysym_t> &keys, const QWidget *from)
    {
        x->Press(keys);
        return waitUntil([&] { return QApplication::focusWidget() != from; }, 3000);
    }

    // Walks `window` with the keys from the control that has the focus:
    // the faults (a control that kept the focus, no way back to the start,
    // and with `everyControl` one never reached).
    QStringList walk(QWidget *window, const std::vector<xcb_keysym_t> &keys, bool everyControl)
    {
        const QList<QWidget *> stops = tabStops(window);
        if (stops.size() < 2)
            return {};
        if (!hasKeyboard())
            return {QStringLiteral("the program never got the keyboard")};
        QWidget *start = QApplication::focusWidget();
        if (!start || start->window() != window) {
            if (!pressAndMove(keys, start))
                return {QStringLiteral("no control took the focus")};
            start = QApplication::focusWidget();
        }
        QList<QWidget *> reached{start};
        QWidget *at = start;
        for (int press = 0; press <= stops.size(); ++press) {
            if (!pressAndMove(keys, at))
                return {controlName(at) + QStringLiteral(" kept the focus")};
            at = QApplication::focusWidget();
            if (!at || at->window() != window)
                return {QStringLiteral("the focus left the window")};
            if (at == start)
                break;
            reached << at;
        }
        if (at != start)
            return {QStringLiteral("never came back to %1").arg(controlName(start))};
        QStringList faults;
        for (QWidget *stop : everyControl ? stops : QList<QWidget *>())
            if (!reached.contains(stop))
                faults << controlName(stop) + QStringLiteral(" never reached");
        return faults;
    }

    OpenboxSession wm;
    std::optional<XTestClient> x;
};

TEST_F(KeyboardAndWheel, TabAndShiftTabWalkEveryWindowAndComeBack)
{
    for (const OpenedWindow &c : EveryWindow()) {
        SCOPED_TRACE(c.window);
        QWidget *w = nullptr;
        ASSERT_TRUE(open(c, w));
        if (!(w->windowFlags() & Qt::WindowDoesNotAcceptFocus)) {
            EXPECT_EQ(walk(w, {kTabKey}, true), QStringList()) << "Tab";
            // Back the same way; Qt's backward walk passes over the parameter
            // editor's bottom bar, built before the pages it leads to.
            EXPECT_EQ(walk(w, {kShiftKey, kTabKey}, w != FSV_Config), QStringList()) << "Shift+Tab";
        }
        hideAll();
    }
}

// The control of `window` the test gives the focus by a click: one the
// wheel would turn, shown whole on the screen and not under another control.
QWidget *controlToClick(QWidget *window)
{
    const QRect screen = window->screen()->availableGeometry();
    for (QWidget *input : window->findChildren<QWidget *>()) {
        if (!platform::TurnsOnWheel(input) || !input->isVisibleTo(window) || !input->isEnabled()
            || !(input->focusPolicy() & Qt::ClickFocus) || qobject_cast<QTabBar *>(input))
            continue;
        for (QWidget *p = input->parentWidget(); p && p != window; p = p->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(p))
                area->ensureWidgetVisible(input);
        const QPoint centre = input->mapTo(window, input->rect().center());
        const QWidget *hit = window->childAt(centre);
        if (!hit || (hit != input && !input->isAncestorOf(hit)))
            continue;
        if (screen.contains(QRect(input->mapToGlobal(QPoint(0, 0)), input->size())))
            return input;
    }
    return nullptr;
}

// Without a window manager: activation goes straight to the window, as the
// pilot's click on its title bar gives it.
using ReopenedWindows = StartupFixture;

TEST_F(ReopenedWindows, AControlClickedBeforeTheWindowClosedTurnsNotOnTheWheelWhenItOpensAgain)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    ASSERT_TRUE(startup::CreateWindows(start));
    FMain->show();
    ASSERT_TRUE(waitUntil([&] { return modalShown.contains(QStringLiteral("FDebug")) && FMain->isVisible(); }));
    const auto active = [](QWidget *w) {
        w->raise();
        w->activateWindow();
        return waitUntil([&] { return w->isActiveWindow(); }) && waitForQueuedCalls();
    };
    // Where the pilot works while the window is closed.
    QWidget elsewhere;
    elsewhere.setWindowTitle(QStringLiteral("elsewhere"));
    elsewhere.resize(200, 100);
    int tried = 0;
    for (const OpenedWindow &c : EveryWindow()) {
        SCOPED_TRACE(c.window);
        QWidget *w = c.open();
        ASSERT_TRUE(w);
        if (w->windowFlags() & Qt::WindowDoesNotAcceptFocus) {
            w->hide();
            continue;
        }
        ASSERT_TRUE(active(w));
        QWidget *input = controlToClick(w);
        if (!input) {
            w->hide();
            continue;
        }
        SCOPED_TRACE(controlName(input).toStdString());
        // The pilot clicks it; a list that opens on the click is closed again.
        QTest::mouseClick(w->windowHandle(), Qt::LeftButton, Qt::NoModifier, input->mapTo(w, input->rect().center()));
        ASSERT_TRUE(waitForQueuedCalls());
        if (QWidget *popup = QApplication::activePopupWidget()) {
            QTest::keyClick(popup, Qt::Key_Escape);
            EXPECT_TRUE(waitUntil([] { return !QApplication::activePopupWidget(); }));
        }
        EXPECT_TRUE(waitUntil([&] { return input->hasFocus(); }));
        ++tried;

        // Closed, the pilot works elsewhere; opened again and turned to.
        w->hide();
        elsewhere.show();
        ASSERT_TRUE(active(&elsewhere));
        ASSERT_EQ(c.open(), w);
        ASSERT_TRUE(active(w));
        const QString value = valueOf(input);
        for (int notches : {-1, 1}) {
            ASSERT_TRUE(TurnWheelOver(input, notches));
            EXPECT_EQ(valueOf(input), value) << notches;
        }
        for (QWidget *top : QApplication::topLevelWidgets())
            top->hide();
    }
    EXPECT_GT(tried, 10);
}

} // namespace
