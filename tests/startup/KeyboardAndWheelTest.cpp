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
#include <QStackedWidget>
#include <QTabWidget>
#include <QListWidget>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <functional>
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
        // The server sends the keys to a window of the program, which hands
        // them to its active window; not to none while the window manager
        // moves the keyboard between windows.
        return waitUntil([&] { return w->isActiveWindow() && IsWindowOfThisProgram(x->InputFocus()); })
               && waitForQueuedCalls();
    }

    static void hideAll()
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            top->hide();
        waitForQueuedCalls();
    }

    // Presses the keys and waits for the focus to leave `from`; false when
    // it stays.
    bool pressAndMove(const std::vector<xcb_keysym_t> &keys, const QWidget *from)
    {
        x->Press(keys);
        return waitUntil([&] { return QApplication::focusWidget() != from; }, 3000);
    }

    struct Walk {
        QStringList faults;        // a control that kept the focus, the focus gone elsewhere, no way back
        QList<QWidget *> reached;  // in the order the keys reached them, the start first
    };

    // Walks `window` with the keys from the control that has the focus
    // until the focus comes back to it.
    Walk walk(QWidget *window, const std::vector<xcb_keysym_t> &keys)
    {
        Walk walk;
        const qsizetype stops = tabStops(window).size();
        QWidget *start = QApplication::focusWidget();
        if (!start || start->window() != window) {
            if (!pressAndMove(keys, start))
                return {{QStringLiteral("no control took the focus")}, {}};
            start = QApplication::focusWidget();
        }
        walk.reached << start;
        QWidget *at = start;
        for (qsizetype press = 0; press <= stops; ++press) {
            if (!pressAndMove(keys, at))
                return {{controlName(at) + QStringLiteral(" kept the focus")}, walk.reached};
            at = QApplication::focusWidget();
            if (!at || at->window() != window)
                return {{QStringLiteral("the focus left the window")}, walk.reached};
            if (at == start)
                return walk;
            walk.reached << at;
        }
        walk.faults << QStringLiteral("never came back to %1").arg(controlName(start));
        return walk;
    }

    OpenboxSession wm;
    std::optional<XTestClient> x;
};

QStringList names(const QList<QWidget *> &controls)
{
    QStringList out;
    for (const QWidget *w : controls)
        out << controlName(w);
    return out;
}

struct Page {
    QString name;
    std::function<void()> turnTo;
    std::function<QWidget *()> widget;   // what the page shows; null where the window has no pages
};

// How many runs the controls inside `page` make in a walk that comes back
// to its start: one where Tab takes the page's controls one after another.
int runsWithin(const QList<QWidget *> &walk, const QWidget *page)
{
    int runs = 0;
    for (qsizetype i = 0; i < walk.size(); ++i) {
        const bool in = page->isAncestorOf(walk[i]);
        const bool before = page->isAncestorOf(walk[(i + walk.size() - 1) % walk.size()]);
        if (in && (!before || walk.size() == 1))
            ++runs;
    }
    return runs;
}

// The pages of `window` the pilot can turn to, each of its tab widgets'
// tabs and the parameter editor's page list; one "as opened" where it has none.
std::vector<Page> pagesOf(QWidget *window)
{
    std::vector<Page> pages;
    for (QTabWidget *tabs : window->findChildren<QTabWidget *>())
        if (tabs->isVisibleTo(window))
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabVisible(i) && tabs->isTabEnabled(i))
                    pages.push_back({tabs->tabText(i), [tabs, i] { tabs->setCurrentIndex(i); },
                                     [tabs, i] { return tabs->widget(i); }});
    if (window == FSV_Config)
        for (int row = 0; row < FSV_Config->LBTabs->count(); ++row)
            if (!FSV_Config->LBTabs->item(row)->isHidden())
                pages.push_back({FSV_Config->LBTabs->item(row)->text(), [row] { FSV_Config->LBTabs->setCurrentRow(row); },
                                 [] { return FSV_Config->PageControl1->currentWidget(); }});
    if (pages.empty())
        pages.push_back({QStringLiteral("as opened"), [] {}, [] { return nullptr; }});
    return pages;
}

// On every page, Tab reaches every control and comes back; Shift+Tab goes
// the same way back, through the same controls.
TEST_F(KeyboardAndWheel, TabAndShiftTabWalkEveryWindowAndComeBack)
{
    for (const OpenedWindow &c : EveryWindow()) {
        SCOPED_TRACE(c.window);
        QWidget *w = nullptr;
        ASSERT_TRUE(open(c, w));
        if (w->windowFlags() & Qt::WindowDoesNotAcceptFocus) {
            hideAll();
            continue;
        }
        for (const Page &page : pagesOf(w)) {
            SCOPED_TRACE(page.name.toStdString());
            page.turnTo();
            ASSERT_TRUE(waitForQueuedCalls());
            if (tabStops(w).size() < 2)
                continue;
            // A window whose controls come and go while it is walked (a
            // listing that arrives) is walked again once they stood still.
            QList<QWidget *> stops;
            Walk forward, back;
            for (int tries = 0; tries < 3 && stops != tabStops(w); ++tries) {
                stops = tabStops(w);
                forward = walk(w, {kTabKey});
                // From the same start, Shift+Tab meets the controls in reverse.
                back = walk(w, {kShiftKey, kTabKey});
            }
            EXPECT_EQ(forward.faults, QStringList()) << "Tab";
            QStringList unreached;
            for (QWidget *stop : stops)
                if (!forward.reached.contains(stop))
                    unreached << controlName(stop);
            EXPECT_EQ(unreached, QStringList()) << "never reached by Tab";
            if (const QWidget *shown = page.widget()) {
                EXPECT_LE(runsWithin(forward.reached, shown), 1)
                    << "Tab leaves the page and comes back to it: " << names(forward.reached).join(' ').toStdString();
            }
            EXPECT_EQ(back.faults, QStringList()) << "Shift+Tab";
            QList<QWidget *> expected;
            if (!forward.reached.isEmpty())
                expected << forward.reached.first();
            for (qsizetype i = forward.reached.size() - 1; i > 0; --i)
                expected << forward.reached[i];
            EXPECT_TRUE(back.reached == expected) << "Shift+Tab met " << names(back.reached).join(' ').toStdString()
                                                  << "\nTab reversed " << names(expected).join(' ').toStdString();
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
