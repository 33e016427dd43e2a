// The motor-controller settings window against the simulated HelmBoard and
// the controllers behind it.
#include "BoardPtyFixture.h"

#include "settings/model/SBConfigRecord.h"
#include "settings/windows/USB_Config.h"

#include "platform/widgets/SetFromCode.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

using namespace settingstest;

namespace {

// Wraps the settings window around the fixture's link to the simulated board. Motors are numbered
// from 1, and combo index 0 stands for the "ALL" address 0.
class SpinBoard : public BoardPty {
protected:
    void SetUp() override
    {
        // A fatal failure in the base setup stops here, before a window is built on a link that
        // may not be there.
        ASSERT_NO_FATAL_FAILURE(BoardPty::SetUp());
        w = std::make_unique<TFSB_Config>(nullptr, link.get());
    }
    void TearDown() override
    {
        // The window was handed the raw link pointer, so it is dropped while the fixture's link is
        // still in place.
        w.reset();
        BoardPty::TearDown();
    }
    sim::SimMotorConfig &motors() { return sim->Motors; }
    // Controllers are numbered from 1, so motor(1) is Motors[0].
    sim::SimMotorConfig::Controller &motor(int n) { return sim->Motors.Motors[std::size_t(n - 1)]; }
    void choose(int index) { w->CBMotorAddress->setCurrentIndex(index); }   // as the user does
    QList<QCheckBox *> valueBoxes() const
    {
        return {w->ChkPWMScaling, w->ChkmaxCurrent, w->ChkTempLimit, w->ChkCurrentScaling, w->ChkDirection,
                w->ChkStartPWM};
    }
    // Bits 0..5 as the six value boxes stand, in the order of a write's mask.
    int boxesTicked() const
    {
        int m = 0;
        const auto boxes = valueBoxes();
        for (int i = 0; i < boxes.size(); ++i)
            m |= boxes[i]->isChecked() ? 1 << i : 0;
        return m;
    }
    void tickAll(bool on)
    {
        for (QCheckBox *b : valueBoxes())
            b->setChecked(on);
    }

    std::unique_ptr<TFSB_Config> w;
};

TEST_F(SpinBoard, TheWorkedWriteSendsItsRecordAndReadsTheMotorBack)
{
    choose(3);
    w->EPWMScaling->setValue(255);
    w->EmaxCurrent->setValue(30);
    w->ETempLimit->setValue(99);
    w->ECurrentScaling->setValue(64);
    w->EStartPWM->setValue(2);
    w->ChkReverseDirection->setChecked(true);
    tickAll(true);
    w->ChkStoreEEPROM->setChecked(true);
    ASSERT_FALSE(w->SBExtendedSet);

    w->SB_WriteParam->click();
    ASSERT_EQ(motors().Writes.size(), 1u);
    // The record, byte by byte: address 3; revision 02; mask 0x3F plus 0x80 for the EEPROM store
    // (bf); PWM scaling 255 (ff); current 30 (1e); temperature 99 (63); current scaling 64 (40);
    // configuration 05, which is start PWM 2 shifted into bits 1..3 (4) plus reverse direction in
    // bit 0; then the check byte.
    EXPECT_EQ(motors().Writes[0].toHex(' '), "03 02 bf ff 1e 63 40 05 30");
    EXPECT_TRUE(dialogs.messages.empty()) << shown().join('\n').toStdString();
    EXPECT_EQ(w->windowTitle(), "Setting successful written.");
    // One motor written: it is read back, and shows what it took.
    EXPECT_EQ(motors().Reads, std::vector<std::uint8_t>({3}));
    EXPECT_EQ(motor(3).currentLimit, 30);
    EXPECT_EQ(motor(3).config, 0x05);
    EXPECT_EQ(w->EmaxCurrent->value(), 30);
    EXPECT_EQ(w->EStartPWM->value(), 2);
    EXPECT_TRUE(w->ChkReverseDirection->isChecked());
    // The pollTimer log holds two false/true pairs, one for the write and one for the read-back of
    // motor 3.
    EXPECT_EQ(pollTimer, std::vector<bool>({false, true, false, true}));
}

TEST_F(SpinBoard, AWrongCheckByteIsAnsweredWithTheChecksumError)
{
    const QByteArray before = QByteArray::number(motor(1).currentLimit);
    // Address 1, revision 2, mask 0x02 (current limit only), limit 77, and a check byte of 0 that
    // does not match. The frame goes past the window, straight to the simulated board.
    const std::uint8_t record[] = {1, 2, 0x02, 0, 77, 0, 0, 0, 0x00};
    link->SendFrame('w', 1, sizeof record, record);
    ASSERT_TRUE(waitUntil([&] { return !dialogs.messages.empty(); }));
    EXPECT_EQ(shown(), QStringList{"ERROR: Communication checksum error."});
    // The error answer still counts as a finished write, and the controller keeps its old limit.
    EXPECT_EQ(w->SBWriteDone, 1);
    EXPECT_EQ(QByteArray::number(motor(1).currentLimit), before);
}

TEST_F(SpinBoard, RestoreDefaultsOnAllSendsTheDefaultsMaskToMotorZero)
{
    motor(2).currentLimit = 7;
    choose(0);
    // Reading is off for "ALL". A defaults restore goes to address 0 with mask 0x40, and it sets
    // motor 2 back to its default limit.
    EXPECT_FALSE(w->SV_ReadParam->isEnabled());
    tickAll(true);
    w->BRestoreDefaults->click();
    ASSERT_EQ(motors().Writes.size(), 1u);
    const QByteArray r = motors().Writes[0];
    EXPECT_EQ(std::uint8_t(r[0]), 0);
    EXPECT_EQ(std::uint8_t(r[2]), 0x40);
    EXPECT_EQ(std::uint8_t(r[8]), sim::SimMotorConfig::CheckByte(r));
    EXPECT_EQ(motor(2).currentLimit, sim::SimMotorConfig::Defaults().currentLimit);
    // Through the HelmBoard, nothing is read back after a write to "ALL".
    EXPECT_TRUE(motors().Reads.empty());
    EXPECT_TRUE(dialogs.messages.empty()) << shown().join('\n').toStdString();

    // Straight at a motor controller the settings are read back all the same.
    link->LastFrameAddress = settings::SBDirectLinkAddress;
    w->BRestoreDefaults->click();
    EXPECT_EQ(motors().Reads, std::vector<std::uint8_t>({0}));

    // Choosing a single motor turns reading on again.
    choose(2);
    EXPECT_TRUE(w->SV_ReadParam->isEnabled());
}

TEST_F(SpinBoard, TheRevisionDecidesTheSetAndTheNextWriteFollowsIt)
{
    // Each row gives the revision and configuration byte the controller holds, whether the
    // extended set shows with its 220-high box (55 otherwise), the rows expected after reading,
    // and the revision and configuration the next write sends.
    const struct {
        std::uint8_t revision, config;
        bool extended;
        int height;
        bool testToneOff, tenKHz, freeWheelOff;
        const char *timing;
        std::uint8_t writtenRevision, writtenConfig;
    } cases[] = {
        {0x12, 0xC0 | 0x20 | 0x10 | 0x0B, true, 220, true, true, true, "13°", 0x16, 0xFB},
        {0x06, 0x80 | 0x04, true, 220, false, false, false, "28°", 0x06, 0x84},
        {0x16, 0x40, true, 220, true, false, false, "18°", 0x16, 0x40},
        {0x02, 0xF5, false, 55, false, false, false, "24°", 0x02, 0x05},
    };
    // On the non-extended revision 0x02 only bits 0..3 survive: 0xF5 shows as reverse direction
    // with start PWM (0xF5 >> 1) & 7 = 2, and it is written as 0x05. Revision 0x12 is written back
    // as 0x16.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.revision);
        // A fresh set of rows for each controller.
        platform::SetChecked(w->ChkTestToneOff, false);
        platform::SetChecked(w->RB20kHz, true);
        platform::SetChecked(w->ChkActiveFreeWheelOff, false);
        platform::SetComboIndex(w->CBTiming, 1);
        // Defaults come first, so no value from the previous row's controller carries over.
        motor(1) = sim::SimMotorConfig::Defaults();
        motor(1).present = true;
        motor(1).revision = c.revision;
        motor(1).config = c.config;
        choose(1);
        w->SV_ReadParam->click();
        ASSERT_TRUE(dialogs.messages.empty()) << shown().join('\n').toStdString();
        EXPECT_EQ(w->SBExtendedSet, c.extended);
        EXPECT_EQ(w->GBConfig->maximumHeight(), c.height);
        EXPECT_EQ(w->ChkTestToneOff->isChecked(), c.testToneOff);
        EXPECT_EQ(w->RB10kHz->isChecked(), c.tenKHz);
        EXPECT_EQ(w->RB20kHz->isChecked(), !c.tenKHz);
        EXPECT_EQ(w->ChkActiveFreeWheelOff->isChecked(), c.freeWheelOff);
        EXPECT_EQ(w->CBTiming->currentText(), QString::fromUtf8(c.timing));
        EXPECT_EQ(w->ChkReverseDirection->isChecked(), bool(c.config & 1));
        EXPECT_EQ(w->EStartPWM->value(), (c.config >> 1) & 7);

        w->SB_WriteParam->click();
        const QByteArray r = motors().Writes.back();
        EXPECT_EQ(std::uint8_t(r[1]), c.writtenRevision);
        EXPECT_EQ(std::uint8_t(r[7]), c.writtenConfig);
        EXPECT_EQ(std::uint8_t(r[8]), sim::SimMotorConfig::CheckByte(r));
    }
}

TEST_F(SpinBoard, AnIncompatibleRevisionIsRefusedOnEveryTryThenTheReadTimesOut)
{
    // Each of the five tries is answered with the incompatibility error. After the last one, the
    // read ends with a timeout, leaving the fields as they were and SBReadDone at zero.
    motor(1).revision = 3;
    const int before = w->EmaxCurrent->value();
    w->SV_ReadParam->click();
    QStringList expected(5, "ERROR: Read Error - Data incompatible !");
    expected << "ERROR: Communication timeout!";
    EXPECT_EQ(shown(), expected);
    EXPECT_EQ(motors().Reads.size(), 5u);
    EXPECT_EQ(dialogs.messages.back().icon, platform::MsgIcon::Error);
    EXPECT_EQ(w->EmaxCurrent->value(), before);
    EXPECT_EQ(w->SBReadDone, 0);
    // The five tries together make a single false/true pair in pollTimer.
    EXPECT_EQ(pollTimer, std::vector<bool>({false, true}));
}

TEST_F(SpinBoard, OnlyAWriteAnswerFromAnotherBoardThanTheWayBoardIsTaken)
{
    w->setWindowTitle("Spin-Board settings");
    // Write answers from board 2 leave the title, the count and the messages untouched; only the
    // answer from board 1 below is taken.
    sim->Send('W', 2, bytes({1, 0}));
    sim->Send('W', 2, bytes({0, 3}));
    ASSERT_TRUE(LinkReadAllSent(*link, *sim));
    EXPECT_EQ(w->windowTitle(), "Spin-Board settings");
    EXPECT_EQ(w->SBWriteDone, 0);
    EXPECT_TRUE(dialogs.messages.empty());

    sim->Send('W', 1, bytes({1, 0}));
    ASSERT_TRUE(waitUntil([&] { return w->SBWriteDone == 1; }));
    EXPECT_EQ(w->windowTitle(), "Setting successful written.");
}

TEST_F(SpinBoard, ErrorAnswersShowTheControllersTexts)
{
    // Code 6 has its own text only for reads; on a write it falls back to the unknown-error text,
    // as code 9 does.
    const struct {
        int code;
        const char *read, *write;
    } cases[] = {
        {1, "Motor is running - please stop for configuration", "Motor is running - please stop for configuration"},
        {2, "Motor not present or disabled in mixer settings.", "Motor not present or disabled in mixer settings."},
        {3, "Spin-Board hardware has no configuration support.", "Spin-Board hardware has no configuration support."},
        {4, "Software of Spin-Board not compatible.", "Software of Spin-Board not compatible."},
        {5, "Communication checksum error.", "Communication checksum error."},
        {6, "Reading data from 'ALL' is not possible.", "Unknown error no. 6"},
        {9, "Unknown error no. 9", "Unknown error no. 9"},
    };
    choose(1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        motors().ForcedError = c.code;
        dialogs.messages.clear();
        // The box is opened to full height so that each error can be seen to shrink it back to 55.
        w->GBConfig->setFixedHeight(TFSB_Config::kConfigFullHeight);
        w->SV_ReadParam->click();
        EXPECT_EQ(shown(), QStringList{QString("ERROR: ") + c.read});
        EXPECT_EQ(w->GBConfig->maximumHeight(), 55);
        EXPECT_EQ(dialogs.messages[0].buttons, platform::MB_OK);

        dialogs.messages.clear();
        w->SB_WriteParam->click();
        // The write's error, then the read-back's.
        EXPECT_EQ(shown(), QStringList({QString("ERROR: ") + c.write, QString("ERROR: ") + c.read}));
        EXPECT_EQ(w->LastWriteError, c.write);
    }
    // Each code makes one write and two reads (the read button, then the read-back after the
    // write): 7 writes and 14 reads in all.
    EXPECT_EQ(motors().Writes.size(), 7u);
    EXPECT_EQ(motors().Reads.size(), 14u);
}

TEST_F(SpinBoard, AReadMaskComesBackUnchangedInTheNextWrite)
{
    // Bits 0..5: PWM scaling, current limit, temperature limit, current
    // scaling, configuration, start PWM - in the read as in the write.
    choose(1);
    // Each mask is read and shown as ticked boxes and enabled fields. It is then written back with
    // 0x80 added while the EEPROM box is ticked. The current limit 20 + mask marks which read the
    // write carries; for example, 0x25 gives 57.
    for (std::uint8_t mask : {0x25, 0x1A, 0x01, 0x02, 0x00, 0x3F}) {
        SCOPED_TRACE(mask);
        motor(1).mask = mask;
        motor(1).currentLimit = std::uint8_t(20 + mask);
        w->SV_ReadParam->click();
        EXPECT_EQ(boxesTicked(), mask);
        EXPECT_EQ(w->EmaxCurrent->isEnabled(), bool(mask & 0x02));
        EXPECT_EQ(w->EPWMScaling->isEnabled(), bool(mask & 0x01));
        EXPECT_EQ(w->CBTiming->isEnabled(), bool(mask & 0x10));
        w->SB_WriteParam->click();
        const QByteArray r = motors().Writes.back();
        EXPECT_EQ(std::uint8_t(r[2]), mask | 0x80);
        EXPECT_EQ(std::uint8_t(r[4]), 20 + mask);
    }
    EXPECT_TRUE(dialogs.messages.empty()) << shown().join('\n').toStdString();
    w->ChkStoreEEPROM->setChecked(false);
    w->SB_WriteParam->click();
    // With the EEPROM box cleared, the last mask, 0x3F, goes out without 0x80.
    EXPECT_EQ(std::uint8_t(motors().Writes.back()[2]), 0x3F);
}

TEST_F(SpinBoard, ShowingAsksForTheChosenMotorWithoutWaiting)
{
    motor(1).currentLimit = 66;
    choose(0);
    ASSERT_FALSE(w->SV_ReadParam->isEnabled());
    // Showing the window switches "ALL" to motor 1 and asks for it at once, while the answer fills
    // the fields later.
    w->show();
    // Through the HelmBoard "ALL" cannot be read: motor 1 is asked instead.
    EXPECT_EQ(w->CBMotorAddress->currentIndex(), 1);
    EXPECT_TRUE(w->SV_ReadParam->isEnabled());
    EXPECT_EQ(motors().Reads, std::vector<std::uint8_t>({1}));
    EXPECT_EQ(pollTimer, std::vector<bool>({false, true}));
    ASSERT_TRUE(waitUntil([&] { return w->EmaxCurrent->value() == 66; }));
    EXPECT_TRUE(dialogs.messages.empty());
    w->hide();

    // Straight at a controller "ALL" stays.
    link->LastFrameAddress = settings::SBDirectLinkAddress;
    // Here the read that showing makes goes to address 0.
    platform::SetComboIndex(w->CBMotorAddress, 0);
    w->show();
    EXPECT_EQ(w->CBMotorAddress->currentIndex(), 0);
    EXPECT_EQ(motors().Reads.back(), 0);
    w->hide();
}

TEST_F(SpinBoard, EachValueBoxEnablesItsLabelAndFieldAndTheConfigBoxItsRows)
{
    // All boxes are cleared first, so every row starts disabled.
    tickAll(false);
    w->UpdateControlStates();
    const std::pair<QCheckBox *, std::vector<QWidget *>> rows[] = {
        {w->ChkmaxCurrent, {w->LmaxCurrent, w->EmaxCurrent}},
        {w->ChkTempLimit, {w->LTempLimit, w->ETempLimit}},
        {w->ChkPWMScaling, {w->LWMScaling, w->EPWMScaling}},
        {w->ChkCurrentScaling, {w->LCurrentScaling, w->ECurrentScaling}},
        {w->ChkStartPWM, {w->LStartPWM, w->EStartPWM}},
        {w->ChkDirection, {w->LDirection, w->ChkReverseDirection, w->LFreq, w->RB10kHz, w->RB20kHz, w->LFreeWheel,
                           w->ChkActiveFreeWheelOff, w->LTestTone, w->ChkTestToneOff, w->LTiming, w->CBTiming}},
    };
    // Ticking one box must enable its own row and nothing in any other row; unticking it disables
    // the row again.
    for (const auto &[box, controls] : rows) {
        SCOPED_TRACE(box->objectName().toStdString());
        box->click();
        for (QWidget *c : controls)
            EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
        // Counts the controls enabled in the other rows; each bool adds as 0 or 1.
        int enabledElsewhere = 0;
        for (const auto &[other, others] : rows)
            if (other != box)
                for (QWidget *c : others)
                    enabledElsewhere += c->isEnabled();
        EXPECT_EQ(enabledElsewhere, 0);
        box->click();
        for (QWidget *c : controls)
            EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    }
}

} // namespace
