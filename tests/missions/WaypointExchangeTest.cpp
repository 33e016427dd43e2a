// The mission list's exchange with the simulated WayBoard on a
// pseudo-terminal, through the real port and frame link, judged by the bytes
// the board receives and the list the board keeps.
#include "missions/model/MissionFiles.h"
#include "missions/model/MissionsNeeds.h"
#include "missions/model/NavCommands.h"
#include "missions/model/PollPause.h"
#include "missions/windows/UFlyTo.h"
#include "missions/windows/USaveToSDcard.h"
#include "missions/windows/USimulator.h"
#include "missions/windows/USendPoints.h"
#include "missions/windows/UWaypointList.h"

#include "../support/AnsweredBoxes.h"
#include "../support/PrintQString.h"
#include "../support/PrivateUserFolders.h"
#include "../support/SimBoardsPty.h"
#include "../support/WaitUntil.h"

#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "../support/ScriptedDialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/widgets/QtDialogs.h"
#include "PointTypes.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <optional>

namespace {

using namespace missions;

constexpr int kJobMs = 60000;   // an exchange ends well within this, however busy the machine
// "Read WP" over points no file holds asks first.
const QString kReadQuestion = "The WayBoard's list replaces the mission list, whose points are not saved.\n\nSave them first?";

class WaypointExchangePty : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        userFolders.emplace(dir.filePath("user"));
        programFolder.emplace(dir.filePath("program"));
        link = std::make_unique<boardlink::FrameLink>(&env);
        ASSERT_TRUE(OpenOnSimBoards(dir, sim, *link, env.port));
        MissionsNeeds &n = Needs();
        n.Link = [this] { return link.get(); };
        n.SetHubPollTimer = [this](bool on) { pollTimer.push_back(on); };
        n.PauseHubPoll = [this](bool paused) { pollTimer.push_back(!paused); };
        n.TargetPointLat = [this] { return targetLat; };
        n.TargetPointLon = [this] { return targetLon; };
        n.SetTargetPoint = [this](double lat, double lon) {
            targetLat = lat;
            targetLon = lon;
        };
        n.ProveLink = [this] { ++provedLink; };
        window = std::make_unique<TFWaypointList>();
        FWaypointList = window.get();
        sendPoints = std::make_unique<TFSendPoints>();
        FSendPoints = sendPoints.get();
        window->show();
    }
    void TearDown() override
    {
        FSendPoints = nullptr;
        FWaypointList = nullptr;
        sendPoints.reset();
        window.reset();
        link.reset();
        sim.reset();
        programFolder.reset();
        userFolders.reset();
    }

    sim::SimWayPoints &board() { return sim->WayPoints; }

    // A point at the position typed into its cells.
    void add(const QString &lat, const QString &lon, std::uint8_t type = WP)
    {
        window->AddPresetPoint(type);
        window->SetCell(window->PointCount(), ColLatitude, lat);
        window->SetCell(window->PointCount(), ColLongitude, lon);
    }
    // Four points: Waypoint, POI, Landing, Waypoint.
    void addMission()
    {
        window->EClimbRate->setValue(20);
        add("48.1234567", "11.5625", WP);
        add("48.125", "-0.0000001", POI);
        add("-33.8688197", "151.2092955", LAND);
        add("0.5", "179.9999999", WP);
        window->SetCell(2, ColAltitude, "12.7");
        window->SetCell(1, ColHeading, "-2");
    }
    // Runs until no exchange runs or waits.
    void finish()
    {
        ASSERT_TRUE(waitUntil([this] { return !window->Exchange.Busy(); }, kJobMs));
        ASSERT_TRUE(BoardsReadAllWritten(*sim));
    }
    // The 'w' payloads the board received (30 bytes each).
    std::vector<QByteArray> points() const
    {
        std::vector<QByteArray> out;
        for (std::size_t i = 0; i < sim->WayPoints.Requests.size(); ++i)
            if (sim->WayPoints.RequestLetters[i] == 'w')
                out.push_back(sim->WayPoints.Requests[i]);
        return out;
    }
    static int statusOf(const QByteArray &p) { return std::uint8_t(p[12]); }
    static int indexOf(const QByteArray &p) { return std::uint8_t(p[18]); }
    QStringList messages() const
    {
        QStringList out;
        for (const platform::ShownMessage &m : dialogs.messages)
            out << m.text;
        return out;
    }
    std::vector<std::array<QString, kColumnCount>> cells() const
    {
        std::vector<std::array<QString, kColumnCount>> out;
        for (const MissionPoint &p : window->Points())
            out.push_back(p.cells);
        return out;
    }
    // A plan of two Waypoints 0.1 degrees apart, in place of the list's
    // points; `unsaved`: no file holds it, else it was saved through the menu.
    void planTwoPoints(bool unsaved)
    {
        window->ClearList();
        add("48.1", "11.5");
        add("48.2", "11.5");
        if (!unsaved) {
            dialogs.saveNames = {dir.filePath("earlier.wpl")};
            window->SaveToFile1->trigger();
        }
    }
    // The navigation commands' rows on this list, as the start fills them.
    void wireCommandsToList()
    {
        Needs().RunWayBoardJob = [this](QObject *owner, std::function<void()> job) {
            window->RunExchangeJob(owner, std::move(job));
        };
        auto step = [this](ExchangeEnd (TFWaypointList::*exchange)()) {
            return [this, exchange](QObject *, StepDone done) {
                const StepEnd end = StepEndOf((window.get()->*exchange)());
                if (done)
                    done(end);
            };
        };
        Needs().ClearWayBoardList = step(&TFWaypointList::ClearWayBoard);
        Needs().ReadBackWayBoardList = step(&TFWaypointList::ReceiveFromWayBoard);
        Needs().SendAllPointsToWayBoard = step(&TFWaypointList::SendAllToWayBoard);
    }
    // The poll timer went off and is on again.
    bool pollTimerBackOn() const
    {
        return !pollTimer.empty() && pollTimer.back()
               && std::find(pollTimer.begin(), pollTimer.end(), false) != pollTimer.end();
    }

    QTemporaryDir dir;
    std::optional<PrivateUserFolders> userFolders;
    std::optional<platform::ScopedProgramFolder> programFolder;
    platform::ScopedScriptedDialogs dialogs;
    FakeLinkEnvironment env;
    std::unique_ptr<boardlink::FrameLink> link;
    std::unique_ptr<sim::SimBoards> sim;
    std::unique_ptr<TFWaypointList> window;
    std::unique_ptr<TFSendPoints> sendPoints;
    std::vector<bool> pollTimer;
    double targetLat = 0, targetLon = 0;
    int provedLink = 0;
};

// "Send ALL": the streams stop, the board's list is cleared, then every row
// goes out as point 1, 2, ... in order; read back, the list is what was sent.
TEST_F(WaypointExchangePty, SendsAllInOrderAndReadsTheSameListBack)
{
    addMission();
    auto sent = cells();
    board().Points.assign(3, sim::SimWayPoints::Record(1, 2, 3, 1, 0));
    window->SendWPListClick();
    finish();

    // The stop requests come first, the clear before any point.
    QByteArray letters;
    for (const sim::SimFrame &f : sim->Received)
        letters.append(f.letter);
    EXPECT_TRUE(letters.startsWith("ooo")) << letters.constData();
    EXPECT_EQ(letters.mid(3, 3), "kkk");
    const std::vector<QByteArray> w = points();
    ASSERT_GE(w.size(), 5u);
    EXPECT_EQ(statusOf(w[0]), 0);
    std::vector<int> indices;
    for (std::size_t i = 1; i < w.size(); ++i) {
        EXPECT_EQ(statusOf(w[i]), 1);
        // A busy machine may resend a point whose answer was late; never one out of order.
        if (indices.empty() || indices.back() != indexOf(w[i]))
            indices.push_back(indexOf(w[i]));
    }
    EXPECT_EQ(indices, (std::vector<int>{1, 2, 3, 4}));
    ASSERT_EQ(board().Points.size(), 4u);
    // Row 2 is a POI at 12.7 m: 1200; row 1 looks at point 2.
    EXPECT_EQ(board().Points[1].mid(8, 4).toHex(), "b0040000");
    EXPECT_EQ(board().Points[1][19], 1);
    EXPECT_EQ(board().Points[0].mid(13, 2).toHex(), "feff");
    EXPECT_EQ(board().Points[3].left(4).toHex(), "ffd1496b");   // 179.9999999 exactly
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();
    EXPECT_TRUE(pollTimerBackOn());

    // Read back into an emptied list: the same cells, exactly, but the POI's
    // altitude, which the board keeps in whole metres.
    sent[1][ColAltitude] = "12";
    window->ClearList();
    window->ReceiveWPListClick();
    finish();
    EXPECT_EQ(messages(), QStringList{"4 waypoints received."});
    EXPECT_EQ(cells(), sent);
    EXPECT_TRUE(pollTimerBackOn());
}

TEST_F(WaypointExchangePty, ADroppedAckResendsTheSameIndexAndAFullListStops)
{
    addMission();
    board().DropAcks = 1;   // the first point is stored, its answer lost
    window->SendWPListClick();
    finish();
    const std::vector<QByteArray> w = points();
    ASSERT_GE(w.size(), 3u);
    EXPECT_EQ(indexOf(w[1]), 1);
    EXPECT_EQ(indexOf(w[2]), 1);
    EXPECT_EQ(board().Points.size(), 4u);
    EXPECT_TRUE(messages().isEmpty());

    // 254: the list is full; the send ends at once with its message.
    board().AnswerFull = true;
    pollTimer.clear();
    const std::size_t before = points().size();
    window->SendWPListClick();
    finish();
    EXPECT_EQ(messages(), QStringList{"Maximum count of waypoints reached!"});
    EXPECT_EQ(points().size(), before + 2);   // the clear and one point
    EXPECT_TRUE(pollTimerBackOn());
}

// The board's points come back with their types; the first POI ticks "Use
// POI" and, with its event flag 1, "Camera nick control". Every answer comes
// twice and adds one row.
TEST_F(WaypointExchangePty, ReadBackRebuildsTypesAndPoiTicksOncePerPoint)
{
    add("10", "10");
    add("11", "11");
    const std::uint8_t types[] = {0, 1, 2, 3, 4, 9};
    for (std::uint8_t i = 0; i < 6; ++i) {
        QByteArray r = sim::SimWayPoints::Record(115000000 + i, -481234567, i == 1 ? 1200 : 127, i + 1, types[i]);
        if (i == 1)
            r[17] = 1;                // the POI's camera nick control
        r[23] = char(246);            // camera nick -10
        board().Points.push_back(r);
    }
    board().RepeatReadAnswers = 2;
    dialogs.answers = {platform::IDNO};   // the two points planned are discarded
    window->ReceiveWPListClick();
    finish();
    EXPECT_EQ(messages(), (QStringList{kReadQuestion, "6 waypoints received."}));
    ASSERT_EQ(window->PointCount(), 6);
    std::vector<int> got;
    for (int r = 1; r <= 6; ++r)
        got.push_back(window->PointModel().Type(r));
    EXPECT_EQ(got, (std::vector<int>{WP, POI, FS, LAND, ZONE, WP}));
    EXPECT_TRUE(window->ChkPOI->isChecked());
    EXPECT_TRUE(window->ChkPOICamNick->isChecked());
    EXPECT_EQ(window->Cell(1, ColLatitude), "-48.1234567");
    EXPECT_EQ(window->Cell(3, ColLongitude), "11.5000002");
    EXPECT_EQ(window->Cell(2, ColAltitude), "12");
    EXPECT_EQ(window->Cell(1, ColAltitude), "12.7");
    EXPECT_EQ(window->ECamNick->value(), -10);
    int requests = 0;
    for (char letter : board().RequestLetters)
        requests += letter == 'x';
    EXPECT_EQ(requests, 6);
    EXPECT_TRUE(pollTimerBackOn());

    // An empty board: its answer count 0, index 0 clears the list, without
    // a question over the points just read.
    board().Points.clear();
    dialogs.messages.clear();
    window->ReceiveWPListClick();
    finish();
    EXPECT_EQ(messages(), (QStringList{"Waypoint list in WayBoard is empty."}));
    EXPECT_EQ(window->PointCount(), 0);
}

// "Read WP" over a plan no file holds asks first, before the board is asked
// anything: Save writes the plan and reads, Discard reads, Cancel sends
// nothing. A board with an empty list empties the plan, and the totals
// follow at once. A saved plan, or one just read, is read over without a
// question.
TEST_F(WaypointExchangePty, ReadingTheBoardOverAnUnsavedPlanAsksFirst)
{
    const QString saved = dir.filePath("plan.wpl");
    using B = QMessageBox;
    struct Case {
        const char *what;
        bool unsaved;
        B::StandardButton click;
        bool boardEmpty;
        int points;   // afterwards
    };
    const Case cases[] = {
        {"Save", true, B::Save, false, 1},
        {"Discard", true, B::Discard, false, 1},
        {"Cancel", true, B::Cancel, false, 2},
        {"Discard, the board's list empty", true, B::Discard, true, 0},
        {"Cancel, the board's list empty", true, B::Cancel, true, 2},
        {"a saved plan", false, B::Cancel, false, 1},
    };
    // The totals do not wait for their timer.
    window->Timer2->stop();
    Needs().GetDistance = [](double lat1, double, double lat2, double) { return std::abs(lat2 - lat1) * 111000; };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        planTwoPoints(c.unsaved);
        window->UpdateTotals();
        const QString plannedLength = window->LTotalLength->text();
        ASSERT_NE(plannedLength, "0 m");
        board().Points.clear();
        if (!c.boardEmpty)
            board().Points.push_back(sim::SimWayPoints::Record(115000000, 481234567, 127, 1, 0));
        sim->Received.clear();
        QFile::remove(saved);
        AnsweredBoxes boxes;
        boxes.clicks = {c.click};
        boxes.saveNames = {saved};
        window->BReceiveFromWB->click();
        finish();

        const bool asked = c.unsaved;
        ASSERT_FALSE(boxes.messages.empty());
        EXPECT_EQ(boxes.answered, int(boxes.messages.size()));
        EXPECT_EQ(boxes.messages[0].text == kReadQuestion, asked);
        const bool read = !asked || c.click != B::Cancel;
        // Cancel: the board is asked nothing, not even to stop its streams.
        EXPECT_EQ(sim->Received.empty(), !read);
        EXPECT_EQ(boxes.messages.size(), (asked ? 1u : 0u) + (read ? 1u : 0u));
        if (read) {
            EXPECT_EQ(boxes.last()->text, c.boardEmpty ? "Waypoint list in WayBoard is empty." : "1 waypoints received.");
        }
        ASSERT_EQ(window->PointCount(), c.points);
        if (c.points == 1) {
            EXPECT_EQ(window->Cell(1, ColLatitude), "48.1234567");
        }
        EXPECT_EQ(window->LTotalLength->text(), c.points == 2 ? plannedLength : "0 m");
        if (c.points == 0) {
            EXPECT_EQ(window->LEstTime->text(), "0:00 min");
        }
        EXPECT_EQ(QFile::exists(saved), asked && c.click == B::Save);
        if (QFile::exists(saved)) {
            EXPECT_EQ(ReadWpl(saved).points.size(), 2u);
        }
        EXPECT_TRUE(window->LStatus->isHidden());   // nothing was kept unasked
    }
    // What was just read is what the WayBoard holds: reading again asks nothing.
    AnsweredBoxes boxes;
    window->BReceiveFromWB->click();
    finish();
    ASSERT_EQ(boxes.messages.size(), 1u);
    EXPECT_EQ(boxes.messages[0].text, "1 waypoints received.");
}

// A cell its field cannot hold is named and selected before the board's list
// is touched; so is a Waypoint looking at a point that is not sent.
TEST_F(WaypointExchangePty, ABadCellLeavesTheBoardsListUntouched)
{
    const struct {
        int row, column;
        const char *text;
        const char *message;
    } cases[] = {
        {3, ColRadius, "300", "Invalid value in point P3, column \"Radius\": \"300\"\n\nAllowed: 0 .. 255."},
        {4, ColHeading, "-9", "Heading of point P4 out of range !\n\nAllowed range: P1 - P4."},
        {4, ColLatitude, "90.5", "Invalid value in point P4, column \"Latitude\": \"90.5\"\n\nAllowed: -90 .. 90."},
    };
    addMission();
    const QByteArray kept = sim::SimWayPoints::Record(7, 8, 9, 1, 0);
    for (const auto &c : cases) {
        board().Points.assign(1, kept);
        board().Requests.clear();
        board().RequestLetters.clear();
        dialogs.messages.clear();
        pollTimer.clear();
        const QString before = window->Cell(c.row, c.column);
        // Typed into the cell's editor, still open when the send starts.
        const QModelIndex index = window->WPList->model()->index(c.row - 1, c.column);
        window->WPList->setCurrentIndex(index);
        window->WPList->edit(index);
        QLineEdit *editor = nullptr;
        for (QLineEdit *e : window->WPList->viewport()->findChildren<QLineEdit *>())
            if (e->isVisible())
                editor = e;
        ASSERT_TRUE(editor) << c.text;
        editor->setText(c.text);
        window->SendWPListClick();
        finish();
        EXPECT_EQ(messages(), QStringList{c.message}) << c.text;
        EXPECT_TRUE(board().Requests.empty()) << c.text;
        EXPECT_EQ(board().Points, std::vector<QByteArray>{kept}) << c.text;
        EXPECT_EQ(window->WPList->currentIndex().row(), c.row - 1) << c.text;
        EXPECT_EQ(window->WPList->currentIndex().column(), c.column) << c.text;
        EXPECT_TRUE(pollTimerBackOn()) << c.text;
        window->SetCell(c.row, c.column, before);
    }
}

TEST_F(WaypointExchangePty, APointTheBoardSendsUnaskedLeavesTheListAlone)
{
    addMission();
    const auto before = cells();
    const int proved = provedLink;
    QByteArray answer(2, '\0');
    answer[0] = 1;
    answer[1] = 1;
    answer.append(sim::SimWayPoints::Record(1, 2, 3, 1, 0));
    sim->Send('X', 2, answer);
    sim->Send('X', 3, answer);
    ASSERT_TRUE(waitUntil([&] { return provedLink >= proved + 2; }));
    ASSERT_TRUE(waitForQueuedCalls());
    EXPECT_EQ(cells(), before);

    // No port chosen: nothing is sent, and the poll timer is on again.
    env.port.clear();
    pollTimer.clear();
    window->SendWPListClick();
    finish();
    window->ReceiveWPListClick();
    finish();
    window->DeleteWayBoard1Click();
    finish();
    EXPECT_TRUE(board().Requests.empty());
    EXPECT_TRUE(pollTimer.back());
}

// The send-range dialog: start 7 and end 3 send row 3 only, as point 1.
TEST_F(WaypointExchangePty, ARangeFromSevenToThreeSendsRowThree)
{
    for (int i = 0; i < 8; ++i)
        add(QString::number(40 + i), QString::number(8 + i));
    sendPoints->show();
    sendPoints->EStartPoint->setValue(7);
    sendPoints->EEndPoint->setValue(3);
    sendPoints->BStartSending->click();
    EXPECT_FALSE(sendPoints->isVisible());
    finish();
    ASSERT_EQ(board().Points.size(), 1u);
    EXPECT_EQ(board().Points[0].mid(4, 4).toHex(), "00b10819");   // 42.0
    EXPECT_EQ(board().Points[0][18], 1);
    EXPECT_EQ(board().Points[0].mid(24, 4), QByteArray("P1\0\0", 4));
    EXPECT_TRUE(messages().isEmpty());

    // The list's fly-to sends the selected row once as 's': its position,
    // radius and hold time; the fields it does not name stay as the send left
    // them in the buffer (the speed 30, the name "P1").
    window->SetCell(5, ColRadius, "33");
    window->SetCurrentRow(5);
    const int before = sim->CountOf('s');
    window->FlyTo1Click();
    finish();
    ASSERT_EQ(sim->CountOf('s'), before + 1);
    EXPECT_EQ(sim->LastOf('s')->payload.left(30).toHex(' '),
              QByteArray("00 0e 27 07 00 de 39 1a 00 00 00 00 01 00 00 21 05 00 01 00 1e 00 1e 88 50 31 00 00 00 00"));
    EXPECT_TRUE(pollTimerBackOn());

    // "Delete (both)": asked, then both lists go.
    dialogs.answers.push_back(platform::IDYES);
    window->Deleteboth1Click();
    finish();
    EXPECT_EQ(window->PointCount(), 0);
    EXPECT_TRUE(board().Points.empty());
}

// Exchanges asked for during one wait their turn: every point of the send
// is acknowledged before the first read request goes out.
TEST_F(WaypointExchangePty, AReadBackAskedForDuringASendWaitsItsTurn)
{
    addMission();
    board().DropAcks = 2;   // a slow send
    window->SendWPListClick();
    dialogs.answers = {platform::IDNO};
    window->ReceiveWPListClick();
    window->DeleteWayBoard1Click();
    finish();
    const auto &letters = board().RequestLetters;
    const auto firstX = std::find(letters.begin(), letters.end(), 'x');
    ASSERT_NE(firstX, letters.end());
    int pointsBefore = 0;
    for (auto it = letters.begin(); it != firstX; ++it)
        pointsBefore += *it == 'w';
    EXPECT_GE(pointsBefore, 1 + 4 + 2);   // clear, four points, two resent
    // The clear comes last: after the read-back's last request.
    EXPECT_EQ(letters.back(), 'w');
    EXPECT_EQ(statusOf(board().Requests.back()), 0);
    EXPECT_TRUE(board().Points.empty());
    EXPECT_EQ(window->PointCount(), 4);
}

// The line lost mid-send (the peer closed): one message says so, nothing is
// reported as done, the list stays usable and the poll timer comes back on.
TEST_F(WaypointExchangePty, TheLineLostMidExchangeEndsWithOneMessage)
{
    addMission();
    int seen = 0;
    sim->OnFrame = [&](const sim::SimFrame &f) {
        if (f.letter == 'w' && ++seen == 3)
            QTimer::singleShot(0, sim.get(), [this] { sim->Stop(); });
        return false;
    };
    // The poll is the link's again before the message shows: the reconnect
    // restarts it while the box is open.
    std::optional<bool> resumedBeforeTheBox;
    Needs().PauseHubPoll = [&](bool paused) {
        pollTimer.push_back(!paused);
        if (!paused)
            resumedBeforeTheBox = dialogs.messages.empty();
    };
    window->SendWPListClick();
    finish();
    EXPECT_EQ(messages(), QStringList{"Connection to the WayBoard lost: the transfer was stopped."});
    EXPECT_EQ(resumedBeforeTheBox, true);
    EXPECT_TRUE(pollTimerBackOn());
    EXPECT_TRUE(window->isEnabled());
    EXPECT_FALSE(window->Exchange.Busy());
}

// Esc, or closing the list, stops a transfer that waits on a silent board,
// and drops the exchange waiting behind it.
TEST_F(WaypointExchangePty, EscOrCloseStopsATransferCleanly)
{
    addMission();
    for (bool close : {false, true}) {
        board().Silent = true;
        board().Requests.clear();
        board().RequestLetters.clear();
        dialogs.messages.clear();
        pollTimer.clear();
        window->show();
        // The user acts while the job waits for the board's first answer.
        sim->OnFrame = [this, close](const sim::SimFrame &f) {
            if (f.letter == 'w')
                QTimer::singleShot(0, window.get(), [this, close] {
                    if (close)
                        window->close();
                    else
                        QTest::keyClick(window.get(), Qt::Key_Escape);
                });
            return false;
        };
        window->SendWPListClick();
        dialogs.answers = {platform::IDNO};
        window->ReceiveWPListClick();
        finish();
        // Not "Communication timeout!": the clear did not run its ten tries.
        EXPECT_EQ(messages(), (QStringList{kReadQuestion, "Transfer with the WayBoard stopped."})) << close;
        EXPECT_LT(board().Requests.size(), std::size_t(WaypointExchange::kClearTries)) << close;
        EXPECT_EQ(std::count(board().RequestLetters.begin(), board().RequestLetters.end(), 'x'), 0) << close;
        EXPECT_EQ(window->isVisible(), !close);
        EXPECT_TRUE(pollTimerBackOn()) << close;
    }
}

// Fly-to through the list's own exchange: the board's list is cleared, the
// target goes out and the (now empty) list is read back, in the one queue, in
// which a send asked for earlier finishes first.
TEST_F(WaypointExchangePty, FlyToClearsAndReadsBackThroughTheListsQueue)
{
    wireCommandsToList();
    addMission();
    targetLat = 48.2;
    targetLon = 11.6;
    TFFlyTo flyTo;
    flyTo.show();
    flyTo.TargetPointChosen();
    flyTo.CBClearWPList->setChecked(true);
    flyTo.AskBeforeFlyTo->setChecked(false);
    window->SendWPListClick();
    flyTo.BFlyTo->click();
    ASSERT_TRUE(waitUntil([&] { return !flyTo.Commands.Busy(); }, kJobMs));
    finish();

    // The whole send first, then the clear (status 0), the target twice, the read-back.
    QByteArray letters;
    for (const sim::SimFrame &f : sim->Received)
        if (QByteArray("wsx").contains(char(f.letter)))
            letters.append(f.letter);
    const qsizetype target = letters.indexOf('s');
    ASSERT_GT(target, 0) << letters.constData();
    EXPECT_EQ(letters.mid(target), "ssx") << letters.constData();
    const std::vector<QByteArray> w = points();
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(statusOf(w.back()), 0);
    EXPECT_TRUE(board().Points.empty());
    EXPECT_EQ(window->PointCount(), 0);   // the read-back of an empty board empties ours
    EXPECT_TRUE(pollTimerBackOn());
}

// Fly-to is a command in flight: it asks nothing beyond its own question.
// When its read-back replaces points no file holds, they are kept in a
// time-named file in the missions folder, which the list's status names;
// where none can be written, the list stays as it was.
TEST_F(WaypointExchangePty, FlyToKeepsThePointsItsReadBackReplaces)
{
    wireCommandsToList();
    const QString missions = platform::BesideProgramForWrite(QStringLiteral("Missions"));
    struct Case {
        const char *what;
        bool unsaved;
        bool clearTicked;        // unticked, the board keeps its one point and that is read back
        bool missionsWritable;   // "Missions" beside the program can be made
        bool kept;
        int points;              // afterwards
    };
    const Case cases[] = {
        {"Clear Waypoints ticked", true, true, true, true, 0},
        {"Clear Waypoints unticked", true, false, true, true, 1},
        {"nowhere to keep it", true, true, false, false, 2},
        {"a saved plan", false, true, true, false, 0},   // last: the save dialog's folder would be the missions folder
    };
    targetLat = 48.2;
    targetLon = 11.6;
    TFFlyTo flyTo;
    flyTo.show();
    flyTo.TargetPointChosen();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(missions).removeRecursively();
        QFile::remove(missions);
        if (!c.missionsWritable) {
            QFile blocker(missions);   // a file where the folder would go
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        window->LStatus->clear();
        window->LStatus->hide();
        planTwoPoints(c.unsaved);
        const auto planned = cells();
        board().Points.assign(1, sim::SimWayPoints::Record(116000000, 482000000, 200, 1, 0));
        flyTo.CBClearWPList->setChecked(c.clearTicked);
        flyTo.AskBeforeFlyTo->setChecked(true);
        AnsweredBoxes boxes;
        boxes.clicks = {QMessageBox::Yes};
        flyTo.BFlyTo->click();
        ASSERT_TRUE(waitUntil([&] { return !flyTo.Commands.Busy(); }, kJobMs));
        finish();

        // Its own question, then what the read-back found: no other question.
        ASSERT_FALSE(boxes.messages.empty());
        EXPECT_EQ(boxes.messages[0].text, "Flying to marked GPS position.\n\nAre you sure ?");
        for (std::size_t i = 1; i < boxes.messages.size(); ++i)
            EXPECT_EQ(boxes.messages[i].buttons, platform::MB_OK) << boxes.messages[i].text.toStdString();
        EXPECT_EQ(boxes.answered, int(boxes.messages.size()));
        EXPECT_EQ(window->PointCount(), c.points);

        const QStringList files = QDir(missions).entryList({QStringLiteral("Plan_*.wpl")}, QDir::Files);
        ASSERT_EQ(files.size(), c.kept ? 1 : 0);
        if (c.kept) {
            const QString file = QDir(missions).filePath(files[0]);
            const WplContent content = ReadWpl(file);
            ASSERT_EQ(content.points.size(), planned.size());
            for (std::size_t i = 0; i < planned.size(); ++i)
                EXPECT_EQ(content.points[i].cells, planned[i]);
            EXPECT_EQ(window->LStatus->text(), "Unsaved points kept in " + QDir::toNativeSeparators(file));
        }
        EXPECT_EQ(window->LStatus->isVisible(), c.unsaved);
        if (!c.missionsWritable) {
            EXPECT_TRUE(window->LStatus->text().startsWith("Unsaved points could not be written to "));
            EXPECT_EQ(cells(), planned);
        }
    }
}

// A line lost in any step of a navigation command ends the command with one
// box, whoever says it: the list for a step of its exchange, the command's
// window for its own frames. The poll is given back before the box shows, the
// link comes back while it is open, and nothing of the command goes out after
// it.
TEST_F(WaypointExchangePty, ALineLostInAnyStepOfACommandEndsItWithOneBox)
{
    platform::SetDelayScale(0.2);
    wireCommandsToList();
    targetLat = 48.2;
    targetLon = 11.6;
    Needs().LastOsdFix = [] { return std::optional<GeoFix>(GeoFix{48.21, 11.61}); };
    TFFlyTo flyTo;
    flyTo.show();
    flyTo.TargetPointChosen();
    flyTo.CBClearWPList->setChecked(true);
    flyTo.AskBeforeFlyTo->setChecked(false);
    TFSimulator simulator;
    simulator.show();
    simulator.TargetPointChosen();
    TFSaveToSDcard save;
    save.show();

    // Real boxes, answered as a user would.
    platform::InstallQtDialogs();
    platform::SetDialogProvider(nullptr);
    const auto scripted = qScopeGuard([this] { platform::SetDialogProvider(&dialogs); });

    const QString lost = QStringLiteral("Connection to the WayBoard lost: the transfer was stopped.");
    const QString failed = QString::fromLatin1(kCommandFailedText);
    const struct Case {
        const char *what;
        char diesAt;   // the board dies on receiving this frame ...
        int nth;       // ... the nth of its letter
        bool back;     // and returns while the box is open
        QString box;
        NavCommands *commands;
        std::function<void()> click;
    } cases[] = {
        {"fly-to, in the clear", 'w', 1, true, lost, &flyTo.Commands, [&] { flyTo.BFlyTo->click(); }},
        {"fly-to, in the clear, still lost when answered", 'w', 1, false, lost, &flyTo.Commands, [&] { flyTo.BFlyTo->click(); }},
        {"fly-to, at the target", 's', 1, true, failed, &flyTo.Commands, [&] { flyTo.BFlyTo->click(); }},
        {"fly-to, in the read-back", 'x', 1, true, lost, &flyTo.Commands, [&] { flyTo.BFlyTo->click(); }},
        {"auto-land", 's', 1, true, failed, &flyTo.Commands, [&] { flyTo.BAutoLand->click(); }},
        {"simulator on", 's', 1, true, failed, &simulator.Commands, [&] { simulator.BMotorOn->click(); }},
        {"save to card, in its send", 'w', 2, true, lost, &save.Commands, [&] { save.BStartSending->click(); }},
        {"save to card, waiting for its answer", 'i', 1, true, failed, &save.Commands, [&] { save.BStartSending->click(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (window->PointCount() == 0)
            addMission();
        int seen = 0;
        sim->OnFrame = [&](const sim::SimFrame &f) {
            if (f.letter != c.diesAt || ++seen != c.nth)
                return false;
            QMetaObject::invokeMethod(sim.get(), [this] { sim->Stop(); }, Qt::QueuedConnection);
            return true;
        };
        QStringList boxes;
        std::optional<bool> pollOnAtTheBox;
        std::size_t receivedAtTheBox = 0;
        bool backWhileOpen = false;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            if (box->text().startsWith(QStringLiteral("Landing at actual GPS position."))) {
                box->done(QMessageBox::Yes);
                return;
            }
            if (!box->property("seen").toBool()) {
                box->setProperty("seen", true);
                boxes << box->text();
                pollOnAtTheBox = !pollTimer.empty() && pollTimer.back();
                receivedAtTheBox = sim->Received.size();
                if (c.back) {
                    ASSERT_TRUE(sim->Start());
                }
                return;
            }
            if (c.back && !(link->ComPort1.Connected() && !link->PortFault))
                return;
            backWhileOpen = c.back;
            box->done(QMessageBox::Ok);
        });
        user.start(10);
        c.click();
        ASSERT_TRUE(waitUntil([&] { return !boxes.isEmpty() && !c.commands->Busy() && !window->Exchange.Busy(); }, kJobMs));
        if (!c.back) {
            ASSERT_TRUE(sim->Start());
            ASSERT_TRUE(waitUntil([&] { return link->ComPort1.Connected(); }, kJobMs));
        }
        finish();
        user.stop();

        EXPECT_EQ(boxes.join(QStringLiteral(" | ")).toStdString(), c.box.toStdString());
        EXPECT_EQ(pollOnAtTheBox, true);
        EXPECT_EQ(backWhileOpen, c.back);
        QByteArray after;
        for (std::size_t i = receivedAtTheBox; i < sim->Received.size(); ++i)
            after.append(sim->Received[i].letter);
        EXPECT_EQ(after, "");
        EXPECT_EQ(PollPause::Holders(), 0);
        EXPECT_TRUE(pollTimerBackOn());
        sim->OnFrame = {};
    }
}

} // namespace
