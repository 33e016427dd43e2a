// "Update Software (serial)..." on the real main window: the button, the
// recent-files list and the hub, against the simulated HelmBoard behind the
// simulated WayBoard.
#include "MainWindowFlashFixture.h"

namespace {

class MainWindowUpdate : public MainWindowFlash {
protected:
    void AttachBoards() override
    {
        sim->Devices[255] = sim::SimBootloader::MakeDevice(3);
        sim->Devices[0] = sim::SimBootloader::MakeDevice(7);
    }
};

TEST_F(MainWindowUpdate, TheButtonFlashesTheHelmBoardAndTheRecentListTheWayBoard)
{
    const QByteArray helm = fwtest::randomBytes(20000, 21);
    const QString helmFile = fwtest::objcopyHex(dir.path(), "Helm-Board_MEGA1284.hex", helm);
    dialogs.openNames.push_back(helmFile);
    FMain->Button2->click();

    EXPECT_EQ(sim->Devices[0].flash.left(helm.size()), helm);
    EXPECT_EQ(FMain->OpenDialog2.FileName, helmFile);
    EXPECT_EQ(FMain->OpenDialog2.InitialDir, dir.path());
    EXPECT_TRUE(FMain->MRUManager1->Strings().contains(helmFile));
    EXPECT_TRUE(FMain->ComTerminal1->ScreenText().contains("Transmitting data........OK"));
    expectReleased();

    // The WayBoard's file from the recent-files list: flashed without asking.
    const QByteArray way = fwtest::randomBytes(40000, 22);
    const QString wayFile = fwtest::objcopyHex(dir.path(), "Way-Board_V2.hex", way);
    FMain->MRUManager1->Add(wayFile);
    FMain->MRUManager1Click(wayFile);
    EXPECT_EQ(sim->Devices[255].flash.left(way.size()), way);
    EXPECT_TRUE(dialogs.openNames.empty());
    EXPECT_EQ(FMain->OpenDialog2.FileName, wayFile);
    expectReleased();

    // A recent file that is gone: message, and out of the list.
    QFile::remove(helmFile);
    FMain->MRUManager1Click(helmFile);
    EXPECT_FALSE(FMain->MRUManager1->Strings().contains(helmFile));
    EXPECT_EQ(dialogs.last()->text, "File does not exists anymore. Filename removed from list...");
}

TEST_F(MainWindowUpdate, TheHubsDisplayShowsTheStepAndTheProgress)
{
    const QByteArray helm = fwtest::randomBytes(20000, 23);
    dialogs.openNames.push_back(fwtest::objcopyHex(dir.path(), "Helm-Board_MEGA1284.hex", helm));
    FMain->Button2->click();
    ASSERT_EQ(sim->Devices[0].flash.left(helm.size()), helm);
    // The last step of a good update, and how far its last pass came.
    EXPECT_TRUE(QStringList({"Programming...", "Verifying..."}).contains(FDebug->LCD_Zeile3->Text()))
        << FDebug->LCD_Zeile3->Text().toStdString();
    EXPECT_TRUE(FDebug->LCD_Zeile4->Text().startsWith("Progress: ")) << FDebug->LCD_Zeile4->Text().toStdString();
}

// A file whose records fill the same bytes twice is refused before the board
// is touched; the next good file shows that nothing reached the bootloader.
TEST_F(MainWindowUpdate, AFileWithOverlappingRecordsIsRefusedAndNothingFlashed)
{
    const QByteArray eof(":00000001FF\r\n");
    auto hexText = [&](const QByteArray &content, qint64 address) {
        QFile f(fwtest::objcopyHex(dir.path(), "part.hex", content, {"--change-addresses", QString::number(address)}));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QByteArray first = hexText(fwtest::randomBytes(20000, 24), 0);
    ASSERT_TRUE(first.endsWith(eof));
    first.chop(eof.size());
    const int overlapLine = int(first.count('\n')) + 1;
    const QString bad = path("Helm-Board_MEGA1284_overlap.hex");
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(first + hexText(fwtest::randomBytes(16, 25), 0x4000));
    }
    dialogs.openNames.push_back(bad);
    FMain->Button2->click();

    const QString screen = FMain->ComTerminal1->ScreenText();
    EXPECT_TRUE(screen.contains(QString("Line %1 overlaps an earlier record at address 0x4000 - FILE damaged !").arg(overlapLine)))
        << screen.toStdString();
    EXPECT_FALSE(screen.contains("Programsize")) << screen.toStdString();
    EXPECT_TRUE(dialogs.messages.empty()) << "the terminal says why; no \"Update failed.\" follows";
    screenshot("overlapping_records.png");
    expectReleased();

    // The next file is flashed in full: the board met one reset and one erase.
    const QByteArray good = fwtest::randomBytes(20000, 26);
    dialogs.openNames.push_back(fwtest::objcopyHex(dir.path(), "Helm-Board_MEGA1284.hex", good));
    FMain->Button2->click();
    EXPECT_EQ(sim->Devices[0].flash.left(good.size()), good);
    EXPECT_EQ(sim->Resets, 1);
    EXPECT_EQ(sim->Devices[0].erases, 1);
    expectReleased();
}

TEST_F(MainWindowUpdate, AFailedUpdateLeavesTheProgramUsable)
{
    sim->Devices.clear(); // nobody answers
    platform::SetDelayScale(0.02);
    dialogs.openNames.push_back(fwtest::objcopyHex(dir.path(), "MEGA1284.hex", fwtest::randomBytes(1000)));
    FMain->Button2->click();
    EXPECT_EQ(dialogs.last()->text, "Update failed.");
    EXPECT_TRUE(FMain->ComTerminal1->ScreenText().contains("TIMEOUT!"));
    expectReleased();
    EXPECT_EQ(FMain->ComPort1.GetBaudRate(), SavedBaud);
}

} // namespace
