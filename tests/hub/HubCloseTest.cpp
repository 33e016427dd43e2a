// Closing the hub and its keys: the motors end switched off, Esc closes
// nothing, and the caption follows the main window's from the first paint.
#include "HubFixture.h"

#include "link/model/LinkNeeds.h"

#include "../support/SimBoardsPty.h"
#include "../support/WaitUntil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QSlider>
#include <QTabWidget>

namespace {

void pressKey(QWidget *target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
}

// A frame as the board took it, its payload cut to the record's length
// (payloads travel in groups of three bytes).
struct TakenFrame {
    char letter;
    int address;
    QByteArray payload;
    bool operator==(const TakenFrame &) const = default;
};
void PrintTo(const TakenFrame &s, std::ostream *os)
{
    *os << s.letter << '@' << s.address << ':' << s.payload.toHex().toStdString();
}

class HubClose : public HubFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HubFixture::SetUp());
        hub::Needs().CloseMain = [this] { ++mainCloses; };
    }
    int mainCloses = 0;
};

// Runs a test's step as the link writes its next bytes (once): the link asks
// the map's "RX only" before each write.
struct WatchedEnv : FakeLinkEnvironment {
    std::function<void()> beforeWrite;
    void Watch()
    {
        boardlink::Needs().ReadOnly = [this] {
            if (auto f = std::exchange(beforeWrite, nullptr))
                f();
            return false;
        };
    }
};

class HubClosePty : public HubClose {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HubClose::SetUp());
        link->SetEnvironment(&watched);
        watched.Watch();
        ASSERT_TRUE(OpenOnSimBoards(dir, sim, *link, watched.port));
    }
    void TearDown() override
    {
        hubWindow.reset();
        link.reset();
        sim.reset();
        HubClose::TearDown();
    }
    // A hub whose motor test runs all motors at `speed`, seen by the board.
    TFDebug &hubWithMotorsRunning(std::uint8_t speed)
    {
        hubWindow = std::make_unique<TFDebug>();
        hubWindow->AttachLink(link.get());
        hubWindow->Timer1->setInterval(10);
        hubWindow->show();
        hubWindow->PageControl1->setCurrentWidget(hubWindow->TabSheet10);
        hubWindow->CBMotorAddress->setCurrentIndex(hub::kMotorAll);
        hubWindow->Slider_ALLE->setValue(speed);
        hubWindow->ChkMotorTest->setChecked(true);
        const QByteArray running(hub::kMotorCount, char(speed));
        EXPECT_TRUE(waitUntil([&] { return sim->LastMotors.left(hub::kMotorCount) == running; }, 3000));
        return *hubWindow;
    }
    std::vector<TakenFrame> sentSince(std::size_t since) const
    {
        std::vector<TakenFrame> out;
        for (std::size_t i = since; i < sim->Received.size(); ++i) {
            const sim::SimFrame &f = sim->Received[i];
            const int length = f.letter == 't' ? hub::kMotorCount : f.letter == 'd' ? 1 : int(f.payload.size());
            out.push_back({f.letter, f.address, f.payload.left(length)});
        }
        return out;
    }
    WatchedEnv watched;
    std::unique_ptr<sim::SimBoards> sim;
};

TEST_F(HubClosePty, TheLastMotorFrameIsAllZeroAndNothingFollowsTheShutdown)
{
    // The close's own sends process events: a poll tick can fall due inside
    // them, or the close itself can run inside a tick's event processing.
    struct Case {
        const char *name;
        std::function<void(TFDebug &)> close;
    };
    const Case cases[] = {
        {"a tick falls due inside the close",
         [this](TFDebug &h) {
             h.Scheduler.PollTick = 1;   // the next tick sends the motors
             // The poll timer's event is waiting when the first frame of the
             // close has been written.
             watched.beforeWrite = [&h] {
                 QMetaObject::invokeMethod(&h, [&h] {
                     if (h.Timer1->isActive())
                         h.RxSwitch17Click();
                 }, Qt::QueuedConnection);
             };
             h.close();
         }},
        {"the close runs inside a tick",
         [](TFDebug &h) {
             h.Timer1->stop();
             h.Scheduler.PollTick = 1;
             QMetaObject::invokeMethod(&h, [&h] { h.close(); }, Qt::QueuedConnection);
             h.RxSwitch17Click();        // its first event processing closes the hub
         }},
    };
    const TakenFrame motorsOff{'t', 1, QByteArray(hub::kMotorCount, '\0')};
    const TakenFrame dataOff{'d', 0, QByteArray(1, '\0')};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TFDebug &h = hubWithMotorsRunning(120);
        const std::size_t before = sim->Received.size();
        c.close(h);
        ASSERT_TRUE(sim->WaitFor('d', 2000, before));
        ASSERT_TRUE(BoardsReadAllWritten(*sim));   // anything sent late arrives too
        EXPECT_EQ(sentSince(before), (std::vector<TakenFrame>{motorsOff, dataOff}));
        EXPECT_FALSE(h.ChkMotorTest->isChecked()) << "a later show must not start the motors";
        EXPECT_FALSE(h.Timer1->isActive());
        hubWindow.reset();
    }
}

TEST_F(HubClosePty, EscClosesNothingAndStopsOnlyTheMotorTest)
{
    // The hub comes up with the port closed, as one that never reached a
    // board; the boards then take whatever the keys send.
    link->ComPort1.Close();
    TFDebug &h = makeHub();
    h.show();
    h.Timer1->stop();
    ASSERT_TRUE(link->ComPort1.Open());
    // A request no board answers marks a point in what the boards took.
    const auto mark = [this] {
        const std::size_t since = sim->Received.size();
        link->SendFrame('v', 9);
        return waitUntil([&] {
            for (std::size_t i = since; i < sim->Received.size(); ++i)
                if (sim->Received[i].letter == 'v' && sim->Received[i].address == 9)
                    return true;
            return false;
        });
    };
    ASSERT_TRUE(mark());
    const std::size_t before = sim->Received.size();
    struct Case {
        const char *name;
        QWidget *target;
        bool stopsMotorTest;
    };
    const Case cases[] = {
        {"the window", &h, false},
        {"the interval box", h.REDebugIntervall, false},
        {"the pages", h.PageControl1, false},
        {"the motor test box", h.ChkMotorTest, false},
        {"the slider", h.Slider_ALLE, true},
        {"the motor list", h.CBMotorAddress, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        h.ChkMotorTest->setChecked(true);
        pressKey(c.target, Qt::Key_Escape);
        EXPECT_TRUE(h.isVisible());
        EXPECT_NE(h.ChkMotorTest->isChecked(), c.stopsMotorTest);
    }
    EXPECT_EQ(mainCloses, 0);
    ASSERT_TRUE(mark());
    EXPECT_EQ(sentSince(before), (std::vector<TakenFrame>{{'v', 9, {}}})) << "no shutdown frames";
}

TEST_F(HubClose, TheCaptionIsTheMainWindowsWhileTheNamesAreStillComing)
{
    hub::Needs().MainCaption = [] { return QStringLiteral("Hovra-Tool V2.22a"); };
    TFDebug &h = makeHub();
    h.show();
    h.Timer1->stop();
    ASSERT_TRUE(h.State.LabelFetchPending);
    QPaintEvent e(h.rect());
    QCoreApplication::sendEvent(&h, &e);
    EXPECT_EQ(h.windowTitle().toStdString(), "Hovra-Tool V2.22a");
}

} // namespace
