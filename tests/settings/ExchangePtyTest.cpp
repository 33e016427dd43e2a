// Reading and writing sets and the mixer against the simulated HelmBoard on a
// pseudo-terminal, through the real port and frame link.
#include "SettingsFixture.h"
#include "../support/BoardOnPty.h"
#include "../support/WaitUntil.h"

#include "SimBoards.h"

#include "hub/windows/RevisionWarning.h"
#include "link/protocol/FrameLink.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

using namespace settingstest;
using settings::ParamEditorModel;

namespace {

// Fixture that connects a ParamEditorModel to the BoardOnPty frame link. Each view hook and needs
// hook writes into a field, so a test can compare whole sequences of captions, button states, poll
// timer switches, page shows and no-data timers. SetUp also fills the simulated board's five sets
// and its mixer.
class Exchange : public BoardOnPty {
protected:
    void SetUp() override
    {
        // ASSERT_NO_FATAL_FAILURE ends SetUp here if the base fixture failed, so nothing below
        // touches a link or sim that was never set up.
        ASSERT_NO_FATAL_FAILURE(BoardOnPty::SetUp());

        // Each switch is appended, so a single read leaves {false, true}: off while the read runs,
        // on again afterwards.
        settings::Needs().SetHubPollTimer = [this](bool on) { pollTimer.push_back(on); };
        // The revision check goes to the hub's warning with no parent window. The revision test
        // later finds its text among the scripted dialog messages.
        settings::Needs().WarnIncompatibleRevision = [](int boardRevision, int expected) {
            return hub::WarnIncompatibleRevision(nullptr, boardRevision, expected, {});
        };
        // The model is built on the link, and the link is where its frame handlers are subscribed.
        // TheModelsSubscriptionsGoWithIt checks that they disappear when the model is reset.
        model = std::make_unique<ParamEditorModel>(link.get());
        model->FillShowLists();
        model->BuildFirstShowLists();
        model->View.SetCaption = [this](const QString &c) { captions << c; };
        model->View.SetWriteButtonEnabled = [this](bool on) { button.push_back(on); };
        model->View.ShowSettingPages = [this] { ++pagesShown; };
        model->View.StartNoDataTimer = [this] { ++noDataTimers; };

        // Each of the five sets gets its own bytes, so a test can tell which one arrived. validSet
        // seeds set n with 100 + n, byte 0 takes the set number and byte 1 takes 115, which the
        // write test then expects in every written set.
        for (int n = 1; n <= 5; ++n) {
            settings::ParamSet s = validSet(*model, quint32(100 + n));
            s[0] = std::uint8_t(n);
            s[1] = 115;
            for (int i = 138; i < 163; ++i)   // board-only bytes: a pattern per set
                s[std::size_t(i)] = std::uint8_t(0x10 * n + i - 138);
            sim->Helm.paramSets[std::size_t(n - 1)] = bytesOf(s);
        }
        // The 77-byte mixer holds byte 0 = 1, the name "Quad+" from byte 1, zeros up to byte 12,
        // and 64 pattern bytes from 13 to 76.
        QByteArray mixer(77, '\0');
        mixer[0] = 1;
        mixer.replace(1, 5, "Quad+");
        for (int i = 13; i < 77; ++i)
            mixer[i] = char(i * 7 - 200);
        sim->Helm.mixer = mixer;
    }
    void TearDown() override
    {
        // The model, built on link.get(), is destroyed before the base fixture's teardown runs.
        model.reset();
        BoardOnPty::TearDown();
    }

    // n is 1-based. The set is decoded from what the simulator holds at call time, so it reflects
    // any change a test has made to paramSets.
    settings::ParamSet boardSet(int n) const
    {
        settings::ParamSet s{};
        setBytes(s, sim->Helm.paramSets[std::size_t(n - 1)]);
        return s;
    }
    // Reads set n and checks that it arrived.
    void readSet(int n)
    {
        // Combo index n - 1 selects set n. Index 5 is the "ALL" entry.
        model->SE_ParamSet2.Select(n - 1);
        model->SV_ReadParamClick();
        // An ASSERT inside a helper only returns from readSet. The calling test carries on after a
        // failed read.
        ASSERT_EQ(bytesOf(model->ParamSetBuffer), bytesOf(boardSet(n)));
    }
    // Set numbers of the 's' frames, repeats of one set counted once.
    std::vector<int> setsWritten() const
    {
        // Example: writes of sets 1, 2, 4, 4, 4 give {1, 2, 4}. A set repeated until it is
        // confirmed therefore counts once.
        std::vector<int> out;
        for (const QByteArray &s : sim->HelmParams.SetWrites)
            if (out.empty() || out.back() != std::uint8_t(s[0]))
                out.push_back(std::uint8_t(s[0]));
        return out;
    }
    platform::ScopedScriptedDialogs dialogs;
    std::unique_ptr<ParamEditorModel> model;
    std::vector<bool> pollTimer;
    std::vector<bool> button;
    QStringList captions;
    int pagesShown = 0;
    int noDataTimers = 0;
};

TEST_F(Exchange, AReadAnsweredAtOnceSendsOneRequestEachAndTheMixerArrivesInsideTheSetHandler)
{
    // Watch the nesting: the 'N' handler runs while the 'Q' handler waits.
    int depth = 0, mixerDepth = 0;
    using boardlink::Sender;
    // This handler and the 'N' one below call the model's own handlers, which lets the test
    // measure nesting: depth is 1 only while OnParamSetRead runs.
    const auto setRoute = link->Subscribe({'Q', Sender::HelmBoard}, [&](boardlink::FramePayload p) {
        ++depth;
        model->OnParamSetRead(p);
        --depth;
    });
    // A mixerDepth of 1 afterwards proves that the mixer answer was handled inside the set
    // handler, not after it returned.
    const auto mixerRoute = link->Subscribe({'N', Sender::OtherBoard}, [&](boardlink::FramePayload p) {
        mixerDepth = depth;
        model->OnMixerReceived(p);
    });

    model->SE_ParamSet2.Select(5);   // "ALL" reads set 3
    model->SV_ReadParamClick();

    // The raw bytes the simulated board received are compared exactly. Any repeated request would
    // lengthen the log and fail this check.
    EXPECT_EQ(sim->RawLog, QByteArray("#bq=m==EW\r\r\r#bn@p\r\r\r"));
    EXPECT_EQ(mixerDepth, 1);
    EXPECT_TRUE(dialogs.messages.empty()) << shown(dialogs).join('\n').toStdString();
    EXPECT_EQ(bytesOf(model->ParamSetBuffer), bytesOf(boardSet(3)));
    EXPECT_EQ(model->StoredParamCrc, settings::ParamSetCrc(boardSet(3)));
    QByteArray mixer = sim->Helm.mixer;
    // The model keeps byte 12 of its mixer buffer at zero, so the expected copy is cleared there
    // as well.
    mixer[12] = 0;
    EXPECT_EQ(bytesOf(model->MixerBuffer), mixer);
    EXPECT_EQ(model->EMixerName, "Quad+");
    // The first edit is signed byte 13 clamped to -125..125. With the fixture's pattern that is
    // -109, which lies inside the range.
    EXPECT_EQ(model->MixerEdits[0], std::clamp(int(std::int8_t(mixer[13])), -125, 125));
    // The set name runs from byte 167 up to the first NUL.
    EXPECT_EQ(model->EName, QString::fromLatin1(sim->Helm.paramSets[2].mid(167)).section(QChar(0), 0, 0));
    EXPECT_EQ(model->ParamSetValid, 1);
    EXPECT_EQ(model->SE_ParamSet, 3);
    EXPECT_EQ(model->SE_ParamSet2.ItemIndex, 2);
    EXPECT_EQ(pagesShown, 1);
    EXPECT_EQ(noDataTimers, 1);
    EXPECT_EQ(pollTimer, std::vector<bool>({false, true}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(Exchange, AnAnswerDuringThePollsBringsASecondRequestWhoseAnswerChangesNothing)
{
    platform::SetDelayScale(0.5);        // first wait 100 ms, polls until 600 ms
    // The first answer is delayed beyond the first wait, so it lands during the polls and a second
    // request goes out.
    sim->HelmParams.Q.DelayMs = 150;
    int answers = 0;
    // After the first 'Q' answer, set 2 changes on the board and later answers come at once. After
    // the second answer, ParamSetValid is cleared, so the final value of 1 shows the repeat
    // reached the handler.
    sim->HelmParams.AfterAnswer = [&](char letter, int count) {
        if (letter != 'Q')
            return;
        answers = count;
        if (count == 1) {
            sim->Helm.paramSets[1][20] = char(sim->Helm.paramSets[1][20] ^ 0x55);
            sim->Helm.paramSets[1][150] = char(0xEE);
            sim->HelmParams.Q.DelayMs = 0;
        } else {
            model->ParamSetValid = 0;   // set again only when the repeat reached the handler
        }
    };
    const settings::ParamSet first = boardSet(2);
    model->SE_ParamSet2.Select(1);
    model->SV_ReadParamClick();
    ASSERT_TRUE(LineReadBothWays(*link, *sim));

    EXPECT_EQ(answers, 2);
    EXPECT_EQ(sim->HelmParams.Order, std::vector<char>({'q', 'n', 'q'}));
    EXPECT_EQ(sim->HelmParams.SetRequests, std::vector<int>({2, 2}));
    // The buffer still equals set 2 as it was before the change. The changed bytes of the repeated
    // answer therefore did not reach the buffer.
    EXPECT_EQ(bytesOf(model->ParamSetBuffer), bytesOf(first));
    EXPECT_EQ(model->StoredParamCrc, settings::ParamSetCrc(first));
    EXPECT_EQ(model->ParamSetValid, 1);
    EXPECT_TRUE(dialogs.messages.empty()) << shown(dialogs).join('\n').toStdString();
}

TEST_F(Exchange, NoAnswerEndsInTheTimeoutWithCursorAndTimersRestored)
{
    // Scaled waits let all ten unanswered requests run out quickly.
    platform::SetDelayScale(0.02);
    sim->HelmParams.Q.Silent = true;
    model->SE_ParamSet2.Select(0);
    model->SV_ReadParamClick();
    // Set 1 is requested ten times. No mixer is requested because no set ever arrived.
    EXPECT_EQ(sim->HelmParams.SetRequests, std::vector<int>(10, 1));
    EXPECT_EQ(sim->HelmParams.MixerRequests, 0);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Communication timeout!");
    EXPECT_EQ(dialogs.messages[0].caption, "ERROR");
    EXPECT_EQ(dialogs.messages[0].icon, platform::MsgIcon::Error);
    EXPECT_EQ(pollTimer, std::vector<bool>({false, true}));
    EXPECT_EQ(noDataTimers, 1);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(model->ParamSetValid, 0);
}

TEST_F(Exchange, AnIncompatibleMixerIsReportedPerAnswerThenTheTimeoutAndTheSetStays)
{
    platform::SetDelayScale(0.2);
    sim->HelmParams.MixerRevision = 2;
    // Filling the grid with 7 shows whether a refused mixer overwrites it.
    model->MixerEdits.fill(7);
    readSet(4);
    ASSERT_TRUE(LineReadBothWays(*link, *sim));
    // Each of the ten mixer answers is refused, so the mixer is requested ten times, followed by
    // one timeout.
    EXPECT_EQ(sim->HelmParams.MixerRequests, 10);
    QStringList expected;
    for (int i = 0; i < 10; ++i)
        expected << "ERROR: Read Error - Mixer data incompatible !";
    expected << "ERROR: Communication timeout!";
    EXPECT_EQ(shown(dialogs), expected);
    EXPECT_EQ(model->MixerEdits[5], 7);   // the previous mixer stays
    // The set itself counts as received even though its mixer was refused.
    EXPECT_EQ(model->SetReceivedFlag, 1);
    EXPECT_EQ(model->StoredParamCrc, settings::ParamSetCrc(boardSet(4)));
}

TEST_F(Exchange, WritingAllSendsTheMixerThenSetsOneTwoFourFiveThreeWithTheBoardOnlyBytes)
{
    // Reading set 2 first gives the model the board-only bytes 138 to 162 that the write must send
    // back.
    readSet(2);
    const QByteArray boardOnly = sim->Helm.paramSets[1].mid(138, 25);
    // The new value shows up as byte 31 of every written set.
    model->Value("CBGyro_P").SetText("77");   // an edit
    model->SE_ParamSet2.Select(5);
    // Only the frames sent after this point are examined, so the read's requests do not count.
    const std::size_t before = sim->HelmParams.Order.size();
    model->SV_WriteParamClick();

    const std::vector<char> order(sim->HelmParams.Order.begin() + std::ptrdiff_t(before), sim->HelmParams.Order.end());
    ASSERT_FALSE(order.empty());
    // 'm' (once more when the confirmation came during the polls), then the sets.
    const auto firstSet = std::find(order.begin(), order.end(), 's');
    EXPECT_TRUE(std::all_of(order.begin(), firstSet, [](char c) { return c == 'm'; }));
    EXPECT_LE(firstSet - order.begin(), 2);
    EXPECT_EQ(std::count(firstSet, order.end(), 's'), order.end() - firstSet);
    // With "ALL" selected, sets 1, 2, 4 and 5 go out first and set 3 goes out last. Afterwards
    // byte 0 of the buffer holds 3.
    EXPECT_EQ(setsWritten(), std::vector<int>({1, 2, 4, 5, 3}));
    const auto &writes = sim->HelmParams.SetWrites;
    for (const QByteArray &s : writes) {
        // The writes differ only in byte 0. Byte 1 is checked separately as 115.
        EXPECT_EQ(s.mid(2), writes.front().mid(2));
        EXPECT_EQ(std::uint8_t(s[1]), 115);
        EXPECT_EQ(s.mid(138, 25), boardOnly);
        EXPECT_EQ(std::uint8_t(s[31]), 77);
    }
    EXPECT_TRUE(dialogs.messages.empty()) << shown(dialogs).join('\n').toStdString();
    EXPECT_EQ(model->ParamSetBuffer[0], 3);
    EXPECT_EQ(model->StoredParamCrc, model->ParamSetCrc());
    EXPECT_TRUE(captions.contains("Transfering mixer data..."));
    EXPECT_TRUE(captions.contains("Transfering setting...4"));
    EXPECT_EQ(captions.back(), "Setting successful written.");
    // Enabled by the set that arrived, off while writing.
    EXPECT_EQ(button, std::vector<bool>({true, false, true}));
    // There is one off/on pair for the read and one for the write.
    EXPECT_EQ(pollTimer, std::vector<bool>({false, true, false, true}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // The board holds the same set under every number now.
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(sim->Helm.paramSets[std::size_t(n - 1)].mid(1), writes.front().mid(1)) << n;
}

TEST_F(Exchange, AMissingConfirmationForSetFourStopsBeforeFiveAndThree)
{
    readSet(1);
    const std::uint16_t stored = model->StoredParamCrc;
    platform::SetDelayScale(0.05);
    // The board never confirms set 4. Set 4 is sent 15 times, then the write stops with a timeout
    // before sets 5 and 3.
    sim->HelmParams.RefusedSets = {4};
    model->Value("CBGyro_P").SetText("12");
    model->SE_ParamSet2.Select(5);
    model->SV_WriteParamClick();
    EXPECT_EQ(setsWritten(), std::vector<int>({1, 2, 4}));
    const auto &writes = sim->HelmParams.SetWrites;
    EXPECT_EQ(std::count_if(writes.begin(), writes.end(), [](const QByteArray &s) { return s[0] == 4; }), 15);
    EXPECT_EQ(shown(dialogs), QStringList({"ERROR: Communication timeout!"}));
    // A failed write leaves the stored CRC as the read set.
    EXPECT_EQ(model->StoredParamCrc, stored);
    EXPECT_EQ(button, std::vector<bool>({true, false, true}));
    EXPECT_EQ(pollTimer.back(), true);

    // A single set refused by a zero answer ends the same way.
    dialogs.messages.clear();
    sim->HelmParams.RefusedSets.clear();
    // With a zero confirmation byte, even a single-set write (index 0) ends in the timeout.
    sim->HelmParams.SetWrittenByte = 0;
    model->SE_ParamSet2.Select(0);
    model->SV_WriteParamClick();
    EXPECT_EQ(shown(dialogs), QStringList({"ERROR: Communication timeout!"}));
    EXPECT_EQ(model->StoredParamCrc, stored);
}

TEST_F(Exchange, ARefusedMixerIsReportedOnceAndNoSetGoesOut)
{
    readSet(5);
    platform::SetDelayScale(0.2);
    // The board answers every mixer write with zero. The button record is cleared, so only the
    // write's switches remain.
    sim->HelmParams.MixerWrittenByte = 0;
    button.clear();
    model->SV_WriteParamClick();
    ASSERT_TRUE(LineReadBothWays(*link, *sim));
    // The mixer is written five times and no set follows.
    EXPECT_EQ(sim->HelmParams.MixerWrites.size(), 5u);
    EXPECT_TRUE(sim->HelmParams.SetWrites.empty());
    // Five refusals and the timeout after them: one message for the write.
    EXPECT_EQ(shown(dialogs), QStringList({"ERROR: Write Error ! (Incompatible?)"}));
    EXPECT_EQ(button, std::vector<bool>({false, true}));
    EXPECT_EQ(pollTimer, std::vector<bool>({false, true, false, true}));
    EXPECT_EQ(model->StoredParamCrc, settings::ParamSetCrc(boardSet(5)));
}

TEST_F(Exchange, TheBoardOnlyBytesOfAReadSetGoBackAfterAFileWasLoaded)
{
    // A file saved from another set.
    model->ParamSetBuffer = validSet(*model, 500);
    ASSERT_TRUE(model->SaveParamFile(dir.filePath("other.svp")));
    const QByteArray fileSet = bytesOf(model->ParamSetBuffer);

    readSet(2);
    const QByteArray boardOnly = sim->Helm.paramSets[1].mid(138, 25);
    dialogs.openNames.push_back(dir.filePath("other.svp"));
    model->BParamLoadClick();
    // Index 4 selects set 5, which the sent frame's byte 0 confirms.
    model->SE_ParamSet2.Select(4);
    model->SV_WriteParamClick();
    ASSERT_FALSE(sim->HelmParams.SetWrites.empty());
    const QByteArray sent = sim->HelmParams.SetWrites.back();
    EXPECT_EQ(std::uint8_t(sent[0]), 5);
    // Bytes 138 to 162 come from the set read from the board. Bytes 2 to 137 and from 163 on come
    // from the loaded file.
    EXPECT_EQ(sent.mid(138, 25), boardOnly);
    EXPECT_EQ(sent.mid(2, 136), fileSet.mid(2, 136));
    EXPECT_EQ(sent.mid(163), fileSet.mid(163));
    EXPECT_TRUE(dialogs.messages.empty()) << shown(dialogs).join('\n').toStdString();
}

TEST_F(Exchange, TheMixerNameIsCutToElevenAndRevisionZeroGoesOutBeforeAnyMixerArrived)
{
    // A set from a file, no mixer yet.
    ASSERT_TRUE(model->SaveParamFile(dir.filePath("empty.svp")));
    dialogs.openNames.push_back(dir.filePath("empty.svp"));
    model->BParamLoadClick();
    model->SE_ParamSet2.Select(0);
    for (int i = 0; i < ParamEditorModel::kMixerEditCount; ++i)
        model->MixerEdits[std::size_t(i)] = i % 2 ? -125 : i;
    for (const QString &name : {QString("Exactly11ch"), QString("TwelveChars!x"), QString("ab")}) {
        model->EMixerName = name;
        model->SV_WriteParamClick();
        ASSERT_FALSE(sim->HelmParams.MixerWrites.empty());
        const QByteArray m = sim->HelmParams.MixerWrites.back();
        EXPECT_EQ(std::uint8_t(m[0]), 0);   // nothing received or loaded yet
        // The name is cut to 11 characters and padded with NULs to 12 bytes. "TwelveChars!x" goes
        // out as "TwelveChars" followed by one NUL, and "ab" is followed by ten NULs.
        EXPECT_EQ(m.mid(1, 12), name.left(11).toLatin1().leftJustified(12, '\0')) << name.toStdString();
        EXPECT_EQ(std::int8_t(m[13]), 0);
        EXPECT_EQ(std::int8_t(m[14]), -125);
        EXPECT_EQ(std::uint8_t(m[13 + 62]), 62);
    }
    EXPECT_TRUE(dialogs.messages.empty()) << shown(dialogs).join('\n').toStdString();
}

TEST_F(Exchange, ASetOfAnotherRevisionIsRefusedByTheReceiver)
{
    readSet(1);
    const settings::ParamSet before = model->ParamSetBuffer;
    platform::SetDelayScale(0.05);
    int hidden = 0;
    // The hook counts every revision warning shown while the read runs.
    model->View.AfterRevisionWarning = [&] { ++hidden; };
    // The board sends sets marked 114 while the model expects 115.
    sim->HelmParams.SetRevision = 114;
    model->SE_ParamSet2.Select(2);
    model->SV_ReadParamClick();
    ASSERT_TRUE(LineReadBothWays(*link, *sim));
    EXPECT_EQ(model->ParamSetValid, 0);
    EXPECT_GE(hidden, 1);
    EXPECT_EQ(bytesOf(model->ParamSetBuffer), bytesOf(before));
    ASSERT_FALSE(dialogs.messages.empty());
    // The warning names both revisions, the board's first and then the PC's.
    EXPECT_TRUE(dialogs.messages.front().text.contains("(HB:114, PC:115)"));
    EXPECT_EQ(shown(dialogs).filter("Communication timeout!").size(), 1);
}

TEST_F(Exchange, TheModelsSubscriptionsGoWithIt)
{
    using boardlink::Sender;
    // These are the four routes the model subscribes. 'S' is given with no sender.
    const boardlink::FrameRoute routes[] = {{'Q', Sender::HelmBoard}, {'N', Sender::OtherBoard}, {'S'},
                                            {'M', Sender::OtherBoard}};
    for (const auto &route : routes)
        EXPECT_TRUE(link->Subscribed(route)) << route.letter;
    model.reset();
    for (const auto &route : routes)
        EXPECT_FALSE(link->Subscribed(route)) << route.letter;
}

} // namespace
