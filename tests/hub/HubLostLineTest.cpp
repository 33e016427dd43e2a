// The started program losing its line while the hub polls: the far end of the
// pseudo-terminal closes, a new peer appears on the same path.
#include "HubOnBoardsFixture.h"

#include <QSerialPort>

namespace {

class LostLine : public HubOnBoards {};

} // namespace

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

    ASSERT_TRUE(sim->Start());
    const int looks = FMain->Link.PortWatchLooks;
    settle(int(10 * boardlink::FrameLink::kPortWatchIntervalMs * platform::DelayScale()));
    EXPECT_EQ(FMain->Link.PortWatchLooks, looks);
    EXPECT_FALSE(FMain->ComPort1.Connected());
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front().caption.toStdString();
}
