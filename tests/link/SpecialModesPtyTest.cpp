// The terminal menu's special link modes on the real main window against the
// simulated boards on a pseudo-terminal: the JetiBox hand-over with its waits,
// the receiver update modes, the GSM modem's dial and hang-up, "RX only", and
// a raw dialogue of another command keeping them all out.
#include "../startup/StartupFixture.h"
#include "../support/Named.h"
#include "../support/WaitUntil.h"

#include "SimBoards.h"
#include "SimJetiBox.h"

#include "hub/windows/UDebug.h"
#include "hub/windows/UJetiBox.h"
#include "link/protocol/RawDialogue.h"
#include "link/windows/UDialUp.h"
#include "navigation/windows/UNav.h"
#include "platform/widgets/LedMatrix.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <memory>

namespace {

// Written first by the JetiBox hand-over. Its 6 bytes are the offset at which the first switch
// starts when the test measures the pauses.
const QByteArray kMagic = QByteArray::fromHex("1b1b55aa000d");
// Sent twice during the hand-over. Each copy is 12 bytes: the 9-character command and three
// carriage returns.
const QByteArray kToHelmBoard = QByteArray("#cu====Dl") + "\r\r\r";
// The last of the hand-over's writes. The test measures its arrival time against the second
// switch.
const QByteArray kJetiBoxMode = QByteArray("#bj=M==Dp") + "\r\r\r";
// A frame whose handler does not wait.
const QByteArray kMotorStatus = QByteArray::fromHex("000c1e0000");

// Each test starts with the windows created and the port open on a fresh simulated board pair. The
// tests then drive menu actions and check the bytes and timing on the pseudo-terminal.
class SpecialModes : public StartupFixture {
protected:
    void SetUp() override
    {
        // Wrapping the base set-up means a fatal failure there stops this set-up instead of
        // building windows on a broken fixture.
        ASSERT_NO_FATAL_FAILURE(StartupFixture::SetUp());
        ASSERT_TRUE(startup::CreateWindows(start));
        openSim();
    }
    void TearDown() override
    {
        platform::SetDelayScale(0.01);   // closing the windows need not wait in earnest
        // The JetiBox simulator is built on the boards object, so it goes first. The port is
        // closed before the boards and their pseudo-terminal are destroyed.
        jeti.reset();
        // FMain can be null when set-up failed before the windows existed.
        if (FMain)
            FMain->ComPort1.Close();
        sim.reset();
        StartupFixture::TearDown();
    }
    void openSim()
    {
        // Also called after the windows are rebuilt. The old JetiBox simulator is dropped before
        // the boards it refers to.
        jeti.reset();
        sim.reset();
        sim = std::make_unique<sim::SimBoards>(dir.filePath("tty"));
        ASSERT_TRUE(sim->Start());
        jeti = std::make_unique<sim::SimJetiBox>(*sim);
        // The port is chosen as a user would choose it: by typing the pseudo-terminal's path into
        // the combo box and clicking the LED.
        FMain->ComComboBox1->setEditText(sim->DevicePath());
        FMain->ComLed1Click();
        ASSERT_TRUE(FMain->ComPort1.Connected());
    }
    // Everything the program wrote to the boards so far.
    QByteArray written()
    {
        // Drains what the program wrote into the simulator's log first, so the returned bytes are
        // complete up to now.
        EXPECT_TRUE(sim->Pty.ReadAllWritten());
        return sim->TimedBytesSoFar();
    }
    void clearLog()
    {
        // Both logs are emptied so that written() and ArrivalMs count from the next write only.
        sim->TimedLog.clear();
        sim->RawLog.clear();
    }
    bool bound() const
    {
        // Normal operation: the frame packet is linked to the port and the terminal is attached to
        // it. Every special mode takes these and must give them back.
        return FMain->ComPort1.HasLink(&FMain->ComDataPacket1) && FMain->ComTerminal1->ComPort() == &FMain->ComPort1;
    }
    void typeInto(QLineEdit *edit, const QString &text)
    {
        for (QChar c : text) {
            // The key event carries only text, so the edit's own input handling applies. setText
            // would bypass it.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(edit, &press);
        }
    }
    void dialUp(const QString &init, const QString &number)
    {
        // Only fills the fields. The dial happens when the action runs and the modal stub returns
        // its result.
        FDialUp->EModemInit->setText(init);
        FDialUp->EPhoneNumber->setText(number);
    }

    std::unique_ptr<sim::SimBoards> sim;
    std::unique_ptr<sim::SimJetiBox> jeti;
};

TEST_F(SpecialModes, JetiBoxHandOverWaitsThenTheWindowOwnsThePortUntilItCloses)
{
    platform::SetDelayScale(1.0);   // the waits themselves are under test
    // The hand-over's own waits hold this thread's event loop: the boards
    // stamp the bytes on a thread of their own, as they come off the line.
    sim->Pty.ReadOnOwnThread();
    // Every frame routed to ordinary subscribers bumps this count. A count unchanged across the
    // modal shows that no frame reached them.
    int framesRouted = 0;
    const auto counted = FMain->Link.Subscribe(boardlink::kEveryRoutedFrame, [&] {
        ++framesRouted;
        FDebug->State.NoDataTicks = 0;
    });
    // Started here so the test can check that the hand-over stops it.
    FDebug->Timer1->start();
    clearLog();
    // Answers the warning question. Without a yes, no JetiBox window is opened.
    dialogs.answers.push_back(platform::IDYES);
    QByteArray answered;
    // Stands in for the window's modal run. It checks who owns the port while the window is
    // "open", feeds it traffic, then closes it.
    modal = [&](QDialog *d) {
        EXPECT_EQ(d, FJetiBox);
        EXPECT_FALSE(FMain->ComPort1.HasLink(&FMain->ComDataPacket1));
        EXPECT_EQ(FMain->ComTerminal1->ComPort(), nullptr);
        EXPECT_EQ(FJetiBox->ComDataJetiPacket.ComPort(), &FMain->ComPort1);
        EXPECT_EQ(FJetiBox->ComDataJetiPacket.StartString, QByteArray(1, char(0xFE)));
        EXPECT_EQ(FJetiBox->ComDataJetiPacket.StopString, QByteArray(1, char(0xFF)));
        EXPECT_TRUE(boardlink::RawDialogueActive());
        // Screens go to the window and are answered; a frame reaches nobody.
        const int routedBefore = framesRouted;
        // Two new answers are awaited, one for each screen. The motor frame sent between the
        // screens must be neither answered nor routed.
        const qsizetype answersBefore = jeti->Answers.size();
        FJetiBox->BTasteRight->click();
        jeti->SendScreen("  Jeti Menu  ~  " "\x7F" "Value:   12.5  ");
        sim->Send('K', 2, kMotorStatus);
        jeti->SendScreen(QByteArray(32, 'x'));
        EXPECT_TRUE(jeti->WaitForAnswers(int(answersBefore) + 2, 3000));
        answered = jeti->Answers.mid(answersBefore);
        // Flushes queued calls so that a frame which was routed would already be counted.
        EXPECT_TRUE(waitForQueuedCalls());
        EXPECT_EQ(framesRouted, routedBefore);
        EXPECT_EQ(FJetiBox->LCD_Zeile1->Text(), QString(16, 'x'));
        // Shown and then closed, so the window's close handling runs. That handling is what hands
        // the port back.
        FJetiBox->show();
        FJetiBox->close();
        return 0;
    };
    FMain->JeitBoxemulation1->trigger();

    ASSERT_EQ(modalShown, QStringList({"FJetiBox"}));
    EXPECT_EQ(answered, QByteArray::fromHex("e0f0"));
    EXPECT_FALSE(FDebug->Timer1->isActive());
    // The question is the second-to-last message, because the restart notice follows it.
    ASSERT_GE(dialogs.messages.size(), 2u);
    const platform::ShownMessage &question = dialogs.messages[dialogs.messages.size() - 2];
    EXPECT_EQ(question.caption, "WARNING");
    EXPECT_TRUE(question.text.startsWith("You are going to activate the JetiBox emulation."));
    EXPECT_EQ(question.buttons, platform::MB_YESNO | platform::MB_HELP);
    EXPECT_EQ(dialogs.last()->text, "Please restart the Hovra to return to normal operation mode !");

    // The bytes and the time between them: the magic, 250 ms, the switch
    // twice 150 ms apart, 150 ms, the JetiBox mode. The line hands bytes
    // over on a kernel worker, and on a busy machine an early byte may come
    // late: a missing pause shows as no gap at all, so the lower bounds take
    // half of each pause. How much longer a busy machine makes a pause is
    // no fault of the hand-over's.
    const QByteArray all = sim->TimedBytesSoFar();
    ASSERT_TRUE(all.startsWith(kMagic + kToHelmBoard + kToHelmBoard + kJetiBoxMode)) << all.toHex().constData();
    // The offsets pick the first byte of each part: the magic at 0, the first switch at 6, the
    // second at 6+12=18, and the mode at 6+2*12=30.
    const qint64 magic = sim->ArrivalMs(0);
    const qint64 first = sim->ArrivalMs(kMagic.size());
    const qint64 second = sim->ArrivalMs(kMagic.size() + kToHelmBoard.size());
    const qint64 mode = sim->ArrivalMs(kMagic.size() + 2 * kToHelmBoard.size());
    EXPECT_GE(first - magic, 125);
    EXPECT_GE(second - first, 75);
    EXPECT_GE(mode - second, 75);

    // The window gave the port back: frames are routed again.
    EXPECT_TRUE(bound());
    // The JetiBox packet is detached as well, not merely outranked.
    EXPECT_EQ(FJetiBox->ComDataJetiPacket.ComPort(), nullptr);
    EXPECT_FALSE(boardlink::RawDialogueActive());
    const int routed = framesRouted;
    sim->Send('K', 2, kMotorStatus);
    // A fresh frame must reach subscribers again, which proves routing itself is restored.
    EXPECT_TRUE(waitUntil([&] { return framesRouted > routed; }, 3000));
}

TEST_F(SpecialModes, TheBoardsJetiBoxModeFeedsTheWindowUntilItCloses)
{
    // Here the screens come from the simulated JetiBox reacting to the window's keys, not from the
    // test pushing them.
    jeti->RunOnRequest(20);
    dialogs.answers.push_back(platform::IDYES);
    QString shown;
    modal = [&](QDialog *) {
        // Waiting inside the stub keeps the event loop turning, as a real modal run would.
        EXPECT_TRUE(waitUntil([&] { return jeti->Running(); }, 2000));
        FJetiBox->BTasteRight->click();
        EXPECT_TRUE(waitUntil([&] { return jeti->Page() == 1; }, 2000));
        EXPECT_TRUE(waitUntil([&] { return FJetiBox->LCD_Zeile1->Text().contains("Gas limit"); }, 2000));
        FJetiBox->BTasteUp->click();
        // The up key's effect is checked on the simulator's side, so the key really went over the
        // line.
        EXPECT_TRUE(waitUntil([&] { return jeti->Value() == 51; }, 2000));
        FJetiBox->show();
        FJetiBox->close();
        return 0;
    };
    FMain->JeitBoxemulation1->trigger();
    EXPECT_EQ(modalShown, QStringList({"FJetiBox"}));
    EXPECT_TRUE(bound());
}

TEST_F(SpecialModes, JetiBoxOnAClosedPortShowsTheErrorAndKeepsTheFrames)
{
    // With the port closed the hand-over cannot start. The test checks that nothing it would
    // change has changed.
    FMain->ComPort1.Close();
    FDebug->Timer1->start();
    dialogs.answers.push_back(platform::IDYES);
    FMain->JeitBoxemulation1->trigger();
    EXPECT_TRUE(modalShown.isEmpty());
    // Two messages: the question, then the error.
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.last()->icon, platform::MsgIcon::Error);
    EXPECT_TRUE(dialogs.last()->text.contains(sim->DevicePath())) << dialogs.last()->text.toStdString();
    EXPECT_FALSE(FDebug->Timer1->isActive());
    EXPECT_TRUE(FMain->ComPort1.HasLink(&FMain->ComDataPacket1));
    EXPECT_FALSE(boardlink::RawDialogueActive());
    EXPECT_TRUE(written().isEmpty());
}

TEST_F(SpecialModes, RxOnlySilencesTheHandOverAndTheDialButNotTheirState)
{
    // "RX only" is switched on through the navigation window's action.
    Named<QAction>(FNav, "ChkReadOnly")->setChecked(true);
    clearLog();
    dialogs.answers.push_back(platform::IDYES);
    modal = [&](QDialog *d) {
        if (d == FJetiBox) {
            EXPECT_EQ(FJetiBox->ComDataJetiPacket.ComPort(), &FMain->ComPort1);
            FJetiBox->show();
            FJetiBox->close();
        }
        // One stub serves both windows. The dial-up window answers OK so that the dial goes ahead.
        return d == FDialUp ? TFDialUp::kResultOk : 0;
    };
    FMain->JeitBoxemulation1->trigger();
    EXPECT_EQ(modalShown, QStringList({"FJetiBox"}));
    EXPECT_TRUE(bound());

    dialUp("ATZ", "0123");
    FMain->GSMconnecttoSV1->trigger();
    // The mode flags still change in RX only; only the writes are held back.
    EXPECT_TRUE(FMain->GsmLinkMode);
    EXPECT_TRUE(FMain->LimitedDatalink1->isChecked());
    EXPECT_TRUE(FMain->GSMcommunication1->isChecked());
    EXPECT_TRUE(written().isEmpty());
}

TEST_F(SpecialModes, ReceiverUpdateModesSendTheirModeAndEndTheProgramOnlyOnYes)
{
    struct Row {
        const char *item;
        int answer;
        QByteArray sent;   // empty: nothing, and the program goes on
    } rows[] = {
        {"ActivateJetiupdatemode1", platform::IDYES, QByteArray::fromHex("23626a3d3d3d3d4460") + "\r\r\r"},
        {"ActivateHoTTupdatemode1", platform::IDYES, QByteArray("#bjV===Dy") + "\r\r\r"},
        {"ActivateJetiupdatemode1", platform::IDNO, {}},
        {"ActivateHoTTupdatemode1", platform::IDHELP, {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.item) + " " + std::to_string(r.answer));
        clearLog();
        // Cleared so that the warning is always messages[0].
        dialogs.messages.clear();
        dialogs.answers.push_back(r.answer);
        // The action is looked up by its object name, as given in the row.
        FMain->findChild<QAction *>(r.item)->trigger();
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].caption, "WARNING");
        EXPECT_TRUE(dialogs.messages[0].text.contains(QString(r.item).contains("Jeti") ? "Jeti update mode" : "HoTT update mode"));
        EXPECT_EQ(written(), r.sent);
        // Only a sent mode ends the program. In that case the port is closed and the frame link
        // cut as well.
        EXPECT_EQ(FMain->ClosedForGood, !r.sent.isEmpty());
        EXPECT_EQ(FMain->ComPort1.Connected(), r.sent.isEmpty());
        EXPECT_EQ(FMain->ComPort1.HasLink(&FMain->ComDataPacket1), r.sent.isEmpty());
        EXPECT_FALSE(boardlink::RawDialogueActive());
        // The program has ended, so the windows and the simulator are rebuilt for the next row.
        if (FMain->ClosedForGood) {
            // The next row starts a new program.
            startup::DestroyWindows();
            ASSERT_TRUE(startup::CreateWindows(start));
            openSim();
        }
    }
}

TEST_F(SpecialModes, DialWritesTheInitLineWhenThereIsOneThenTheDialString)
{
    struct Row {
        QString init, number;
        QByteArray sent;
    } rows[] = {
        {"ATZ", "0123", "ATZ\rATD0123\r"},
        {"", "0123", "ATD0123\r"},
        {"AT&F E0", "+49 170 555", "AT&F E0\rATD+49 170 555\r"},
    };
    modal = [](QDialog *) { return TFDialUp::kResultOk; };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.sent.toStdString());
        // The dial sets these three flags, so each row resets them first to make the checks
        // meaningful.
        FMain->LimitedDatalink1->setChecked(false);
        FMain->GsmLinkMode = false;
        FMain->GSMcommunication1->setChecked(false);
        // Started so the check that the dial stops it can fail.
        FDebug->Timer1->start();
        clearLog();
        dialUp(r.init, r.number);
        FMain->GSMconnecttoSV1->trigger();
        // For example, an empty init gives only "ATD0123\r". With "ATZ" the init line comes first:
        // "ATZ\rATD0123\r".
        EXPECT_EQ(written(), r.sent);
        EXPECT_TRUE(FMain->GsmLinkMode);
        EXPECT_TRUE(FMain->LimitedDatalink1->isChecked());
        EXPECT_TRUE(FMain->GSMcommunication1->isChecked());
        EXPECT_FALSE(FDebug->Timer1->isActive());
        EXPECT_TRUE(bound()) << "the modem's answers show in the terminal";
    }
    EXPECT_TRUE(FMain->ComTerminal1->ScreenText().contains("Dialing, please wait..."));

    // "Abort" (or closing the window) dials nothing.
    FMain->GsmLinkMode = false;
    clearLog();
    modal = [](QDialog *) { return TFDialUp::kResultAbort; };
    FMain->GSMconnecttoSV1->trigger();
    EXPECT_TRUE(written().isEmpty());
    EXPECT_FALSE(FMain->GsmLinkMode);
}

TEST_F(SpecialModes, DialUpWindowTakesCapitalsAndKeepsItsStrings)
{
    EXPECT_EQ(FDialUp->windowTitle(), "Dial up");
    EXPECT_EQ(FDialUp->EDialCommand->text(), "ATD");
    EXPECT_TRUE(FDialUp->EModemInit->text().isEmpty());
    EXPECT_TRUE(FDialUp->EPhoneNumber->text().isEmpty());
    EXPECT_EQ(FDialUp->Button1->text(), "Call....");
    EXPECT_EQ(FDialUp->Button2->text(), "Abort");

    // Cleared first because its default is "ATD". The lower-case typing must come out in capitals.
    FDialUp->EDialCommand->clear();
    typeInto(FDialUp->EDialCommand, "atd");
    typeInto(FDialUp->EModemInit, "atz");
    // The upper-casing applies to the number too: "0123x" becomes "0123X".
    typeInto(FDialUp->EPhoneNumber, "0123x");
    EXPECT_EQ(FDialUp->EDialCommand->text(), "ATD");
    EXPECT_EQ(FDialUp->EModemInit->text(), "ATZ");
    EXPECT_EQ(FDialUp->EPhoneNumber->text(), "0123X");
    FDialUp->Button1->click();
    EXPECT_EQ(FDialUp->result(), TFDialUp::kResultOk);
    // Pressing Call stores the fields in the settings store.
    EXPECT_EQ(platform::OpenSettingsStore()->value("Modem_Setup/EDialCommand.Text").toString(), "ATD");

    // The next start has them again; "Abort" closes with its own result.
    startup::DestroyWindows();
    ASSERT_TRUE(startup::CreateWindows(start));
    EXPECT_EQ(FDialUp->EDialCommand->text(), "ATD");
    EXPECT_EQ(FDialUp->EModemInit->text(), "ATZ");
    EXPECT_EQ(FDialUp->EPhoneNumber->text(), "0123X");
    FDialUp->Button2->click();
    EXPECT_EQ(FDialUp->result(), TFDialUp::kResultAbort);
}

TEST_F(SpecialModes, HangUpEscapesWithGuardTimesThenClearsTheLink)
{
    platform::SetDelayScale(1.0);
    // "Limited Datalink" by hand: the slow link without the GSM tick.
    FMain->LimitedDatalink1->trigger();
    EXPECT_TRUE(FMain->GsmLinkMode);
    EXPECT_FALSE(FMain->GSMcommunication1->isChecked());

    // No: nothing happens.
    dialogs.answers.push_back(platform::IDNO);
    clearLog();
    FMain->GSMHangUp1->trigger();
    EXPECT_TRUE(written().isEmpty());
    EXPECT_TRUE(FMain->GsmLinkMode);

    FMain->GSMcommunication1->setChecked(true);
    FDebug->Timer1->start();
    bool carrierWatchStopped = false;
    dialogs.answers.push_back(platform::IDYES);
    // Fires during the hang-up's guard waits, which run the event loop. It records whether Timer2
    // is stopped at that moment; afterwards Timer2 must run again.
    QTimer::singleShot(100, [&] { carrierWatchStopped = !FDebug->Timer2->isActive(); });
    FMain->GSMHangUp1->trigger();
    ASSERT_EQ(dialogs.last()->caption, "WARNUNG");
    EXPECT_EQ(dialogs.last()->text, "Hang up GSM modem ? \n\n\r(This will disconnect the SV communication link)");
    EXPECT_EQ(dialogs.last()->buttons, platform::MB_YESNO);
    const QByteArray all = written();
    // Two groups of three '+' followed by the hang-up command. Bytes 0, 3 and 6 start each part,
    // and at least 200 ms must pass between them.
    ASSERT_EQ(all, "++++++ATH\r");
    EXPECT_GE(sim->ArrivalMs(3) - sim->ArrivalMs(0), 200);
    EXPECT_GE(sim->ArrivalMs(6) - sim->ArrivalMs(3), 200);
    EXPECT_TRUE(carrierWatchStopped);
    EXPECT_TRUE(FDebug->Timer2->isActive());
    EXPECT_FALSE(FDebug->Timer1->isActive());
    EXPECT_FALSE(FMain->GsmLinkMode);
    EXPECT_FALSE(FMain->LimitedDatalink1->isChecked());
    EXPECT_FALSE(FMain->GSMcommunication1->isChecked());
    EXPECT_TRUE(FMain->ComTerminal1->ScreenText().contains("Hang up..."));
}

TEST_F(SpecialModes, NothingWhileAnotherRawDialogueHoldsThePort)
{
    modal = [](QDialog *) { return TFDialUp::kResultOk; };
    dialUp("ATZ", "0123");
    clearLog();
    {
        // While this scope lives a raw dialogue is active. Every special-mode action below must
        // return before asking anything or writing.
        const boardlink::RawDialogueScope other;
        for (const char *item : {"ActivateJetiupdatemode1", "ActivateHoTTupdatemode1", "JeitBoxemulation1",
                                 "GSMconnecttoSV1", "GSMHangUp1"}) {
            dialogs.answers.push_back(platform::IDYES);
            FMain->findChild<QAction *>(item)->trigger();
        }
        // Called directly as well, bypassing the dial-up window.
        FMain->DialGsmModem();
    }
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(modalShown.isEmpty());
    EXPECT_TRUE(written().isEmpty());
    EXPECT_FALSE(FMain->ClosedForGood);
    EXPECT_FALSE(FMain->GsmLinkMode);
    // Once the scope ends, the normal link is expected to be intact.
    EXPECT_TRUE(bound());
}

} // namespace
