// Board switching on a pseudo-terminal: the escape bytes and switch frames as
// the simulated WayBoard receives them, and the windows opened after a switch.
#include "PassThroughFixture.h"

#include <QCheckBox>
#include <QMenu>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

namespace {

using Target = sim::SimPassThrough::Target;

const QByteArray kEscape = QByteArray::fromHex("1b1b55aa00");

// The escapes and the frames of one letter among the events since `from`.
std::vector<sim::SimPassThrough::Event> switchEvents(const std::vector<sim::SimPassThrough::Event> &all, std::size_t from)
{
    std::vector<sim::SimPassThrough::Event> out;
    for (std::size_t i = from; i < all.size(); ++i)
        if (all[i].escape || all[i].frame.letter == 'u')
            out.push_back(all[i]);
    return out;
}

// Fletcher checksum of UBX, written out here apart from the program's.
QByteArray withUbxChecksum(const QByteArray &classToEnd)
{
    int a = 0, b = 0;
    for (const char c : classToEnd) {
        a = (a + std::uint8_t(c)) % 256;
        b = (b + a) % 256;
    }
    return QByteArray::fromHex("b562") + classToEnd + char(a) + char(b);
}

} // namespace

TEST_F(PassThroughFixture, HelmSwitchWritesEscapesAndSwitchFramesWithTheirPauses)
{
    TFDebug &h = startHub();
    ASSERT_TRUE(reaches(boardlink::WayBoard));
    platform::SetDelayScale(1.0);   // the pauses themselves are checked
    const std::size_t from = pass->Events.size();
    h.BSwitchToHBClick();
    platform::SetDelayScale(0.02);
    ASSERT_TRUE(reaches(boardlink::HelmBoard));

    const auto events = switchEvents(pass->Events, from);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_TRUE(events[0].escape);
    EXPECT_TRUE(events[1].escape);
    for (int i : {2, 3}) {
        EXPECT_EQ(events[size_t(i)].frame.letter, 'u');
        EXPECT_EQ(events[size_t(i)].frame.address, 2);
        EXPECT_EQ(events[size_t(i)].frame.payload.at(0), 0);
    }
    // The frame exactly as the line carries it.
    EXPECT_EQ(sim->RawLog.count(QByteArray("#cu====Dl\r\r\r")), 2);
    EXPECT_EQ(sim->RawLog.count(kEscape), 2);
    // Pauses as the receiver sees them: at least half the wait (a read that
    // lags behind a busy scheduler shortens one pause and lengthens the
    // next; a pause left out or not scaled back reads as a few ms). How much
    // longer a busy machine makes them is no fault of the hub's.
    const qint64 expected[3] = {250, 250, 100};
    for (int i = 0; i < 3; ++i) {
        const qint64 gap = events[size_t(i) + 1].ms - events[size_t(i)].ms;
        EXPECT_GE(gap, expected[i] / 2) << "pause " << i;
    }
    // The hub starts over: version requests, now answered by the HelmBoard.
    bool versionAfter = false;
    for (std::size_t i = from; i < pass->Events.size(); ++i)
        if (!pass->Events[i].escape && pass->Events[i].frame.letter == 'v' && pass->Events[i].ms > events[3].ms)
            versionAfter = true;
    EXPECT_TRUE(versionAfter);
    EXPECT_EQ(pass->Reached(), Target::HelmBoard);
    EXPECT_TRUE(h.Timer1->isActive());
}

TEST_F(PassThroughFixture, SwitchButtonsMoveTheLink)
{
    TFDebug &h = startHub();
    ASSERT_TRUE(reaches(boardlink::WayBoard));
    h.BSwitchToNorthBoard->setVisible(true);
    h.BSwitchToNorthBoard->click();
    EXPECT_EQ(pass->Reached(), Target::NorthBoard);
    EXPECT_FALSE(h.State.VersionKnown);
    ASSERT_TRUE(reaches(boardlink::NorthBoard));
    h.BSwitchToNavi->setEnabled(true);
    h.BSwitchToNavi->click();
    ASSERT_TRUE(reaches(boardlink::WayBoard));
    h.BSwitchToHB->click();
    ASSERT_TRUE(reaches(boardlink::HelmBoard));
    // "Map" goes back to the WayBoard first.
    h.BOSD->click();
    EXPECT_EQ(pass->Reached(), Target::WayBoard);
    EXPECT_EQ(windows, QStringList{"map"});
}

TEST_F(PassThroughFixture, GpsSwitchEndsWithTheUbxMessageForTheLineSpeed)
{
    struct Case {
        platform::BaudRate rate;
        QByteArray message;
    };
    const Case cases[] = {
        {platform::BaudRate::br57600, QByteArray::fromHex("b562060108000130000100003f6eeeec")},
        {platform::BaudRate::br115200, QByteArray::fromHex("b562060108000130000500003f008492")},
    };
    TFDebug &h = startHub();
    ASSERT_TRUE(reaches(boardlink::WayBoard));
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.rate));
        // The message's checksum, summed here on its own.
        EXPECT_EQ(withUbxChecksum(c.message.mid(2, 12)), c.message);
        link->ComPort1.SetBaudRate(c.rate);
        pass->SetReached(Target::WayBoard);
        pass->GpsBytes.clear();
        windows.clear();
        QByteArray atOpen;
        hub::Needs().ShowGps = [&] {
            // What reached the receiver before its window opened.
            h.Timer1->stop();
            waitUntil([&] { return pass->GpsBytes.contains(c.message); }, 3000);
            atOpen = pass->GpsBytes;
            windows << "gps";
        };
        h.BSwitchToGPSClick();
        EXPECT_EQ(windows, QStringList{"gps"});
        EXPECT_TRUE(atOpen.endsWith(c.message)) << atOpen.toHex().toStdString();
        EXPECT_EQ(pass->Reached(), Target::Gps);
    }
}

// A WayBoard with a GPS receiver enables the switch to it only while there is
// a GPS monitor to open: the switch leaves the line in the receiver's
// pass-through.
TEST_F(PassThroughFixture, GpsSwitchNeedsAMonitorToOpen)
{
    sim->Way.version = QByteArray::fromHex("021e0b0300000000000200");   // features: GPS receiver
    TFDebug &h = startHub();
    ASSERT_TRUE(reaches(boardlink::WayBoard));
    EXPECT_TRUE(h.BSwitchToGPS->isEnabled());

    h.BSwitchToGPS->setEnabled(false);
    hub::Needs().ShowGps.FillNotBuiltYet();   // as a program without the monitor leaves it
    h.State.VersionKnown = false;
    sim->Send('V', boardlink::WayBoard, sim->Way.version);
    ASSERT_TRUE(reaches(boardlink::WayBoard));
    EXPECT_TRUE(h.BSwitchToNavi->isEnabled());
    EXPECT_FALSE(h.BSwitchToGPS->isEnabled());
}

TEST_F(PassThroughFixture, WithoutAPortGpsAndSettingsDoNothing)
{
    TFDebug &h = startHub();
    ASSERT_TRUE(reaches(boardlink::WayBoard));
    const QString port = env.port;
    env.port.clear();
    const std::size_t before = pass->Events.size();
    h.ChkMotorTest->setChecked(true);
    h.BSwitchToGPSClick();
    h.SV_WriteParamMouseUp(Qt::LeftButton, Qt::NoModifier);
    h.BSwitchToHBClick();   // runs, but writes nothing
    QCoreApplication::processEvents();
    EXPECT_TRUE(windows.isEmpty());
    EXPECT_TRUE(h.ChkMotorTest->isChecked());
    EXPECT_TRUE(shown.messages.empty());
    // Nothing reached the boards before a frame sent after it all.
    env.port = port;
    link->SendFrame('v', 9);
    std::size_t marker = 0;
    ASSERT_TRUE(waitUntil([&] {
        for (marker = before; marker < pass->Events.size(); ++marker)
            if (!pass->Events[marker].escape && pass->Events[marker].frame.letter == 'v' && pass->Events[marker].frame.address == 9)
                return true;
        return false;
    }));
    EXPECT_EQ(marker, before);
}

TEST_F(PassThroughFixture, SettingsSwitchesToTheHelmBoardFirst)
{
    TFDebug &h = startHub();
    ASSERT_TRUE(reaches(boardlink::WayBoard));
    h.ChkMotorTest->setChecked(true);
    const std::size_t before = sim->Received.size();
    h.SV_WriteParamMouseUp(Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(framesSince('u', before), 2);
    EXPECT_EQ(pass->Reached(), Target::HelmBoard);
    ASSERT_EQ(shown.messages.size(), 1u);
    EXPECT_EQ(shown.messages[0].text, "Switching to Helm-Board...");
    EXPECT_EQ(shown.messages[0].caption, "Information");
    EXPECT_EQ(shown.messages[0].icon, platform::MsgIcon::Information);
    EXPECT_EQ(shown.messages[0].autoCloseMs, 1500);
    EXPECT_EQ(shown.owners[0], nullptr);
    EXPECT_EQ(windows, QStringList{"editor"});
    EXPECT_FALSE(timerAtOpen[0]);   // the editor polls on its own
    EXPECT_FALSE(expertView);
    EXPECT_FALSE(h.ChkMotorTest->isChecked());

    // Once the HelmBoard answers, "Settings..." opens the editor at once.
    h.FormShow();
    ASSERT_TRUE(reaches(boardlink::HelmBoard));
    const std::size_t again = sim->Received.size();
    windows.clear();
    h.SV_WriteParamMouseUp(Qt::LeftButton, Qt::AltModifier);
    EXPECT_EQ(framesSince('u', again), 0);
    EXPECT_EQ(shown.messages.size(), 1u);
    EXPECT_EQ(windows, QStringList{"editor"});
    EXPECT_TRUE(expertView);
    // The stored "AlwaysExtendedSettings" also opens the expert view.
    alwaysExtended = true;
    h.SV_WriteParamMouseUp(Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(expertView);
    // The right button does nothing at all.
    h.ChkMotorTest->setChecked(true);
    windows.clear();
    h.SV_WriteParamMouseUp(Qt::RightButton, Qt::NoModifier);
    EXPECT_TRUE(windows.isEmpty());
    EXPECT_TRUE(h.ChkMotorTest->isChecked());
}

TEST_F(PassThroughFixture, SettingsWithCtrlOpensTheMotorControllers)
{
    TFDebug &h = startHub();
    ASSERT_TRUE(reaches(boardlink::WayBoard));
    h.SV_WriteParamMouseUp(Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(windows, QStringList{"motors"});
    EXPECT_EQ(pass->Reached(), Target::HelmBoard);
    EXPECT_TRUE(motorSelectorEnabled);
    ASSERT_EQ(shown.messages.size(), 1u);
    EXPECT_EQ(shown.messages[0].text, "Switching to Helm-Board...");
    // Straight at a motor controller: no switch, one controller ("ALL").
    link->LastFrameAddress = boardlink::SpinBoard;
    const std::size_t before = sim->Received.size();
    windows.clear();
    h.SpinBoard1Click();
    EXPECT_EQ(windows, QStringList{"motors"});
    EXPECT_FALSE(motorSelectorEnabled);
    EXPECT_EQ(framesSince('u', before), 0);
    EXPECT_EQ(shown.messages.size(), 1u);
}

TEST_F(PassThroughFixture, SettingsMenuItemsFollowTheBoardReached)
{
    TFDebug &h = makeHub();
    struct Row {
        std::uint8_t address;
        bool helm, spin, temperature;
    };
    const Row rows[] = {
        {0, false, false, false}, {1, true, true, true},    {2, true, true, true},     {3, false, false, false},
        {4, false, false, false}, {5, false, true, false},  {6, false, false, false},  {255, false, false, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(int(r.address));
        link->LastFrameAddress = r.address;
        emit h.PopupMenuSettings->aboutToShow();
        EXPECT_EQ(h.HelmBoard1->isEnabled(), r.helm);
        EXPECT_EQ(h.SpinBoard1->isEnabled(), r.spin);
        EXPECT_EQ(h.TemperatureSettings1->isEnabled(), r.temperature);
    }
}

TEST_F(PassThroughFixture, TemperatureSettingsGoBackToTheWayBoard)
{
    TFDebug &h = startHub();
    ASSERT_TRUE(reaches(boardlink::WayBoard));
    // At the WayBoard already: no switch.
    std::size_t before = pass->Events.size();
    h.TemperatureSettings1Click();
    EXPECT_EQ(windows, QStringList{"temperature"});
    EXPECT_EQ(switchEvents(pass->Events, before).size(), 0u);

    h.BSwitchToHBClick();
    ASSERT_TRUE(reaches(boardlink::HelmBoard));
    // No board answers in time after the first switch: it runs once more.
    sim->Silent = true;
    before = pass->Events.size();
    windows.clear();
    h.TemperatureSettings1Click();
    EXPECT_EQ(windows, QStringList{"temperature"});
    EXPECT_EQ(pass->Reached(), Target::WayBoard);
    EXPECT_EQ(switchEvents(pass->Events, before).size(), 4u);
}

TEST_F(PassThroughFixture, DetailsOfTheSpinBoardOnTheHelmBoardSwitchNothing)
{
    TFDebug &h = startHub();
    TFStatusInfo &s = makeStatusWindow();
    ASSERT_TRUE(reaches(boardlink::WayBoard));
    h.BSwitchToHBClick();
    ASSERT_TRUE(reaches(boardlink::HelmBoard));
    const std::size_t before = sim->Received.size();
    shown.messages.clear();
    onModal = [&](QDialog *d) {
        d->show();
        waitUntil([&] {
            for (std::size_t i = before; i < sim->Received.size(); ++i)
                if (sim->Received[i].letter == 'v' && sim->Received[i].address == boardlink::SpinBoard)
                    return true;
            return false;
        }, 3000);
        d->hide();
        return 1;
    };
    h.BStatusDetails[1]->setVisible(true);
    h.BStatusDetails[1]->click();   // Tag 5
    ASSERT_EQ(shown.messages.size(), 1u);
    EXPECT_EQ(shown.messages[0].text, "Switching to Spin-Board to read status information...");
    EXPECT_EQ(shown.messages[0].caption, "INFO");
    EXPECT_EQ(shown.messages[0].autoCloseMs, 1500);
    EXPECT_EQ(framesSince('u', before), 0);
    EXPECT_EQ(windows, QStringList{"FStatusInfo"});
    EXPECT_EQ(s.StatusTarget, 5);
    EXPECT_FALSE(s.AwaitingVersion);   // closed unanswered
}

TEST_F(PassThroughFixture, DetailsOfTheHelmBoardSwitchAndExplainItsErrors)
{
    sim->Helm.version = QByteArray::fromHex("02050b03012108000000");
    TFDebug &h = startHub();
    TFStatusInfo &s = makeStatusWindow();
    ASSERT_TRUE(reaches(boardlink::WayBoard));
    QStringList lines;
    onModal = [&](QDialog *d) {
        d->show();
        waitUntil([&] { return !s.AwaitingVersion; }, 3000);
        lines = s.Memo1->toPlainText().split('\n');
        d->hide();
        return 1;
    };
    h.BStatusDetails1Click(boardlink::HelmBoard);
    EXPECT_EQ(pass->Reached(), Target::HelmBoard);
    ASSERT_EQ(shown.messages.size(), 1u);
    EXPECT_EQ(shown.messages[0].text, "Switching to Helm-Board to read status information...");
    EXPECT_EQ(lines, QStringList({"Requesting status information from Helm-Board...", "Version 2.05b",
                                  "Errorcodes: 0x21 0x08", "", "- Hardware: Gyro NICK error",
                                  "- Hardware: Acc Z error (HelmBoard installed upside down ?)", "- no receiver signal"}));
}

TEST_F(PassThroughFixture, SdCardNeedsAWayBoardWithMemoryCardSoftware)
{
    struct Case {
        const char *version;
        QString opened;    // or the error text
    };
    const Case cases[] = {
        {"001c0b0300000000000000", "No SD card support in this Way-Board firmware. Please update..."},
        {"001d0b0300000000000000", "memory card"},
        {"01000b0300000000000000", "memory card"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        sim->Way.version = QByteArray::fromHex(c.version).left(10);
        TFDebug &h = startHub();
        ASSERT_TRUE(reaches(boardlink::WayBoard));
        shown.messages.clear();
        windows.clear();
        h.BSdCard->setVisible(true);
        h.BSdCard->click();
        if (c.opened == "memory card") {
            EXPECT_EQ(windows, QStringList{"memory card"});
            EXPECT_TRUE(shown.messages.empty());
        } else {
            EXPECT_TRUE(windows.isEmpty());
            ASSERT_EQ(shown.messages.size(), 1u);
            EXPECT_EQ(shown.messages[0].text, c.opened);
            EXPECT_EQ(shown.messages[0].caption, "ERROR");
            EXPECT_EQ(shown.messages[0].icon, platform::MsgIcon::Error);
            EXPECT_EQ(shown.owners.back(), &h);
        }
        hubWindow.reset();
    }
}

// Return held on the button clicks it again and again while its waits run:
// the button and its key are off meanwhile, so the click never nests.
TEST_F(PassThroughFixture, SdCardButtonIsNotEnteredAgainWhileItWaits)
{
    sim->Silent = true;
    TFDebug &h = startHub();
    platform::SetDelayScale(0.2);
    h.BSdCard->setVisible(true);
    h.BSdCard->setFocus();
    const std::size_t before = pass->Events.size();
    int pressed = 0;
    bool offWhileWaiting = true;
    QTimer keyRepeat;
    QObject::connect(&keyRepeat, &QTimer::timeout, [&] {
        ++pressed;
        offWhileWaiting = offWhileWaiting && !h.BSdCard->isEnabled();
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
        QCoreApplication::sendEvent(h.BSdCard, &down);
        h.BSdCard->click();
    });
    keyRepeat.start(50);
    h.BSdCard->click();
    keyRepeat.stop();
    platform::SetDelayScale(0.02);
    EXPECT_GT(pressed, 3);
    EXPECT_TRUE(offWhileWaiting);
    EXPECT_EQ(switchEvents(pass->Events, before).size(), 6u);   // one run: three times the two escapes
    EXPECT_EQ(shown.messages.size(), 1u);
    EXPECT_TRUE(h.BSdCard->isEnabled());
}

TEST_F(PassThroughFixture, SdCardOnASilentLineRetriesThenGivesUp)
{
    sim->Silent = true;
    TFDebug &h = startHub();
    platform::SetDelayScale(0.2);
    const std::size_t before = pass->Events.size();
    h.BSdCardClick();
    platform::SetDelayScale(0.02);
    const auto events = switchEvents(pass->Events, before);
    ASSERT_EQ(events.size(), 6u);   // three times the two escapes
    // A second (here scaled to 200 ms) after each retry's escapes.
    EXPECT_GE(events[4].ms - events[2].ms, qint64((250 + 100 + 1000) * 0.2 * 0.9));
    EXPECT_TRUE(windows.isEmpty());
    ASSERT_EQ(shown.messages.size(), 1u);
    EXPECT_EQ(shown.messages[0].text, "Can't connect to Way-Board.");
    EXPECT_EQ(shown.messages[0].caption, "ERROR");
}
