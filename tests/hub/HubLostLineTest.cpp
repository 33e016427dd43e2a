// The started program losing its line while the hub polls: the far end of the
// pseudo-terminal closes, a new peer appears on the same path.
#include "HubOnBoardsFixture.h"
#include "../support/PortWatchClock.h"

#include "missions/windows/UWaypointList.h"
#include "navigation/windows/UNav.h"
#include "platform/FirstUse.h"

#include <QApplication>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSerialPort>

namespace {

class LostLine : public HubOnBoards {};

TEST_F(LostLine, NoBoxOneReconnectAndPollingResumes)
{
    StartupPending = false;
    FMain->ComComboBox1->setEditText(sim->DevicePath());
    FMain->ComLed1Click();
    ASSERT_TRUE(FMain->ComPort1.Connected());
    int opens = 0, readErrors = 0;
    const auto lamp = FMain->ComPort1.OnAfterOpen;
    FMain->ComPort1.OnAfterOpen = [&] {
        ++opens;
        lamp();
    };
    QObject::connect(FMain->ComPort1.serial(), &QSerialPort::errorOccurred, FMain, [&](QSerialPort::SerialPortError e) {
        readErrors += e == QSerialPort::ReadError || e == QSerialPort::ResourceError;
    });
    FDebug->Timer1->setInterval(10);
    FDebug->show();
    ASSERT_TRUE(waitUntil([&] { return FDebug->State.VersionKnown; }, 5000));

    // The line goes while the port has only been receiving; a new peer takes its path.
    sim->Stop();
    ASSERT_TRUE(sim->Start());
    const std::size_t before = sim->Received.size();
    ASSERT_TRUE(waitUntil([&] { return opens > 0; }, 3000)) << "no reconnect; read errors: " << readErrors;
    ASSERT_TRUE(waitUntil([&] { return sim->Received.size() > before + 3; }, 3000)) << "polling did not resume";
    EXPECT_TRUE(FMain->ComPort1.Connected());
    EXPECT_TRUE(FMain->ComLed1->property("Lit").toBool());
    EXPECT_TRUE(FDebug->Timer1->isActive());
    EXPECT_EQ(opens, 1);
    EXPECT_LE(readErrors, 3);
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front().caption.toStdString();
}

TEST_F(LostLine, ABoardLinkGoneLongerThanTheTriesComesBackByItself)
{
    ASSERT_NO_FATAL_FAILURE(startPolling());

    // The boards go for twenty seconds of the program's time (ten looks).
    sim->Stop();
    ASSERT_TRUE(waitUntil([&] { return FMain->Link.WatchingPort(); }, 5000));
    ASSERT_TRUE(waitUntil([&] {
        return FMain->Link.PortWatchLooks >= 20000 / boardlink::FrameLink::kPortWatchIntervalMs;
    }, 10000));
    EXPECT_FALSE(FMain->ComPort1.Connected());
    EXPECT_EQ(FDebug->LCD_Zeile4->Text(), "[HW connection lost]");
    EXPECT_FALSE(FDebug->Timer1->isActive());
    EXPECT_FALSE(FMain->ComLed1->property("Lit").toBool());
    EXPECT_TRUE(FMain->ComLed1->property("Watching").toBool());

    // Back on the same path: polling resumes with no click and no box.
    ASSERT_TRUE(sim->Start());
    const std::size_t before = sim->Received.size();
    ASSERT_TRUE(waitUntil([&] { return sim->Received.size() > before + 3; }, 5000)) << "polling did not resume";
    EXPECT_TRUE(FMain->ComPort1.Connected());
    EXPECT_FALSE(FMain->Link.WatchingPort());
    EXPECT_TRUE(FMain->ComLed1->property("Lit").toBool());
    EXPECT_FALSE(FMain->ComLed1->property("Watching").toBool());
    EXPECT_TRUE(FDebug->Timer1->isActive());
    EXPECT_TRUE(waitUntil([&] { return FDebug->State.VersionKnown; }, 5000));
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front().caption.toStdString();
}

TEST_F(LostLine, APortTheUserClosedWhileItWasLostStaysClosed)
{
    ASSERT_NO_FATAL_FAILURE(startPolling());

    sim->Stop();
    ASSERT_TRUE(waitUntil([&] { return FMain->Link.WatchingPort(); }, 5000));
    FMain->ComLed1Click();   // the amber lamp: the user closes the port
    EXPECT_FALSE(FMain->Link.WatchingPort());
    EXPECT_FALSE(FMain->ComLed1->property("Watching").toBool());
    // The hub runs on as with any closed port.
    EXPECT_TRUE(FDebug->Timer1->isActive());

    const int looks = FMain->Link.PortWatchLooks;
    PortWatchClock clock;
    ASSERT_TRUE(clock.Start());
    ASSERT_TRUE(sim->Start());
    ASSERT_TRUE(clock.WaitForAnInterval());
    EXPECT_EQ(FMain->Link.PortWatchLooks, looks);
    EXPECT_FALSE(FMain->ComPort1.Connected());
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front().caption.toStdString();
}

// Boards that come back may be others, or the same in another mode: the hub
// asks their version again and its buttons follow what they report.
TEST_F(LostLine, BoardsBackInPassThroughModeEnableTheGpsSwitch)
{
    struct Case {
        const char *how;
        bool quickReconnect;   // else back after the port watch found it
    };
    for (const Case c : {Case{"within the reconnect's tries", true}, Case{"after the port watch", false}}) {
        SCOPED_TRACE(c.how);
        sim->Way.version[9] = char(sim->Way.version[9] & ~0x02);   // no GPS receiver
        if (!FMain->ComPort1.Connected()) {
            ASSERT_NO_FATAL_FAILURE(startPolling());
        }
        ASSERT_FALSE(FDebug->BSwitchToGPS->isEnabled());

        // Back as in pass-through mode: the WayBoard reports its GPS receiver.
        sim->Stop();
        if (!c.quickReconnect) {
            ASSERT_TRUE(waitUntil([&] { return FMain->Link.WatchingPort(); }, 5000));
        }
        sim->Way.version[9] = char(sim->Way.version[9] | 0x02);
        ASSERT_TRUE(sim->Start());
        EXPECT_TRUE(waitUntil([&] { return FDebug->BSwitchToGPS->isEnabled(); }, 10000));
        EXPECT_TRUE(FMain->ComPort1.Connected());
        // For the next case: the receiver gone again, the switch off as at a new start.
        FDebug->BSwitchToGPS->setEnabled(false);
    }
}

// A line lost during "Send ALL to WayBoard" ends the send with one real box.
// While it is open the boards come back: the link reopens and the hub's poll
// reaches them before anyone answers the box, and no second box follows.
TEST_F(LostLine, TheLineComesBackWhileTheBoxOfTheLostSendIsOpen)
{
    // The exchange's acknowledge waits keep some of their length.
    platform::SetDelayScale(0.2);
    ASSERT_NO_FATAL_FAILURE(startPolling());
    FNav->SetTargetPoint(48.25, 11.5);
    TFWaypointList *list = platform::Built(FWaypointList);
    ASSERT_TRUE(list);
    for (int i = 0; i < 201; ++i)
        list->AddPresetPoint(1);
    ASSERT_EQ(list->PointCount(), 201);
    list->show();

    // The real box, shown by the list.
    platform::SetDialogProvider(nullptr);
    const auto scripted = qScopeGuard([this] { platform::SetDialogProvider(&dialogs); });

    // The boards die after the twentieth point.
    int points = 0;
    sim->OnFrame = [&](const sim::SimFrame &f) {
        if (f.letter == 'w' && ++points == 20)
            QMetaObject::invokeMethod(sim.get(), [this] { sim->Stop(); }, Qt::QueuedConnection);
        return false;
    };

    // Inside the box's loop: the boards return once it shows; it is answered
    // once a request of the poll has reached them and the hub shows the
    // boards' display again.
    int boxes = 0;
    QString boxText;
    std::size_t receivedAtReturn = 0;
    bool returned = false, backWhileOpen = false, boxInsideTick = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (!box->property("seen").toBool()) {
            box->setProperty("seen", true);
            ++boxes;
        }
        if (!returned) {
            returned = true;
            boxText = box->text();
            boxInsideTick = FDebug->Scheduler.Ticking();
            ASSERT_TRUE(sim->Start());
            receivedAtReturn = sim->Received.size();
            return;
        }
        bool polled = false;
        for (std::size_t i = receivedAtReturn; i < sim->Received.size(); ++i)
            polled = polled || sim->Received[i].letter == 'h' || sim->Received[i].letter == 'v';
        if (polled && FMain->ComPort1.Connected() && FDebug->LCD_Zeile3->Text() != "[  Reconnecting... ]") {
            backWhileOpen = true;
            box->done(QMessageBox::Ok);
        }
    });
    user.start(10);

    // The click arrives while a tick of the hub processes events, as most do,
    // and the tick goes on processing them while the send begins: it is taken
    // only from inside a tick, and the events are processed there until the
    // box has shown, however the machine's load places the ticks.
    bool clicked = false;
    QTimer mouse;
    QObject::connect(&mouse, &QTimer::timeout, list, [&] {
        if (clicked || !FDebug->Scheduler.Ticking())
            return;
        clicked = true;
        mouse.stop();
        list->SendWPListClick();
        waitUntil([&] { return returned; }, 60000);
    });
    mouse.start(1);
    ASSERT_TRUE(waitUntil([&] { return returned && !list->Exchange.Busy(); }, 60000));
    EXPECT_EQ(boxText, "Connection to the WayBoard lost: the transfer was stopped.");
    EXPECT_TRUE(boxInsideTick);
    EXPECT_TRUE(backWhileOpen);

    // Once answered, the poll runs on and no further box comes.
    ASSERT_TRUE(LineReadBothWays(FMain->Link, *sim));
    EXPECT_TRUE(FDebug->Timer1->isActive());
    EXPECT_EQ(boxes, 1);
}

} // namespace
