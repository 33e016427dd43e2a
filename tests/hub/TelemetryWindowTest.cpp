// The telemetry menu window: its editors by the menu's flags, and the whole
// dialogue with a simulated WayBoard on a pseudo-terminal.
#include "HubPtyFixture.h"

#include "hub/windows/UTelemetryDisplay.h"
#include "platform/widgets/LedMatrix.h"

#include <QDial>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

#include <memory>
#include <vector>

using sim::SimTelemetryMenu;

namespace {

// Like the model test's helper, with the label the editor group takes as its title.
SimTelemetryMenu::Menu menu(const char *title, const char *label, std::int16_t min, std::int16_t max,
                            std::uint16_t flags)
{
    SimTelemetryMenu::Menu m;
    m.title = title;
    m.label = label;
    m.minimum = min;
    m.maximum = max;
    m.flags = flags;
    return m;
}

// keep receives the bytes after the sub-type; the returned view points into it, so keep must
// outlive the handling of the payload.
boardlink::FramePayload payloadOf(const QByteArray &withSubType, QByteArray &keep)
{
    keep = withSubType.mid(1);
    return {reinterpret_cast<const std::uint8_t *>(keep.constData()), int(keep.size())};
}

// The window fed with records directly; what it sends is recorded.
class TelemetryWindow : public HubFixture {
protected:
    void SetUp() override
    {
        // A fatal failure in the base set-up stops this one before a window is made.
        ASSERT_NO_FATAL_FAILURE(HubFixture::SetUp());
        w = std::make_unique<TFTelemetryDisplay>();
        // Every request the window emits is recorded in order.
        QObject::connect(w.get(), &TFTelemetryDisplay::MenuRequest, [this](const QByteArray &p) { sent.push_back(p); });
    }
    void TearDown() override
    {
        // The window is destroyed before the base fixture tears down.
        w.reset();
        HubFixture::TearDown();
    }
    // The board describes one menu (index 0) and shows its page.
    void showMenu(const SimTelemetryMenu::Menu &m, std::uint8_t index = 0)
    {
        // keep stays alive until the handler has returned.
        QByteArray keep;
        w->HandleMenuInfo(payloadOf(SimTelemetryMenu::InfoRecord(index, m), keep));
        page(m, index);
    }
    void page(const SimTelemetryMenu::Menu &m, std::uint8_t index = 0)
    {
        QByteArray keep;
        w->HandleMenuDisplay(payloadOf(SimTelemetryMenu::PageRecord(index, m), keep));
    }
    // An empty array when nothing has gone out, so comparisons fail instead of reading an empty
    // vector.
    QByteArray lastSent() const { return sent.empty() ? QByteArray() : sent.back(); }

    std::unique_ptr<TFTelemetryDisplay> w;
    std::vector<QByteArray> sent;
};

TEST_F(TelemetryWindow, StartsUnconnectedAndHidden)
{
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8("Telemetrie Menü"));
    // Before any exchange the third display line shows the not-connected text.
    EXPECT_EQ(w->LCD_Zeile3->Text(), ".  not connected   .");
    EXPECT_EQ(w->LCD_Zeile1->Columns(), 21);
    EXPECT_FALSE(w->Timer1->isActive());
    // The timer already holds 2400 ms but does not run while the window is hidden.
    EXPECT_EQ(w->Timer1->interval(), 2400);
    EXPECT_TRUE(w->MMenuLabels->isHidden());
    EXPECT_TRUE(w->BGetMenu->isHidden());
    EXPECT_TRUE(w->EMenuIndex->isHidden());

    // Shown: the timer runs; the first paint starts the dialogue, once.
    w->show();
    // Showing the window starts the timer.
    EXPECT_TRUE(w->Timer1->isActive());
    // The paint that follows show sends the count request; the explicit FormPaint afterwards must
    // not send a second one.
    ASSERT_TRUE(waitUntil([&] { return !sent.empty(); }, 2000));
    w->FormPaint();
    QCoreApplication::processEvents();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], QByteArray::fromHex("02"));
    // While the descriptions are fetched the timer runs at 100 ms.
    EXPECT_EQ(w->Timer1->interval(), 100);
    EXPECT_EQ(w->MMenuLabels->toPlainText(), "Requesting Menu info...");
    w->hide();
    // Hiding the window stops the timer.
    EXPECT_FALSE(w->Timer1->isActive());
}

TEST_F(TelemetryWindow, TrackBarAndNumberFieldSendEachChange)
{
    // Flags 0x0A: track bar and number field, with neither Send nor wheel.
    SimTelemetryMenu::Menu m = menu("Altitude", "Max. altitude", 0, 500, 0x0A);
    m.value = 120;
    m.keys = {"Reset", "", "Max", "", ""};
    showMenu(m);
    // Loading the page's value into the editors must not count as a change.
    EXPECT_TRUE(sent.empty()) << "loading the menu's value is no change";
    EXPECT_EQ(w->LTitle->text(), "Altitude");
    EXPECT_FALSE(w->EditLabel->isHidden());
    EXPECT_EQ(w->EditLabel->title(), "Max. altitude");
    EXPECT_FALSE(w->Trackbar->isHidden());
    EXPECT_FALSE(w->SpinEdit->isHidden());
    EXPECT_TRUE(w->LValue->isHidden());
    EXPECT_TRUE(w->BSend->isHidden());
    EXPECT_TRUE(w->VrWheel->isHidden());
    // 50 for the span 0..500.
    EXPECT_EQ(w->Trackbar->tickInterval(), 50);
    EXPECT_EQ(w->SpinEdit->value(), 120);
    EXPECT_EQ(w->Trackbar->value(), 120);
    // Soft key captions come from the menu's keys; the empty second key hides Button2.
    EXPECT_EQ(w->Button1->text(), "Reset");
    EXPECT_FALSE(w->Button1->isHidden());
    EXPECT_TRUE(w->Button2->isHidden());
    EXPECT_FALSE(w->Button3->isHidden());

    // A track bar change is mirrored to the spin box, wheel and label and goes out at once.
    w->Trackbar->setValue(200);
    EXPECT_EQ(w->SpinEdit->value(), 200);
    EXPECT_EQ(w->VrWheel->value(), 200);
    EXPECT_EQ(w->LValue->text(), "200");
    ASSERT_EQ(sent.size(), 1u);
    // Worked: 01 for keys, menu 00, 200 as c800 with the low byte first, key bit 80 for the
    // changed value.
    EXPECT_EQ(lastSent(), QByteArray::fromHex("0100c80080"));
    w->SpinEdit->setValue(201);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(lastSent(), QByteArray::fromHex("0100c90080"));
    EXPECT_EQ(w->Trackbar->value(), 201);

    w->Button3->click();
    // Soft key 3 sends 0x04 with the current value 201 as c900; there is no 0x80, because 201 has
    // already been sent.
    EXPECT_EQ(lastSent(), QByteArray::fromHex("0100c90004"));
}

TEST_F(TelemetryWindow, SpringBackWheelSendsOnlyOnSend)
{
    // 0x11: Send plus the wheel with spring back.
    showMenu(menu("Camera", "Tilt", -10, 10, 0x11));
    EXPECT_FALSE(w->BSend->isHidden());
    EXPECT_FALSE(w->VrWheel->isHidden());
    EXPECT_TRUE(w->WheelSpringBack);
    EXPECT_TRUE(w->Trackbar->isHidden());
    EXPECT_TRUE(w->SpinEdit->isHidden());
    EXPECT_FALSE(w->LValue->isHidden());
    EXPECT_EQ(w->VrWheel->minimum(), -10);
    // The wheel's range ends one past the menu's maximum of 10.
    EXPECT_EQ(w->VrWheel->maximum(), 11);

    w->VrWheel->setValue(7);
    EXPECT_EQ(w->LValue->text(), "7");
    EXPECT_EQ(w->SpinEdit->value(), 7);
    w->VrWheel->setValue(11);
    // Turning to 11 is clamped back to 10 in both the spin box and the wheel.
    EXPECT_EQ(w->SpinEdit->value(), 10) << "one past the maximum comes back to it";
    EXPECT_EQ(w->VrWheel->value(), 10);
    EXPECT_TRUE(sent.empty());
    // Releasing the wheel springs it back to 0, the halfway point of -10..11, still without
    // sending.
    w->VrWheelMouseUp();
    EXPECT_EQ(w->VrWheel->value(), 0);
    EXPECT_EQ(w->SpinEdit->value(), 0);
    EXPECT_EQ(w->LValue->text(), "0");
    EXPECT_TRUE(sent.empty());
    w->VrWheel->setValue(-4);
    w->BSend->click();
    ASSERT_EQ(sent.size(), 1u);
    // Send carries -4 as fcff with the changed-value bit 80.
    EXPECT_EQ(lastSent(), QByteArray::fromHex("0100fcff80"));
}

TEST_F(TelemetryWindow, PageOfTheShownMenuRefreshesOnlyTheLines)
{
    // 0x09: Send and the number field, so edits wait for Send.
    SimTelemetryMenu::Menu m = menu("Gain", "Gain", 0, 20, 0x09);
    m.value = 3;
    m.lines = {"Gain", "", "now 3", "", ""};
    showMenu(m);
    // The spin box edit is held back until Send is clicked.
    w->SpinEdit->setValue(8);
    EXPECT_TRUE(sent.empty()) << "pending until Send";
    m.lines[2] = "now 3 %";
    m.title = "Other";
    // A page for the menu already shown refreshes only the display lines: the new title in the
    // record and the page's value do not replace the title or the pending edit of 8.
    page(m);
    EXPECT_EQ(w->LCD_Zeile3->Text(), QString("now 3 %").leftJustified(21));
    EXPECT_EQ(w->SpinEdit->value(), 8);
    EXPECT_EQ(w->LTitle->text(), "Gain");
    w->BSend->click();
    // Send carries the pending 8 with bit 80.
    EXPECT_EQ(lastSent(), QByteArray::fromHex("0100080080"));
}

TEST_F(TelemetryWindow, NegativePageValueIsShownAsSuch)
{
    // Browsing from a menu without "Send" to the next loads its value; the
    // user changed nothing, so nothing goes out.
    showMenu(menu("Gain", "Gain", 0, 20, 0x0A));
    SimTelemetryMenu::Menu m = menu("Trim", "Trim", -10, 10, 0x0A);
    // 0xFFFB taken as a 16-bit signed value is -5.
    m.value = std::int16_t(0xFFFB);
    // Moving to menu 1 loads its value into the editors without sending anything.
    showMenu(m, 1);
    EXPECT_EQ(w->SpinEdit->value(), -5);
    EXPECT_EQ(w->Trackbar->value(), -5);
    EXPECT_TRUE(sent.empty());
    w->SpinEdit->setValue(-6);
    ASSERT_EQ(sent.size(), 1u);
    // -6 as faff, sent at once because 0x0A has no Send button.
    EXPECT_EQ(lastSent(), QByteArray::fromHex("0100faff80"));
}

TEST_F(TelemetryWindow, PageOutsideTheTableShowsLinesWithoutEditor)
{
    showMenu(menu("Known", "Value", 0, 9, 0x08), 1);
    EXPECT_FALSE(w->EditLabel->isHidden());
    SimTelemetryMenu::Menu far = menu("Far", "Far", 0, 9, 0x08);
    far.lines = {"far away", "", "", "", ""};
    // Index 120 is outside the table: its lines are shown, but the editor, the title and every
    // soft key are hidden.
    showMenu(far, 120);
    EXPECT_EQ(w->LCD_Zeile1->Text(), QString("far away").leftJustified(21));
    EXPECT_TRUE(w->EditLabel->isHidden());
    EXPECT_EQ(w->LTitle->text(), "");
    for (QPushButton *b : w->SoftKeys())
        EXPECT_TRUE(b->isHidden());
    // The entry for menu 1 is left untouched.
    EXPECT_TRUE(w->Menu.TelemetryMenuTable[1].Title == "Known");
    EXPECT_TRUE(sent.empty());
}

// End to end on a pseudo-terminal.
class TelemetryPty : public HubPtyFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HubPtyFixture::SetUp());
        // The simulated board's menus are replaced with three: a plain status page, a track bar
        // menu and a spring-back wheel menu.
        auto &menus = sim->WayMenu.Menus;
        menus.clear();
        menus.push_back(menu("Status", "", 0, 0, 0));
        menus.push_back(menu("Altitude", "Max. altitude", 0, 500, 0x0A));
        menus.push_back(menu("Camera", "Tilt", -10, 10, 0x11));
        menus[0].lines = {"GPS 3D fix", "Sats 9", "", "", ""};
        menus[1].lines = {"Altitude limit", "", "120 m", "", ""};
        menus[1].value = 120;
        menus[2].keys = {"Up", "Down", "Home", "", ""};
        // The window is bound to the link but not shown yet, so it sends nothing until a test
        // shows it.
        w = std::make_unique<TFTelemetryDisplay>();
        w->AttachLink(link.get());
    }
    void TearDown() override
    {
        w.reset();
        HubPtyFixture::TearDown();
    }
    const SimTelemetryMenu::KeysRequest *lastKeys() const
    {
        const auto &k = sim->WayMenu.KeyRequests;
        // Null when the board has not received any keys request yet.
        return k.empty() ? nullptr : &k.back();
    }
    std::size_t keyCount() const { return sim->WayMenu.KeyRequests.size(); }

    std::unique_ptr<TFTelemetryDisplay> w;
};

TEST_F(TelemetryPty, ListsTheMenusShowsPagesAndSendsKeys)
{
    w->show();
    w->FormPaint();
    // Waits until all three descriptions have arrived over the link.
    ASSERT_TRUE(waitUntil([&] { return w->Menu.AllMenusKnown; }, 5000));
    // The start of the board's raw log is compared; the message prints its first 12 characters on
    // failure.
    EXPECT_TRUE(sim->RawLog.startsWith("#cn=]==EE\r\r\r")) << sim->RawLog.left(12).toStdString();
    EXPECT_EQ(sim->WayMenu.InfoRequests, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(w->Menu.TelemetryMenuTable[2].Title, "Camera");
    EXPECT_TRUE(w->MMenuLabels->toPlainText().contains("Total menus = 3"));

    // Then keys and value, every 2.4 s; the page of menu 0 comes back.
    ASSERT_TRUE(waitUntil([&] { return keyCount() > 0; }, 2000));
    EXPECT_EQ(w->Timer1->interval(), 2400);
    // One count, three descriptions, then the first keys request.
    EXPECT_EQ(sim->WayMenu.Order, (std::vector<char>{'c', 'i', 'i', 'i', 'k'}));
    ASSERT_TRUE(waitUntil([&] { return w->LCD_Zeile1->Text().startsWith("GPS 3D fix"); }, 2000));
    EXPECT_EQ(w->LTitle->text(), "Status");
    EXPECT_EQ(w->Menu.ShownMenu, 0);

    // "<" at 0 asks for 0 again; ">" moves on up to the last menu.
    w->Button6->click();
    // Button6 at menu 0 sends a second keys request, still for index 0.
    ASSERT_TRUE(waitUntil([&] { return keyCount() == 2; }, 2000));
    EXPECT_EQ(lastKeys()->index, 0);
    w->Button7->click();
    // Button7 moves on to menu 1, whose page brings its value and lines.
    ASSERT_TRUE(waitUntil([&] { return w->LTitle->text() == "Altitude"; }, 2000));
    EXPECT_EQ(w->SpinEdit->value(), 120);
    EXPECT_EQ(w->LCD_Zeile3->Text(), QString("120 m").leftJustified(21));

    // The track bar's change goes out at once; the board takes the value.
    const std::size_t before = keyCount();
    // The track bar change must add exactly one keys request.
    w->Trackbar->setValue(250);
    ASSERT_TRUE(waitUntil([&] { return keyCount() == before + 1; }, 2000));
    EXPECT_EQ(lastKeys()->index, 1);
    EXPECT_EQ(lastKeys()->value, 250);
    EXPECT_EQ(lastKeys()->keys, 0x80);
    // The simulated board keeps the value it was sent.
    EXPECT_EQ(sim->WayMenu.Menus[1].value, 250);

    w->Button7->click();
    ASSERT_TRUE(waitUntil([&] { return w->LTitle->text() == "Camera"; }, 2000));
    w->Button7->click();
    // The track bar's request, then one for each ">" click; the second click at the last menu
    // still names index 2.
    ASSERT_TRUE(waitUntil([&] { return keyCount() == before + 3; }, 2000));
    EXPECT_EQ(lastKeys()->index, 2) << "\">\" at the last menu keeps it";
    w->Button3->click();
    ASSERT_TRUE(waitUntil([&] { return keyCount() == before + 4; }, 2000));
    EXPECT_EQ(lastKeys()->keys, 0x04);
    // The caption comes from the third key of menu 2.
    EXPECT_EQ(w->Button3->text(), "Home");

    // Hidden: the timer stops, pages still arrive.
    w->hide();
    EXPECT_FALSE(w->Timer1->isActive());
    sim->WayMenu.Menus[0].lines[0] = "while hidden";
    // A page the board sends unasked is shown even though the timer has stopped.
    sim->Send('N', 2, SimTelemetryMenu::PageRecord(0, sim->WayMenu.Menus[0]));
    ASSERT_TRUE(waitUntil([&] { return w->LCD_Zeile1->Text().startsWith("while hidden"); }, 2000));
}

TEST_F(TelemetryPty, SilentFirstCountThenAnAnswerStartsTheFetch)
{
    // The board leaves its first count answer out, so the window must ask again.
    sim->WayMenu.SkipCountAnswers = 1;
    w->show();
    w->FormPaint();
    ASSERT_TRUE(waitUntil([&] { return w->Menu.AllMenusKnown; }, 5000));
    // Exactly one repeat of the count request, after which the fetch runs as usual.
    EXPECT_EQ(sim->WayMenu.CountRequests, 2);
    EXPECT_EQ(sim->WayMenu.InfoRequests, (std::vector<int>{0, 1, 2}));
}

TEST_F(TelemetryPty, AnswerFromAnotherBoardIsNotAMenu)
{
    // The window is neither shown nor started; two identical count answers arrive, sent with 1 and
    // 2 as the second argument, and only one of them is taken.
    sim->Send('N', 1, QByteArray::fromHex("0203"));
    sim->Send('N', 2, QByteArray::fromHex("0203"));
    // MenuCount stays at -1 until a count is accepted.
    ASSERT_TRUE(waitUntil([&] { return w->Menu.MenuCount != -1; }, 2000));
    EXPECT_EQ(w->Menu.MenuCount, 3);
    // One log line shows that only a single answer was taken.
    EXPECT_EQ(w->MMenuLabels->toPlainText().count("Total menus"), 1);
}

} // namespace
