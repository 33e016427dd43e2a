// Showing, page list, closing, live channels, help and reset, against the
// simulated HelmBoard on a pseudo-terminal.
#include "EditorOnBoardFixture.h"

#include "SimFrameCodec.h"

#include "hub/windows/RevisionWarning.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QProgressBar>

using namespace settingstest;

namespace {

// Runs the editor against the simulated board. It records every switch of the hub's poll timer,
// whether polling was on when the board was asked with 'q', and each store of the expert view.
class EditorWindow : public EditorOnBoard {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(EditorOnBoard::SetUp());
        if (HasFatalFailure())
            return;
        // pollOn holds the current state of the timer and pollTimer holds the history of switches,
        // which tests compare as a whole.
        settings::Needs().SetHubPollTimer = [this](bool on) {
            pollOn = on;
            pollTimer.push_back(on);
        };
        settings::Needs().SetAlwaysExtendedSettings = [this](bool on) { storedExpert.push_back(on); };
        // Records the poll state at the moment each 'q' frame reaches the board.
        sim->OnFrame = [this](const sim::SimFrame &f) {
            if (f.letter == 'q')
                pollWhenAsked.push_back(pollOn);
            return false;
        };

        // Sets the editor leaves as they are: shown once and stored again.
        settings::ParamEditorModel scratch;
        scratch.FillShowLists();
        scratch.BuildFirstShowLists();
        for (int n = 1; n <= 5; ++n) {
            // Fills the five board sets with valid sets from distinct seeds. Byte 0 is the set
            // number, and byte 1 is 115, the PC number that the revision warning names.
            settings::ParamSet s = validSet(scratch, quint32(300 + n));
            s[0] = std::uint8_t(n);
            s[1] = 115;
            sim->Helm.paramSets[std::size_t(n - 1)] = bytesOf(s);
        }
        QByteArray mixer(77, '\0');
        mixer[0] = 1;
        sim->Helm.mixer = mixer;
    }
    // Opens the editor and waits for the active set.
    void openWithSet()
    {
        open(link.get());
        ASSERT_TRUE(waitUntil([this] { return w->Model.ParamSetValid && w->Model.SetReceivedFlag; }));
    }
    // Makes the board's sets what the editor leaves them as, so a read
    // without changes is a read without changes.
    void settleBoardSets()
    {
        // For each set: show it, pull the widgets and store them, then give the board the stored
        // bytes. Shown before pulled is needed, or the widgets would still hold the previous set.
        for (int n = 1; n <= 5; ++n) {
            settings::ParamSet s{};
            setBytes(s, sim->Helm.paramSets[std::size_t(n - 1)]);
            w->Model.ParamSetBuffer = s;
            w->Model.ShowParamsInControls();
            w->pullFromWidgets();
            w->Model.StoreParamsFromControls();
            sim->Helm.paramSets[std::size_t(n - 1)] = bytesOf(w->Model.ParamSetBuffer);
        }
    }
    QStringList listedPages() const
    {
        QStringList out;
        for (int i = 0; i < w->LBTabs->count(); ++i)
            out << w->LBTabs->item(i)->text();
        return out;
    }
    void selectPage(const QString &caption)
    {
        const auto items = w->LBTabs->findItems(caption, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << caption.toStdString();
        w->LBTabs->setCurrentItem(items[0]);
        // Setting the current item does not run the page switch, so the click handler is called as
        // well.
        w->LBTabsClick();
    }
    static QByteArray channels(const std::array<int, 28> &v)
    {
        // Two zero bytes, then each of the 28 values as a little-endian 16-bit word, 58 bytes in
        // all. For example, -300 gives the bytes 0xD4 and 0xFE.
        QByteArray p(2, '\0');
        for (int x : v) {
            p.append(char(x & 0xFF));
            p.append(char((x >> 8) & 0xFF));
        }
        return p;
    }

    // A model the start keeps beside the window (ended after the window).
    std::unique_ptr<settings::ParamEditorModel> kept;
    // Starts true, so a 'q' recorded as false shows that the editor switched the timer off before
    // asking.
    bool pollOn = true;
    std::vector<bool> pollTimer;
    std::vector<bool> pollWhenAsked;
    std::vector<bool> storedExpert;
};

TEST_F(EditorWindow, ShowingAsksForTheActiveSetWithThePollTimerOff)
{
    // The 400 ms delay keeps the waiting state up long enough for the no-data label and the hidden
    // pages to be checked.
    sim->HelmParams.Q.DelayMs = 400;
    open(link.get());
    EXPECT_FALSE(w->LNoDataRecevied->isHidden());
    EXPECT_TRUE(w->PageControl1->isHidden());
    ASSERT_TRUE(sim->WaitFor('q', 3000));
    EXPECT_TRUE(sim->RawLog.contains("#bq|m==FV\r\r\r")) << sim->RawLog.toStdString();
    ASSERT_FALSE(pollWhenAsked.empty());
    EXPECT_FALSE(pollWhenAsked.front());
    // The timer is switched off once for the request and on once after the set arrives, with no
    // other switches.
    EXPECT_EQ(pollTimer, (std::vector<bool>{false, true}));

    ASSERT_TRUE(waitUntil([this] { return !w->PageControl1->isHidden(); }));
    EXPECT_TRUE(w->LNoDataRecevied->isHidden());
    EXPECT_TRUE(w->Model.ParamSetValid);
    EXPECT_EQ(w->ActivePage(), TFSV_Config::TabEasySetup);
}

// The hub reads whether the editor is shown and holds a valid set from the
// model the start keeps, which hears the board only while a window shows it.
TEST_F(EditorWindow, AModelTheStartKeepsIsShownAndLeftUnattached)
{
    // With no link, the kept model hears nothing until a window shows it. The EditorModel hook
    // makes the window use this model instead of its own.
    kept = std::make_unique<settings::ParamEditorModel>(settings::ParamEditorModel::NoLink{});
    EXPECT_EQ(kept->Link(), nullptr);
    settings::ParamEditorModel *model = kept.get();
    settings::Needs().EditorModel = [model] { return model; };
    EXPECT_FALSE(model->WindowShown);

    openWithSet();
    EXPECT_EQ(&w->Model, model);
    EXPECT_EQ(model->Link(), link.get());
    EXPECT_TRUE(model->WindowShown);
    EXPECT_TRUE(model->ParamSetValid);
    w->hide();
    EXPECT_FALSE(model->WindowShown);
    w->show();
    EXPECT_TRUE(model->WindowShown);
    ASSERT_TRUE(waitUntil([this] { return w->Model.ParamSetValid && w->Model.SetReceivedFlag; }));

    // Gone while shown: the model is not shown, calls no window and hears no frame.
    w.reset();
    EXPECT_FALSE(model->WindowShown);
    EXPECT_EQ(model->Link(), nullptr);
    EXPECT_FALSE(model->View.SetCaption);
    EXPECT_FALSE(model->View.MessageOwner);
}

TEST_F(EditorWindow, ASetOfAnotherRevisionHidesThePages)
{
    // The warning as the program wires it.
    settings::Needs().WarnIncompatibleRevision = [](int boardRevision, int expected) {
        return hub::WarnIncompatibleRevision(nullptr, boardRevision, expected, {});
    };
    sim->HelmParams.SetRevision = 114;
    open(link.get());
    ASSERT_TRUE(waitUntil([this] { return !dialogs.messages.empty(); }));
    EXPECT_TRUE(dialogs.messages.front().text.contains("(HB:114, PC:115)"));
    // Queued updates run first, so the hidden pages reflect the refused set and not a pending
    // show.
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->PageControl1->isHidden());
    EXPECT_FALSE(w->Model.ParamSetValid);
}

TEST_F(EditorWindow, NoSvShowsThePagesAtOnce)
{
    sim->Silent = true;
    // The /NO_SV command line shows the pages at once, even with a silent board and no valid set.
    TFSV_Config::CommandLine = QStringList{"program", "/NO_SV"};
    open(link.get());
    EXPECT_FALSE(w->PageControl1->isHidden());
    EXPECT_FALSE(w->Model.ParamSetValid);
}

TEST_F(EditorWindow, ThePageListFollowsTheExpertView)
{
    openWithSet();
    const QStringList basic{"Easy Setup", "Channels", "Camera", "LensBoard", "Output"};
    EXPECT_EQ(listedPages(), basic);
    selectPage("Camera");
    w->CBExpertView->setChecked(true);
    EXPECT_EQ(listedPages().size(), 15);
    EXPECT_FALSE(listedPages().contains("Looping"));
    EXPECT_EQ(w->ActivePage(), TFSV_Config::TabCamera);
    EXPECT_EQ(w->LTabs->text(), "Camera");

    selectPage("Way-Board 2");
    // The page shown is expert-only, so leaving the expert view falls back to Easy Setup.
    w->CBExpertView->setChecked(false);
    EXPECT_EQ(listedPages(), basic);
    EXPECT_EQ(w->ActivePage(), TFSV_Config::TabEasySetup);

    // Every showing starts on "Easy Setup"; closing stores the expert view.
    w->CBExpertView->setChecked(true);
    selectPage("Misc");
    w->accept();
    EXPECT_EQ(storedExpert, (std::vector<bool>{true}));
    w->show();
    EXPECT_EQ(w->ActivePage(), TFSV_Config::TabEasySetup);
}

TEST_F(EditorWindow, ClosingAsksOnlyAboutUnwrittenChanges)
{
    // Before any set arrived: never asks.
    sim->Silent = true;
    open(link.get());
    typeAndLeave("CBGier_P", "17");
    w->accept();
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_FALSE(w->isVisible());
    w.reset();
    sim->Silent = false;

    openWithSet();
    settleBoardSets();
    w->hide();
    w->show();
    ASSERT_TRUE(waitUntil([this] { return w->Model.ParamSetValid && w->Model.SetReceivedFlag; }));
    dialogs.messages.clear();
    w->accept();
    EXPECT_TRUE(dialogs.messages.empty()) << shown(dialogs).join("\n").toStdString();
    EXPECT_FALSE(w->isVisible());

    w->show();
    ASSERT_TRUE(waitUntil([this] { return w->Model.ParamSetValid && w->Model.SetReceivedFlag; }));
    const int before = field("CBGier_P")->currentText().toInt();
    // The new value always differs from the current one: 17, or 18 when 17 is already set.
    typeAndLeave("CBGier_P", QString::number(before == 17 ? 18 : 17));
    dialogs.answers = {platform::IDNO};
    w->accept();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "WARNING");
    EXPECT_TRUE(w->isVisible()) << "No keeps the window open";

    // A failed write still leaves the change unwritten.
    sim->HelmParams.S.Silent = true;
    platform::SetComboIndex(w->SE_ParamSet2, 0);
    w->SV_WriteParam->click();
    dialogs.messages.clear();
    dialogs.answers = {platform::IDYES};
    w->accept();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "WARNING");
    EXPECT_FALSE(w->isVisible());
}

TEST_F(EditorWindow, LiveChannelsFromTheBoard)
{
    openWithSet();
    platform::SetComboIndex(w->Field("CBChannel5"), 32);   // "Middle"
    platform::SetComboIndex(w->Field("CBChannel1"), 0);    // nick on channel 1
    std::array<int, 28> v{};
    v[0] = -300;
    v[1] = 200;
    sim->Send('P', 1, channels(v));
    // Channel values are clamped at both ends: -300 shows as "0" on a bar at -127, and 200 shows
    // as "254" at 127. Nick is on channel 1, so its bar shows -127 as well.
    ASSERT_TRUE(waitUntil([this] { return w->LCh[0]->text() == "0"; }, 3000));
    EXPECT_EQ(w->RxChannels[0]->value(), -127);
    EXPECT_EQ(w->LCh[1]->text(), "254");
    EXPECT_EQ(w->RxChannels[1]->value(), 127);
    EXPECT_EQ(w->PBar_Poti[0]->value(), 0);
    EXPECT_TRUE(w->LPoti_Bar[0]->text().endsWith("]=127")) << w->LPoti_Bar[0]->text().toStdString();
    EXPECT_EQ(w->BarNick->value(), -127);

    // Hidden, the editor ignores the channels.
    w->hide();
    v[0] = 50;
    // Called directly with the 58-byte payload; while hidden, the label keeps its old text.
    w->OnChannelsReceived({reinterpret_cast<const std::uint8_t *>(channels(v).constData()), 58});
    EXPECT_EQ(w->LCh[0]->text(), "0");
}

TEST_F(EditorWindow, HelpAndReset)
{
    openWithSet();
    w->CBExpertView->setChecked(true);
    selectPage("Way-Board 2");
    w->BHelpClick();
    ASSERT_EQ(dialogs.openedUrls.size(), 1);
    EXPECT_TRUE(dialogs.openedUrls[0].endsWith("SV-Parameter/Way-Board 2")) << dialogs.openedUrls[0].toStdString();

    struct Case {
        int set;      // index in the selector
        int answer;
        std::vector<int> sent;
    };
    // With set index 1, Yes sends 22 and No sends 12 as the first reset request, and Cancel sends
    // none. Index 5 ("ALL") asks nothing and sends nothing.
    for (const Case &c : {Case{1, platform::IDYES, {22}}, Case{1, platform::IDNO, {12}},
                          Case{1, platform::IDCANCEL, {}}, Case{5, platform::IDYES, {}}}) {
        sim->HelmParams.SetRequests.clear();
        dialogs.messages.clear();
        dialogs.answers = {c.answer};
        platform::SetComboIndex(w->SE_ParamSet2, c.set);
        w->BResetClick();
        EXPECT_EQ(sim->HelmParams.SetRequests.empty() ? std::vector<int>{} : std::vector<int>{sim->HelmParams.SetRequests.front()},
                  c.sent) << "set index " << c.set;
        EXPECT_EQ(dialogs.messages.empty(), c.set == 5) << "\"ALL\" asks nothing";
    }
}

} // namespace
