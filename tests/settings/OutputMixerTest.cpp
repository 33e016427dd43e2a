// The output page's LED rows, the mixer grid with its column check and
// picture, and the orientation spinners, on the editor's real widgets.
#include "EditorOnBoardFixture.h"

#include "settings/windows/PageWidgets.h"

#include "platform/ProgramFolder.h"
#include "platform/widgets/LedMatrix.h"

#include <QSignalBlocker>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QToolButton>

using namespace settingstest;

namespace {

// The tests index both arrays with the TFSV_Config row numbers (RowJ16, RowJ17, RowWarnJ16,
// RowWarnJ17), so entry i names the combo whose bits OutputLeds[i] shows.
const char *const kRowFields[4] = {"CB_J16_Bitmask", "CB_J17_Bitmask", "CB_WARN_J16_Bitmask", "CB_WARN_J17_Bitmask"};
// Only the two warning rows have an active box; the empty names of the first two rows are never
// passed to box(), because the one test using this array loops over the warning rows only.
const char *const kActiveBoxes[4] = {"", "", "CBWarnOut1Active", "CBWarnOut2Active"};

// Runs every test on the editor opened on the simulated board, with beeps counted instead of
// sounded and the expert view on before any page is shown.
class Outputs : public EditorOnBoard {
protected:
    void SetUp() override
    {
        // A failed base setup stops here instead of going on with a half-built editor.
        ASSERT_NO_FATAL_FAILURE(EditorOnBoard::SetUp());
        sim->Silent = true;
        open(link.get());
        // The clamp test resets and reads this counter to know whether a value was refused.
        w->Model.View.Beep = [this] { ++beeps; };
        w->CBExpertView->setChecked(true);
    }
    void showPage(const QString &caption)
    {
        // Clearing the selection first makes the following setCurrentItem a real change even when
        // that page is already current, so the page is entered anew on every call.
        w->LBTabs->setCurrentRow(-1);
        const auto items = w->LBTabs->findItems(caption, Qt::MatchExactly);
        // Exactly one tab entry must carry the caption, or the page cannot be picked
        // unambiguously.
        ASSERT_EQ(items.size(), 1) << caption.toStdString();
        w->LBTabs->setCurrentItem(items[0]);
        // The caption label confirms that the switch took place.
        ASSERT_EQ(w->LTabs->text(), caption);
    }
    void showOutputPage()
    {
        showPage("Channels");
        showPage("Output");
    }
    std::vector<int> litLeds(int row) const
    {
        std::vector<int> lit;
        // Bits are taken lowest first, so a field of 85 gives {0, 2, 4, 6}.
        for (int bit = 0; bit < 8; ++bit)
            if (w->OutputLeds[std::size_t(row)][std::size_t(bit)]->Lit())
                lit.push_back(bit);
        return lit;
    }
    bool rowShown(int row) const
    {
        // A row counts as shown only if none of its eight LEDs is hidden.
        return std::all_of(w->OutputLeds[std::size_t(row)].begin(), w->OutputLeds[std::size_t(row)].end(),
                           [](const QWidget *led) { return !led->isHidden(); });
    }
    void setField(const char *name, const QString &text) { platform::SetComboText(field(name), text); }
    QString fieldText(const char *name) const { return w->Field(name)->currentText(); }
    // The set byte the editor would send now.
    int storedByte(int byte)
    {
        // Order matters: the widgets' text goes into the model's values first, and only then are
        // the values packed into ParamSetBuffer; reading the buffer alone would miss edits not yet
        // pulled.
        w->pullFromWidgets();
        w->Model.StoreParamsFromControls();
        return w->Model.ParamSetBuffer[std::size_t(byte)];
    }
    void type(settings::MixerEdit *edit, const QString &text)
    {
        edit->setText(text);
        // The typed text is checked only once the edit is left, which is where the clamp and beep
        // in the tests happen.
        leave(edit);
    }
    settings::MixerEdit *mixerEdit(int motor, int column) const
    {
        // Sixteen motors of four columns, row by row: motor 2, column 1 is index 4*1+1 = 5, the
        // index the clamp test also reads in Model.MixerEdits.
        return w->MixerEdits[std::size_t(4 * (motor - 1) + column)];
    }
    QString columnHint(int column) const { return w->MixerCheckIcons[std::size_t(column)]->toolTip(); }

    int beeps = 0;
};

TEST_F(Outputs, EachRowLightsTheBitsOfItsField)
{
    // Both warning rows get their active box checked, so all four rows take part in the check
    // below.
    box("CBWarnOut1Active")->setChecked(true);
    box("CBWarnOut2Active")->setChecked(true);
    struct Case {
        QString text;
        std::vector<int> lit;
    };
    // 300 keeps only its low byte, 44 = 32+8+4, lighting bits 2, 3 and 5; the unreadable case
    // after it relies on those LEDs being left from the case before.
    const Case cases[] = {
        {"255", {0, 1, 2, 3, 4, 5, 6, 7}}, {"0", {}}, {"85", {0, 2, 4, 6}}, {"300", {2, 3, 5}},
        {"no number", {2, 3, 5}},   // leaves the LEDs as they were
    };
    for (const Case &c : cases) {
        for (const char *f : kRowFields)
            setField(f, c.text);
        showOutputPage();
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(litLeds(row), c.lit) << kRowFields[row] << " = " << c.text.toStdString();
    }
}

TEST_F(Outputs, AnLedClickWritesItsBitIntoTheField)
{
    box("CBWarnOut1Active")->setChecked(true);
    struct Case {
        int row;
        QString before;
        int bit;
        QString after;
    };
    // Traced: 255 with bit 7 cleared is 127; 300's low byte 44 with bit 0 set is 45; 45 with bit 0
    // cleared is 44; 85 with bit 1 set is 87.
    const Case cases[] = {
        {TFSV_Config::RowJ16, "255", 7, "127"},
        {TFSV_Config::RowJ17, "300", 0, "45"},   // the low 8 bits go back
        {TFSV_Config::RowJ17, "45", 0, "44"},
        {TFSV_Config::RowWarnJ16, "85", 1, "87"},
        {TFSV_Config::RowJ16, "x", 3, "x"},       // unreadable: nothing happens
    };
    for (const Case &c : cases) {
        setField(kRowFields[c.row], c.before);
        showOutputPage();
        const bool litBefore = w->OutputLeds[std::size_t(c.row)][std::size_t(c.bit)]->Lit();
        w->OutputLeds[std::size_t(c.row)][std::size_t(c.bit)]->click();
        EXPECT_EQ(fieldText(kRowFields[c.row]), c.after) << kRowFields[c.row] << " " << c.before.toStdString();
        // The LED flips exactly when the field text changed; for "x" it keeps its state.
        EXPECT_EQ(w->OutputLeds[std::size_t(c.row)][std::size_t(c.bit)]->Lit(), litBefore != (c.after != c.before));
    }
    setField("CB_J16_Bitmask", "255");
    showOutputPage();
    w->OutputLeds[TFSV_Config::RowJ16][7]->click();
    // The J16 mask travels in byte 75 of the set.
    EXPECT_EQ(storedByte(75), 127);
}

TEST_F(Outputs, TheActiveBoxFillsAndEmptiesItsWarningRow)
{
    for (int row : {TFSV_Config::RowWarnJ16, TFSV_Config::RowWarnJ17}) {
        QAbstractButton *active = box(kActiveBoxes[row]);
        // Precondition: both active boxes start unchecked on the fixture's board.
        ASSERT_FALSE(active->isChecked());
        setField(kRowFields[row], "0");
        showOutputPage();
        EXPECT_FALSE(rowShown(row));

        active->click();
        // Checking the box over an empty mask fills it with 85, bits 0, 2, 4 and 6.
        EXPECT_EQ(fieldText(kRowFields[row]), "85");
        EXPECT_TRUE(rowShown(row));
        EXPECT_EQ(litLeds(row), (std::vector<int>{0, 2, 4, 6}));

        active->click();
        EXPECT_EQ(fieldText(kRowFields[row]), "0");
        EXPECT_FALSE(rowShown(row));

        // A mask that is already nonzero is kept when the box is checked: 17 stays 17 and lights
        // bits 0 and 4.
        setField(kRowFields[row], "17");
        active->click();
        EXPECT_EQ(fieldText(kRowFields[row]), "17");
        EXPECT_EQ(litLeds(row), (std::vector<int>{0, 4}));
    }
}

TEST_F(Outputs, TheCameraLegendIgnoresClicks)
{
    setField("CB_J16_Bitmask", "170");
    showPage("Camera");
    // The legend LEDs on the camera page keep their state when clicked, and the J16 field stays
    // 170.
    for (platform::TLed *legend : w->VrUserLeds) {
        ASSERT_NE(legend, nullptr);
        const bool lit = legend->Active();
        mouseClick(legend);
        EXPECT_EQ(legend->Active(), lit) << legend->objectName().toStdString();
    }
    EXPECT_EQ(fieldText("CB_J16_Bitmask"), "170");
    EXPECT_TRUE(w->VrUserLeds[0]->Active());
    EXPECT_FALSE(w->VrUserLeds[1]->Active());
}

TEST_F(Outputs, IdleLevelLedsShowWithTheirBoxAndReachTheSet)
{
    struct Case {
        const char *blink;
        settings::LedButton *level;
        int bit;   // of byte 163
    };
    // The first blink box's level LED is bit 5 of byte 163, the second's bit 6.
    for (const Case &c : {Case{"ChkBlinkMotorActive", w->J16_Pegel, 5}, Case{"ChkBlinkMotorActive2", w->J17_Pegel, 6}}) {
        box(c.blink)->setChecked(false);
        EXPECT_TRUE(c.level->isHidden()) << c.blink;
        box(c.blink)->setChecked(true);
        EXPECT_FALSE(c.level->isHidden()) << c.blink;
        const bool before = c.level->Lit();
        c.level->click();
        EXPECT_NE(c.level->Lit(), before);
        // The stored bit follows the LED after the click.
        EXPECT_EQ((storedByte(163) >> c.bit) & 1, c.level->Lit() ? 1 : 0) << c.blink;
    }
}

TEST_F(Outputs, TheMiscOptionBoxesRunTheSharedActionToo)
{
    // The idle-level LED's box changed without its action running: the next
    // click on any option box of the Misc page brings the LED up to date.
    box("ChkBlinkMotorActive")->setChecked(true);
    ASSERT_FALSE(w->J16_Pegel->isHidden());
    for (const char *misc : {"CBErrorBeepRCLostOff", "CBTeachableCF", "CBIgnoreMagError", "CBNoSD_NoStart", "CBNoGPSFix",
                             "CBDisableDeclinationCalc", "CBFlyZoneRequired", "CBFlyZoneLand"}) {
        {
            // The blocker lets the check state change without its signal, so the level LED is left
            // out of step until the misc box is clicked.
            const QSignalBlocker quiet(box("ChkBlinkMotorActive"));
            box("ChkBlinkMotorActive")->setChecked(!box("ChkBlinkMotorActive")->isChecked());
        }
        box(misc)->click();
        EXPECT_EQ(w->J16_Pegel->isHidden(), !box("ChkBlinkMotorActive")->isChecked()) << misc;
    }
}

TEST_F(Outputs, MixerGridLayoutAndRange)
{
    // Rows and columns in order, each field holding "-128" in its font and
    // as high as its digits need, each column's sign centred below it.
    // (The pages wait for a set from the board: the grid is laid out alone.)
    QWidget *grid = mixerEdit(1, 0)->parentWidget();
    // Sizing and activating the layout by hand gives the edits real geometry without the page ever
    // being shown.
    grid->adjustSize();
    grid->layout()->activate();
    for (int motor = 1; motor <= 16; ++motor)
        for (int column = 0; column < 4; ++column) {
            const QLineEdit *edit = mixerEdit(motor, column);
            const QRect g = edit->geometry();
            // Each edit is at least 45 pixels wide, or wider if "-128" needs more in its font.
            EXPECT_GE(g.width(), std::max(45, edit->fontMetrics().horizontalAdvance("-128"))) << motor << "," << column;
            EXPECT_GE(g.height(), edit->sizeHint().height()) << motor;
            EXPECT_EQ(edit->maxLength(), 4);
            if (column > 0) {
                EXPECT_GT(g.left(), mixerEdit(motor, column - 1)->geometry().right());
            }
            if (motor > 1) {
                EXPECT_GT(g.top(), mixerEdit(motor - 1, column)->geometry().bottom());
            }
            const QLabel *sign = w->MixerCheckIcons[std::size_t(column)];
            // The column's check sign sits within one pixel of the column's centre, below the last
            // motor row.
            EXPECT_LE(std::abs(sign->geometry().center().x() - g.center().x()), 1) << column;
            EXPECT_GT(sign->y(), mixerEdit(16, 0)->geometry().bottom());
        }
    // A grid filled from no set shows 0.
    EXPECT_EQ(mixerEdit(1, 0)->text(), "0");
}

TEST_F(Outputs, MixerValuesOutsideTheRangeAreClampedWithABeep)
{
    settings::MixerEdit *edit = mixerEdit(2, 1);
    // A held value of 40 first, so the first case has something to replace.
    type(edit, "40");
    struct Case {
        QString typed;
        QString left;
        int beeps;
    };
    // 200 and -200 are clamped to 125 and -125 with one beep each; a lone "-" also ends as -125
    // with a beep; 77 is in range and is taken silently; the model's value follows the text each
    // time.
    for (const Case &c : {Case{"200", "125", 1}, Case{"-200", "-125", 1}, Case{"-", "-125", 1}, Case{"77", "77", 0}}) {
        beeps = 0;
        type(edit, c.typed);
        EXPECT_EQ(edit->text(), c.left) << c.typed.toStdString();
        EXPECT_EQ(beeps, c.beeps) << c.typed.toStdString();
        EXPECT_EQ(w->Model.MixerEdits[5], c.left.toInt());
    }

    // Letters are not taken; Escape brings back the value held.
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    // A letter key is refused, so the held 77 stays.
    QCoreApplication::sendEvent(edit, &letter);
    EXPECT_EQ(edit->text(), "77");
    edit->setText("12");
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape throws away the uncommitted "12" and shows the held 77 again.
    QCoreApplication::sendEvent(edit, &escape);
    EXPECT_EQ(edit->text(), "77");
    EXPECT_TRUE(w->isVisible()) << "Escape in an edit does not close the window";
}

TEST_F(Outputs, TheSpinnersTurnInStepsOf15)
{
    QStringList steps;
    // Each Down click adds one step of 15 degrees to CBOrientation: 24 clicks run 1 to 23 and then
    // wrap to 0, a full 360 degrees.
    for (int k = 0; k < 24; ++k) {
        w->BCDirectionDown->click();
        steps << fieldText("CBOrientation");
    }
    QStringList expected;
    for (int k = 1; k <= 23; ++k)
        expected << QString::number(k);
    expected << "0";
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(w->CDirection->Heading(), 0);

    // Up from 0 wraps back to step 23, 23*15 = 345 degrees, and byte 100 stores the step, not the
    // degrees.
    w->BCDirectionUp->click();
    EXPECT_EQ(w->CDirection->Heading(), 345);
    EXPECT_EQ(storedByte(100), 23);

    w->BCCamDirectionDown->click();
    w->BCCamDirectionDown->click();
    // Two Down clicks are 2*15 = 30 degrees; the camera step goes to byte 56.
    EXPECT_EQ(w->CCamDirection->Heading(), 30);
    EXPECT_EQ(fieldText("CBCamOrientation"), "2");
    EXPECT_EQ(storedByte(56), 2);
}

TEST_F(Outputs, TheMixerPictureIsFoundByNameBesideTheProgram)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString program = root.filePath("program");
    ASSERT_TRUE(QDir().mkpath(program));
    const platform::ScopedProgramFolder programFolder(program);
    QImage picture(20, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(program + "/Hexa.bmp", "BMP"));
    ASSERT_TRUE(picture.save(root.filePath("Outside.bmp"), "BMP"));

    struct Case {
        QString name;
        bool shown;
    };
    // "Hexa.v2" still finds Hexa.bmp; "Missing" has no file; "../Outside" names a picture that
    // exists one folder up, yet nothing is shown, so only the program folder is searched. All
    // three picture labels must agree.
    for (const Case &c : {Case{"Hexa.v2", true}, Case{"Missing", false}, Case{"Hexa", true}, Case{"../Outside", false}}) {
        w->EMixerName->setText(c.name);
        showPage("Mixer-SETUP");
        for (const QLabel *l : {w->ImageMixer, w->ImageMixer2, w->ImageMixerEasy})
            EXPECT_EQ(!l->pixmap().isNull(), c.shown) << c.name.toStdString() << " " << l->objectName().toStdString();
    }
}

// ---- With the board ----------------------------------------------------------

using OutputsOnBoard = EditorOnBoard;

TEST_F(OutputsOnBoard, ASetAndMixerFromTheBoardShowInTheRowsGridAndDials)
{
    settings::ParamSet s = boardSet(9);
    s[75] = 85;
    s[77] = 0;
    s[79] = 0;
    s[80] = 170;
    s[100] = 5;
    s[56] = 23;
    // Three motor rows; motor 3 has Gas -1.
    const QByteArray mixer = mixerRecord("Quad", {{64, 64, 0, 10}, {64, -64, 0, -10}, {-1, 10, 0, 0}});
    ASSERT_TRUE(openWithBoard(s, mixer));
    w->Model.View.Beep = [] {};
    // The same as litLeds; this fixture is plain EditorOnBoard, without the Outputs helpers.
    auto lit = [this](int row) {
        std::vector<int> out;
        for (int bit = 0; bit < 8; ++bit)
            if (w->OutputLeds[std::size_t(row)][std::size_t(bit)]->Lit())
                out.push_back(bit);
        return out;
    };
    EXPECT_EQ(lit(TFSV_Config::RowJ16), (std::vector<int>{0, 2, 4, 6}));
    EXPECT_EQ(lit(TFSV_Config::RowJ17), std::vector<int>{});
    // Byte 79 = 0 leaves warning output 1 inactive with its row hidden; byte 80 = 170 checks
    // warning output 2 and lights bits 1, 3, 5 and 7.
    EXPECT_FALSE(box("CBWarnOut1Active")->isChecked());
    EXPECT_TRUE(w->OutputLeds[TFSV_Config::RowWarnJ16][0]->isHidden());
    EXPECT_TRUE(box("CBWarnOut2Active")->isChecked());
    EXPECT_FALSE(w->OutputLeds[TFSV_Config::RowWarnJ17][0]->isHidden());
    EXPECT_EQ(lit(TFSV_Config::RowWarnJ17), (std::vector<int>{1, 3, 5, 7}));
    // Steps times 15 degrees: byte 100 = 5 gives 75, byte 56 = 23 gives 345.
    EXPECT_EQ(w->CDirection->Heading(), 75);
    EXPECT_EQ(w->CCamDirection->Heading(), 345);

    // The mixer: motor 3 with Gas -1 is no motor, so every column adds up.
    EXPECT_EQ(w->EMixerName->text(), "Quad");
    // Index 5 is motor 2, column 1.
    EXPECT_EQ(w->MixerEdits[5]->text(), "-64");
    for (int column : {1, 2, 3})
        EXPECT_EQ(w->MixerCheckIcons[std::size_t(column)]->toolTip(), "Values are okay") << column;
    // Column 0 carries no sign and no hint.
    EXPECT_TRUE(w->MixerCheckIcons[0]->pixmap().isNull());
    EXPECT_TRUE(w->MixerCheckIcons[0]->toolTip().isEmpty());

    // Gas 0 makes it a motor; its Nick upsets the column, and only that one.
    QLineEdit *gas3 = w->MixerEdits[8];
    gas3->setText("0");
    leave(gas3);
    // Column 1 was 64 + -64 = 0 over motors 1 and 2; counting motor 3 adds its 10, while columns 2
    // and 3 gain its 0s and stay as they were.
    EXPECT_EQ(w->MixerCheckIcons[1]->toolTip(), "Please check your values !");
    EXPECT_FALSE(w->MixerCheckIcons[1]->pixmap().isNull());
    EXPECT_EQ(w->MixerCheckIcons[2]->toolTip(), "Values are okay");
    EXPECT_EQ(w->MixerCheckIcons[3]->toolTip(), "Values are okay");
}

} // namespace
