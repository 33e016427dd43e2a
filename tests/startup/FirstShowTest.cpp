// The main window's first show: terms of use, restart on a changed language,
// opening the port, the banner and the hand-over to the hub.
#include "StartupFixture.h"
#include "../support/CloseBox.h"
#include "../support/EventCounter.h"
#include "../support/WaitUntil.h"

#include "PtyPeer.h"
#include "hub/windows/UDebug.h"
#include "common/translation/LanguageFiles.h"
#include "link/windows/UUpdate.h"

#include <QDateTime>
#include <QExposeEvent>
#include <QSerialPortInfo>
#include <QTest>
#include <QWindow>

namespace {

using FirstShow = StartupFixture;

// Accepts the terms the way a user does: an optional language choice, then a click that must not
// close the dialog while Accept is off. The timer tick turns Accept on, and a second click closes
// the dialog. Returns the dialog's result for the modal hook to pass on.
int Accept(TFAcceptLicense *d, const QString &language = QString())
{
    d->show();
    // findText gives -1 for a name that is not listed, and index -1 leaves the combo box with no
    // choice.
    if (!language.isEmpty())
        d->CBLanguage->setCurrentIndex(d->CBLanguage->findText(language));
    d->Button1->click();               // not yet: Accept is off for 3 s
    EXPECT_TRUE(d->isVisible());
    // Calls the timer's handler directly instead of waiting the 3 s.
    d->Timer1Timer();
    d->Button1->click();
    return d->result();
}

TEST_F(FirstShow, FreshStoreAsksForTheTermsAndAcceptStoresTheVersion)
{
    // Written with CRLF endings. The memo check below expects plain \n line ends.
    WriteFile("termuse.txt", "Line one\r\nLine two\r\n");
    // A path that does not exist, so the first show never opens a real device.
    Store("ComPort1.Port", dir.filePath("no-such-tty"));
    // The terms dialog is accepted through Accept. Any other modal dialog returns 1 without being
    // shown.
    modal = [](QDialog *d) { return d == FAcceptLicense ? Accept(FAcceptLicense) : 1; };
    ASSERT_TRUE(startup::CreateWindows(start));
    // Built makes the terms dialog before the show, so Accept can be seen starting disabled.
    EXPECT_FALSE(startup::Built(FAcceptLicense)->Button1->isEnabled());
    FMain->show();
    EXPECT_EQ(modalShown, QStringList{"FAcceptLicense"});
    EXPECT_EQ(FAcceptLicense->Memo1->toPlainText(), "Line one\nLine two\n");
    EXPECT_EQ(Stored("InstallerVersion").toString(), "V2.22a");
    EXPECT_TRUE(relaunched.isEmpty()) << "nothing stored and the automatic entry mean the same language";
    EXPECT_EQ(Stored("Languagefile").toString(), FAcceptLicense->CBLanguage->itemText(0));
    EXPECT_EQ(FMain->windowTitle(), "Hovra-Tool V2.22a");
    EXPECT_FALSE(program::QuitRequested());
    // The start timer is left running by an accepted start. Stopping it keeps the hub from opening
    // after the test.
    EXPECT_TRUE(FMain->TimerStartDebug->isActive());
    FMain->TimerStartDebug->stop();
}

TEST_F(FirstShow, AbortEndsTheProgramAndKeepsTheOldVersion)
{
    modal = [](QDialog *d) {
        d->show();
        // Button2 is Abort; the click gives a result other than acceptance.
        static_cast<TFAcceptLicense *>(d)->Button2->click();
        return d->result();
    };
    ASSERT_TRUE(startup::CreateWindows(start));
    FMain->show();
    EXPECT_EQ(modalShown, QStringList{"FAcceptLicense"});
    EXPECT_TRUE(program::QuitRequested());
    EXPECT_TRUE(FMain->ClosedForGood);
    // The stored installer version stays "0", not the program's version, so Abort stores no
    // acceptance.
    EXPECT_EQ(FMain->StoredValue(TFMain::InstallerVersion).toString(), "0");
    EXPECT_FALSE(FMain->TimerStartDebug->isActive());
    EXPECT_TRUE(relaunched.isEmpty());
}

// The controls that can hold the focus in the terms window.
std::vector<std::pair<const char *, QWidget *>> TermsFocusHolders(TFAcceptLicense *d)
{
    // Accept (Button1) is left out because a disabled button cannot hold the focus. Tests prepend
    // it once the timer has turned it on.
    return {{"terms", d->Memo1},         {"language", d->CBLanguage}, {"port", d->CBComport},
            {"flag menu", d->SpeedButton1}, {"Abort", d->Button2}};
}

// Keys go to the active window's focus widget, so the dialog must be active first. An ASSERT
// failure here returns only from this helper.
void ShowActive(QDialog *d)
{
    d->show();
    d->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
}

// A key as the user presses it: to the control that holds the focus.
void PressWith(QWidget *holder, Qt::Key key)
{
    // Checking hasFocus makes a control that refuses the focus fail here, rather than letting the
    // key land somewhere else.
    holder->setFocus();
    ASSERT_TRUE(holder->hasFocus());
    // The key goes to whatever holds the focus, so it takes the same path as a real key press.
    QTest::keyClick(QApplication::focusWidget(), key);
}

TEST_F(FirstShow, EnterNeverAbortsTheTermsItAcceptsOnceAcceptIsOn)
{
    Store("ComPort1.Port", dir.filePath("no-such-tty"));
    modal = [](QDialog *shown) {
        auto *d = static_cast<TFAcceptLicense *>(shown);
        ShowActive(d);
        // First phase: Return and Enter from every holder while Accept is off. Each press must
        // leave the dialog open and request no quit.
        for (const auto &[name, holder] : TermsFocusHolders(d))
            for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
                PressWith(holder, key);
                EXPECT_TRUE(d->isVisible()) << name << ": Accept is still off";
                EXPECT_FALSE(program::QuitRequested()) << name;
            }
        d->Timer1Timer();
        auto holders = TermsFocusHolders(d);
        // Accept is on now, so it joins the holders at the front.
        holders.insert(holders.begin(), {"Accept", d->Button1});
        for (const auto &[name, holder] : holders) {
            // The previous Return closed the dialog, so it is shown again before the next holder.
            if (!d->isVisible())
                ShowActive(d);
            // The result is reset to 0, so a result of 1 afterwards proves that this press
            // accepted.
            d->setResult(0);
            PressWith(holder, Qt::Key_Return);
            EXPECT_FALSE(d->isVisible()) << name;
            EXPECT_EQ(d->result(), 1) << name;
            EXPECT_FALSE(program::QuitRequested()) << name;
        }
        return d->result();
    };
    ASSERT_TRUE(startup::CreateWindows(start));
    FMain->show();
    EXPECT_EQ(modalShown, QStringList{"FAcceptLicense"});
    EXPECT_EQ(Stored("InstallerVersion").toString(), "V2.22a");
    EXPECT_FALSE(program::QuitRequested());
    FMain->TimerStartDebug->stop();
}

TEST_F(FirstShow, EscAndTheCloseBoxAbortTheTermsFromEveryControl)
{
    modal = [](QDialog *shown) {
        auto *d = static_cast<TFAcceptLicense *>(shown);
        d->Timer1Timer();
        auto holders = TermsFocusHolders(d);
        holders.insert(holders.begin(), {"Accept", d->Button1});
        for (const auto &[name, holder] : holders) {
            ShowActive(d);
            // The result is set to 1 first, so a result other than 1 proves that the press
            // rejected.
            d->setResult(1);
            PressWith(holder, Qt::Key_Escape);
            EXPECT_FALSE(d->isVisible()) << name;
            EXPECT_NE(d->result(), 1) << name;
            // The static acceptance flag must stay false after any rejecting press.
            EXPECT_FALSE(TFAcceptLicense::TermsAccepted) << name;
        }
        ShowActive(d);
        d->setResult(1);
        pressCloseBox(d->windowHandle());
        EXPECT_FALSE(d->isVisible()) << "close box";
        EXPECT_NE(d->result(), 1) << "close box";
        return d->result();
    };
    ASSERT_TRUE(startup::CreateWindows(start));
    FMain->show();
    // A rejected terms dialog ends the program, as Abort does.
    EXPECT_TRUE(program::QuitRequested());
    EXPECT_TRUE(FMain->ClosedForGood);
    EXPECT_EQ(FMain->StoredValue(TFMain::InstallerVersion).toString(), "0");
}

TEST_F(FirstShow, AcceptingAnotherLanguageRelaunchesTheProgram)
{
    WriteFile("Language_FR.dat", "Hello = Bonjour\r\n");
    WriteFile("Language_XX.dat", "");   // empty files are not offered
    Store("Languagefile", "Language_DE.dat");
    modal = [](QDialog *d) { return Accept(FAcceptLicense, "Language_FR.dat"); };
    ASSERT_TRUE(startup::CreateWindows(start));
    FMain->show();
    ASSERT_EQ(modalShown, QStringList{"FAcceptLicense"});
    // Two entries: the automatic one and the French file. The empty XX file is not offered.
    EXPECT_EQ(FAcceptLicense->CBLanguage->count(), 2);
    EXPECT_EQ(FAcceptLicense->CBLanguage->itemText(0), "Automatic (" + TMultiLang::SystemLanguageCode() + ")");
    // Accepting French while German is stored relaunches the program's own executable.
    EXPECT_EQ(relaunched, QStringList{QCoreApplication::applicationFilePath()});
    EXPECT_TRUE(FMain->ClosedForGood);
    EXPECT_EQ(Stored("Languagefile").toString(), "Language_FR.dat");
    EXPECT_EQ(Stored("InstallerVersion").toString(), "V2.22a");
}

TEST_F(FirstShow, AMissingPortShowsTheErrorAndTheMainWindowStays)
{
    // Without the library, the first show's first message is its warning, shown before the port
    // error.
    QFile::remove(folder + "/libSkyvane.so");
    Store("InstallerVersion", "V2.22a");
    Store("ComPort1.Port", dir.filePath("no-such-tty"));
    // The index right after the system's ports, which is where a path of the user's own is listed.
    Store("ComComboBox1.Tag", int(QSerialPortInfo::availablePorts().size()));
    ASSERT_TRUE(startup::CreateWindows(start));
    FMain->show();
    EXPECT_TRUE(modalShown.isEmpty());
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.messages[0].caption, "WARNING");
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("libSkyvane.so not found."));
    EXPECT_FALSE(FMain->ComPort1.Connected());
    EXPECT_TRUE(FMain->ComTerminal1->ScreenText().contains("ERROR: Can't open comport !"));
    const QString screen = FMain->ComTerminal1->ScreenText();
    // Counts the newlines before "ERROR" to get the error line's row; the first cell of that row
    // must be red.
    const int row = int(screen.left(screen.indexOf("ERROR")).count('\n'));
    EXPECT_EQ(FMain->ComTerminal1->CellColor(row, 0), QColor(255, 80, 80));
    // The start timer: the hub cannot run without the port, so the main
    // window stays in view with its error.
    FMain->TimerStartDebugTimer();
    EXPECT_TRUE(FMain->isVisible());
    EXPECT_FALSE(modalShown.contains("FDebug"));
}

TEST_F(FirstShow, OpensTheStoredPortWritesTheBannerAndHandsOverToTheHub)
{
    // The pseudo-terminal gives a device path that can be opened as the port.
    sim::PtyPeer peer(dir.filePath("tty"));
    ASSERT_TRUE(peer.Open());
    Store("InstallerVersion", "V2.22a");
    Store("ComPort1.Port", peer.DevicePath());
    // Tag 3 is the baud-rate choice that the line speed check below expects to be 38400.
    Store("CBBaudrate.Tag", 3);
    // A device path of the user's own is listed after the system's ports.
    Store("ComComboBox1.Tag", int(QSerialPortInfo::availablePorts().size()));
    // With this start argument, the test expects the hub's interval minimum of 150 and
    // ShowMapAtStart of 1.
    start.environment.arguments = {"/show_osd"};
    bool mainHiddenDuringHub = false;
    // Records whether the main window was hidden at the moment the hub is shown modally.
    modal = [&](QDialog *d) {
        mainHiddenDuringHub = !FMain->isVisible();
        return 1;
    };
    ASSERT_TRUE(startup::CreateWindows(start));
    FMain->show();
    ASSERT_TRUE(FMain->ComPort1.Connected());
    EXPECT_EQ(peer.LineSpeed(), 38400);
    EXPECT_EQ(FDebug->REDebugIntervall->minimum(), 150);
    EXPECT_EQ(FDebug->ShowMapAtStart, 1);
    EXPECT_EQ(FMain->ComComboBox1->currentText(), peer.DevicePath());
    const QString screen = FMain->ComTerminal1->ScreenText();
    EXPECT_TRUE(screen.contains(QString("---== ") + kProductWebAddress + " ==---")) << screen.toStdString();
    EXPECT_EQ(FMain->ComTerminal1->CellColor(0, 0), QColor(0, 255, 0));
    // The start timer opens the hub once the first show is done.
    ASSERT_TRUE(FMain->TimerStartDebug->isActive());
    // waitUntil runs the event loop so the start timer can fire.
    EXPECT_TRUE(waitUntil([&] { return modalShown.contains("FDebug"); }));
    EXPECT_EQ(modalShown, QStringList{"FDebug"});
    EXPECT_TRUE(mainHiddenDuringHub);
    EXPECT_TRUE(FMain->isVisible());
    const QString after = FMain->ComTerminal1->ScreenText();
    EXPECT_TRUE(after.contains("Connected to address 255")) << after.toStdString();
    EXPECT_TRUE(after.contains("Terminal @38400")) << after.toStdString();
    // A second show does nothing more.
    FMain->hide();
    // Showing again after a hide must not open the hub a second time.
    FMain->show();
    EXPECT_EQ(modalShown.size(), 1);
}

// The window system may expose the main window before the start timer's
// turn; the hub opens then, and the window it hides is not painted first.
TEST_F(FirstShow, AnExposeBeforeTheStartTimerOpensTheHubUnpainted)
{
    sim::PtyPeer peer(dir.filePath("tty"));
    ASSERT_TRUE(peer.Open());
    Store("InstallerVersion", "V2.22a");
    Store("ComPort1.Port", peer.DevicePath());
    // Counts the paint events that reach the main window through its event filter.
    EventCounter mainPaints(QEvent::Paint);
    int mainPaintsBeforeHub = -1;
    modal = [&](QDialog *) {
        mainPaintsBeforeHub = mainPaints.count;
        EXPECT_FALSE(FMain->isVisible());
        return 1;
    };
    ASSERT_TRUE(startup::CreateWindows(start));
    // The filter is installed before the show, so the first show's paints are counted.
    FMain->installEventFilter(&mainPaints);
    FMain->show();
    ASSERT_TRUE(FMain->TimerStartDebug->isActive());
    QExposeEvent exposed{QRegion(FMain->rect())};
    // A synthetic expose, sent at once to the native window, comes before the start timer's turn.
    QCoreApplication::sendEvent(FMain->windowHandle(), &exposed);
    EXPECT_EQ(modalShown, QStringList{"FDebug"});
    EXPECT_EQ(mainPaintsBeforeHub, 0);
    // The expose path stops the timer, so its turn cannot open the hub again.
    EXPECT_FALSE(FMain->TimerStartDebug->isActive());
    // Back from the hub the window is shown as ever, and the timer's turn
    // opens nothing more.
    EXPECT_TRUE(FMain->isVisible());
    // Runs the queued calls; the modal count must still be one afterwards.
    EXPECT_TRUE(waitForQueuedCalls());
    EXPECT_EQ(modalShown.size(), 1);
}

// One predicate case: the translated text, the box state, and now and last in days, with the
// expected result.
struct DailyCase {
    const char *translation;
    bool ticked;
    double now;
    double last;
    bool due;
};

TEST(DailyCheck, Predicate)
{
    const double day = 1.0;
    // Times are in days, so one second is 1/86400 of a day.
    const double second = 1.0 / 86400.0;
    // Due only more than a day after the last check: exactly one day is not due, and one second
    // more is. A last check in the future is never due.
    const DailyCase cases[] = {
        {"CheckForOnlineUpdates", true, 46000.0, 0.0, true},              // first start
        {"CheckForOnlineUpdates", true, 46000.0, 46000.0 - day, false},   // exactly one day
        {"CheckForOnlineUpdates", true, 46000.0 + second, 46000.0 - day, true},
        {"CheckForOnlineUpdates", false, 46000.0, 0.0, false},            // box not ticked
        {"NO", true, 46000.0, 0.0, false},                                // switched off by the language file
        {"no", true, 46000.0, 0.0, true},                                 // only exactly "NO"
        {"CheckForOnlineUpdates", true, 46000.0, 46000.5, false},         // last check in the future
    };
    // Each case goes through DailyCheckDue, and the failure message prints all of its inputs.
    for (const DailyCase &c : cases)
        EXPECT_EQ(DailyCheckDue(c.translation, c.ticked, c.now, c.last), c.due)
            << c.translation << " " << c.ticked << " " << c.now << " " << c.last;
    // Day 0 is 1899-12-30 at midnight, so 1899-12-31 is 1.0 and noon of that day adds 0.5.
    EXPECT_DOUBLE_EQ(DateTimeToDays(QDateTime(QDate(1899, 12, 31), QTime(12, 0))), 1.5);
}

// The online versions window is built for a check that is due, not before;
// one built already runs no check that is not due.
TEST_F(FirstShow, TheDailyCheckRunsOnlyWhenDue)
{
    Store("InstallerVersion", "V2.22a");
    Store("ComPort1.Port", dir.filePath("no-such-tty"));
    // Both orders are checked: the update window built before the show, and left to the show.
    for (const bool builtBefore : {true, false}) {
        // Checked half a day ago, so not due: no request, and no window unless it was built
        // before.
        Store("LastUpdateCheck", DateTimeToDays(QDateTime::currentDateTime()) - 0.5);
        ASSERT_TRUE(startup::CreateWindows(start));
        if (builtBefore)
            startup::Built(FUpdate);
        FMain->show();
        EXPECT_EQ(FUpdate ? FUpdate->CheckRequests : 0, 0);
        EXPECT_EQ(FUpdate != nullptr, builtBefore);
        FMain->TimerStartDebug->stop();
        startup::DestroyWindows();
        // A last check of 0 is due: the show builds the window if needed, makes one request and
        // hands the window to FMain->Update.
        Store("LastUpdateCheck", 0.0);
        ASSERT_TRUE(startup::CreateWindows(start));
        if (builtBefore)
            startup::Built(FUpdate);
        FMain->show();
        ASSERT_NE(FUpdate, nullptr);
        EXPECT_EQ(FUpdate->CheckRequests, 1);
        EXPECT_EQ(FMain->Update.data(), FUpdate);
        FMain->TimerStartDebug->stop();
        startup::DestroyWindows();
    }
}

} // namespace

namespace {

TEST_F(FirstShow, ToolSettingsStoreTheLanguageAndRestart)
{
    WriteFile("Language_FR.dat", "a = b\r\n");
    ASSERT_TRUE(startup::CreateWindows(start));
    FSVToolConfig->show();
    const int fr = FSVToolConfig->CBLanguage->findText("Language_FR.dat");
    // Index 1, because index 0 is the automatic entry.
    ASSERT_EQ(fr, 1);
    // Two menu actions, the automatic entry and French, match the two combo entries.
    EXPECT_EQ(FSVToolConfig->PopupMenu->actions().size(), 2);   // the placeholder is gone
    FSVToolConfig->PopupMenu->actions().at(fr)->trigger();        // chosen from the flag menu
    EXPECT_EQ(FSVToolConfig->CBLanguage->currentIndex(), fr);
    FSVToolConfig->Button1->click();                               // Abort stores nothing
    // Abort leaves the stored language file empty.
    EXPECT_EQ(FMain->StoredValue(TFMain::Languagefile).toString(), "");
    FSVToolConfig->show();
    FSVToolConfig->Button2->click();                               // RESTART
    // RESTART stores the chosen file, then closes and relaunches the program.
    EXPECT_EQ(FMain->StoredValue(TFMain::Languagefile).toString(), "Language_FR.dat");
    EXPECT_TRUE(FMain->ClosedForGood);
    EXPECT_EQ(relaunched, QStringList{QCoreApplication::applicationFilePath()});
}

TEST(LanguageList, HintForAMissingLocalLanguageFile)
{
    QComboBox combo;
    QLabel hint;
    combo.addItems({"Automatic (DE)", "Language_EN.dat"});
    combo.setCurrentIndex(0);
    // With the automatic entry chosen and no local file for "DE", the hint shows.
    UpdateNoLangFileHint(&combo, &hint, "DE");
    EXPECT_FALSE(hint.isHidden());
    combo.addItem("language_de.dat");   // letter case ignored
    UpdateNoLangFileHint(&combo, &hint, "DE");
    // The name matches regardless of letter case, so the hint hides.
    EXPECT_TRUE(hint.isHidden());
    combo.removeItem(2);
    combo.setCurrentIndex(1);
    UpdateNoLangFileHint(&combo, &hint, "DE");
    // A specific file is chosen, so the hint stays hidden even without a German file.
    EXPECT_TRUE(hint.isHidden());
}

} // namespace
