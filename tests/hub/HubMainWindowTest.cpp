// The hub inside the started program: what it reads and ticks of the main
// window through the start-up's wiring.
#include "../startup/StartupFixture.h"
#include "HubOnBoardsFixture.h"

#include "hub/windows/UDebug.h"
#include "hub/windows/USerChannel.h"
#include "navigation/windows/UNav.h"
#include "platform/ProgramFolder.h"
#include "settings/windows/USV_Config.h"

#include <QAction>
#include <QFile>
#include <QSpinBox>

namespace {
class HubInProgram : public StartupFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartupFixture::SetUp());
        ASSERT_TRUE(startup::CreateWindows(start));
        ASSERT_TRUE(FDebug);
    }
};

TEST_F(HubInProgram, GsmItemsOfTheMainWindowSteerTheScheduler)
{
    EXPECT_FALSE(FDebug->GsmOn());
    EXPECT_EQ(FDebug->Scheduler.DisplayKeys()[1], 25);
    FMain->GSMcommunication1->setChecked(true);
    EXPECT_TRUE(FDebug->GsmOn());
    EXPECT_EQ(FDebug->Scheduler.DisplayKeys()[1], 50);   // at least 500 ms over GSM
    EXPECT_FALSE(FDebug->GsmLinkMode());
    FMain->GsmLinkMode = true;
    EXPECT_TRUE(FDebug->GsmLinkMode());
    FMain->GsmLinkMode = false;
    // The carrier watch with the port closed: no carrier, the item is unticked.
    FDebug->Timer2Timer();
    EXPECT_FALSE(FMain->GSMcommunication1->isChecked());
}

TEST_F(HubInProgram, LensBoardMenuItemsFollowTheDebugDataAddress)
{
    const QByteArray rec(66, '\0');
    const boardlink::FramePayload p{reinterpret_cast<const std::uint8_t *>(rec.constData()), int(rec.size())};
    FMain->LastFrameAddress = 6;
    FDebug->ShowDebugData(p);
    EXPECT_TRUE(FMain->ReadLensBoardData->isVisible());
    EXPECT_TRUE(FMain->WriteLensBoardData->isVisible());
    FMain->LastFrameAddress = 1;
    FDebug->ShowDebugData(p);
    EXPECT_FALSE(FMain->ReadLensBoardData->isVisible());
    EXPECT_FALSE(FMain->WriteLensBoardData->isVisible());
}

// The poll reads the serial-channel window and the parameter editor, both made
// on their first use, through the models the start keeps: what the windows
// change once built reaches the poll.
TEST_F(HubInProgram, ThePollReadsTheWindowsMadeOnFirstUseThroughTheirModels)
{
    EXPECT_EQ(FDebug->SerialChannels(), (std::array<std::uint8_t, 12>{}));
    EXPECT_FALSE(FDebug->EditorVisible());
    EXPECT_FALSE(FDebug->ParamSetValid());

    TFSerChannel *channels = startup::Built(FSerChannel);
    ASSERT_TRUE(channels);
    channels->ECh[2]->setValue(-40);
    channels->CommitRow(2);
    EXPECT_EQ(std::int8_t(FDebug->SerialChannels()[2]), -40);

    TFSV_Config *editor = startup::Built(FSV_Config);
    ASSERT_TRUE(editor);
    EXPECT_FALSE(FDebug->EditorVisible());
    editor->show();   // no board answers: shown without a set
    EXPECT_TRUE(FDebug->EditorVisible());
    EXPECT_FALSE(FDebug->ParamSetValid());
    editor->hide();
    EXPECT_FALSE(FDebug->EditorVisible());
}

// "/show_osd": the map opens once the poll's tick that loads the analog names
// has returned; its first show may ask a box (here a map picture that cannot
// be read), never inside the tick.
class MapAtStart : public HubOnBoards {};

TEST_F(MapAtStart, OpensAfterThePollsTickAndItsBoxComesOutsideIt)
{
    QFile broken(platform::BesideProgramForWrite(QStringLiteral("blank.jpg")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("no picture");
    broken.close();
    FDebug->ShowMapAtStart = 1;
    ASSERT_NO_FATAL_FAILURE(startPolling());
    ASSERT_TRUE(waitUntil([] { return FNav && FNav->isVisible(); }, 10000));
    EXPECT_EQ(FDebug->ShowMapAtStart, 0);
    ASSERT_TRUE(waitForQueuedCalls(5000));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("Can't read picture")) << dialogs.messages[0].text.toStdString();
}

} // namespace
