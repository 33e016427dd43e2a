// The GPS monitor as a user reaches it: the simulated WayBoard reports a GPS
// receiver, which enables the hub's "-> ZUZUR"; the button hands the line to
// the simulated u-blox receiver and shows the monitor modally, whose table
// and columns follow the receiver while the deviation map opened from it
// takes input beside it; "Exit" brings the line back to the WayBoard.
#include "StartupFixture.h"

#include "../support/SimBoardsPty.h"
#include "../support/WhenModal.h"
#include "../support/WaitUntil.h"

#include "SimPassThrough.h"
#include "SimUbx.h"

#include "hub/windows/UDebug.h"
#include "navigation/windows/UDevMap.h"
#include "navigation/windows/UGPS.h"
#include "platform/widgets/LedMatrix.h"
#include "platform/widgets/ModalShow.h"

#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

// Clicks the middle of `w`. The click goes to the button itself: a window
// wider than the screen (the GPS monitor on the 800-pixel test screen) lays
// its scroll bar over the lowest row of buttons.
void clickMiddle(QWidget *w)
{
    ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

class GpsMonitorFromHub : public StartupFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartupFixture::SetUp());
        start.environment.showModal = nullptr;
        ASSERT_TRUE(StartSimBoards(dir, sim, [](sim::SimBoards &b) { b.Way.version[9] = char(b.Way.version[9] | 0x02); }));
        pass = std::make_unique<sim::SimPassThrough>(*sim);
        receiver = std::make_unique<sim::SimUbxReceiver>(*sim, *pass);
        Store("InstallerVersion", "V2.22a");
        Store("ComPort1.Port", sim->DevicePath());
        Store("ComComboBox1.Text", sim->DevicePath());
        ASSERT_TRUE(startup::CreateWindows(start));
    }
    void TearDown() override
    {
        StartupFixture::TearDown();
        receiver.reset();
        pass.reset();
        sim.reset();
    }

    std::unique_ptr<sim::SimBoards> sim;
    std::unique_ptr<sim::SimPassThrough> pass;
    std::unique_ptr<sim::SimUbxReceiver> receiver;
};

TEST_F(GpsMonitorFromHub, ZuzurOpensTheMonitorBesideTheDeviationMap)
{
    bool ran = false, monitored = false;
    WhenModal([] { return FDebug; }, [&] {
        ran = true;
        ASSERT_TRUE(waitUntil([] { return FDebug->BSwitchToGPS->isEnabled(); }, 20000));
        WhenModal([] { return FGPS; }, [&] {
            monitored = true;
            EXPECT_EQ(pass->Reached(), sim::SimPassThrough::Target::Gps);
            EXPECT_TRUE(platform::ModalBlocked(FDebug));
            EXPECT_FALSE(FDebug->Timer1->isActive());
            auto info = [](TFGPS::InfoRow row) { return FGPS->Info(row); };
            EXPECT_TRUE(waitUntil([&] { return info(TFGPS::RowSwVersion) == "7.03" && info(TFGPS::RowFixMode) == "3D-Fix+D"; }, 20000));
            EXPECT_TRUE(waitUntil([&] { return info(TFGPS::RowChannels) == QString::number(receiver->Channels.size()); }, 20000));
            EXPECT_TRUE(FGPS->SV_Leds->Cell(0));
            EXPECT_GT(FGPS->SVInfo->Bar(0), 0);
            clickMiddle(FGPS->BDevMap);
            EXPECT_TRUE(waitUntil([] { return FDevMap->isVisible(); }));
            EXPECT_FALSE(platform::ModalBlocked(FDevMap));
            EXPECT_TRUE(waitUntil([] { return FDevMap->Sky().Points().size() >= 10 && !FDevMap->Track().Points().empty(); }, 20000));
            clickMiddle(FGPS->VrDemoButton1);
        });
        // The hub's "Hovra" group may lie below a small screen's edge.
        FDebug->BSwitchToGPS->click();
        EXPECT_TRUE(monitored);
        EXPECT_TRUE(waitUntil([] { return !FGPS->isVisible(); }, 20000));
        EXPECT_FALSE(FDevMap->isVisible());
        EXPECT_EQ(pass->Reached(), sim::SimPassThrough::Target::WayBoard);
        EXPECT_TRUE(FDebug->Timer1->isActive());
        EXPECT_FALSE(platform::ModalBlocked(FDebug));
        clickMiddle(FDebug->BitBtn4);
    });
    FMain->show();
    ASSERT_TRUE(waitUntil([&] { return ran && !FDebug->isVisible(); }, 60000));
    EXPECT_TRUE(monitored);
}

} // namespace
