// The main window's port controls: held while a raw dialogue owns the port,
// and a port that will not open is named in the error.
#include "StartupFixture.h"

#include "link/protocol/RawDialogue.h"

#include <QSerialPortInfo>

namespace {

using PortControls = StartupFixture;

TEST_F(PortControls, SpeedPortAndLampWaitWhileARawDialogueRuns)
{
    ASSERT_TRUE(startup::CreateWindows(start));
    const auto enabled = [] {
        return std::vector<bool>{FMain->CBBaudrate->isEnabled(), FMain->ComComboBox1->isEnabled(),
                                 FMain->ComLed1->isEnabled()};
    };
    const std::vector<bool> all(3, true), none(3, false);
    EXPECT_EQ(enabled(), all);
    {
        const boardlink::RawDialogueScope dialogue;
        EXPECT_EQ(enabled(), none);
        {
            const boardlink::RawDialogueScope nested;
        }
        EXPECT_EQ(enabled(), none) << "the outer dialogue still runs";
    }
    EXPECT_EQ(enabled(), all);
}

TEST_F(PortControls, APortThatWillNotOpenAtStartIsNamed)
{
    const QString missing = dir.filePath("no-such-tty");
    Store("InstallerVersion", "V2.22a");
    Store("ComPort1.Port", missing);
    Store("ComComboBox1.Tag", int(QSerialPortInfo::availablePorts().size()));
    ASSERT_TRUE(startup::CreateWindows(start));
    FMain->show();
    EXPECT_TRUE(FMain->ComTerminal1->ScreenText().contains("ERROR: Can't open comport !"));
    // The start timer tries again to open it for the hub and reports why not.
    dialogs.messages.clear();
    FMain->TimerStartDebugTimer();
    ASSERT_FALSE(dialogs.messages.empty());
    const QString text = dialogs.messages.back().text;
    EXPECT_TRUE(text.contains(missing)) << text.toStdString();
    EXPECT_TRUE(text.contains("No such file or directory")) << text.toStdString();
}

} // namespace
