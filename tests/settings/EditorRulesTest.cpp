// The field rules of the editor, on its real widgets.
#include "EditorFixture.h"
#include "../support/WaitUntil.h"

#include <QCheckBox>
#include <QListWidget>

using namespace settingstest;

namespace {

// Opens the editor before every test, so each test acts on the widgets of a window that is already
// shown.
class EditorRules : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        open();
    }
    // Focus arrives through the event loop, so this polls with waitUntil instead of checking once
    // after setFocus. It returns false if the widget never gets focus.
    static bool waitForFocus(QWidget *target)
    {
        return waitUntil([target] { return target->hasFocus(); });
    }
    // A visible poti field other than the servos: a number or a poti item.
    QString potiField() const
    {
        // Returns the first visible NumberPoti control in the model's order, skipping CBServo3 to
        // CBServo5, whose leave rule clamps to 245 rather than 247. It returns an empty string
        // when no such control is visible, and the tests assert against that.
        for (const auto &c : w->Model.ValueControls)
            if (c.Kind == settings::ValueKind::NumberPoti && c.Visible && c.Name != "CBServo3" && c.Name != "CBServo4"
                && c.Name != "CBServo5")
                return c.Name;
        return {};
    }
};

TEST_F(EditorRules, LeavingAFieldKeepsItsValueInsideWhatTheSetHolds)
{
    // Which poti field exists depends on visibility, so it is looked up at run time and the test
    // stops if there is none.
    const QString poti = potiField();
    ASSERT_FALSE(poti.isEmpty());
    struct Case {
        QString field;
        QString typed;
        QString left;
    };
    // Each case gives the typed text and the text expected after leaving. Examples: empty becomes
    // "0"; "-", "1-2" and "300" in CBGier_P become 247. CBMaxFlyingRange drops to tens (1234 →
    // 1230, 2555 → 2550) and clamps -15 to 0. CBLandingPulse lifts 5 to 760 but keeps 0.
    // CBStickNeutralPoint lifts 50 to 80, keeps 0 and caps 200 at 160. CBCompassOffset caps 60 and
    // 70 at 59 but -70 only at -60.
    const Case cases[] = {
        {"CBGier_P", "", "0"},
        {"CBGier_P", "-", "247"},
        {"CBGier_P", "1-2", "247"},
        {"CBGier_P", "300", "247"},
        {"CBMaxFlyingRange", "2555", "2550"},
        {"CBMaxFlyingRange", "1234", "1230"},
        {"CBMaxFlyingRange", "-15", "0"},
        {"CBDescendRange", "x", "247"},
        {"CBLandingPulse", "5", "760"},
        {"CBLandingPulse", "0", "0"},
        {"CBLandingPulse", "1030", "1020"},
        {poti, "300", "247"},
        {"CBServo3", "300", "245"},
        {"CBStickNeutralPoint", "50", "80"},
        {"CBStickNeutralPoint", "0", "0"},
        {"CBStickNeutralPoint", "200", "160"},
        {"CBCompassOffset", "70", "59"},
        {"CBCompassOffset", "60", "59"},
        {"CBCompassOffset", "-70", "-60"},
        {"CBFailsafeTime", "255", "255"},
        {"CBFailsafeTime", "300", "255"},
        {"CBServo3OnValue", "255", "247"},
        {"CBGyroStability", "0", "1"},
        {"CBServoFilterNick", "30", "25"},
        {"CBStick_P", "21", "20"},
    };
    // The cases share one window, so each case starts from whatever the previous case left. The
    // message names the field and the typed text.
    for (const Case &c : cases) {
        typeAndLeave(c.field, c.typed);
        EXPECT_EQ(field(c.field)->currentText(), c.left) << c.field.toStdString() << " typed \"" << c.typed.toStdString() << "\"";
    }
}

TEST_F(EditorRules, APickedPotiItemIsNotReadAndTheUpDownAppliesTheSameLimits)
{
    const QString poti = potiField();
    QComboBox *c = field(poti);
    // Item 2 is picked, and then the leave handler is called directly. The item must stay picked
    // with its own text, not be read as a number and clamped.
    c->setCurrentIndex(2);
    w->CBStick_PExit(c);
    EXPECT_EQ(c->currentIndex(), 2);
    EXPECT_EQ(c->currentText(), c->itemText(2));

    // The up-down of a servo value steps to 255, the leave rule brings it to 247.
    auto *upDown = w->findChild<settings::ValueUpDown *>("CBServo3OnValue_UpDown");
    ASSERT_NE(upDown, nullptr);
    EXPECT_EQ(upDown->Max(), 255);
    field("CBServo3OnValue")->setEditText("254");
    // The up-down steps 254 up to 255, its Max, and the leave rule then brings the value down to
    // 247.
    upDown->Click(1);
    EXPECT_EQ(field("CBServo3OnValue")->currentText(), "247");
    auto *range = w->findChild<settings::ValueUpDown *>("CBMaxFlyingRange_UpDown");
    ASSERT_NE(range, nullptr);
    field("CBMaxFlyingRange")->setEditText("100");
    // The range up-down steps 100 to 110, a step of ten that matches the rounding to tens on
    // leaving.
    range->Click(1);
    EXPECT_EQ(field("CBMaxFlyingRange")->currentText(), "110");
}

TEST_F(EditorRules, TheCompassOffsetReadsBackAsTypedAtItsLimit)
{
    // An offset of 60 without the flag would be stored as a byte that means
    // "declination off"; the leave rule keeps it below.
    box("CBDisableDeclinationCalc")->setChecked(false);
    typeAndLeave("CBCompassOffset", "60");
    // The value goes from widgets to model, then to bytes, then back to widgets. Skipping
    // pullFromWidgets would store the values from before the typing.
    w->pullFromWidgets();
    w->Model.StoreParamsFromControls();
    w->Model.ShowParamsInControls();
    EXPECT_EQ(field("CBCompassOffset")->currentText(), "59");
    EXPECT_FALSE(box("CBDisableDeclinationCalc")->isChecked());
}

TEST_F(EditorRules, GpsLocksTheCompassAndReleasesItAsItWas)
{
    // The GPS and compass boxes start unticked and heading hold starts ticked, so every change
    // made by the click can be seen.
    box("CBGPS")->setChecked(false);
    box("CBCompass")->setChecked(false);
    box("CBHeadingHold")->setChecked(true);
    click("CBGPS");
    EXPECT_TRUE(box("CBCompass")->isChecked());
    EXPECT_FALSE(box("CBCompass")->isEnabled());
    EXPECT_FALSE(box("CBHeadingHold")->isChecked());
    EXPECT_TRUE(box("CBGPS1")->isChecked());
    EXPECT_TRUE(box("CBGPS2")->isChecked());
    EXPECT_FALSE(w->findChild<QWidget *>("PWayBoard1")->isHidden());
    // The second click releases the compass and keeps it as it was just before this click, which
    // was ticked.
    click("CBGPS");
    EXPECT_TRUE(box("CBCompass")->isEnabled());
    EXPECT_TRUE(box("CBCompass")->isChecked()) << "the state before the last click";

    // The mirror on the Way-Board page drives the same rule.
    box("CBGPS1")->click();
    EXPECT_TRUE(box("CBGPS")->isChecked());
    EXPECT_TRUE(box("CBGPS2")->isChecked());
    box("CBGPS2")->click();
    EXPECT_FALSE(box("CBGPS")->isChecked());
    EXPECT_TRUE(w->findChild<QWidget *>("PWayBoard1")->isHidden());
}

TEST_F(EditorRules, TheReceiverDecidesWhetherTelemetryIsSpoken)
{
    QComboBox *receiver = field("CBReceiver");
    for (int i = 0; i < receiver->count(); ++i) {
        receiver->setCurrentIndex(i);
        const bool speaks = receiver->itemText(i) == "Graupner HoTT" || receiver->itemText(i) == "Jeti satellit";
        // isHidden reads the widget's own flag. It does not depend on whether the page holding the
        // box is shown.
        EXPECT_EQ(!box("ChkSpeakAll")->isHidden(), speaks) << receiver->itemText(i).toStdString();
    }
}

TEST_F(EditorRules, OutputMappingMovesTheServoRefreshRate)
{
    // The refresh rate is set to 3 first, so the move to 4 caused by mapping an output shows.
    typeAndLeave("CBServoNickRefresh", "3");
    typeAndLeave("CBServo4", "10");
    // Ticking Out2 puts "-> Out2" at index 9 and locks servo 4's field and label. Servo 5 is
    // disabled too, servo 3 stays free, and servo 4's Out1 box stays unticked.
    click("CBServo4Out2");
    EXPECT_EQ(field("CBServo4")->currentIndex(), 9);
    EXPECT_EQ(field("CBServo4")->currentText(), "-> Out2");
    EXPECT_EQ(refresh(), 4);
    EXPECT_FALSE(field("CBServo4")->isEnabled());
    EXPECT_FALSE(w->findChild<QWidget *>("LServo4")->isEnabled());
    EXPECT_TRUE(field("CBServo3")->isEnabled());
    EXPECT_FALSE(field("CBServo5")->isEnabled());
    EXPECT_FALSE(box("CBServo4Out1")->isChecked());

    // Unticking the only box of servo 3 clears it to 0 and frees it.
    click("CBServo3Out1");
    EXPECT_EQ(field("CBServo3")->currentText(), "-> Out1");
    EXPECT_FALSE(field("CBServo3")->isEnabled());
    // Unticking the only ticked output leaves the typed text "0" with no item picked (index -1),
    // and the field is enabled again.
    click("CBServo3Out1");
    EXPECT_EQ(field("CBServo3")->currentText(), "0");
    EXPECT_EQ(field("CBServo3")->currentIndex(), -1);
    EXPECT_TRUE(field("CBServo3")->isEnabled());

    // Picking the output in the list ticks its box.
    field("CBServo3")->setCurrentIndex(8);
    EXPECT_TRUE(box("CBServo3Out1")->isChecked());
}

TEST_F(EditorRules, TheVarioFailsafeMakesEmergencyGasAPercentage)
{
    box("CBAltitudeControl")->setChecked(true);
    // With altitude control on and no vario failsafe, 150 is kept and no percent label shows.
    // Ticking the failsafe caps the value at 99 and shows the label.
    typeAndLeave("CBNotSchub", "150");
    EXPECT_EQ(field("CBNotSchub")->currentText(), "150");
    EXPECT_TRUE(w->findChild<QWidget *>("LNotGasProzent")->isHidden());
    click("CBVarioFailsafe");
    EXPECT_EQ(field("CBNotSchub")->currentText(), "99");
    EXPECT_FALSE(w->findChild<QWidget *>("LNotGasProzent")->isHidden());
    // Without altitude control there is no vario failsafe.
    box("CBAltitudeControl")->setChecked(false);
    EXPECT_FALSE(box("CBVarioFailsafe")->isChecked());
    EXPECT_FALSE(box("CBVarioFailsafe")->isEnabled());
}

TEST_F(EditorRules, VoltageAndHoverLabels)
{
    struct Case {
        const char *field;
        const char *value;
        const char *label;
        QString text;
    };
    // Under-voltage values below 50 read as tenths of a volt per cell: 35 gives 3.5 V × 3 = 10.5
    // V. From 50 up they are the whole pack in tenths, the same for every cell count: 105 gives
    // 10.5 V and 50 gives 5.0 V. A value of 0 shows "Feature DISABLED" for auto-landing and CH
    // voltage. For CBHover, 0 shows "unlimited".
    const Case cases[] = {
        {"CBUnterSpannung", "35", "LUnderVoltage", "3s = 10.5V  4s = 14.0V\n5s = 17.5V  6s = 21.0V"},
        {"CBUnterSpannung", "105", "LUnderVoltage", "3s = 10.5V  4s = 10.5V\n5s = 10.5V  6s = 10.5V"},
        {"CBUnterSpannung", "49", "LUnderVoltage", "3s = 14.7V  4s = 19.6V\n5s = 24.5V  6s = 29.4V"},
        {"CBUnterSpannung", "50", "LUnderVoltage", "3s = 5.0V  4s = 5.0V\n5s = 5.0V  6s = 5.0V"},
        {"CBUnterSpannung", "0", "LUnderVoltage", "3s = 0.0V  4s = 0.0V\n5s = 0.0V  6s = 0.0V"},
        {"CBAutoLandingVoltage", "0", "LAutoLandingVoltage", "Feature\nDISABLED"},
        {"CBCHVoltage", "0", "LCHVoltage", "Feature\nDISABLED"},
        {"CBCHVoltage", "36", "LCHVoltage", "3s = 10.8V  4s = 14.4V\n5s = 18.0V  6s = 21.6V"},
        {"CBHover", "3", "LHoverValue", "33.4 %"},
        {"CBHover", "0", "LHoverValue", "unlimited"},
    };
    for (const Case &c : cases) {
        typeAndLeave(c.field, c.value);
        EXPECT_EQ(label(c.label), c.text) << c.field << " = " << c.value;
    }
}

TEST_F(EditorRules, AltitudeModesEnableTheirFields)
{
    // Ticking the component box also ticks its mirror on the altitude page.
    box("CBAltitudeControl")->setChecked(true);
    EXPECT_TRUE(box("ChkAltitudeControl")->isChecked());
    // Vario altitude ticks and locks the switch setpoint and frees the stick neutral point. Height
    // limitation reverses both, and keeps the gain locked while the switch setpoint is ticked.
    box("RGVarioAltitude")->setChecked(true);
    EXPECT_TRUE(box("ChkUseSwitchSetpoint")->isChecked());
    EXPECT_FALSE(box("ChkUseSwitchSetpoint")->isEnabled());
    EXPECT_TRUE(field("CBStickNeutralPoint")->isEnabled());
    box("RGHeightLimitation")->setChecked(true);
    EXPECT_TRUE(box("ChkUseSwitchSetpoint")->isEnabled());
    EXPECT_FALSE(field("CBStickNeutralPoint")->isEnabled());
    EXPECT_FALSE(field("CBHoeheGain")->isEnabled()) << "height limitation with the switch setpoint";
    box("ChkUseSwitchSetpoint")->setChecked(false);
    EXPECT_TRUE(field("CBHoeheGain")->isEnabled());
    // The mirror on the altitude page drives the component box.
    box("ChkAltitudeControl")->click();
    EXPECT_FALSE(box("CBAltitudeControl")->isChecked());
    EXPECT_TRUE(w->findChild<QWidget *>("PAltitudeSettings")->isHidden());
}

TEST_F(EditorRules, TheRuleRunsWhenTheUserLeavesAField)
{
    // The Way-Board 2 page is shown with GPS ticked before the range field is focused, because Qt
    // gives no focus to a hidden widget.
    w->ShowSettingPages();
    w->CBExpertView->setChecked(true);
    const auto items = w->LBTabs->findItems("Way-Board 2", Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    w->LBTabs->setCurrentItem(items[0]);
    box("CBGPS2")->setChecked(true);
    // Focus changes only in the active window, so without this the leave rule would never be
    // reached.
    w->activateWindow();
    QComboBox *range = field("CBMaxFlyingRange");
    range->setFocus();
    ASSERT_TRUE(waitForFocus(range));
    range->setEditText("1234");
    field("CBDescendRange")->setFocus();
    ASSERT_TRUE(waitForFocus(field("CBDescendRange")));
    EXPECT_EQ(range->currentText(), "1230");
}

TEST_F(EditorRules, ChannelFieldsAndTheKeyFilter)
{
    // A channel combo always has a pick; an empty one is not left empty.
    QComboBox *ch = field("CBChannel5");
    EXPECT_FALSE(ch->isEditable());
    EXPECT_EQ(ch->count(), 33);

    QComboBox *gier = field("CBGier_P");
    gier->setFocus();
    gier->setEditText("");
    // Only digits and '-' get through the key filter, so "1a-2 ." leaves "1-2". The filter does
    // not check where '-' goes; the leave rule does that.
    for (const char *key : {"1", "a", "-", "2", " ", "."}) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromLatin1(key));
        QCoreApplication::sendEvent(gier->lineEdit(), &press);
    }
    EXPECT_EQ(gier->currentText(), "1-2");
}

TEST_F(EditorRules, ReturnInAFieldKeepsTheTypedNumber)
{
    // Return must not turn the typed number into a list item: picked, the
    // item of a poti field would be stored as a poti.
    struct Case {
        QString name;
        // The index in ParamSetBuffer where the test expects this field's value to be stored.
        int byte;
    };
    for (const Case &c : {Case{"CBGier_P", 26}, Case{"CBHoeheGain", 19}, Case{"CBCH_AltitudeEasy", 104}}) {
        QComboBox *f = field(c.name);
        const int items = f->count();
        f->setEditText("50");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // By default, Return in an editable QComboBox inserts the typed text as a new item, so an
        // unchanged count shows that no item was added.
        QCoreApplication::sendEvent(f->lineEdit(), &enter);
        EXPECT_EQ(f->count(), items) << c.name.toStdString();
        w->pullFromWidgets();
        w->Model.StoreParamsFromControls();
        EXPECT_EQ(int(w->Model.ParamSetBuffer[std::size_t(c.byte)]), 50) << c.name.toStdString();
    }
}

TEST_F(EditorRules, CorrectionsBeforeASetLeaves)
{
    typeAndLeave("CBServoNickRefresh", "2");
    // Outputs mapped onto servos 3 and 4 while the refresh rate is 2: the check raises the rate to
    // 4 and reports it once.
    platform::SetComboIndex(field("CBServo4"), 8);
    platform::SetComboIndex(field("CBServo3"), 9);
    dialogs.messages.clear();
    w->CheckParamConsistency();
    EXPECT_EQ(refresh(), 4);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Servo refresh rate adjusted, because outputs are mapped to servos.");

    struct Case {
        const char *descend, *range, *after;
    };
    // A descend range below a nonzero flying range is raised to the range plus 10, capped at 2550:
    // 300 with 1000 gives 1010, and 300 with 2550 gives 2550. A descend range of 0 (off) and 2000
    // (above 1000) are kept.
    for (const Case &c : {Case{"300", "2550", "2550"}, Case{"300", "1000", "1010"}, Case{"0", "2550", "0"},
                          Case{"2000", "1000", "2000"}}) {
        platform::SetComboText(field("CBDescendRange"), c.descend);
        platform::SetComboText(field("CBMaxFlyingRange"), c.range);
        w->CheckParamConsistency();
        EXPECT_EQ(field("CBDescendRange")->currentText(), c.after) << c.descend << " / " << c.range;
    }

    // Looping gives way to a turned mixer and to carefree.
    box("LoopUp")->setChecked(true);
    // A direction of 90 turns the mixer away from the front, so the check unticks looping and
    // shows exactly one message.
    w->Model.CDirection = 90;
    dialogs.messages.clear();
    w->CheckParamConsistency();
    EXPECT_FALSE(box("LoopUp")->isChecked());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "SV Orientation is not to front --> Looping feature disabled.");
}

} // namespace
