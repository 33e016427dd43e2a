// The main window's commands: speed list, recent files, pop-up menu switches.
#include "StartupFixture.h"

#include "PtyPeer.h"

#include "hub/windows/UDebug.h"
#include "platform/widgets/SetFromCode.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

namespace {

// Each test here starts with the windows already built: the base set-up runs first, and wrapping
// it in ASSERT_NO_FATAL_FAILURE returns from this set-up on its fatal failure, so CreateWindows
// never runs on a fixture that did not finish.
class MainWindow : public StartupFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartupFixture::SetUp());
        ASSERT_TRUE(startup::CreateWindows(start));
    }
};

TEST_F(MainWindow, SpeedListSetsThePortSpeedAndTheHubsMinimumIntervals)
{
    using platform::BaudRate;
    struct Row { int index; BaudRate rate; int debugMin; int displayMin; };
    // The index-3 row comes first, so every later row shows a change away from it. The -1 row
    // follows index 5 and keeps that row's 500/500, because no selection changes only the speed.
    const Row rows[] = {
        {3, BaudRate::br38400, 150, 300},   // first, so the next rows show the change back
        {0, BaudRate::br57600, 50, 250},  {1, BaudRate::br256000, 50, 250}, {2, BaudRate::br115200, 50, 250},
        {4, BaudRate::br19200, 250, 350}, {5, BaudRate::br9600, 500, 500},
        {-1, BaudRate::br57600, 500, 500},  // no selection: 57600, intervals unchanged
    };
    FDebug->REDebugIntervall->setValue(60);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.index);
        // The change handler is called explicitly, so the checks cover what it does whether or not
        // setting the index from code fires it.
        platform::SetComboIndex(FMain->CBBaudrate, r.index);
        FMain->CBBaudrateChange();
        EXPECT_EQ(FMain->ComPort1.GetBaudRate(), r.rate);
        EXPECT_EQ(SavedBaud, r.rate);
        // The "Tag" property keeps the index last chosen, -1 included, and is what a later start
        // restores.
        EXPECT_EQ(FMain->CBBaudrate->property("Tag").toInt(), r.index);
        EXPECT_EQ(FDebug->REDebugIntervall->minimum(), r.debugMin);
        EXPECT_EQ(FDebug->RERemoteDisplayIntervall->minimum(), r.displayMin);
        // A speed change never leaves the port open.
        EXPECT_FALSE(FMain->ComPort1.Connected());
    }
    EXPECT_EQ(FMain->CBBaudrate->itemText(0), "57600 (Default)");
}

TEST_F(MainWindow, RecentFilesKeepTenNewestFirstAndDropAMissingFile)
{
    // Twelve adds with a limit of ten drop fw1 and fw2. Adding fw5 again moves it to the top,
    // which gives fw5, fw12, fw11 … fw6, fw4, fw3: index 8 is fw4 and index 9 is fw3.
    for (int i = 1; i <= 12; ++i)
        FMain->MRUManager1->Add(folder + QString("/fw%1.hex").arg(i));
    FMain->MRUManager1->Add(folder + "/fw5.hex");   // chosen again: moves to the top
    const QStringList &names = FMain->MRUManager1->Strings();
    ASSERT_EQ(names.size(), 10);
    EXPECT_EQ(names[0], folder + "/fw5.hex");
    EXPECT_EQ(names[1], folder + "/fw12.hex");
    EXPECT_EQ(names[8], folder + "/fw4.hex");
    EXPECT_EQ(names[9], folder + "/fw3.hex");
    EXPECT_TRUE(FMain->Lastopenedfiles1->isEnabled());
    // Menu entries are numbered from 1 before the path.
    EXPECT_EQ(FMain->Lastopenedfiles1->actions().at(0)->text(), "1 " + folder + "/fw5.hex");

    // The list survives a restart.
    FMain->SaveStoredProperties();
    startup::DestroyWindows();
    ASSERT_TRUE(startup::CreateWindows(start));
    // Windows built anew start empty; the list comes back only through RestoreStoredProperties.
    FMain->RestoreStoredProperties();
    EXPECT_EQ(FMain->MRUManager1->Strings().size(), 10);
    EXPECT_EQ(FMain->MRUManager1->Strings()[0], folder + "/fw5.hex");

    // Picking a file that is gone: error, and it leaves the list.
    FMain->Lastopenedfiles1->actions().at(0)->trigger();
    // None of the fwN.hex files were written to disk, so the top entry names a missing file.
    // Picking it reports the error once and shrinks the list from 10 to 9.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "File does not exists anymore. Filename removed from list...");
    EXPECT_EQ(dialogs.messages[0].caption, "ERROR");
    EXPECT_EQ(dialogs.messages[0].icon, platform::MsgIcon::Error);
    EXPECT_EQ(FMain->MRUManager1->Strings().size(), 9);
    EXPECT_FALSE(FMain->MRUManager1->Strings().contains(folder + "/fw5.hex"));
}

TEST_F(MainWindow, FirstStartDefaultsAndMenuSwitches)
{
    EXPECT_EQ(FMain->StoredValue(TFMain::InstallerVersion).toString(), "0");
    EXPECT_EQ(FMain->StoredValue(TFMain::LastUpdateCheck).toDouble(), 0.0);
    EXPECT_EQ(FMain->StoredValue(TFMain::Languagefile).toString(), "");
    EXPECT_FALSE(FMain->StoredValue(TFMain::AlwaysExtendedSettings).toBool());
    EXPECT_TRUE(FMain->AVRVerify1->isChecked());
    EXPECT_FALSE(FMain->Lastopenedfiles1->isEnabled());

    // Lens-Board items only after a frame from address 6.
    for (int address : {255, 1, 6}) {
        // The address is stored as a byte. Only 6 shows the Lens-Board items; 255 and 1 keep them
        // hidden.
        FMain->LastFrameAddress = std::uint8_t(address);
        FMain->PopupMenu1Popup();
        EXPECT_EQ(FMain->ReadLensBoardData->isVisible(), address == 6);
        EXPECT_EQ(FMain->WriteLensBoardData->isVisible(), address == 6);
    }
    // Each trigger flips the switch, so two triggers restore the first state.
    FMain->LimitedDatalink1->trigger();
    EXPECT_TRUE(FMain->GsmLinkMode);
    FMain->LimitedDatalink1->trigger();
    EXPECT_FALSE(FMain->GsmLinkMode);
    FMain->Bigterminalwindow1->trigger();
    // The big terminal is 60×300, and the second trigger returns it to 25×96.
    EXPECT_EQ(FMain->ComTerminal1->Rows, 60);
    EXPECT_EQ(FMain->ComTerminal1->Columns, 300);
    FMain->Bigterminalwindow1->trigger();
    EXPECT_EQ(FMain->ComTerminal1->Rows, 25);
    EXPECT_EQ(FMain->ComTerminal1->Columns, 96);
    FMain->AddLineFeed1->trigger();
    EXPECT_TRUE(FMain->ComTerminal1->AppendLF);

    // The ticks and the speed index come back at the next start.
    platform::SetComboIndex(FMain->CBBaudrate, 4);
    FMain->CBBaudrateChange();
    FMain->SaveStoredProperties();
    startup::DestroyWindows();
    ASSERT_TRUE(startup::CreateWindows(start));
    FMain->RestoreStoredProperties();
    // The AddLineFeed tick set above and speed index 4 both survive a save, teardown and rebuild.
    EXPECT_TRUE(FMain->AddLineFeed1->isChecked());
    EXPECT_EQ(FMain->CBBaudrate->property("Tag").toInt(), 4);
}

TEST_F(MainWindow, PortLampErrorsAndTheirReports)
{
    // The lamp's state is read from its "Lit" property.
    auto lit = [] { return FMain->ComLed1->property("Lit").toBool(); };
    // A port that will not open: the port component's message naming the
    // port, the port closed.
    FMain->ComComboBox1->setEditText(dir.filePath("no-such-tty"));
    // The lamp click opens the port named by the combo box's edit text. A missing device gives one
    // error box that holds both the port's own error string and the path.
    FMain->ComLed1Click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].icon, platform::MsgIcon::Error);
    EXPECT_FALSE(FMain->ComPort1.ErrorString().isEmpty());
    EXPECT_TRUE(dialogs.messages[0].text.contains(FMain->ComPort1.ErrorString())) << dialogs.messages[0].text.toStdString();
    EXPECT_TRUE(dialogs.messages[0].text.contains(dir.filePath("no-such-tty"))) << dialogs.messages[0].text.toStdString();
    EXPECT_FALSE(FMain->ComPort1.Connected());
    EXPECT_FALSE(lit());

    // The lamp follows the port, also when other code opens or closes it.
    sim::PtyPeer peer(dir.filePath("tty"));
    // A pseudo-terminal peer gives the port a device that really opens.
    ASSERT_TRUE(peer.Open());
    FMain->ComComboBox1->setEditText(peer.DevicePath());
    FMain->ComLed1Click();
    ASSERT_TRUE(FMain->ComPort1.Connected());
    EXPECT_TRUE(lit());
    // After Close the lamp is checked at once. After Open it is checked only after ProcessMessages
    // has run pending events.
    FMain->ComPort1.Close();
    EXPECT_FALSE(lit());
    ASSERT_TRUE(FMain->ComPort1.Open());
    platform::ProcessMessages();
    EXPECT_TRUE(lit());

    // Errors of the open port: the error set as a number, then the port closes.
    dialogs.messages.clear();
    // The I/O error reaches the user as its number in text, "16". The break condition follows as
    // "BREAK", both under "Error Comport", and afterwards the port is closed.
    FMain->ComPort1.OnError(platform::TComPort::kErrorIO);
    FMain->ComPort1Break();
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[0].text, "16");
    EXPECT_EQ(dialogs.messages[1].text, "BREAK");
    for (const auto &m : dialogs.messages) {
        EXPECT_EQ(m.caption, "Error Comport");
        EXPECT_EQ(m.icon, platform::MsgIcon::Error);
    }
    EXPECT_FALSE(FMain->ComPort1.Connected());
    EXPECT_FALSE(lit());
}

TEST_F(MainWindow, TheHubButtonWritesTheLinkStatusAfterTheHub)
{
    StartupPending = false;   // the first show is not under test here
    ASSERT_TRUE(FMain->PortChoice().isEmpty());
    // Every modal dialog returns 1 at once, so BDebugClick goes on without waiting.
    modal = [](QDialog *) { return 1; };
    struct Row { int address; const char *line; };
    const Row rows[] = {{1, "Connected to Helm-Board."}, {2, "Connected to Way-Board."},
                        {3, "Connected to NorthBoard."}, {5, "Connected to Spin-Board."},
                        {6, "Connected to address 6"},   {255, "Connected to address 255"}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.address);
        // The first terminal row names the board by the last frame's address; addresses without a
        // name (6, 255) show the bare number.
        FMain->LastFrameAddress = std::uint8_t(r.address);
        FMain->BDebugClick();
        EXPECT_EQ(FMain->ComTerminal1->RowText(0), r.line);
        EXPECT_EQ(FMain->ComTerminal1->RowText(1), "Terminal @57600");
        EXPECT_EQ(FMain->ComTerminal1->RowText(2), "");
        // The first cell is lime and later text is written in white.
        EXPECT_EQ(FMain->ComTerminal1->CellColor(0, 0), boardlink::kLime);
        EXPECT_EQ(FMain->ComTerminal1->TextColor(), boardlink::kWhite);
    }
    EXPECT_TRUE(FMain->isVisible());
    EXPECT_FALSE(FMain->ComPort1.Connected()) << "no port chosen: the hub runs without one";

    // One stop bit: "compatible IO-Mode"; the hub's abort leaves the main window hidden.
    program::Environment compIo = start.environment;
    compIo.arguments = {"/COMP_IO"};
    // The /COMP_IO argument holds for the rest of the test. ComPort1BeforeOpen reads it and sets
    // the port's one-stop-bit mode, which the hub then reports on row 2.
    const program::ScopedEnvironment withCompIo(compIo);
    FMain->ComPort1BeforeOpen();
    FMain->hide();
    // An abort answer from the hub keeps the main window hidden.
    modal = [](QDialog *) { return int(platform::IDABORT); };
    FMain->BDebugClick();
    EXPECT_EQ(FMain->ComTerminal1->RowText(2), "compatible IO-Mode");
    EXPECT_FALSE(FMain->isVisible());
    // Seven shows: six from the address rows and one from the abort case.
    EXPECT_EQ(modalShown.count("FDebug"), 7);
}

TEST_F(MainWindow, ATypedDevicePathIsTheChosenPortAgainAtTheNextStart)
{
    const QString path = dir.filePath("my-tty");
    QComboBox *box = FMain->ComComboBox1;
    box->lineEdit()->setText(path);
    // Return is sent to the line edit itself, so the combo box's own Enter handling takes the
    // typed path as its port.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QCoreApplication::sendEvent(box->lineEdit(), &enter);
    EXPECT_EQ(FMain->ComPort1.Port(), path);
    EXPECT_EQ(FMain->PortChoice(), path);
    // Tag holds the index of the item added for the typed path.
    const int tag = box->property("Tag").toInt();
    EXPECT_EQ(box->itemText(tag), path);
    FMain->SaveStoredProperties();
    startup::DestroyWindows();

    // The stored installer version differs from the "0" a first start has.
    Store("InstallerVersion", "V2.22a");
    ASSERT_TRUE(startup::CreateWindows(start));
    FMain->show();
    // The start-up timer is stopped right after show, so the checks run before its tick.
    FMain->TimerStartDebug->stop();
    EXPECT_EQ(FMain->PortChoice(), path);
    EXPECT_EQ(FMain->ComPort1.Port(), path);
}

} // namespace
