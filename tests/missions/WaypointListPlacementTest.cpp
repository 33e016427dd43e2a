// The mission list's place under a real window manager (openbox on Xvfb, the
// xcb platform): the frame the window manager draws around the list stays
// where it was, through its close box and a new show, and a new start of
// the program. A window manager places the frame, Qt's move() too, while the
// list's own geometry is inside the frame: a place kept as the one and given
// back as the other moves the list by the frame's edge at every show.
#include "missions/model/MissionsNeeds.h"
#include "missions/windows/UWaypointList.h"

#include "../support/CloseBox.h"
#include "../support/OpenboxSession.h"
#include "../support/PrivateUserFolders.h"
#include "../support/WaitUntil.h"

#include "platform/Dialogs.h"
#include "../support/ScriptedDialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/widgets/FormStorage.h"
#include "platform/widgets/OnScreen.h"
#include "platform/widgets/WindowFrame.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QSettings>
#include <QWidget>
#include <QWindow>
#include <QScreen>
#include <QTemporaryDir>

#include <memory>
#include <optional>

using namespace missions;

// The fixture lies outside an anonymous namespace: compiled as part of a
// unity unit, tests derived from such a fixture draw a warning.
static constexpr int kWindowManagerMs = OpenboxSession::kWindowManagerMs;

class ListPlacement : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server with a window manager";
        ASSERT_TRUE(dir.isValid());
        userFolders.emplace(dir.path());
        programFolder.emplace(dir.filePath("program"));
        // The map the list first lies over.
        Needs().MapGeometry = [] { return QRect(60, 40, 1056, 667); };
    }
    ::testing::AssertionResult startWindowManager() { return wm->Start(QStringLiteral(OPENBOX_PROGRAM)); }
    void TearDown() override
    {
        window.reset();
        Needs() = MissionsNeeds();
        wm.reset();
        programFolder.reset();
        userFolders.reset();
    }

    // A new start of the program as far as the list goes: a list built anew
    // from the stored settings.
    void startList()
    {
        window.reset();
        window = std::make_unique<TFWaypointList>();
    }
    // The frame as the window system reports it (Qt's widget may not know it).
    bool framed() const
    {
        const QWindow *handle = window->windowHandle();
        return window->isVisible() && handle && handle->frameMargins().top() > 0;
    }
    QPoint frame() const { return window->windowHandle()->frameGeometry().topLeft(); }
    // Shown, framed by the window manager, and at `where`; with none given,
    // at its first place, its corner on the screen.
    ::testing::AssertionResult showAt(std::optional<QPoint> where)
    {
        window->show();
        if (!wm->Running()) {
            // Framed after it was shown, as at a session's start.
            ::testing::AssertionResult started = startWindowManager();
            if (!started)
                return started;
        }
        const QRect screen = window->screen()->availableGeometry();
        if (!waitUntil([&] { return framed() && (where || screen.contains(frame())); },
                       kWindowManagerMs))
            return ::testing::AssertionFailure() << "the window manager framed no list on the screen";
        if (where && !waitUntil([&] { return frame() == *where; }, kWindowManagerMs))
            return ::testing::AssertionFailure() << "the frame is at (" << frame().x() << ", " << frame().y()
                                                 << "), left at (" << where->x() << ", " << where->y() << ")";
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult closeByItsBox()
    {
        pressCloseBox(window->windowHandle());
        if (!waitUntil([&] { return !window->isVisible(); }))
            return ::testing::AssertionFailure() << "the close box left the list open";
        return ::testing::AssertionSuccess();
    }

    void checkItKeepsItsPlace()
    {
        startList();
        ASSERT_TRUE(showAt(std::nullopt));
        const QPoint left = frame();
        // The program ended with the list open, and started again.
        startList();
        ASSERT_TRUE(showAt(left));
        for (int show = 0; show < 3; ++show) {
            SCOPED_TRACE(show);
            ASSERT_TRUE(closeByItsBox());
            ASSERT_TRUE(showAt(left));
        }

        // The program started again, with the list open and with it closed.
        for (bool closedFirst : {false, true, true}) {
            SCOPED_TRACE(closedFirst ? "closed" : "open");
            if (closedFirst) {
                ASSERT_TRUE(closeByItsBox());
            }
            startList();
            ASSERT_TRUE(showAt(left));
        }
    }

    QTemporaryDir dir;
    std::optional<PrivateUserFolders> userFolders;
    std::optional<platform::ScopedProgramFolder> programFolder;
    platform::ScopedScriptedDialogs dialogs;
    std::optional<OpenboxSession> wm{std::in_place};
    std::unique_ptr<TFWaypointList> window;
};

// The list keeps its place whether the window manager framed it as it came
// up or only after it was shown.
TEST_F(ListPlacement, TheListOpensWhereItWasLeft)
{
    ASSERT_TRUE(startWindowManager());
    checkItKeepsItsPlace();
}

TEST_F(ListPlacement, TheListFramedAfterItCameUpOpensWhereItWasLeft)
{
    checkItKeepsItsPlace();
}

// A window whose client area fits the screen but whose frame does not (a
// dialog a few pixels lower than the screen): once the window manager has
// framed it, the frame is brought within the screen, the window made lower.
TEST_F(ListPlacement, AWindowWhoseFrameOutgrowsTheScreenIsBroughtWithinIt)
{
    ASSERT_TRUE(startWindowManager());
    platform::KeepWindowsOnScreen();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget low(nullptr, Qt::Dialog);
    low.setMinimumSize(200, 100);
    low.resize(400, screen.height() - 4);
    low.show();
    ASSERT_TRUE(waitUntil([&] { return low.windowHandle() && low.windowHandle()->frameMargins().top() > 0; },
                          kWindowManagerMs));
    EXPECT_TRUE(waitUntil([&] { return screen.contains(platform::FrameGeometry(&low)); }, kWindowManagerMs))
        << "frame " << platform::FrameGeometry(&low).height() << " high on a screen of " << screen.height();
    EXPECT_GE(low.height(), 100);
}

// A size left on a larger screen: the list opens over no more than half of
// this screen, so the map stays in view.
TEST_F(ListPlacement, AStoredSizeFromALargerScreenLeavesTheMapInView)
{
    ASSERT_TRUE(startWindowManager());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    platform::OpenSettingsStore()->setValue("PointList/Left", 0);
    platform::OpenSettingsStore()->setValue("PointList/Top", 0);
    platform::OpenSettingsStore()->setValue("PointList/Width", screen.width() + 400);
    platform::OpenSettingsStore()->setValue("PointList/Height", screen.height() + 300);
    startList();
    ASSERT_TRUE(showAt(std::nullopt));
    EXPECT_LE(window->windowHandle()->frameGeometry().height(), screen.height() / 2)
        << "on a screen " << screen.height() << " high";
}
