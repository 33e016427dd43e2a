// End to end: the hub on a pseudo-terminal with the simulated boards,
// through the real port code and frame link.
#include "HubPtyFixture.h"
#include "../support/WriteFaultInjection.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

#include <algorithm>
#include <set>

namespace {

class HubPty : public HubPtyFixture {};

TEST_F(HubPty, LearnsVersionsNamesLiveValuesAndShutsDown)
{
    TFDebug &h = startHub();
    EXPECT_TRUE(h.Timer1->isActive());
    EXPECT_EQ(h.LCD_Zeile1->Text(), "--=  Hovra-Tool  =--");

    // Version of the WayBoard, then its 32 names.
    ASSERT_TRUE(waitUntil([&] { return h.LWBVersion->text() == "V2.30a"; }, 5000));
    ASSERT_TRUE(waitUntil([&] { return !h.State.LabelFetchPending; }, 5000));
    EXPECT_EQ(h.SeriesTitle(0), "W Analog 00");
    EXPECT_EQ(h.SeriesTitle(31), "W Analog 31");
    EXPECT_EQ(h.AnalogNameLabels[5]->text(), "W Analog 05");
    // Each of the 32 names was asked for (a slow answer may be asked again,
    // and a tick inside the last name's message processing asks for one more).
    std::set<int> asked;
    for (const auto &frame : sim->Received)
        if (frame.letter == 'a' && !frame.payload.isEmpty())
            asked.insert(std::uint8_t(frame.payload.at(0)));
    for (int index = 0; index < 32; ++index)
        EXPECT_TRUE(asked.count(index)) << "name " << index << " never asked for";
    EXPECT_LE(asked.size(), 33u);
    // The WayBoard relays the HelmBoard's version after its wait.
    ASSERT_TRUE(waitUntil([&] { return h.LHBVersion->text() == "V2.05a"; }, 5000));

    // Live values, the remote display and the scope.
    h.BStartClick();
    ASSERT_TRUE(waitUntil([&] { return h.AnalogValueTexts[5] == "50"; }, 5000));
    sim->Way.analog[5] = -77;
    ASSERT_TRUE(waitUntil([&] { return h.AnalogValueTexts[5] == "-77"; }, 3000));
    EXPECT_EQ(h.AnalogValueLabels[5]->Value(), "-77");
    ASSERT_TRUE(waitUntil([&] { return h.LCD_Zeile2->Text() == "  WayBoard   V2.30a "; }, 3000));
    EXPECT_EQ(h.LCD_Zeile4->Text().at(9), QChar(0xB0));
    EXPECT_EQ(h.LCD_Zeile4->Text().at(15), QChar(0xE4));
    ASSERT_TRUE(waitUntil([&] { return h.SeriesPointCount(5) >= 3; }, 3000));
    EXPECT_EQ(sim->LastDisplayKeys.left(2), QByteArray::fromHex("ff19"));

    // The close sends the motors off to the HelmBoard, then the end of the data.
    // The boards fall silent first: no display page is then on its way to
    // overwrite what the close shows.
    sim->Silent = true;
    ASSERT_TRUE(waitUntil([&] { return h.State.NoDataTicks >= 3; }, 10000));
    const std::size_t before = sim->Received.size();
    h.close();
    EXPECT_EQ(h.LCD_Zeile3->Text(), "no connection");
    ASSERT_TRUE(sim->WaitFor('d', 10000, before));
    std::vector<std::pair<char, QByteArray>> shutdown;
    for (std::size_t i = before; i < sim->Received.size(); ++i)
        shutdown.emplace_back(sim->Received[i].letter, sim->Received[i].payload);
    ASSERT_GE(shutdown.size(), 2u);
    // Payloads travel in groups of three bytes: compare the record's length.
    shutdown[0].second.truncate(16);
    shutdown[1].second.truncate(1);
    EXPECT_EQ(shutdown[0], std::make_pair('t', QByteArray(16, '\0')));
    EXPECT_EQ(sim->Received[before].address, 1);
    EXPECT_EQ(shutdown[1], std::make_pair('d', QByteArray(1, '\0')));
    EXPECT_EQ(sim->Received[before + 1].address, 0);
    EXPECT_FALSE(h.Timer1->isActive());
}

TEST_F(HubPty, LabelCacheSparesTheNameFetchOfTheNextConnection)
{
    sim->Way.present = false;   // the HelmBoard answers address 0
    TFDebug &h = startHub();
    ASSERT_TRUE(waitUntil([&] { return !h.State.LabelFetchPending && h.State.VersionKnown; }, 20000));
    EXPECT_EQ(h.SeriesTitle(31), "H Analog 31");
    const QString cache = platform::WritableProgramFolder() + "LabelCache/0103020500.dat";
    ASSERT_TRUE(QFileInfo::exists(cache)) << cache.toStdString();

    // The next connection: the hub restarts and finds the names in the cache.
    const std::size_t closedAt = sim->Received.size();
    h.close();
    // What the first hub wrote last may still be on its way to the board: the
    // line keeps the order, so once the close's 't' and 'd' are in, all that
    // came before them is too; then the line is read to its end.
    ASSERT_TRUE(waitUntil([&] {
        bool motorsOff = false;
        for (std::size_t i = closedAt; i < sim->Received.size(); ++i) {
            if (sim->Received[i].letter == 't')
                motorsOff = true;
            else if (motorsOff && sim->Received[i].letter == 'd')
                return true;
        }
        return false;
    }, 10000));
    ASSERT_TRUE(BoardsReadAllWritten(*sim));
    const std::size_t before = sim->Received.size();
    hubWindow.reset();
    TFDebug &again = startHub();
    ASSERT_TRUE(waitUntil([&] { return again.State.VersionKnown && !again.State.LabelFetchPending; }, 20000));
    EXPECT_EQ(again.SeriesTitle(31), "H Analog 31");
    ASSERT_TRUE(waitUntil([&] { return countSince('d', before) >= 2; }, 10000));   // normal polling runs
    EXPECT_EQ(countSince('a', before), 0);
}

// A cache that cannot be written is said once, with the reason, and no cut
// or temporary file is left to be read at the next start.
TEST_F(HubPty, ALabelCacheThatCannotBeWrittenIsSaidOnce)
{
    const QString folder = QFileInfo(platform::WritableProgramFolder()).canonicalFilePath() + "/LabelCache";
    QDir().mkpath(folder);
    ArmWriteFault(QFile::encodeName(folder).constData(), WriteFaultDiskFull, 0);
    TFDebug &h = startHub();
    ASSERT_TRUE(waitUntil([&] { return !h.State.LabelFetchPending && h.State.VersionKnown; }, 20000));
    DisarmWriteFault();
    // Said once the last name's handler has returned.
    ASSERT_TRUE(waitForQueuedCalls());
    EXPECT_EQ(h.SeriesTitle(31), "W Analog 31");
    const auto said = std::count_if(dialogs.messages.begin(), dialogs.messages.end(), [](const platform::ShownMessage &m) {
        return m.text.contains("LabelCache") && m.text.contains("No space left on device");
    });
    EXPECT_EQ(said, 1);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(HubPty, SilentBoardsShowNoConnection)
{
    sim->Silent = true;
    TFDebug &h = startHub();
    ASSERT_TRUE(waitUntil([&] { return h.LCD_Zeile3->Text() == "no connection"; }, 10000));
    EXPECT_FALSE(h.State.VersionKnown);
    EXPECT_GE(sim->CountOf('v'), 3);
    EXPECT_EQ(sim->CountOf('a'), 0);
}

} // namespace
