// The navigation command windows against the simulated WayBoard on a
// pseudo-terminal: fly-to, auto-land, the simulator switch and the save to
// the memory card, as the bytes the board receives.
#include "../support/CloseBox.h"
#include "../support/Contrast.h"
#include "../support/PrivateUserFolders.h"
#include "../support/BoardOnPty.h"
#include "../support/WaitUntil.h"
#include "../support/WheelTurns.h"

#include "missions/model/MissionsNeeds.h"
#include "missions/model/NavCommands.h"
#include "missions/windows/UFlyTo.h"
#include "missions/windows/USaveToSDcard.h"
#include "missions/windows/USimulator.h"

#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "../support/ScriptedDialogs.h"
#include "platform/widgets/QtDialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDial>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <optional>

using namespace missions;

namespace {

// Turns the hex text of an expected payload into its bytes, so each test can write a frame as the
// board should receive it.
QByteArray hexBytes(const char *text) { return QByteArray::fromHex(text); }

// Reads four bytes from offset at as a little-endian signed 32-bit value. The loop starts at the
// highest byte and shifts each lower one in, so the bytes 18 fc ff ff come out as 0xfffffc18,
// which is -1000.
std::int32_t le32(const QByteArray &b, int at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | std::uint8_t(b[at + i]);
    // The cast turns a set top bit into a negative number, which the negative longitude and
    // altitude checks below depend on.
    return std::int32_t(v);
}

// ------------------------------------------------------------ widget-free

TEST(NavCommandValues, RatesDialAndRecords)
{
    // Climb rate and speed: tenths, rounded; one byte at most.
    const struct {
        // Each case pairs a rate in m/s with the tenths byte RateTenths must give.
        double ms;
        int tenths;   // -1: refused
    } rates[] = {{1.5, 15}, {0.7, 7}, {25.5, 255}, {25.6, -1}, {250, -1}, {-0.1, -1}, {0, 0}};
    // 25.5 m/s gives 255 tenths, the largest value one byte holds, so it passes. 25.6 m/s would
    // need 256 and is refused, as are 250 and any negative rate. Zero is a valid rate.
    for (const auto &r : rates) {
        const auto t = RateTenths(r.ms);
        // A refused rate comes back as an empty optional, which is mapped to -1 here so a single
        // comparison covers both outcomes.
        EXPECT_EQ(t ? int(*t) : -1, r.tenths) << r.ms;
    }
    // The dial and the heading edit undo each other.
    EXPECT_EQ(HeadingFromDial(0), 180);
    // In these values the dial sits 181 steps ahead of the heading and wraps over 361 steps.
    // Heading 90 plus 181 gives dial 271, and heading 180 plus 181 is 361, which wraps to dial 0.
    EXPECT_EQ(HeadingFromDial(181), 0);
    EXPECT_EQ(DialFromHeading(90), 271);
    // The round trip has to return every heading from 0 through 360, both ends included.
    for (int h = 0; h <= 360; ++h)
        EXPECT_EQ(HeadingFromDial(DialFromHeading(h)), h);

    // Byte 0 carries the file index and byte 2 the overwrite flag. The name starts at offset 10
    // and is padded with zero bytes up to the fixed request size.
    EXPECT_EQ(WplSaveRequest(1, true, "noname"), hexBytes("01000100000000000000" "6e6f6e616d65" "000000000000"));
    // The name is cut at nine characters, the last byte is always 0.
    const QByteArray longName = WplSaveRequest(99, false, "ABCDEFGHIJKL");
    // Even a name longer than the field keeps the request at its fixed size.
    EXPECT_EQ(longName.size(), kWplSaveRequestSize);
    EXPECT_EQ(longName.mid(10), QByteArray("ABCDEFGHI") + QByteArray(3, '\0'));
    // Overwrite is false in this request, so byte 2 is 0. The on-line save test checks the same
    // byte as 1 when overwrite is on.
    EXPECT_EQ(longName[2], 0);
    // A name the request cannot carry is named, never sent as '?'.
    EXPECT_EQ(WplSaveNameProblem(QString::fromUtf8("Müller")), QString());
    EXPECT_EQ(WplSaveNameProblem(QString::fromUtf8("Łódź")),
              QString::fromUtf8("The character \"Ł\" (U+0141) in the name has no code in Windows-1252, the file's "
                                "character set."));
    // Only the nine characters that survive the cut are checked, so a character after them cannot
    // cause a refusal.
    EXPECT_EQ(WplSaveNameProblem(QString::fromUtf8("ABCDEFGHIŁ")), QString());   // cut before it

    // Positions: truncated, but a whole number of 1e-7 degree stays that number.
    EXPECT_EQ(DegreesE7(159.5709274), 1595709274);   // 1595709273.9999998 in binary
    EXPECT_EQ(DegreesE7(-88.4395637), -884395637);
    EXPECT_EQ(DegreesE7(1.23456789), 12345678);
    EXPECT_EQ(DegreesE7(-1.23456789), -12345678);

    // A command writes its fields only; the simulator switch leaves the rest.
    PointSendBuffer b;
    // One fly-to target, chosen so that every packed field can be checked by its value.
    FlyToTarget t;
    t.lat = 48.1234567;
    t.lon = -11.5;
    t.altitude = 20.99;
    t.climbRate = 15;
    t.speed = 30;
    t.heading = 271;
    // Longitude is written first, then latitude, then altitude, each as a four-byte little-endian
    // value.
    FillFlyTo(b, t);
    const QByteArray flyTo = b.Bytes();
    EXPECT_EQ(le32(flyTo, 0), -115000000);
    EXPECT_EQ(le32(flyTo, 4), 481234567);
    // 20.99 m becomes 209 tenths. The value is truncated, not rounded up to 210.
    EXPECT_EQ(le32(flyTo, 8), 209);
    // Byte 12 is the status 1. Bytes 13 and 14 hold heading 271 as 0f 01, little-endian. The climb
    // rate of 15 and the speed of 30 appear as 0f and 1e at offsets 21 and 22.
    EXPECT_EQ(flyTo.mid(12, 12), hexBytes("010f011405000100000f1e00"));
    // The same buffer is reused, so every byte the switch does not write still holds its fly-to
    // value.
    FillSimulatorSwitch(b, 1.0, 2.0, kSimulatorOn);
    const QByteArray sim = b.Bytes();
    // The altitude is zeroed, status 3 is set, and byte 17 takes the kSimulatorOn value.
    EXPECT_EQ(sim.mid(8, 5), hexBytes("0000000003"));
    EXPECT_EQ(sim[17], 3);
    EXPECT_EQ(sim.mid(13, 4), flyTo.mid(13, 4));   // heading, radius, hold time as left
    EXPECT_EQ(sim.mid(18), flyTo.mid(18));
}

// Each case pairs the index and result the board replies with and the index that was asked for,
// with the box that should follow. An unknown result shows nothing.
TEST(NavCommandValues, SaveReplies)
{
    const struct {
        int index, result, asked;
        const char *text;   // nullptr: nothing shown
        bool information, closes;
    } cases[] = {
        {1, 1, 1, "WPL file saved on SD card.", true, true},
        {5, 1, 6, "WPL file saved on SD card, but file index MISMATCH ! Plese check file on SD card.", true, false},
        {1, 2, 1, "File already exists on SD card - please select 'Overwrite file' option !", false, false},
        {1, 3, 1, "No SD card in Way-Board.", false, false},
        {1, 4, 1, "Waypoint list in WayBoard is empty.", false, false},
        {1, 0, 1, "File operation on SD card was not successful!", false, false},
        {1, 7, 1, nullptr, false, false},
    };
    // A saved reply whose index differs from the asked one becomes a warning that keeps the window
    // open. Only a matching save is an information box that closes it.
    for (const auto &c : cases) {
        const auto m = SaveReplyMessage(std::uint8_t(c.index), std::uint8_t(c.result), c.asked);
        ASSERT_EQ(m.has_value(), c.text != nullptr) << c.result;
        if (!m)
            continue;
        EXPECT_EQ(m->text, QString::fromLatin1(c.text));
        EXPECT_EQ(m->information, c.information);
        EXPECT_EQ(m->closes, c.closes);
        // The caption follows the result: success becomes Information or WARNING depending on
        // whether the window closes, and every failure is captioned ERROR.
        EXPECT_EQ(m->caption, c.result == 1 ? (c.closes ? "Information" : "WARNING") : "ERROR");
    }
}

// ------------------------------------------------------------ on the line

class NavCommandsPty : public BoardOnPty {
protected:
    // The user folders are created before the base SetUp. Every hook the missions code calls
    // through Needs() then goes to this fixture, which records what happens.
    void SetUp() override
    {
        folders = std::make_unique<PrivateUserFolders>(dir.path());
        ASSERT_NO_FATAL_FAILURE(BoardOnPty::SetUp());
        // One point in the simulated board's list means a save does not fail with the empty-list
        // answer.
        sim->WayPoints.Points = {QByteArray(30, '\x01')};
        sim->NavCommands.TimeFactor = 40;
        MissionsNeeds &n = Needs();
        n.Link = [this] { return link.get(); };
        // Both poll hooks feed the same pollOn flag and the same log, so either path can show that
        // polling was held off and then restored. A pause of true is logged as polling off.
        n.SetHubPollTimer = [this](bool on) {
            pollOn = on;
            pollLog.push_back(on);
        };
        n.PauseHubPoll = [this](bool paused) {
            pollOn = !paused;
            pollLog.push_back(!paused);
        };
        // The target that fly-to sends. The payload checks expect these coordinates in 1e-7 degree
        // units.
        n.TargetPointLat = [this] { return targetLat; };
        n.TargetPointLon = [this] { return targetLon; };
        // The exchange steps as the board sees them: a clear 'w', a read-back 'x'.
        n.ClearWayBoardList = [this](QObject *, StepDone done) {
            steps << "clear";
            link->SendFrame('w', boardlink::WayBoard, QByteArray(30, '\0'));
            if (onClear)
                onClear();
            done(StepEnd::Done);
        };
        n.ReadBackWayBoardList = [this](QObject *, StepDone done) {
            steps << "read-back";
            link->SendFrame('x', boardlink::WayBoard, hexBytes("010000"));
            done(StepEnd::Done);
        };
        // Sending the point list puts no frame on the line. It only records the step and ends with
        // whatever sendEnd the test chose.
        n.SendAllPointsToWayBoard = [this](QObject *, StepDone done) {
            steps << "send";
            done(sendEnd);
        };
    }
    void TearDown() override
    {
        // The windows are destroyed before the base TearDown, while the state they use through the
        // hooks is still in place.
        flyTo.reset();
        save.reset();
        simulator.reset();
        BoardOnPty::TearDown();
        // Every job must have let go of its hold on the poll.
        EXPECT_EQ(PollPause::Holders(), 0);
    }

    // The letters the board received, in order, without the hub's polls.
    QString letters() const
    {
        QString s;
        for (const sim::SimFrame &f : sim->Received)
            s += QChar(f.letter);
        return s;
    }
    // Each payload is cut to the save-request size or the point-record size, so that extra
    // trailing bytes in a frame cannot break a comparison.
    std::vector<QByteArray> payloadsOf(char letter) const
    {
        std::vector<QByteArray> out;
        for (const sim::SimFrame &f : sim->Received)
            if (f.letter == letter)
                out.push_back(f.payload.left(letter == 'i' ? kWplSaveRequestSize : kPointRecordSize));
        return out;
    }
    // Succeeds once the board has received at least n frames with that letter, waiting up to 20 s
    // by default.
    bool waitForCount(char letter, int n, int ms = 20000)
    {
        return waitUntil([&] { return sim->CountOf(letter) >= n; }, ms);
    }
    // The job has ended: the poll timer is back on and nothing holds it off.
    bool waitIdle(NavCommands &c)
    {
        return waitUntil([&] { return !c.Busy() && PollPause::Holders() == 0; }, 30000);
    }
    // Each call replaces any earlier fly-to window with a fresh one. It is shown and given a
    // chosen target point before it is returned.
    TFFlyTo &shownFlyTo()
    {
        flyTo = std::make_unique<TFFlyTo>();
        flyTo->show();
        flyTo->TargetPointChosen();
        return *flyTo;
    }
    // Emits editingFinished by hand, since setValue alone does not emit it, and the window only
    // takes the value on that signal.
    void typeInto(QDoubleSpinBox *e, double v)
    {
        e->setValue(v);
        emit e->editingFinished();
    }
    // Records a failure unless exactly one box was shown, but still returns the first box if there
    // is one. It returns nullptr when there is none, so callers must check the result before using
    // it.
    const platform::ShownMessage *onlyMessage() const
    {
        EXPECT_EQ(dialogs.messages.size(), 1u);
        return dialogs.messages.empty() ? nullptr : &dialogs.messages.front();
    }

    std::unique_ptr<PrivateUserFolders> folders;
    platform::ScopedScriptedDialogs dialogs;
    std::unique_ptr<TFFlyTo> flyTo;
    std::unique_ptr<TFSaveToSDcard> save;
    std::unique_ptr<TFSimulator> simulator;
    // Target coordinates returned by the TargetPointLat and TargetPointLon hooks.
    double targetLat = 29.9791860, targetLon = 31.1349150;
    bool pollOn = true;
    std::vector<bool> pollLog;
    QStringList steps;
    std::function<void()> onClear;
    // The result that the SendAllPointsToWayBoard hook reports.
    StepEnd sendEnd = StepEnd::Done;
};

TEST_F(NavCommandsPty, FlyToClearsSendsTwiceReadsBackAndTheAircraftGetsThere)
{
    // The same fly-to runs with two climb rates. 0.7 checks that a rate whose tenths are not exact
    // in binary still gives byte 7.
    const struct {
        double climb;
        int climbByte;
    } cases[] = {{1.5, 15}, {0.7, 7}};
    for (const auto &c : cases) {
        // The received frames, steps and poll log are cleared so that each run is judged on its
        // own frames.
        sim->Received.clear();
        steps.clear();
        pollLog.clear();
        TFFlyTo &w = shownFlyTo();
        // At the first show the edits take the sliders' values; the dial at 0 shows 180.
        EXPECT_EQ(w.EAltitude->value(), 20);
        EXPECT_EQ(w.EClimbRate->value(), 1.5);
        EXPECT_EQ(w.EHeading->value(), 180);
        typeInto(w.EClimbRate, c.climb);
        // The edit drives its slider in tenths: 1.5 moves it to 15 and 0.7 moves it to 7.
        EXPECT_EQ(w.SliderClimbRate->value(), int(c.climb * 10));
        typeInto(w.ESpeed, 6.0);
        EXPECT_FALSE(w.ChkHeadingEnabled->isChecked());
        dialogs.answers = {platform::IDYES};
        w.BFlyTo->click();
        ASSERT_TRUE(waitForCount('x', 1)) << letters().toStdString();
        ASSERT_TRUE(waitIdle(w.Commands));

        // First the clear ('w'), then the two identical point frames the command itself sends,
        // then the read-back ('x').
        EXPECT_EQ(letters(), "wssx");
        EXPECT_EQ(steps, (QStringList{"clear", "read-back"}));
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, "Flying to marked GPS position.\n\nAre you sure ?");
        dialogs.messages.clear();
        const std::vector<QByteArray> s = payloadsOf('s');
        ASSERT_EQ(s.size(), 2u);
        EXPECT_EQ(s[0], s[1]);
        // Longitude 31.1349150 becomes 311349150 at offset 0, and latitude 29.9791860 becomes
        // 299791860 at offset 4.
        EXPECT_EQ(le32(s[0], 0), 311349150);
        EXPECT_EQ(le32(s[0], 4), 299791860);
        EXPECT_EQ(le32(s[0], 8), 200);                     // 20 m
        EXPECT_EQ(std::uint8_t(s[0][21]), c.climbByte);
        // The typed speed of 6.0 m/s goes out as 60 tenths.
        EXPECT_EQ(std::uint8_t(s[0][22]), 60);
        EXPECT_EQ(s[0].mid(12, 8), hexBytes("0100001405000100"));   // status 1, heading off, radius 20, hold 5, index 1, type 0
        EXPECT_EQ(w.EHeading->value(), 0);                 // heading off shows 0
        // Off before the first frame, on again after the last.
        ASSERT_FALSE(pollLog.empty());
        EXPECT_FALSE(pollLog.front());
        EXPECT_TRUE(pollOn);

        EXPECT_TRUE(waitUntil([&] { return sim->NavCommands.AtTarget(); }, 30000));
        EXPECT_EQ(sim->Osd.Now.targetLon, 311349150);
        // The simulated aircraft is put back home and idle, so the next run has a distance to fly
        // again.
        sim->NavCommands.State = sim::SimNavCommands::Mode::Idle;
        sim->Osd.Now.lon = sim->Osd.Now.homeLon;
        sim->Osd.Now.lat = sim->Osd.Now.homeLat;
    }
}

TEST_F(NavCommandsPty, HeadingEnabledGoesOutAndNoClearWhenUnticked)
{
    // The point list's own queue runs the command when there is one.
    int jobs = 0;
    // The job is queued on the event loop instead of run at once, the way a real queue would run
    // it later.
    Needs().RunWayBoardJob = [&](QObject *, std::function<void()> job) {
        ++jobs;
        QMetaObject::invokeMethod(qApp, job, Qt::QueuedConnection);
    };
    TFFlyTo &w = shownFlyTo();
    w.ChkHeadingEnabled->setChecked(true);
    EXPECT_TRUE(w.EHeading->isEnabled());
    w.EHeading->setValue(90);
    emit w.EHeading->editingFinished();
    // Heading 90 puts the dial at 271, the same mapping the widget-free test checks.
    EXPECT_EQ(w.WheelHeading->value(), 271);
    EXPECT_EQ(w.EHeading->value(), 90);
    w.CBClearWPList->setChecked(false);
    // Triggering the action switches the question off, so the click below sends at once.
    w.AskBeforeFlyTo->trigger();   // no question any more
    EXPECT_FALSE(w.AskBeforeFlyTo->isChecked());
    w.BFlyTo->click();
    ASSERT_TRUE(waitForCount('x', 1));
    ASSERT_TRUE(waitIdle(w.Commands));
    // With the clear box unticked, no 'w' goes out. The command still sends its two point frames
    // and then reads back.
    EXPECT_EQ(letters(), "ssx");
    EXPECT_EQ(jobs, 1);
    EXPECT_TRUE(WayBoardQueue().Idle());
    EXPECT_TRUE(dialogs.messages.empty());
    // Bytes 13 and 14 carry heading 90 as 5a 00, little-endian.
    EXPECT_EQ(payloadsOf('s')[0].mid(13, 2), hexBytes("5a00"));
}

// The heading edit and its dial show one value after every change: the dial
// turned, a number typed or stepped with the mouse wheel, and the 0 the fly-to
// command sets while the heading is off.
TEST_F(NavCommandsPty, TheHeadingAndItsDialAgreeAfterEveryChange)
{
    TFFlyTo &w = shownFlyTo();
    w.ChkHeadingEnabled->setChecked(true);
    dialogs.answers = {platform::IDYES};
    // Activates the window, gives the target focus and waits for it, then turns the wheel by the
    // given number of notches.
    const auto wheel = [&w](QWidget *target, int notches) {
        // Clicked first: the wheel turns only the control that has the focus.
        w.activateWindow();
        ASSERT_TRUE(waitUntil([&] { return w.isActiveWindow(); }));
        target->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(waitUntil([&] { return target->hasFocus(); }));
        ASSERT_TRUE(TurnWheelOver(target, notches));
    };
    const struct {
        const char *change;
        std::function<void()> act;
        // The wheel cases use -1 because only the change of value matters there, not the amount.
        int heading;   // -1: any other than before
    } cases[] = {
        {"dial turned to its top", [&] { w.WheelHeading->setValue(180); }, 360},
        {"dial turned by a key", [&] { QTest::keyClick(w.WheelHeading, Qt::Key_Right); }, 0},
        {"dial turned by the mouse wheel", [&] { wheel(w.WheelHeading, -1); }, -1},
        {"number typed", [&] {
             w.EHeading->selectAll();
             QTest::keyClicks(w.EHeading, "123");
             QTest::keyClick(w.EHeading, Qt::Key_Return);
             // Enter takes a number, in this edit or any other; it flies nowhere.
             for (QWidget *edit : std::initializer_list<QWidget *>{w.EAltitude, w.EClimbRate, w.ESpeed})
                 QTest::keyClick(edit, Qt::Key_Enter);
             EXPECT_EQ(dialogs.messages.size(), 0u);
             EXPECT_EQ(sim->CountOf('s'), 0);
         }, 123},
        {"number stepped by the mouse wheel", [&] { wheel(w.EHeading, 2); }, -1},
        {"number stepped by a key", [&] { QTest::keyClick(w.EHeading, Qt::Key_Down); }, -1},
        {"heading off, fly-to sent", [&] {
             w.ChkHeadingEnabled->setChecked(false);
             w.BFlyTo->click();

             ASSERT_TRUE(waitForCount('x', 1));
             ASSERT_TRUE(waitIdle(w.Commands));
         }, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        // The value before the action is kept so that the -1 cases can check that something moved.
        const int before = w.EHeading->value();
        c.act();
        if (c.heading >= 0) {
            EXPECT_EQ(w.EHeading->value(), c.heading);
        } else {
            EXPECT_NE(w.EHeading->value(), before);
        }
        // The invariant this test exists for: after every change, the dial maps back to exactly
        // the heading the edit shows.
        EXPECT_EQ(HeadingFromDial(w.WheelHeading->value()), w.EHeading->value());
    }
}

TEST_F(NavCommandsPty, RefusedCommandsSendNothing)
{
    TFFlyTo &w = shownFlyTo();
    // More than one byte of tenths: refused before anything is asked or sent.
    for (QDoubleSpinBox *e : {w.EClimbRate, w.ESpeed}) {
        // The rate is put back after each case, so that the next refusal can only come from the
        // edit under test.
        const double before = e->value();
        typeInto(e, 25.6);
        dialogs.messages.clear();
        w.BFlyTo->click();
        const platform::ShownMessage *m = onlyMessage();
        ASSERT_TRUE(m);
        EXPECT_EQ(m->caption, "ERROR");
        // The message names 25.5, the largest rate the byte can carry.
        EXPECT_THAT(m->text.toStdString(), ::testing::HasSubstr("25.5"));
        typeInto(e, before);
    }
    // Landing needs a position the aircraft reported in this run.
    dialogs.messages.clear();
    // No last-position hook is set in this test, so auto-land has to refuse.
    w.BAutoLand->click();
    const platform::ShownMessage *m = onlyMessage();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->caption, "ERROR");
    // Waits until everything written has reached the board, so that the empty letter string really
    // means nothing was sent.
    ASSERT_TRUE(BoardsReadAllWritten(*sim));
    EXPECT_EQ(letters(), "");
    EXPECT_TRUE(steps.isEmpty());
    // A refused command never touches the poll timer.
    EXPECT_TRUE(pollLog.empty());
}

TEST_F(NavCommandsPty, AutoLandAtTheLastFixWithTheChosenDescentRate)
{
    // The aircraft's last reported position is what auto-land sends, instead of the marked target.
    Needs().LastOsdFix = [] { return std::optional<GeoFix>(GeoFix{29.9771860, 31.1329150}); };
    TFFlyTo &w = shownFlyTo();
    QAction *rate14 = nullptr;
    for (QAction *a : w.DescentRates)
        if (a->text() == "1.4 m/s")
            rate14 = a;
    ASSERT_TRUE(rate14);
    rate14->trigger();
    EXPECT_TRUE(rate14->isChecked());
    // The chosen menu entry sets the tag to 14, which is 1.4 m/s in tenths.
    EXPECT_EQ(w.PopupMenuAutoLandTag, 14);
    sim->NavCommands.Altitude = 18;
    dialogs.answers = {platform::IDYES};
    w.BAutoLand->click();
    ASSERT_TRUE(waitForCount('s', 2));
    ASSERT_TRUE(waitIdle(w.Commands));
    EXPECT_EQ(dialogs.messages.at(0).text, "Landing at actual GPS position.\n\nAre you sure ?");
    EXPECT_EQ(letters(), "ss");   // no clear, no read-back
    const QByteArray s = payloadsOf('s')[0];
    // Longitude and latitude come from the last reported position: 311329150 and 299771860.
    EXPECT_EQ(le32(s, 0), 311329150);
    EXPECT_EQ(le32(s, 4), 299771860);
    // Read by le32, these four altitude bytes give -1000.
    EXPECT_EQ(s.mid(8, 4), hexBytes("18fcffff"));
    // The descent rate of 1.4 m/s goes out as 14 in the climb byte. The speed byte holds 30.
    EXPECT_EQ(std::uint8_t(s[21]), 14);
    EXPECT_EQ(std::uint8_t(s[22]), 30);
    EXPECT_TRUE(pollOn);
    EXPECT_TRUE(waitUntil([&] { return sim->NavCommands.State == sim::SimNavCommands::Mode::Landed; }, 30000));
    EXPECT_EQ(sim->Osd.Now.altimeter, 0);

    // A "No" sends nothing.
    dialogs.answers = {platform::IDNO};
    // The frame count is taken before the click, so a "No" can be shown to add no frames.
    const std::size_t before = sim->Received.size();
    w.BAutoLand->click();
    // Declining the question leaves the command idle straight away, with no job left waiting.
    EXPECT_FALSE(w.Commands.Busy());
    ASSERT_TRUE(BoardsReadAllWritten(*sim));
    EXPECT_EQ(sim->Received.size(), before);
}

TEST_F(NavCommandsPty, SimulatorOnAndOffOnClose)
{
    simulator = std::make_unique<TFSimulator>();
    // The motor button stays disabled until a target point has been chosen.
    EXPECT_FALSE(simulator->BMotorOn->isEnabled());
    simulator->show();
    simulator->TargetPointChosen();
    EXPECT_TRUE(simulator->BMotorOn->isEnabled());
    EXPECT_TRUE(simulator->LStartHint->isHidden());
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> arrivals;
    // Records the arrival time of each 's' frame. Returning false lets the simulator handle the
    // frame as usual.
    sim->OnFrame = [&](const sim::SimFrame &f) {
        if (f.letter == 's')
            arrivals.push_back(clock.elapsed());
        return false;
    };
    simulator->BMotorOn->click();
    ASSERT_TRUE(waitForCount('s', 2));
    ASSERT_TRUE(waitIdle(simulator->Commands));
    std::vector<QByteArray> s = payloadsOf('s');
    EXPECT_EQ(s[0], s[1]);
    // The switch frame carries altitude 0 and status 3, and kSimulatorOn in byte 17.
    EXPECT_EQ(s[0].mid(8, 5), hexBytes("0000000003"));   // altitude 0, status 3
    EXPECT_EQ(s[0][17], 3);
    EXPECT_GE(arrivals.at(1) - arrivals.at(0), 350);   // 500 ms on the sending side
    EXPECT_TRUE(sim->NavCommands.SimulatorOn);
    // The simulator starts at the chosen target's longitude.
    EXPECT_EQ(sim->Osd.Now.lon, 311349150);

    // The close box switches it off; hiding the window sends nothing.
    pressCloseBox(simulator->windowHandle());
    ASSERT_TRUE(waitForCount('s', 4));
    ASSERT_TRUE(waitIdle(simulator->Commands));
    s = payloadsOf('s');
    // Switching off sends two more identical frames, this time with byte 17 set to 0.
    EXPECT_EQ(s[2][17], 0);
    EXPECT_EQ(s[3], s[2]);
    EXPECT_FALSE(sim->NavCommands.SimulatorOn);
    EXPECT_TRUE(pollOn);
    // Showing and then hiding the window adds no frames: only a close sends the switch-off.
    simulator->show();
    simulator->hide();
    ASSERT_TRUE(BoardsReadAllWritten(*sim));
    EXPECT_EQ(sim->CountOf('s'), 4);
    // Esc closes as the close box does.
    simulator->show();
    // Escape closes the window and sends the same pair of switch-off frames.
    QTest::keyClick(simulator.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitForCount('s', 6));
    ASSERT_TRUE(waitIdle(simulator->Commands));
    EXPECT_EQ(payloadsOf('s')[5][17], 0);
    EXPECT_FALSE(simulator->isVisible());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(NavCommandsPty, SaveToCardSendsTheRequestAndShowsEachAnswer)
{
    platform::SetDelayScale(0.2);
    // The window opens with name noname, index 1 and overwrite ticked, which produces the request
    // checked in the widget-free test.
    save = std::make_unique<TFSaveToSDcard>();
    save->show();
    EXPECT_EQ(save->EName->text(), "noname");
    EXPECT_EQ(save->EIndex->value(), 1);
    EXPECT_TRUE(save->CBOverwrite->isChecked());
    save->BStartSending->click();
    ASSERT_TRUE(waitForCount('i', 1));
    ASSERT_TRUE(waitIdle(save->Commands));
    // The save sends the point list first and then the 'i' request.
    EXPECT_EQ(steps, QStringList{"send"});
    EXPECT_EQ(payloadsOf('i')[0], hexBytes("01000100000000000000" "6e6f6e616d65" "000000000000"));
    const platform::ShownMessage *m = onlyMessage();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->text, "WPL file saved on SD card.");
    EXPECT_EQ(m->icon, platform::MsgIcon::Information);
    // A matching successful save closes the window.
    EXPECT_FALSE(save->isVisible());
    // The simulated card now holds the file for index 1.
    EXPECT_TRUE(sim->Card.Files.count("/WPL/01_NONAM.WPL"));
    EXPECT_TRUE(pollOn);

    // Each other answer keeps the window open with its message.
    const struct {
        int index;
        std::function<void(sim::SimNavCommands &)> board;
        bool overwrite;
        const char *text;
        platform::MsgIcon icon;
    } cases[] = {
        {1, [](sim::SimNavCommands &) {}, false, "File already exists on SD card - please select 'Overwrite file' option !",
         platform::MsgIcon::Error},
        {6, [](sim::SimNavCommands &b) { b.SaveIndexShift = -1; }, true,
         "WPL file saved on SD card, but file index MISMATCH ! Plese check file on SD card.", platform::MsgIcon::Information},
        {2, [this](sim::SimNavCommands &) { sim->WayPoints.Points.clear(); }, true, "Waypoint list in WayBoard is empty.",
         platform::MsgIcon::Error},
        {2, [this](sim::SimNavCommands &) { sim->Card.NoCard = true; }, true, "No SD card in Way-Board.", platform::MsgIcon::Error},
        {2, [](sim::SimNavCommands &b) { b.SaveResult = 0; }, true, "File operation on SD card was not successful!",
         platform::MsgIcon::Error},
    };
    for (const auto &c : cases) {
        // The board's state is reset before each case, so each case sets only its own condition.
        sim->NavCommands.SaveIndexShift = 0;
        sim->NavCommands.SaveResult.reset();
        sim->WayPoints.Points = {QByteArray(30, '\x01')};
        sim->Card.NoCard = false;
        c.board(sim->NavCommands);
        dialogs.messages.clear();
        save->show();
        // Index 1 without overwrite collides with the file the first save made. Index 6 with a
        // shift of -1 makes the reply's index differ from the one asked for.
        save->EIndex->setValue(c.index);
        save->CBOverwrite->setChecked(c.overwrite);
        const int before = sim->CountOf('i');
        save->BStartSending->click();
        ASSERT_TRUE(waitForCount('i', before + 1)) << c.text;
        ASSERT_TRUE(waitIdle(save->Commands));
        const platform::ShownMessage *shown = onlyMessage();
        ASSERT_TRUE(shown) << c.text;
        EXPECT_EQ(shown->text, c.text);
        EXPECT_EQ(shown->icon, c.icon);
        EXPECT_TRUE(save->isVisible()) << c.text;
    }
    // The last request had overwrite ticked, so byte 2 is 1.
    EXPECT_EQ(payloadsOf('i').back()[2], 1);
}

// A name the request cannot carry is refused with one message that names
// the character; nothing goes to the board, as the next save shows.
TEST_F(NavCommandsPty, SaveToCardRefusesANameItCannotCarry)
{
    platform::SetDelayScale(0.2);
    save = std::make_unique<TFSaveToSDcard>();
    save->show();
    // Ł has no Windows-1252 code and lies within the nine characters that are kept.
    save->EName->setText(QString::fromUtf8("Łódź"));
    save->BStartSending->click();
    const platform::ShownMessage *m = onlyMessage();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->text, QString::fromUtf8("The character \"Ł\" (U+0141) in the name has no code in Windows-1252, the "
                                         "file's character set."));
    EXPECT_EQ(m->icon, platform::MsgIcon::Error);
    EXPECT_TRUE(save->isVisible());
    // The refusal comes before anything is sent, not even the point list.
    EXPECT_TRUE(steps.isEmpty());

    dialogs.messages.clear();
    save->EName->setText(QString::fromUtf8("Lodz"));
    save->BStartSending->click();
    ASSERT_TRUE(waitForCount('i', 1));
    ASSERT_TRUE(waitIdle(save->Commands));
    // Exactly one request means the refused click sent none.
    EXPECT_EQ(payloadsOf('i').size(), 1u);
    EXPECT_EQ(payloadsOf('i')[0].mid(10, 4), "Lodz");
}

TEST_F(NavCommandsPty, SaveAfterAFailedSendOrWithoutAnAnswer)
{
    platform::SetDelayScale(0.2);
    save = std::make_unique<TFSaveToSDcard>();
    save->show();
    // The send said why it failed: that one message, and no 'i'.
    Needs().SendAllPointsToWayBoard = [](QObject *, StepDone done) {
        platform::ShowMessage(nullptr, "Communication timeout!", "ERROR", platform::MsgIcon::Error);
        done(StepEnd::FailedWithMessage);
    };
    const struct {
        StepEnd end;
        const char *text;
    } cases[] = {{StepEnd::FailedWithMessage, "Communication timeout!"},
                 {StepEnd::Failed, "Communication timout. Command not successful!"}};
    for (const auto &c : cases) {
        if (c.end == StepEnd::Failed)
            Needs().SendAllPointsToWayBoard = [](QObject *, StepDone done) { done(StepEnd::Failed); };
        dialogs.messages.clear();
        save->BStartSending->click();
        ASSERT_TRUE(waitIdle(save->Commands));
        const platform::ShownMessage *m = onlyMessage();
        ASSERT_TRUE(m);
        EXPECT_EQ(m->text, c.text);
        EXPECT_TRUE(pollOn);
    }
    ASSERT_TRUE(BoardsReadAllWritten(*sim));
    // After a failed send, no request is ever made.
    EXPECT_EQ(sim->CountOf('i'), 0);

    // A board that never answers 'i': one message, and a late answer reaches nobody.
    Needs().SendAllPointsToWayBoard = [](QObject *, StepDone done) { done(StepEnd::Done); };
    // The board stays silent, so the save runs out of time waiting for its answer.
    sim->NavCommands.Silent = true;
    dialogs.messages.clear();
    save->BStartSending->click();
    ASSERT_TRUE(waitForCount('i', 1));
    ASSERT_TRUE(waitIdle(save->Commands));
    const platform::ShownMessage *m = onlyMessage();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->text, "Communication timout. Command not successful!");
    // A late answer arrives after the timeout. It must neither add a box nor close the window.
    sim->Send('I', 2, hexBytes("0101"));
    // Waits until the link has read everything the board sent, so that the count below is final.
    ASSERT_TRUE(LinkReadAllSent(*link, *sim));
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(save->isVisible());
}

TEST_F(NavCommandsPty, ACommandWaitsForTheTurnOfAnother)
{
    QObject other;
    bool otherStarted = false;
    // Another owner holds the WayBoard queue, so the fly-to must wait its turn.
    WayBoardQueue().Take(&other, [&] { otherStarted = true; });
    ASSERT_TRUE(waitUntil([&] { return otherStarted; }));
    TFFlyTo &w = shownFlyTo();
    w.AskBeforeFlyTo->setChecked(false);
    w.BFlyTo->click();
    EXPECT_TRUE(w.Commands.Busy());
    ASSERT_TRUE(BoardsReadAllWritten(*sim));
    EXPECT_EQ(letters(), "");
    // A second click while it waits queues nothing more.
    w.BFlyTo->click();
    // Releasing the queue lets the single waiting command run. The second click added no run, so
    // the letters appear only once.
    WayBoardQueue().Release(&other);
    ASSERT_TRUE(waitForCount('x', 1));
    ASSERT_TRUE(waitIdle(w.Commands));
    ASSERT_TRUE(BoardsReadAllWritten(*sim));
    EXPECT_EQ(letters(), "wssx");
    EXPECT_TRUE(WayBoardQueue().Idle());
}

TEST_F(NavCommandsPty, LineLostMidCommandEndsInOneMessage)
{
    // The line goes while the board's list is being cleared.
    TFFlyTo &w = shownFlyTo();
    w.AskBeforeFlyTo->setChecked(false);
    // The clear stops the board and waits until the link sees the line gone. The hook still
    // reports Done after that.
    onClear = [this] {
        sim->Stop();
        waitUntil([&] { return link->PortFault || !link->ComPort1.Connected(); });
    };
    w.BFlyTo->click();
    ASSERT_TRUE(waitIdle(w.Commands));
    // The command stops after the clear by itself, because the line is gone.
    EXPECT_EQ(steps, QStringList{"clear"});   // no read-back after a lost line
    const platform::ShownMessage *m = onlyMessage();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->text, "Communication timout. Command not successful!");
    EXPECT_TRUE(pollOn);
    // The button is enabled again, so the user can retry.
    EXPECT_TRUE(w.BFlyTo->isEnabled());
}

TEST_F(NavCommandsPty, LineLostWhileTheSaveWaitsForItsAnswer)
{
    platform::SetDelayScale(0.2);
    save = std::make_unique<TFSaveToSDcard>();
    save->show();
    // Returning true for the 'i' frame keeps the simulator from answering it. The stop is queued,
    // so it runs after this handler has returned.
    sim->OnFrame = [this](const sim::SimFrame &f) {
        if (f.letter != 'i')
            return false;
        QMetaObject::invokeMethod(sim.get(), [this] { sim->Stop(); }, Qt::QueuedConnection);
        return true;
    };
    save->BStartSending->click();
    ASSERT_TRUE(waitIdle(save->Commands));
    const platform::ShownMessage *m = onlyMessage();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->text, "Communication timout. Command not successful!");
    EXPECT_TRUE(save->isVisible());
    // The window stays open with its button enabled, and polling is back on.
    EXPECT_TRUE(save->BStartSending->isEnabled());
    EXPECT_TRUE(pollOn);
}

// The boxes the dark windows open keep the normal look: their text, as drawn,
// reads against their background.
TEST_F(NavCommandsPty, EveryBoxOfTheDarkWindowsReads)
{
    platform::SetDelayScale(0.2);
    // Real Qt message boxes replace the scripted ones. The guard puts the scripted provider back
    // on any exit, including a failed ASSERT.
    platform::InstallQtDialogs();
    platform::SetDialogProvider(nullptr);
    const auto scripted = qScopeGuard([this] { platform::SetDialogProvider(&dialogs); });
    // Measures the next box once it is shown, then answers anything but Yes.
    struct Seen {
        QString text;
        double contrast = 0;
    };
    std::optional<Seen> seen;
    QTimer reader;
    reader.setInterval(10);
    // Every 10 ms the timer looks for a visible message box. It grabs only its text label,
    // measures the contrast of the drawn text, and answers No so that no command goes ahead.
    QObject::connect(&reader, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box || !box->isVisible())
                continue;
            const QLabel *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            if (!label)
                continue;
            // The label's rectangle in box coordinates, so the grab covers the text only.
            const QRect at(label->mapTo(box, QPoint(0, 0)), label->size());
            seen = Seen{label->text(), DrawnTextContrast(box->grab(at).toImage())};
            box->done(QMessageBox::No);
            return;
        }
    });
    reader.start();

    const struct {
        const char *text;
        std::function<void()> open;
    } boxes[] = {
        {"Flying to marked GPS position.\n\nAre you sure ?", [&] { shownFlyTo().BFlyTo->click(); }},
        {"Landing at actual GPS position.\n\nAre you sure ?",
         [&] {
             // Without a last reported position, auto-land would show its error box instead of the
             // question.
             Needs().LastOsdFix = [] { return std::optional<GeoFix>(GeoFix{29.9771860, 31.1329150}); };
             shownFlyTo().BAutoLand->click();
         }},
        {"WPL file saved on SD card.",
         [&] {
             // This box comes from the successful save, so No merely closes it.
             save = std::make_unique<TFSaveToSDcard>();
             save->show();
             save->BStartSending->click();
         }},
    };
    for (const auto &b : boxes) {
        SCOPED_TRACE(b.text);
        seen.reset();
        b.open();
        ASSERT_TRUE(waitUntil([&] { return seen.has_value(); }, 20000));
        EXPECT_EQ(seen->text.toStdString(), b.text);
        // The drawn text must reach a contrast ratio of at least 4.5 against its background.
        EXPECT_GE(seen->contrast, 4.5);
    }
    // The save finishes before teardown, so no job is still running when the windows are
    // destroyed.
    if (save)
        waitIdle(save->Commands);
}

} // namespace
