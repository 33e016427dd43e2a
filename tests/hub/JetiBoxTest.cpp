// The JetiBox window on a pseudo-terminal: the HelmBoard's screens shown and
// answered key by key, and the port given back when the window closes.
#include "HubPtyFixture.h"

#include "hub/model/HubNeeds.h"
#include "hub/windows/UJetiBox.h"
#include "platform/widgets/LedMatrix.h"

#include "SimJetiBox.h"

#include <QLabel>
#include <QToolButton>

#include <memory>

namespace {

class JetiBox : public HubPtyFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HubPtyFixture::SetUp());
        hub::Needs().AttachTerminalToPort = [this] { ++terminalAttached; };
        box = std::make_unique<TFJetiBox>();
        box->AttachLink(link.get());
        jeti = std::make_unique<sim::SimJetiBox>(*sim);
        // The hand-over: the frame splitter leaves the port, the window's takes it.
        link->ComDataPacket1.SetComPort(nullptr);
        box->ComDataJetiPacket.StartString = QByteArray(1, char(0xFE));
        box->ComDataJetiPacket.StopString = QByteArray(1, char(0xFF));
        box->ComDataJetiPacket.SetComPort(&link->ComPort1);
    }
    void TearDown() override
    {
        jeti.reset();
        box.reset();
        HubPtyFixture::TearDown();
    }
    // Sends a screen and waits for its answer; returns the answer byte.
    int screen(const QByteArray &display)
    {
        const int before = int(jeti->Answers.size());
        jeti->SendScreen(display);
        if (!jeti->WaitForAnswers(before + 1, 3000))
            return -1;
        return std::uint8_t(jeti->Answers[before]);
    }

    std::unique_ptr<sim::SimJetiBox> jeti;
    std::unique_ptr<TFJetiBox> box;
    int terminalAttached = 0;
};

const QByteArray kScreen = "  Jeti Menu  ~  " "\x7F" "Value:   12.5  ";

TEST_F(JetiBox, ScreensAreShownAndAnsweredKeyByKey)
{
    EXPECT_EQ(box->windowTitle(), "JetiBox");
    EXPECT_EQ(box->LCD_Zeile1->Text(), "--= JetiBox  =--");
    ASSERT_EQ(kScreen.size(), 32);

    EXPECT_EQ(screen(kScreen), 0xF0);
    EXPECT_EQ(box->LCD_Zeile1->Text(), "  Jeti Menu  >  ");
    EXPECT_EQ(box->LCD_Zeile2->Text(), "<Value:   12.5  ");
    EXPECT_EQ(screen(kScreen), 0xF0) << "no click: no key";

    // A second click before the next screen replaces the first; one screen takes it.
    box->BTasteLeft->click();
    box->BTasteUp->click();
    EXPECT_EQ(screen(kScreen), 0xD0);
    EXPECT_EQ(screen(kScreen), 0xF0);

    struct Key {
        QToolButton *button;
        int byte;
    } keys[] = {{box->BTasteUp, 0xD0}, {box->BTasteRight, 0xE0}, {box->BTasteLeft, 0x70}, {box->BTasteDown, 0xB0}};
    for (const Key &k : keys) {
        k.button->click();
        EXPECT_EQ(screen(kScreen), k.byte) << k.button->objectName().toStdString();
    }
    EXPECT_EQ(jeti->Answers.size(), 8);
}

TEST_F(JetiBox, ShortScreensArePaddedLongOnesCut)
{
    EXPECT_EQ(screen("0123456789abcdefWXYZ"), 0xF0);
    EXPECT_EQ(box->LCD_Zeile1->Text(), "0123456789abcdef");
    EXPECT_EQ(box->LCD_Zeile2->Text(), "WXYZ            ");
    EXPECT_EQ(screen(QByteArray(40, 'x')), 0xF0);
    EXPECT_EQ(box->LCD_Zeile2->Text(), QString(16, 'x'));
    EXPECT_EQ(screen(QByteArray()), 0xF0);
    EXPECT_EQ(box->LCD_Zeile1->Text(), QString(16, ' '));
}

TEST_F(JetiBox, ClosingGivesThePortBack)
{
    TFDebug &h = makeHub();
    // While the window owns the port, frames reach nobody.
    sim->Send('V', 2, sim->Way.version);
    EXPECT_EQ(screen(kScreen), 0xF0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(h.State.VersionKnown);

    box->show();
    box->close();
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(box->ComDataJetiPacket.ComPort(), nullptr);
    EXPECT_EQ(link->ComDataPacket1.ComPort(), &link->ComPort1);
    EXPECT_EQ(terminalAttached, 1);
    ASSERT_NE(dialogs.last(), nullptr);
    EXPECT_EQ(dialogs.last()->text, "Please restart the Hovra to return to normal operation mode !");
    EXPECT_EQ(dialogs.last()->caption, "INFORMATION");
    EXPECT_EQ(dialogs.last()->icon, platform::MsgIcon::Information);

    // A screen now is nobody's; a frame reaches the hub again.
    jeti->SendScreen(kScreen);
    sim->Send('V', 2, sim->Way.version);
    ASSERT_TRUE(waitUntil([&] { return h.State.VersionKnown; }, 3000));
    EXPECT_EQ(jeti->Answers, QByteArray(1, char(0xF0))) << "no answer without the window";
}

TEST_F(JetiBox, ShownCentredOverTheMainWindow)
{
    hub::Needs().MainGeometry = [] { return QRect(100, 200, 801, 600); };
    box->show();
    const QRect own = box->frameGeometry();
    EXPECT_EQ(own.left(), 100 + 801 / 2 - own.width() / 2);
    EXPECT_EQ(own.top(), 200 + 600 / 2 - own.height() / 2);
    box->close();
}

} // namespace
