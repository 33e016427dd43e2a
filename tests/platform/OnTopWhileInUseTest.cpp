// A group's windows that stay on top do so while a window of the group is the
// active one: the window system's window gives up its "stay on top" when
// another window of the program becomes active, and takes it back with the
// group; windows outside the group keep theirs; while a box is open, every
// window that stays on top gives way to it, and takes its state back after.
#include "platform/widgets/WindowRules.h"

#include "../support/WaitUntil.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace {

bool onTop(const QWidget &w)
{
    return w.windowHandle() && (w.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
}

bool activate(QWidget &w)
{
    w.windowHandle()->requestActivate();
    return waitUntil([&] { return QGuiApplication::focusWindow() == w.windowHandle(); });
}

} // namespace

TEST(OnTopWhileInUse, TheGroupsToolsStayOnTopOnlyWhileTheGroupIsInUse)
{
    QWidget map, hub;
    QWidget tool(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    QWidget foreignTool(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    QDialog box;
    box.setWindowModality(Qt::ApplicationModal);
    platform::KeepOnTopWhileInUse([&](const QWidget *w) { return w == &map || w == &tool; });
    for (QWidget *w : {&map, &hub, &tool, &foreignTool})
        w->show();

    const struct {
        const char *active;
        QWidget *window;
        bool toolOnTop;
    } steps[] = {
        {"hub", &hub, false},   {"box over the hub", &box, false}, {"map", &map, true},
        {"box over the map", &box, false}, {"tool", &tool, true},  {"other tool", &foreignTool, false},
        {"hub", &hub, false},   {"tool", &tool, true},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.active);
        if (s.window == &box)
            box.show();
        ASSERT_TRUE(activate(*s.window));
        EXPECT_EQ(onTop(tool), s.toolOnTop);
        // While a box is open, every window that stays on top gives way to it.
        EXPECT_EQ(onTop(foreignTool), s.window != &box);
        EXPECT_TRUE(tool.windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(tool.isVisible());
        box.hide();
    }

    // A tool of the group shown while another window is in use comes as an
    // ordinary window.
    ASSERT_TRUE(activate(hub));
    QWidget later(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    platform::KeepOnTopWhileInUse([&](const QWidget *w) { return w == &map || w == &tool || w == &later; });
    EXPECT_FALSE(onTop(tool)) << "a new group starts as the active window says";
    later.show();
    EXPECT_FALSE(onTop(later));
    ASSERT_TRUE(activate(map));
    EXPECT_TRUE(onTop(later));
    platform::KeepOnTopWhileInUse(nullptr);
}
