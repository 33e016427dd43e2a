// The "Easy Setup" page of the editor: the copies from the expert pages and
// back, the altitude and GPS boxes and the gas bar, on the real widgets.
#include "EditorOnBoardFixture.h"

#include <QCheckBox>
#include <QListWidget>
#include <QProgressBar>
#include <QToolButton>

using namespace settingstest;

namespace {

// Tests on this fixture work on the editor's own page state, with no set from the board.
class EasySetup : public EditorOnBoard {
protected:
    void SetUp() override
    {
        // Stops SetUp here if the port or the simulator failed, before open is handed a link.
        ASSERT_NO_FATAL_FAILURE(EditorOnBoard::SetUp());
        sim->Silent = true;   // no set arrives unless a test asks for one
        // Opened only after the simulator is silenced, so the window's first showing cannot pick
        // up a set.
        open(link.get());
    }
    // Selects a page by its exact caption; a missing or repeated caption fails the assertion.
    void showPage(const QString &caption)
    {
        const auto items = w->LBTabs->findItems(caption, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        w->LBTabs->setCurrentItem(items[0]);
    }
    // A channel frame: two zero bytes, then 28 channel values as 16-bit little-endian, with only
    // channel 1 set. For -50, the low byte is 0xCE and the high byte is 0xFF.
    static QByteArray channels(int channel1)
    {
        QByteArray p(2 + 2 * 28, '\0');
        p[2] = char(channel1 & 0xFF);
        p[3] = char((channel1 >> 8) & 0xFF);
        return p;
    }
};

using EasySetupOnBoard = EditorOnBoard;

// Uses the plain board fixture, so the simulator answers and the set built here reaches the page
// through the link.
TEST_F(EasySetupOnBoard, AfterASetArrivesThePageMatchesTheExpertPages)
{
    settings::ParamSet s = boardSet(71);
    s[14] = 0x21;                      // altitude control and GPS; no switch for the setpoint
    s[165] = (s[165] & 0x9C) | 0x61;   // height limitation, no acoustic vario, dynamic position hold, teachable carefree
    s[17] = 31;                        // setpoint "ON"
    s[82] = 32;                        // GPS mode "PH"
    s[101] = 5;                        // carefree on channel 5
    s[119] = 20;                       // start/land on serial channel 4
    s[23] = 100;
    s[104] = 120;
    const QByteArray name("Easy one");
    // Clears the whole name area to the end of the set, so no byte of the seeded name survives the
    // shorter name.
    std::fill(s.begin() + settings::setbyte::Name, s.end(), 0);
    std::copy(name.begin(), name.end(), s.begin() + settings::setbyte::Name);
    // Stops here if set and mixer never arrived, rather than checking widgets of no set.
    ASSERT_TRUE(openWithBoard(s, mixerRecord("QuadX", {})));

    EXPECT_EQ(w->ENameEasy->text(), "Easy one");
    EXPECT_EQ(w->EName->text(), "Easy one");
    EXPECT_TRUE(w->ChkAltitudeEasy->isChecked());
    EXPECT_TRUE(w->CBGPS_Easy->isChecked());
    EXPECT_TRUE(w->CBShiftablePHEasy->isChecked());
    EXPECT_TRUE(w->CBTeachableCFEasy->isChecked());
    const std::pair<QComboBox *, QString> copies[] = {
        {w->CBMaxHoeheEasy, "CBMaxHoehe"}, {w->CB_GPS_ModeControlEasy, "CB_GPS_ModeControl"},
        {w->CBOrientationModeControlEasy, "CBOrientationModeControl"},
        {w->CBStartLandChannelEasy, "CBStartLandChannel"}, {w->CBStickNeutralPointEasy, "CBStickNeutralPoint"},
        {w->CBCH_AltitudeEasy, "CBCH_Altitude"}};
    // Both the shown text and the item count must match, so each easy list holds the same items as
    // its expert list.
    for (const auto &[easy, expert] : copies) {
        EXPECT_EQ(easy->currentText(), field(expert)->currentText()) << expert.toStdString();
        EXPECT_EQ(easy->count(), field(expert)->count()) << expert.toStdString();
    }
    EXPECT_EQ(w->CBMaxHoeheEasy->currentText(), "ON");
    EXPECT_EQ(w->CB_GPS_ModeControlEasy->currentText(), "PH");
    EXPECT_EQ(w->CBStartLandChannelEasy->currentText(), "Ser Ch4");
    EXPECT_EQ(w->CBStickNeutralPointEasy->currentText(), "100");
    EXPECT_EQ(w->CBCH_AltitudeEasy->currentText(), "120");
    EXPECT_EQ(w->EMixerNameEasy->text(), "QuadX");
    EXPECT_EQ(w->LAltitudeMode->text(), "Height limitation control");

    // The copies ran no handler of the page: the altitude box's rule would
    // have chosen vario control and the acoustic vario.
    EXPECT_TRUE(box("RGHeightLimitation")->isChecked());
    EXPECT_FALSE(box("ChkAcousticVario")->isChecked());

    // Switched off on the expert page, shown again: still nothing changes there.
    w->CBExpertView->setChecked(true);
    // A click, so the expert box's own handler runs and switches altitude control off there.
    box("ChkAltitudeControl")->click();
    // Leaving for another page and coming back to row 0 makes the easy page show again and copy
    // from the expert pages.
    const auto items = w->LBTabs->findItems("Output", Qt::MatchExactly);
    w->LBTabs->setCurrentItem(items[0]);
    w->LBTabs->setCurrentRow(0);
    EXPECT_EQ(w->ActivePage(), TFSV_Config::TabEasySetup);
    EXPECT_FALSE(w->ChkAltitudeEasy->isChecked());
    EXPECT_FALSE(box("CBAltitudeControl")->isChecked());
    // The showing copies the state without running the easy box's rule, so the set's height
    // limitation and vario choice remain.
    EXPECT_TRUE(box("RGHeightLimitation")->isChecked());
    EXPECT_FALSE(box("ChkAcousticVario")->isChecked());
}

TEST_F(EasySetup, AChoiceReachesItsExpertListAtOnce)
{
    struct Case {
        QComboBox *easy;
        QString expert;
        QString item;
        bool onLeaving;   // the carefree list copies only when it is left
    };
    const Case cases[] = {
        {w->CBMaxHoeheEasy, "CBMaxHoehe", "ON", false},
        {w->CB_GPS_ModeControlEasy, "CB_GPS_ModeControl", "PH", false},
        {w->CBStartLandChannelEasy, "CBStartLandChannel", "Ch 7", false},
        {w->CBOrientationModeControlEasy, "CBOrientationModeControl", "Ch 3", true},
    };
    for (const Case &c : cases) {
        // Kept so the carefree case can show that its expert list is unchanged until the list is
        // left.
        const QString before = field(c.expert)->currentText();
        c.easy->setCurrentIndex(c.easy->findText(c.item));
        EXPECT_EQ(field(c.expert)->currentText(), c.onLeaving ? before : c.item) << c.expert.toStdString();
        // The focus-out triggers the carefree copy; for the other lists it must leave the value
        // already copied alone.
        leave(c.easy);
        EXPECT_EQ(field(c.expert)->currentText(), c.item) << c.expert.toStdString();
        // The same index as well, so the easy list and its expert list keep their items in the
        // same order.
        EXPECT_EQ(field(c.expert)->currentIndex(), c.easy->currentIndex()) << c.expert.toStdString();
    }
}

TEST_F(EasySetup, NumbersFollowTheLeaveRules)
{
    // 300 is above the range and is cut to 247 at once, in the easy box and in the expert list,
    // without leaving.
    w->CBCH_AltitudeEasy->setEditText("300");
    EXPECT_EQ(w->CBCH_AltitudeEasy->currentText(), "247");
    EXPECT_EQ(field("CBCH_Altitude")->currentText(), "247");
    w->CBCH_AltitudeEasy->setEditText("35");
    EXPECT_EQ(field("CBCH_Altitude")->currentText(), "35");

    // The neutral point is copied as typed and limited when left.
    w->CBStickNeutralPointEasy->setEditText("50");
    EXPECT_EQ(field("CBStickNeutralPoint")->currentText(), "50");
    // On leaving, 50 is raised to 80 in both the easy box and the expert list.
    leave(w->CBStickNeutralPointEasy);
    EXPECT_EQ(w->CBStickNeutralPointEasy->currentText(), "80");
    EXPECT_EQ(field("CBStickNeutralPoint")->currentText(), "80");
}

TEST_F(EasySetup, TheAltitudeBoxChoosesVarioControl)
{
    // Puts the expert page in height limitation, with no switch setpoint and no acoustic vario, so
    // each change the click makes is visible.
    box("ChkAltitudeControl")->setChecked(false);
    box("RGHeightLimitation")->setChecked(true);
    box("ChkUseSwitchSetpoint")->setChecked(false);
    box("ChkAcousticVario")->setChecked(false);
    // Refreshes the page from the expert boxes, so the mode label starts out on height limitation.
    w->TabEasySetupShow();
    EXPECT_EQ(w->LAltitudeMode->text(), "Height limitation control");

    // Checking turns on both altitude boxes and chooses vario control with switch setpoint and
    // acoustic vario. It also shows the altitude panel and enables the neutral point.
    w->ChkAltitudeEasy->click();
    EXPECT_TRUE(box("ChkAltitudeControl")->isChecked());
    EXPECT_TRUE(box("CBAltitudeControl")->isChecked());
    EXPECT_TRUE(box("RGVarioAltitude")->isChecked());
    EXPECT_FALSE(box("RGHeightLimitation")->isChecked());
    EXPECT_TRUE(box("ChkUseSwitchSetpoint")->isChecked());
    EXPECT_TRUE(box("ChkAcousticVario")->isChecked());
    EXPECT_FALSE(w->findChild<QWidget *>("PAltitudeSettings")->isHidden());
    EXPECT_TRUE(field("CBStickNeutralPoint")->isEnabled());
    EXPECT_EQ(w->LAltitudeMode->text(), "Vario altitude control");

    // Unchecking turns off only the two altitude boxes; the vario choice and its label stay.
    w->ChkAltitudeEasy->click();
    EXPECT_FALSE(box("ChkAltitudeControl")->isChecked());
    EXPECT_FALSE(box("CBAltitudeControl")->isChecked());
    EXPECT_TRUE(box("RGVarioAltitude")->isChecked());
    EXPECT_EQ(w->LAltitudeMode->text(), "Vario altitude control");
}

TEST_F(EasySetup, TheGasBarTakesTheStickAsNeutralPoint)
{
    struct Case {
        int stick;
        QString neutral;
        bool byButton;
    };
    // Stick -50 shows 77 and gives neutral 80, stick 100 shows 227 and gives 160, and stick -127
    // shows 0 and gives 0. The button is used once, the bar twice.
    for (const Case &c : {Case{-50, "80", false}, Case{100, "160", true}, Case{-127, "0", false}}) {
        const QByteArray p = channels(c.stick);   // gas is on channel 1 at the first showing
        // The frame goes straight to the handler as a byte pointer and length, not through the
        // link.
        w->OnChannelsReceived({reinterpret_cast<const std::uint8_t *>(p.constData()), int(p.size())});
        EXPECT_EQ(w->LGasWert->text(), QString::number(c.stick + 127));
        if (c.byButton)
            w->SpeedButton1->click();
        else
            mouseClick(w->VrBarGas);
        EXPECT_EQ(w->CBStickNeutralPointEasy->currentText(), c.neutral) << c.stick;
        EXPECT_EQ(field("CBStickNeutralPoint")->currentText(), c.neutral) << c.stick;
    }
}

TEST_F(EasySetup, CheckBoxesDriveTheirExpertBoxes)
{
    // Both start off, so the click has to turn each of them on.
    box("CBGPS")->setChecked(false);
    box("CBCompass")->setChecked(false);
    w->CBGPS_Easy->click();
    EXPECT_TRUE(box("CBGPS")->isChecked());
    EXPECT_TRUE(box("CBCompass")->isChecked());
    EXPECT_FALSE(box("CBCompass")->isEnabled());

    const std::pair<QCheckBox *, QString> mirrors[] = {{w->CBShiftablePHEasy, "CBShiftablePH"},
                                                       {w->CBTeachableCFEasy, "CBTeachableCF"}};
    for (const auto &[easy, expert] : mirrors) {
        // Each box is flipped from whatever state it has, so the check holds for any set.
        const bool before = box(expert)->isChecked();
        easy->setChecked(!before);
        EXPECT_EQ(box(expert)->isChecked(), !before) << expert.toStdString();
    }

    // While a set is written into the controls the boxes do nothing.
    w->Model.FillingControls = 1;
    w->CBGPS_Easy->click();
    w->ChkAltitudeEasy->click();
    w->Model.FillingControls = 0;
    // GPS stays checked from the earlier click, and altitude control stays off.
    EXPECT_TRUE(box("CBGPS")->isChecked());
    EXPECT_FALSE(box("ChkAltitudeControl")->isChecked());
}

TEST_F(EasySetup, ModeClickRefreshesThePageUnlessASetIsBeingShown)
{
    // Set after opening, so the easy copy only shows the name after a refresh.
    w->EName->setText("Later");
    for (QWidget *clicked : {static_cast<QWidget *>(w->Label153), static_cast<QWidget *>(w->LGasWert)}) {
        // Cleared each time, so whether the click copied the name can be seen.
        w->ENameEasy->clear();
        w->Model.FillingControls = 1;
        mouseClick(clicked);
        EXPECT_EQ(w->ENameEasy->text(), "");
        w->Model.FillingControls = 0;
        // With FillingControls back at zero, the same click copies the expert name.
        mouseClick(clicked);
        EXPECT_EQ(w->ENameEasy->text(), "Later");
    }
}

TEST_F(EasySetup, TheSetNameCopiesBackTheMixerNameTakesNoTyping)
{
    w->ENameEasy->setText("Mine");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Return in the easy name copies it to the expert name.
    QCoreApplication::sendEvent(w->ENameEasy, &enter);
    EXPECT_EQ(w->EName->text(), "Mine");

    const QString before = w->EMixerNameEasy->text();
    // Key code X carries the text "x" and then "1"; with the backspace, none of them may change
    // the read-only mixer name.
    for (const char *key : {"x", "1"}) {
        QKeyEvent k(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QString::fromLatin1(key));
        QCoreApplication::sendEvent(w->EMixerNameEasy, &k);
    }
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QCoreApplication::sendEvent(w->EMixerNameEasy, &backspace);
    EXPECT_EQ(w->EMixerNameEasy->text(), before);
    EXPECT_TRUE(w->EMixerNameEasy->isReadOnly());
}

} // namespace
