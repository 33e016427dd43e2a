// The hub as the start-up shows it, modally, against the simulated boards.
// The map window opened from the hub takes clicks: its menus open, a right
// click on its OSD labels brings the WayBoard's parameter window, its close
// box hides it. Windows in use before the hub take no input until the hub
// closes. Clicks and close boxes go the way the window system delivers them,
// to the QWindow; the same test runs offscreen and on a real X server.
#include "StartupFixture.h"

#include "../support/Named.h"
#include "../support/CloseBox.h"
#include "../support/SimBoardsPty.h"
#include "../support/WhenModal.h"
#include "../support/WaitUntil.h"

#include "hub/windows/UDebug.h"
#include "hub/windows/UDebugOutput.h"
#include "missions/windows/UFlyTo.h"
#include "navigation/windows/UNav.h"
#include "platform/widgets/ComTerminal.h"
#include "platform/widgets/ModalShow.h"
#include "settings/windows/UWBParam.h"

#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScreen>
#include <QSerialPortInfo>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

namespace {

void clickAt(QWidget *w, Qt::MouseButton button = Qt::LeftButton, QPoint at = QPoint(-1, -1))
{
    QWindow *handle = w->window()->windowHandle();
    ASSERT_TRUE(handle) << w->objectName().toStdString();
    const QPoint local = at.x() < 0 ? w->rect().center() : at;
    QTest::mouseClick(handle, button, Qt::NoModifier, w->mapTo(w->window(), local));
}

QAction *menuNamed(QMainWindow *w, const QString &title)
{
    for (QAction *a : w->menuBar()->actions())
        if (a->text() == title)
            return a;
    return nullptr;
}

class ModalHub : public StartupFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartupFixture::SetUp());
        // The real modal loop, not the fixture's stand-in.
        start.environment.showModal = nullptr;
        ASSERT_TRUE(StartSimBoards(dir, sim));
        Store("InstallerVersion", "V2.22a");
        Store("ComPort1.Port", sim->DevicePath());
        Store("ComComboBox1.Text", sim->DevicePath());
        ASSERT_TRUE(startup::CreateWindows(start));
    }
    void TearDown() override
    {
        StartupFixture::TearDown();
        sim.reset();
    }

    // Whatever happens inside the hub, the user leaves it for the terminal
    // at the end.
    static auto LeaveHubAtEnd()
    {
        return qScopeGuard([] {
            if (FDebug->isVisible())
                clickAt(FDebug->BitBtn4);
        });
    }

    std::unique_ptr<sim::SimBoards> sim;
};

TEST_F(ModalHub, TheMapFromTheHubTakesInputWhileWindowsInUseBeforeWait)
{
    // In use before the hub: the debug console, with a line in it.
    FDebugOutput->show();
    FDebugOutput->Console->WriteStr("before the hub");
    bool ran = false;
    WhenModal([] { return FDebug; }, [&] {
        ran = true;
        const auto leave = LeaveHubAtEnd();
        // The main window hides for the hub; the console takes no click.
        EXPECT_FALSE(FMain->isVisible());
        EXPECT_TRUE(platform::ModalBlocked(FDebugOutput));
        clickAt(FDebugOutput->BClear);
        EXPECT_TRUE(FDebugOutput->Console->ScreenText().contains("before the hub"));

        // The hub's "Map" button opens the map window, centred on the screen.
        clickAt(FDebug->BOSD);
        ASSERT_TRUE(waitUntil([] { return FNav->isVisible(); }, 20000));
        EXPECT_FALSE(platform::ModalBlocked(FNav));
        const QRect area = FNav->screen()->availableGeometry();
        EXPECT_TRUE(area.contains(FNav->frameGeometry())) << area.width() << "x" << area.height();
        if (area.width() > 1100 && area.height() > 750) {
            const QPoint offset = FNav->frameGeometry().center() - area.center();
            EXPECT_LE(offset.manhattanLength(), 40) << offset.x() << "," << offset.y();
        }

        // Its menu opens on a click, and an item of it works.
        QAction *dataLink = menuNamed(FNav, "Data Link");
        ASSERT_TRUE(dataLink && dataLink->menu());
        clickAt(FNav->menuBar(), Qt::LeftButton, FNav->menuBar()->actionGeometry(dataLink).center());
        ASSERT_TRUE(waitUntil([&] { return QApplication::activePopupWidget() == dataLink->menu(); }));
        QMenu *menu = dataLink->menu();
        QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          menu->actionGeometry(Named<QAction>(FNav, "ChkReadOnly")).center());
        EXPECT_TRUE(Named<QAction>(FNav, "ChkReadOnly")->isChecked());
        EXPECT_TRUE(waitUntil([] { return !QApplication::activePopupWidget(); }));

        // A right click on its OSD labels shows the WayBoard's parameters,
        // a window that stays on top and takes input as well.
        clickAt(Named<QLabel>(FNav, "Label7"), Qt::RightButton);
        ASSERT_TRUE(waitUntil([] { return FWBParam->isVisible(); }));
        EXPECT_FALSE(platform::ModalBlocked(FWBParam));
        EXPECT_TRUE(FWBParam->windowFlags() & Qt::WindowStaysOnTopHint);
        pressCloseBox(FWBParam->windowHandle());
        EXPECT_TRUE(waitUntil([] { return !FWBParam->isVisible(); }));

        // The close box hides the map, and "RX only" is off again.
        pressCloseBox(FNav->windowHandle());
        EXPECT_TRUE(waitUntil([] { return !FNav->isVisible(); }));
        EXPECT_FALSE(Named<QAction>(FNav, "ChkReadOnly")->isChecked());

        // The receive indicator shows the map modally: now the hub waits for
        // it, while the parameter window opened from the map takes input.
        bool nested = false;
        WhenModal([] { return FNav; }, [&] {
            nested = true;
            ASSERT_TRUE(waitUntil([] { return QGuiApplication::mouseButtons() == Qt::NoButton; }));
            EXPECT_TRUE(platform::ModalBlocked(FDebug));
            EXPECT_TRUE(platform::ModalBlocked(FDebugOutput));
            clickAt(Named<QLabel>(FNav, "Label7"), Qt::RightButton);
            EXPECT_TRUE(waitUntil([] { return FWBParam->isVisible(); }));
            EXPECT_FALSE(platform::ModalBlocked(FWBParam));
            // The hub's close box does nothing now; the map's closes the map.
            pressCloseBox(FDebug->windowHandle());
            pressCloseBox(FNav->windowHandle());
        });
        // The press opens the map; the user lets go of the button meanwhile.
        QWidget *rxd = FDebug->findChild<QWidget *>("RxD");
        ASSERT_TRUE(rxd);
        const QPoint at = rxd->mapTo(FDebug, rxd->rect().center());
        QWindow *hub = FDebug->windowHandle();
        QTimer::singleShot(0, hub, [hub, at] { QTest::mouseRelease(hub, Qt::LeftButton, Qt::NoModifier, at); });
        QTest::mousePress(hub, Qt::LeftButton, Qt::NoModifier, at);
        EXPECT_TRUE(nested);
        EXPECT_FALSE(FNav->isVisible());
        EXPECT_TRUE(FDebug->isVisible());
        EXPECT_FALSE(platform::ModalBlocked(FDebug));
        EXPECT_TRUE(platform::ModalBlocked(FDebugOutput));
        EXPECT_FALSE(FMain->isVisible());
    });
    // The first show opens the port and, from its one-shot timer, the hub.
    FMain->show();
    ASSERT_TRUE(waitUntil([&] { return ran && !FDebug->isVisible(); }, 60000));
    // Back in the terminal: the main window and the console take input again.
    EXPECT_TRUE(FMain->isVisible());
    EXPECT_FALSE(platform::ModalBlocked(FMain));
    // Nothing placed it yet: it stands at the centre of the screen.
    const QPoint offset = FMain->frameGeometry().center() - FMain->screen()->availableGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 40) << offset.x() << "," << offset.y();
    EXPECT_FALSE(platform::ModalBlocked(FDebugOutput));
    EXPECT_EQ(platform::ActiveModalWindow(), nullptr);
    clickAt(FDebugOutput->BClear);
    EXPECT_FALSE(FDebugOutput->Console->ScreenText().contains("before the hub"));
}

// The map opened from the hub stays the pilot's after "Firmware update &
// Terminal..." and back: the hub shown modally again holds back the main
// window, not the map and its tools, which took input beside it before.
TEST_F(ModalHub, TheMapOpenedBesideTheHubTakesInputWhenTheHubIsShownAgain)
{
    bool left = false;
    WhenModal([] { return FDebug; }, [&] {
        left = true;
        clickAt(FDebug->BOSD);
        ASSERT_TRUE(waitUntil([] { return FNav->isVisible(); }, 20000));
        clickAt(FDebug->BitBtn4);
    });
    FMain->show();
    ASSERT_TRUE(waitUntil([&] { return left && FMain->isVisible() && !FDebug->isVisible(); }, 60000));
    ASSERT_TRUE(FNav->isVisible());

    bool ran = false;
    WhenModal([] { return FDebug; }, [&] {
        ran = true;
        const auto leave = LeaveHubAtEnd();
        EXPECT_TRUE(platform::ModalBlocked(FMain));
        EXPECT_FALSE(platform::ModalBlocked(FNav));
        // A click on the map sets the target point.
        QWidget *grid = Named<QWidget>(FNav, "ImageGrid");
        EXPECT_FALSE(FNav->State().TargetPointClicked());
        clickAt(grid, Qt::LeftButton, QPoint(grid->width() / 3, grid->height() / 3));
        EXPECT_TRUE(waitUntil([] { return FNav->State().TargetPointClicked(); }));
        // Fly To opens and takes input.
        clickAt(Named<QToolButton>(FNav, "BFlyTo"));
        ASSERT_TRUE(waitUntil([] { return FFlyTo && FFlyTo->isVisible(); }));
        EXPECT_FALSE(platform::ModalBlocked(FFlyTo));
        // The map's close box closes it.
        pressCloseBox(FNav->windowHandle());
        EXPECT_TRUE(waitUntil([] { return !FNav->isVisible(); }));
    });
    clickAt(FMain->BDebug);
    ASSERT_TRUE(waitUntil([&] { return ran && !FDebug->isVisible(); }, 60000));
}

} // namespace
