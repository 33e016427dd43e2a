// The WayBoard parameter window and the temperature compensation dialog
// against the simulated WayBoard.
#include "BoardPtyFixture.h"

#include "settings/model/WBParamRecords.h"
#include "settings/windows/USettingTemperature.h"
#include "settings/windows/UWBParam.h"

#include "platform/Cp1252.h"
#include "platform/ProgramFolder.h"

#include "../support/PrivateUserFolders.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <optional>

using namespace settingstest;

namespace {

// Drives the parameter window and the temperature dialog over the line to the simulated boards and
// checks what each sends and shows. The fixture builds each window on demand with link.get(). The
// simulator's WayParams records every request as four bytes: 0 to read or 1 to write, the
// parameter number, then the 16-bit value low byte first. Answers are 'J' frames whose payload is
// number, low byte, high byte, and number 255 reaches only the temperature dialog. Beeps are
// counted through the window's Beep hook.
class WBParam : public BoardPty {
protected:
    // The windows are destroyed first because they were built on link.get(), which belongs to the
    // base fixture. The folder scopes are dropped before BoardPty::TearDown runs.
    void TearDown() override
    {
        temp.reset();
        w.reset();
        programFolder.reset();
        userFolders.reset();
        BoardPty::TearDown();
    }
    void open()
    {
        w = std::make_unique<TFWBParam>(nullptr, link.get());
        // Replaces the audible beep with a counter, so a test can assert how often the window
        // beeped.
        w->Beep = [this] { ++beeps; };
    }
    void openTemperature() { temp = std::make_unique<TFSettingTemperature>(nullptr, link.get()); }
    // What a user does: replaces the text of a number field by typing.
    static void type(QSpinBox *field, const QString &text)
    {
        // Selecting first makes the typed keys replace the whole text. Each key is a separate
        // edit, so typing "25" passes through 2 before reaching 25.
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    const QByteArray &lastRequest() const { return sim->WayParams.Requests.back(); }

    std::unique_ptr<TFWBParam> w;
    std::unique_ptr<TFSettingTemperature> temp;
    std::optional<PrivateUserFolders> userFolders;
    std::optional<platform::ScopedProgramFolder> programFolder;
    int beeps = 0;
};

// A value of -1 goes out as its 16-bit two's complement, low byte first: 0xFF, 0xFF. The following
// read of parameter 3 carries those same value bytes instead of zeros.
TEST_F(WBParam, WriteSendsTheSignedValueAndAReadKeepsTheValueBytesOfThatWrite)
{
    open();
    w->EID->setValue(10);
    w->EValue->setValue(-1);
    w->BWrite->click();
    ASSERT_EQ(sim->WayParams.Requests.size(), 1u);
    EXPECT_EQ(lastRequest(), bytes({1, 10, 0xFF, 0xFF}));
    // Pins the exact encoding of the write on the wire as the first bytes of the raw log.
    EXPECT_TRUE(sim->RawLog.startsWith(QByteArray("#cj=Mh||m==L>\r\r\r"))) << sim->RawLog.toStdString();
    // The poll timer is switched off for the request and switched on again afterwards, in that
    // order.
    EXPECT_EQ(pollTimer, std::vector<bool>({false, true}));
    EXPECT_TRUE(w->BWrite->isEnabled());
    // The board's answer came during the pause after the frame.
    ASSERT_TRUE(waitUntil([&] { return w->windowTitle() == "Ok."; }));
    EXPECT_EQ(w->EValue->value(), -1);

    w->EID->setValue(3);
    w->BRead->click();
    ASSERT_EQ(sim->WayParams.Requests.size(), 2u);
    EXPECT_EQ(lastRequest(), bytes({0, 3, 0xFF, 0xFF}));
    ASSERT_TRUE(waitUntil([&] { return w->EValue->value() == 9; }));
    EXPECT_EQ(w->EID->value(), 3);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(WBParam, CaptionsFollowTheRequestsUntilAnAnswerComes)
{
    open();
    // Nothing answers while the simulator is silent, so the captions of both requests can be seen
    // in turn.
    sim->WayParams.Silent = true;
    w->BRead->click();
    EXPECT_EQ(w->windowTitle(), "Reading...");
    EXPECT_TRUE(w->BRead->isEnabled());
    w->BWrite->click();
    EXPECT_EQ(w->windowTitle(), "Writing...");
    ASSERT_TRUE(LineReadBothWays(*link, *sim));
    EXPECT_EQ(w->windowTitle(), "Writing...");

    // Any 'J' is taken, asked for or not, shown or hidden.
    sim->Send('J', 2, bytes({10, 0x2C, 0x01}));
    // Payload 10, 0x2C, 0x01 means parameter 10 with value 0x012C = 300. It is taken even though
    // nothing asked for it and the window is hidden.
    ASSERT_TRUE(waitUntil([&] { return w->windowTitle() == "Ok."; }));
    EXPECT_EQ(w->EID->value(), 10);
    EXPECT_EQ(w->EValue->value(), 300);
    EXPECT_FALSE(w->isVisible());
}

TEST_F(WBParam, TheTemperatureAnswerReachesOnlyTheTemperatureDialog)
{
    open();
    openTemperature();
    w->EID->setValue(4);
    w->EValue->setValue(44);
    const QString caption = w->windowTitle();

    // Number 255 with value bytes 0x78, 0x00 gives 120 in the dialog and enables its write button.
    // The parameter window keeps its number, its value and its caption.
    sim->Send('J', 2, bytes({255, 0x78, 0x00}));
    ASSERT_TRUE(waitUntil([&] { return temp->EValue->value() == 120; }));
    EXPECT_TRUE(temp->BWrite->isEnabled());
    EXPECT_EQ(w->EID->value(), 4);
    EXPECT_EQ(w->EValue->value(), 44);
    EXPECT_EQ(w->windowTitle(), caption);

    // And the other way round: a parameter's answer leaves the dialog alone.
    temp->BWrite->setEnabled(false);
    sim->Send('J', 1, bytes({7, 0x10, 0x00}));   // from any board
    ASSERT_TRUE(waitUntil([&] { return w->EValue->value() == 16; }));
    EXPECT_EQ(w->EID->value(), 7);
    EXPECT_EQ(temp->EValue->value(), 120);
    EXPECT_FALSE(temp->BWrite->isEnabled());
}

TEST_F(WBParam, TemperatureIsWrittenOnlyAfterTheBoardReportedItAndTheUserSaidYes)
{
    // Showing the dialog alone sends a read of number 255 with zero value bytes, with the poll
    // timer off and then on around it.
    openTemperature();
    sim->WayParams.Silent = true;
    temp->show();
    ASSERT_EQ(sim->WayParams.Requests.size(), 1u);
    EXPECT_EQ(lastRequest(), bytes({0, 255, 0, 0}));
    EXPECT_EQ(pollTimer, std::vector<bool>({false, true}));
    ASSERT_TRUE(LineReadBothWays(*link, *sim));
    EXPECT_FALSE(temp->BWrite->isEnabled());

    sim->Send('J', 2, bytes({255, 0x23, 0x00}));
    ASSERT_TRUE(waitUntil([&] { return temp->BWrite->isEnabled(); }));
    EXPECT_EQ(temp->EValue->value(), 35);

    sim->WayParams.Silent = false;
    temp->EValue->setValue(120);
    // Answering no to the confirmation sends nothing, and the request count stays at one.
    dialogs.answers = {platform::IDNO};
    temp->BWrite->click();
    EXPECT_EQ(sim->WayParams.Requests.size(), 1u);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "INFORMATION");
    EXPECT_EQ(dialogs.messages[0].text, "You are going to write a new compensation value.\n\n\rContinue ?");
    EXPECT_EQ(dialogs.messages[0].buttons, platform::MB_YESNO);
    EXPECT_EQ(dialogs.messages[0].icon, platform::MsgIcon::Information);

    dialogs.answers = {platform::IDYES};
    temp->BWrite->click();
    ASSERT_EQ(sim->WayParams.Requests.size(), 2u);
    // 120 goes out low byte first as 0x78, 0x00, and the simulator stores it under number 255.
    EXPECT_EQ(lastRequest(), bytes({1, 255, 0x78, 0x00}));
    EXPECT_EQ(sim->WayParams.Values[255], 120);
    // The dialog leaves its caption on the answer.
    ASSERT_TRUE(LineReadBothWays(*link, *sim));
    EXPECT_EQ(temp->windowTitle(), "Writing...");

    // Each showing asks again and waits for the answer before writing.
    temp->hide();
    temp->show();
    // The new read repeats the value bytes 0x78, 0x00 of the last write rather than sending zeros.
    EXPECT_EQ(lastRequest(), bytes({0, 255, 0x78, 0x00}));
    ASSERT_TRUE(waitUntil([&] { return temp->BWrite->isEnabled(); }));
    temp->Button1->click();
    EXPECT_FALSE(temp->isVisible());
}

TEST_F(WBParam, NamesComeFromTheFileBesideTheProgramAndFollowTheNumber)
{
    QFile names(dir.filePath("wbparameter.txt"));
    ASSERT_TRUE(names.open(QIODevice::WriteOnly));
    for (int i = 0; i < 20; ++i)
        names.write(platform::ToCp1252(QStringLiteral("Höhe %1\r\n").arg(i)));
    names.close();
    // Both folder scopes are set before the window is built, because the window loads the twenty
    // names as it opens.
    userFolders.emplace(dir.filePath("user"));
    programFolder.emplace(dir.path());
    open();
    ASSERT_EQ(w->CBParameter->count(), 20);
    EXPECT_EQ(w->CBParameter->currentIndex(), 0);
    EXPECT_EQ(w->CBParameter->itemText(19), QStringLiteral("Höhe 19"));

    // Number 25 has no line in the file, so the box shows no selection, only its placeholder. Each
    // step of typing, 2 and then 25, beeps once.
    type(w->EID, "25");   // 2, then 25
    EXPECT_EQ(w->EID->value(), 25);
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(w->CBParameter->currentIndex(), -1);
    EXPECT_EQ(w->CBParameter->placeholderText(), "unknown");
    type(w->EID, "5");
    EXPECT_EQ(w->CBParameter->currentIndex(), 5);
    EXPECT_EQ(w->CBParameter->currentText(), QStringLiteral("Höhe 5"));
    EXPECT_EQ(beeps, 3);
    EXPECT_TRUE(sim->WayParams.Requests.empty());

    // Picking a name reads that parameter.
    w->CBParameter->setCurrentIndex(7);
    emit w->CBParameter->activated(7);
    EXPECT_EQ(w->EID->value(), 7);
    ASSERT_EQ(sim->WayParams.Requests.size(), 1u);
    EXPECT_EQ(lastRequest(), bytes({0, 7, 0, 0}));
}

TEST_F(WBParam, WithoutANameFileEveryNumberIsUnknown)
{
    userFolders.emplace(dir.filePath("user"));
    programFolder.emplace(dir.path());
    open();
    EXPECT_EQ(w->CBParameter->count(), 0);
    // Typing 0 leaves the field at its existing 0, so only the change to 1 beeps. Without names,
    // no number gets a selection.
    type(w->EID, "0");
    type(w->EID, "1");
    EXPECT_EQ(w->CBParameter->currentIndex(), -1);
    EXPECT_EQ(beeps, 1);
}

TEST_F(WBParam, ValuesBeyondSixteenBitsCannotBeEntered)
{
    open();
    // The spin box rejects the digit that would leave the 16-bit range, so "40000" stays "4000"
    // and "-40000" stays "-4000".
    for (const QString &typed : {QStringLiteral("40000"), QStringLiteral("-40000")}) {
        type(w->EValue, typed);
        EXPECT_EQ(w->EValue->text(), typed.chopped(1));
    }
    // Setting the value from code clamps it instead: 32767 goes out as 0xFF, 0x7F.
    w->EValue->setValue(40000);
    EXPECT_EQ(w->EValue->value(), 32767);
    w->EID->setValue(1);
    w->BWrite->click();
    EXPECT_EQ(lastRequest(), bytes({1, 1, 0xFF, 0x7F}));
    EXPECT_EQ(w->EValue->minimum(), -32768);
    EXPECT_EQ(w->EID->maximum(), 254);
}

// Each of CRLF, LF and CR ends a name. A last line without an ending still counts, a final ending
// adds no empty name, an empty line between two names is kept, and the bytes are decoded as
// CP1252.
TEST(WBParameterNames, OneNameALineWhateverTheLineEnds)
{
    const struct {
        QByteArray file;
        QStringList names;
    } cases[] = {
        {"", {}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\n\r\nc", {"a", "", "c"}},
        {"\xe4\xdf\x80", {QStringLiteral("äß€")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(settings::ParseWBParameterNames(c.file), c.names) << c.file.toStdString();
}

} // namespace
